// The search log: a text record of every search that is actually run, appended to a file.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "board/types.h"

// The log file, open in append mode for one write.
class Log : public std::ofstream {
 public:
  explicit Log(const std::string& file_name);
  ~Log() override;
};

// The header before a search, one line per depth that ended without a stop, and the summary after the
// deepening loop; each opens the named file, writes and closes it. They read RootBoard, RootLines,
// CurrentLimits and the search start time.
void log_search_header(const std::string& file_name);
void log_iteration_line(const std::string& file_name, int depth, Value v);
void log_search_summary(const std::string& file_name);

// The log's texts: a score as "+0.50" or "#3", an elapsed time as "00:07" or "1:02:03", a node count
// in width 8 (or in thousands or millions with "K" / "M").
std::string log_score_text(Value v);
std::string log_time_text(int64_t milliseconds);
std::string log_nodes_text(uint64_t nodes);
