// The search log's file and its texts, apart from the writers that read the running search.
#include "search/searchlog.h"

#include <iomanip>
#include <sstream>

namespace {

constexpr size_t LogLineColumns = 80;
constexpr float PawnValue = 198.0f;  // internal units per pawn in the middle game

}  // namespace

// A file that cannot be opened leaves the stream failed, and the writes are lost without a word.
Log::Log(const std::string& file_name) : std::ofstream(file_name, std::ios::out | std::ios::app) {}

Log::~Log() {
  if (is_open()) close();
}

std::string log_score_text(Value v) {
  std::ostringstream text;
  if (v >= ValueMateThreshold)
    text << '#' << (ValueInfinite - v) / 2;
  else if (v <= -ValueMateThreshold)
    text << "-#" << (v + ValueMate) / 2;
  else
    text << std::showpos << std::fixed << std::setprecision(2) << static_cast<float>(v) / PawnValue;
  return text.str();
}

std::string log_time_text(int64_t milliseconds) {
  const int64_t t = milliseconds < 0 ? 0 : milliseconds;  // a clock set back reads as no time
  std::ostringstream text;
  if (t >= 3600000) text << t / 3600000 << ':';
  text << std::setfill('0') << std::setw(2) << (t % 3600000) / 60000 << ':' << std::setw(2) << (t % 60000) / 1000;
  return text.str();
}

std::string log_nodes_text(uint64_t nodes) {
  std::ostringstream text;
  if (nodes < 1000000)
    text << std::setw(8) << nodes << "  ";
  else if (nodes < 1000000000)
    text << std::setw(7) << nodes / 1000 << "K  ";
  else
    text << std::setw(7) << nodes / 1000000 << "M  ";
  return text.str();
}

std::string log_line_columns(int depth, Value v, int64_t elapsed_ms, uint64_t nodes) {
  std::ostringstream columns;
  columns << std::setw(2) << depth << std::setw(8) << log_score_text(v) << std::setw(8) << log_time_text(elapsed_ms)
          << log_nodes_text(nodes);
  return columns.str();
}

std::string wrap_log_line(const std::string& columns, const std::vector<std::string>& move_texts) {
  const std::string pad(columns.size(), ' ');
  std::string line = columns;
  size_t length = columns.size();
  for (const std::string& text : move_texts) {
    if (length + text.size() > LogLineColumns) {
      line += '\n' + pad;
      length = pad.size();
    }
    line += text + ' ';
    length += text.size() + 1;
  }
  return line;
}
