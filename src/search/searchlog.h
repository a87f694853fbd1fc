// The search log: a text record of every search that is actually run, appended to a file.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "board/types.h"

// The log file, open in append mode for one write.
class Log : public std::ofstream {
 public:
  explicit Log(const std::string& file_name);
  ~Log() override;
};

// The header before a search, one line per depth that ended without a stop, and the summary after the
// deepening loop. Each reads "Use Search Log" and "Search Log Filename" afresh, so that a change during
// the search counts from the next write, and when the log is on opens the file, writes and closes it.
// They read RootBoard, RootLines, CurrentLimits and the search start time.
void log_search_header();
void log_iteration_line(int depth, Value v);
void log_search_summary();

// The log's texts: a score as "+0.50" or "#3", an elapsed time as "00:07" or "1:02:03", and a node
// count as its whole column: in width 8 and two blanks, or in thousands or millions in width 7 and
// "K  " or "M  ".
std::string log_score_text(Value v);
std::string log_time_text(int64_t milliseconds);
std::string log_nodes_text(uint64_t nodes);

// The four leading columns of an iteration line: depth in plies, score, elapsed time and node count.
std::string log_line_columns(int depth, Value v, int64_t elapsed_ms, uint64_t nodes);
// The iteration line from its leading columns and the texts of its moves: each move followed by one
// blank, and a move that would pass column 80 begins a new line indented under the first move.
std::string wrap_log_line(const std::string& columns, const std::vector<std::string>& move_texts);
