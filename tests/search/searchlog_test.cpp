// The search log's texts and line layout, and its file: appended to, and silent when it cannot open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "search/searchlog.h"

namespace {

namespace fs = std::filesystem;

TEST(SearchLogText, WritesScoresTimesAndNodeCounts) {
  // The pawn cases all fit 198 units to 1.00, rounded to the nearest hundredth: 46 / 198 = 0.232
  // gives +0.23, and -1 / 198 = -0.005 gives -0.01. Mate texts count moves from the distance to
  // 30000, halved and rounded up: 29999 is 1 ply away and gives #1, 29900 is 100 plies away and
  // gives #50. The neighbours 29900 and 29899 pin the border between the two forms.
  const struct {
    Value v;
    const char* text;
  } scores[] = {
      {29999, "#1"}, {29900, "#50"}, {ValueInfinite, "#0"}, {-29998, "-#1"}, {-30000, "-#0"}, {-29900, "-#50"},
      {99, "+0.50"}, {0, "+0.00"}, {-1, "-0.01"}, {-198, "-1.00"}, {46, "+0.23"}, {29899, "+151.01"},
  };
  for (const auto& c : scores) EXPECT_EQ(log_score_text(c.v), c.text) << c.v;

  // Part seconds are cut off, not rounded, so 7999 still reads 00:07. The hours appear only from
  // 3600000 on and are not padded.
  const struct {
    int64_t ms;
    const char* text;
  } times[] = {
      {0, "00:00"},          {7000, "00:07"},         {7999, "00:07"},       {59999, "00:59"},
      {3599999, "59:59"},    {3600000, "1:00:00"},    {3723000, "1:02:03"},  {360000000, "100:00:00"},
  };
  for (const auto& c : times) EXPECT_EQ(log_time_text(c.ms), c.text) << c.ms;

  // Each expected text is ten characters wide, two closing blanks included. The unit changes
  // exactly at 1000000 and 1000000000, and the remainder is dropped: 999999999 stays 999999K.
  const struct {
    uint64_t nodes;
    const char* text;
  } counts[] = {
      {0, "       0  "},          {999999, "  999999  "},     {1000000, "   1000K  "},
      {999999999, " 999999K  "},  {1000000000, "   1000M  "},  {123456789012, " 123456M  "},
  };
  for (const auto& c : counts) EXPECT_EQ(log_nodes_text(c.nodes), c.text) << c.nodes;
}

// The widths add up as 2 for the depth, 8 for the score, 8 for the time and 10 for the nodes.
TEST(SearchLogText, ColumnsTakeTwentyEightCharacters) {
  EXPECT_EQ(log_line_columns(5, 46, 1000, 123456), " 5   +0.23   00:01  123456  ");
  EXPECT_EQ(log_line_columns(12, -29998, 3723000, 1000000), "12     -#1 1:02:03   1000K  ");
  EXPECT_EQ(log_line_columns(1, 0, 0, 20), " 1   +0.00   00:00      20  ");
}

// n moves of three letters, each with its blank.
std::string knights(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "Nf3 ";
  return text;
}

TEST(SearchLogText, WrapsMovesThatWouldPassColumnEighty) {
  const std::string columns = log_line_columns(5, 46, 1000, 123456);
  const std::string pad(28, ' ');
  // Twelve moves of three letters bring the line to column 76.
  auto twelve_and = [](std::vector<std::string> tail) {
    std::vector<std::string> moves(12, "Nf3");
    moves.insert(moves.end(), tail.begin(), tail.end());
    return moves;
  };
  // The blank after a move does not count towards the limit: Qxe8 fills columns 77 to 80 and
  // stays, although its blank lands in column 81.
  const struct {
    const char* name;
    std::vector<std::string> moves;
    std::string expected;
  } cases[] = {
      {"no move", {}, columns},
      {"a short line", {"e4", "e5", "Nf3"}, columns + "e4 e5 Nf3 "},
      {"a move ending at column 80 stays", twelve_and({"Qxe8"}), columns + knights(12) + "Qxe8 "},
      {"a move ending at column 81 wraps", twelve_and({"Qxe8+"}), columns + knights(12) + "\n" + pad + "Qxe8+ "},
      {"the move after a full line wraps", twelve_and({"Qxe8", "e4"}), columns + knights(12) + "Qxe8 \n" + pad + "e4 "},
      // Thirteen such moves fill a line (the last ends at column 79), on the first line and after a pad.
      {"continuation lines wrap alike", std::vector<std::string>(38, "Nf3"),
       columns + knights(13) + "\n" + pad + knights(13) + "\n" + pad + knights(12)},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_log_line(columns, c.moves), c.expected) << c.name;

  // Wider columns (a time text of nine letters) indent the continuation under the first move as well.
  const std::string wide = log_line_columns(40, 0, 360000000, 5);
  // The nine-letter time overflows its field of eight. Thirteen moves then end at column 29 + 13 *
  // 4 - 1 = 80, so the fourteenth must wrap.
  ASSERT_EQ(wide.size(), 29u);
  EXPECT_EQ(wrap_log_line(wide, std::vector<std::string>(14, "Nf3")), wide + knights(13) + "\n" + std::string(29, ' ') + "Nf3 ");
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SearchLogFile, AppendsAndLosesWritesItCannotMakeSilently) {
  // The random suffix keeps runs that share the temporary directory apart.
  const fs::path dir = fs::temp_directory_path() / ("vantorel-log-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const fs::path path = dir / "SearchLog.txt";
  {
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // log opens the file.
    std::ofstream(path) << "earlier\n";
  }
  // Each round opens the file anew, so a log that truncated on opening would lose the earlier
  // lines.
  for (const char* text : {"one\n", "two\n"}) {
    Log log(path.string());
    EXPECT_TRUE(log.good());
    log << text;
  }
  EXPECT_EQ(file_text(path), "earlier\none\ntwo\n");

  // Two ways to fail: the path is itself a directory, or its parent does not exist.
  for (const fs::path& bad : {dir, dir / "missing" / "SearchLog.txt"}) {
    Log log(bad.string());
    EXPECT_FALSE(log.good()) << bad;
    log << "lost\n";  // no exception, no file
    EXPECT_FALSE(log.good()) << bad;
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
  // With an error code remove_all reports a failure instead of throwing, so a failed clean-up does
  // not fail the test.
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
