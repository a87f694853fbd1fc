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

TEST(HashOption, StartUpWithoutTheTableIsFatal) {
#ifdef VANTOREL_SANITIZED
  GTEST_SKIP() << "sanitizer runtimes need more address space than the limit leaves";
#endif
  EngineSetup setup;
  setup.address_space_limit = uint64_t{28} << 20;  // the program fits, its 32 MB table does not
  const EngineRun run = run_engine({"isready"}, setup);
  EXPECT_EQ(run.err, std::vector<std::string>{"Failed to allocate 32MB for transposition table."});
  EXPECT_TRUE(replies(run).empty());
  EXPECT_EQ(run.status, 1);
}
