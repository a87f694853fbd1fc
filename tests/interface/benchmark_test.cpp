// The benchmark's limits and its closing report, where the black-box runs cannot choose the figures.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "interface/benchmark.h"

TEST(BenchmarkLimits, SetOneFieldWithSaturation) {
  struct Case {
    int64_t limit;
    std::string type;
    int32_t depth, nodes, movetime;
  };
  const std::vector<Case> cases = {
      {12, "depth", 12, 0, 0},
      {5, "mate", 5, 0, 0},  // any other word is a depth
      {5, "perft", 5, 0, 0},
      {3, "time", 0, 0, 3000},  // seconds
      {2147484, "time", 0, 0, INT32_MAX},  // the product saturates instead of turning negative
      {99999999999, "time", 0, 0, INT32_MAX},
      {-3, "time", 0, 0, -3000},
      {100000, "nodes", 0, 100000, 0},
      {4294967328, "nodes", 0, INT32_MAX, 0},
      {-4294967328, "depth", INT32_MIN, 0, 0},
  };
  for (const Case& c : cases) {
    const GoLimits l = benchmark_limits(c.limit, c.type);
    EXPECT_EQ(l.depth, c.depth) << c.limit << " " << c.type;
    EXPECT_EQ(l.nodes, c.nodes) << c.limit << " " << c.type;
    EXPECT_EQ(l.movetime, c.movetime) << c.limit << " " << c.type;
    EXPECT_EQ(l.time[0] | l.time[1] | l.increment[0] | l.increment[1] | l.movestogo | l.infinite | l.ponder, 0);
  }
}

TEST(BenchmarkReport, TruncatesTheSpeedAndNeverDividesByZero) {
  struct Case {
    int64_t total, start, end;
    int64_t elapsed, speed;
  };
  const std::vector<Case> cases = {
      {1999, 5000, 5999, 1000, 1999},
      {1999, 5000, 5002, 3, 666333},
      {0, 5000, 5000, 1, 0},
      {20, 5000, 4000, 1, 20000},  // the wall clock was set back during the run
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    write_benchmark_report(out, c.total, c.start, c.end);
    EXPECT_EQ(out.str(), "\n===========================\nTotal time (ms) : " + std::to_string(c.elapsed) +
                             "\nNodes searched  : " + std::to_string(c.total) +
                             "\nNodes/second    : " + std::to_string(c.speed) + "\n");
  }
}
