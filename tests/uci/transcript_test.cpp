// The I/O transcript "io_log.txt", written in the engine's working directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine_process.h"

TEST(Transcript, CopiesConsoleTrafficWhileOn) {
  EngineSetup setup;
  setup.working_dir = make_temp_dir();
  const std::string on = "setoption name Use Debug Log value true";
  const std::string off = "setoption name Use Debug Log value false";
  const EngineRun run = run_engine({on, "uci", off, "isready", off, on, on, "perft 1", "isready"}, setup);
  ASSERT_EQ(run.status, 0);

  const std::vector<std::string> out = replies(run);
  ASSERT_GE(out.size(), 3u);
  std::vector<std::string> expected = {">> uci"};
  for (size_t i = 0; i + 2 < out.size(); ++i) expected.push_back("<< " + out[i]);  // the uci reply, "<< " alone included
  expected.push_back(">> " + off);
  expected.push_back(">> " + on);  // switched on twice: the second line is in, the file opened once
  expected.push_back(">> perft 1");  // its report on standard error is not
  expected.push_back(">> isready");
  expected.push_back("<< readyok");
  EXPECT_EQ(out[out.size() - 3], "uciok");
  EXPECT_EQ(split_lines(read_file(setup.working_dir + "/io_log.txt")), expected);
  EXPECT_FALSE(run.err.empty());

  // A second session appends.
  run_engine({on, "isready"}, setup);
  expected.push_back(">> isready");
  expected.push_back("<< readyok");
  EXPECT_EQ(split_lines(read_file(setup.working_dir + "/io_log.txt")), expected);
}

TEST(Transcript, ConsoleWorksWhenTheFileCannotBeOpened) {
  EngineSetup setup;
  setup.working_dir = make_temp_dir();
  ASSERT_EQ(mkdir((setup.working_dir + "/io_log.txt").c_str(), 0755), 0);
  const EngineRun run = run_engine({"setoption name Use Debug Log value true", "isready", "key", "isready"}, setup);
  const std::vector<std::string> out = replies(run);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out.front(), "readyok");
  EXPECT_EQ(out.back(), "readyok");
  EXPECT_EQ(run.status, 0);
}
