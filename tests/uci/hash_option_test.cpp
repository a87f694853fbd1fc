// A "Hash" size that cannot be allocated while the engine runs: reported, and the engine goes on.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_process.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTOREL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VANTOREL_SANITIZED 1
#endif
#endif

TEST(HashOption, FailedResizeKeepsTheEngineRunning) {
#ifdef VANTOREL_SANITIZED
  GTEST_SKIP() << "sanitizer runtimes need more address space than the limit leaves";
#endif
  EngineSetup setup;
  setup.address_space_limit = uint64_t{2} << 30;  // 8192 MB cannot fit
  const EngineRun run = run_engine({"setoption name Hash value 8192", "setoption name Hash value 8192",
                                    "setoption name Clear Hash", "perft 1", "setoption name Hash value 64", "isready"},
                                   setup);
  const std::string failure = "Failed to allocate 8192MB for transposition table; keeping the current table.";
  // Both requests are tried (the table kept its size), and "perft" re-assigns the restored "32", which
  // needs no allocation: a value left at 8192 would fail a third time there.
  ASSERT_GE(run.err.size(), 2u);
  EXPECT_EQ(run.err[0], failure);
  EXPECT_EQ(run.err[1], failure);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), failure), 2);
  EXPECT_NE(std::find(run.err.begin(), run.err.end(), "Perft 1 leaf nodes: 20"), run.err.end());
  EXPECT_EQ(replies(run), std::vector<std::string>{"readyok"});
  EXPECT_EQ(run.status, 0);
}

// Start-up needs the search threads first (their stacks and caches), then the 32 MB table. The smallest
// address space in which the engine starts is found by bisection; a little less leaves room for the
// threads but not for the table, and much less fails a thread.
TEST(HashOption, StartUpWithoutTheTableOrAThreadIsFatal) {
#ifdef VANTOREL_SANITIZED
  GTEST_SKIP() << "sanitizer runtimes need more address space than the limit leaves";
#endif
  auto start_with = [](uint64_t limit) {
    EngineSetup setup;
    setup.address_space_limit = limit;
    return run_engine({"isready"}, setup);
  };
  constexpr uint64_t MB = uint64_t{1} << 20;
  uint64_t low = 8 * MB, high = uint64_t{4} << 30;  // fails at low, starts at high
  ASSERT_EQ(replies(start_with(high)), std::vector<std::string>{"readyok"});
  while (high - low > MB) {
    const uint64_t mid = low + (high - low) / 2;
    (replies(start_with(mid)) == std::vector<std::string>{"readyok"} ? high : low) = mid;
  }

  const EngineRun no_table = start_with(high - 8 * MB);
  EXPECT_EQ(no_table.err, std::vector<std::string>{"Failed to allocate 32MB for transposition table."});
  EXPECT_TRUE(replies(no_table).empty());
  EXPECT_EQ(no_table.status, 1);

  // Below the table's share, some thread's stack no longer fits.
  bool thread_failure_seen = false;
  for (uint64_t limit = high - 40 * MB; limit > 16 * MB && !thread_failure_seen; limit -= 2 * MB) {
    const EngineRun run = start_with(limit);
    if (run.err.size() == 1 && run.err[0].rfind("Failed to create thread number ", 0) == 0) {
      thread_failure_seen = true;
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(replies(run).empty());
    }
  }
  EXPECT_TRUE(thread_failure_seen);
}
