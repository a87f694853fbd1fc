// The benchmark and perft driver behind "bench" and "perft"; its report goes to standard error.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "board/position.h"
#include "interface/uci.h"

extern const char* const BenchFens[16];

// Deepest perft the driver runs, in plies; deeper or non-positive depths are refused.
constexpr int MaxPerftDepth = 64;

// The search limits of a run: limit L as seconds of move time ("time"), a node count ("nodes") or a
// depth in plies (any other type, "perft" included), saturated into the 32-bit fields.
GoLimits benchmark_limits(int64_t limit, const std::string& limit_type);

// The closing block of the report. The elapsed time counts from start to end plus one and is never
// below 1, even when the wall clock was set back during the run.
void write_benchmark_report(std::ostream& out, int64_t total, int64_t start_ms, int64_t end_ms);

// Arguments, each optional in order: hash MB, threads, limit, "default" / "current" / file name, and
// the limit type "depth" / "time" / "nodes" / "perft". The current position is only read. A search that
// still runs ends first (WorkerPool::await_search_end): a benchmark never changes the table under it.
void run_benchmark(const Position& current, std::istream& words);
