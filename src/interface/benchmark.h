// The benchmark and perft driver behind "bench" and "perft"; its report goes to standard error.
#pragma once

#include <istream>

#include "board/position.h"

extern const char* const BenchFens[16];

// Deepest perft the driver runs, in plies; deeper or non-positive depths are refused.
constexpr int MaxPerftDepth = 64;

// Arguments, each optional in order: hash MB, threads, limit, "default" / "current" / file name, and
// the limit type "depth" / "time" / "nodes" / "perft". The current position is only read.
void run_benchmark(const Position& current, std::istream& words);
