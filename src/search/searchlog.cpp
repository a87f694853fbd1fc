// The search log: its file, its texts and the writers that read the running search.
#include "search/searchlog.h"

#include <algorithm>
#include <atomic>
#include <iomanip>
#include <optional>
#include <sstream>

#include "board/notation.h"
#include "interface/options.h"
#include "search/root_lines.h"
#include "search/threads.h"

namespace {

constexpr size_t LogLineColumns = 80;
constexpr float PawnValue = PawnValueMg;  // internal units per pawn in the middle game

void make_on(Position& pos, Move m, StateRecord& record) {
  const CheckContext ci(pos);
  pos.make_move(m, record, ci, pos.move_checks(m, ci));
}

// Keeps the position's node count through the log's walks: they are no search, and the counts the
// search prints and stops at must be the same with the log on or off.
class KeptNodeCount {
 public:
  explicit KeptNodeCount(Position& position) : pos(position), nodes(position.nodes) {}
  KeptNodeCount(const KeptNodeCount&) = delete;
  KeptNodeCount& operator=(const KeptNodeCount&) = delete;
  ~KeptNodeCount() { pos.nodes = nodes; }

 private:
  Position& pos;
  const uint64_t nodes;
};

// The algebraic texts of a line's moves up to NoMove, each in its own position: the moves are made on
// the root position one by one and taken back afterwards.
std::vector<std::string> line_texts(Position& root, const std::vector<Move>& moves) {
  const KeptNodeCount kept(root);
  std::vector<std::string> texts;
  std::vector<StateRecord> records(moves.size());  // sized once: the position links into them
  size_t made = 0;
  for (; made < moves.size() && moves[made] != NoMove; ++made) {
    texts.push_back(move_to_algebraic(root, moves[made]));
    make_on(root, moves[made], records[made]);
  }
  while (made > 0) root.take_back_move(moves[--made]);
  return texts;
}

// The file to write to now, or none while the log is off. The command loop may be assigning either
// option meanwhile, so both are copied under the option table's lock.
std::optional<std::string> log_file_now() {
  if (OptionTable.copy_of("Use Search Log").as_int() == 0) return std::nullopt;
  return OptionTable.copy_of("Search Log Filename").current_text;
}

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

void log_search_header() {
  const std::optional<std::string> file_name = log_file_now();
  if (!file_name) return;
  const Color us = RootBoard.side_to_move;
  Log log(*file_name);
  log << "\nSearching: " << RootBoard.write_fen() << "\ninfinite: " << CurrentLimits.infinite
      << " ponder: " << std::atomic_ref<int32_t>(CurrentLimits.ponder).load(std::memory_order_relaxed)
      << " time: " << CurrentLimits.time[us] << " increment: " << CurrentLimits.increment[us]
      << " moves to go: " << CurrentLimits.movestogo << '\n';
}

void log_iteration_line(int depth, Value v) {
  const std::optional<std::string> file_name = log_file_now();
  if (!file_name) return;
  const std::string columns = log_line_columns(depth, v, search_elapsed_ms(), RootBoard.nodes);
  const std::string line = wrap_log_line(columns, line_texts(RootBoard, RootLines[0].moves));
  Log log(*file_name);
  log << line << '\n';
}

void log_search_summary() {
  const std::optional<std::string> file_name = log_file_now();
  if (!file_name) return;
  const uint64_t nodes = RootBoard.nodes;
  // The divisor stays at least 1 even if the elapsed time were to read below 0.
  const uint64_t milliseconds = static_cast<uint64_t>(std::max<int64_t>(search_elapsed_ms(), 0)) + 1;
  const std::vector<Move>& line = RootLines[0].moves;
  const Move best = line.empty() ? NoMove : line[0];
  const std::string best_text = move_to_algebraic(RootBoard, best);
  std::string ponder_text = move_to_algebraic(RootBoard, NoMove);
  if (best != NoMove) {
    const KeptNodeCount kept(RootBoard);
    StateRecord record;
    make_on(RootBoard, best, record);
    ponder_text = move_to_algebraic(RootBoard, line.size() > 1 ? line[1] : NoMove);
    RootBoard.take_back_move(best);
  }
  Log log(*file_name);
  log << "Nodes: " << nodes << "\nNodes/second: " << nodes * 1000 / milliseconds << "\nBest move: " << best_text
      << "\nPonder move: " << ponder_text << '\n';
}
