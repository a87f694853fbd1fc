// Parsing of "go" limits: nothing searches yet, so the parsed record is checked directly.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "board/position.h"
#include "interface/uci.h"

namespace {

std::vector<int32_t> fields(const GoLimits& l) {
  return {l.time[White], l.time[Black], l.increment[White], l.increment[Black], l.movestogo,
          l.depth,       l.nodes,       l.movetime,          l.infinite,          l.ponder};
}

}  // namespace

TEST(GoLimits, ParsesWordsWithSaturationAndStopsAtABadNumber) {
  Position pos;  // the board's tables are built once for the whole test program
  ASSERT_TRUE(pos.set_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, nullptr));
  struct Case {
    std::string words;
    std::vector<int32_t> expected;  // wtime btime winc binc movestogo depth nodes movetime infinite ponder
  };
  const std::vector<Case> cases = {
      {"", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"wtime 1000 btime 2000 winc 10 binc 20 movestogo 30", {1000, 2000, 10, 20, 30, 0, 0, 0, 0, 0}},
      {"depth 5 nodes 100000 movetime 700 infinite ponder", {0, 0, 0, 0, 0, 5, 100000, 700, 1, 1}},
      {"wtime 1000 btime", {1000, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"wtime x movetime 500", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"movetime 1000x depth 5", {0, 0, 0, 0, 0, 5, 0, 1000, 0, 0}},
      {"foo depth +7 bar", {0, 0, 0, 0, 0, 7, 0, 0, 0, 0}},
      {"wtime -5 btime -1 winc -3 binc -99999999999", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"movestogo -1", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"movestogo 0 depth 3", {0, 0, 0, 0, 0, 3, 0, 0, 0, 0}},
      {"wtime 99999999999999999999 nodes 4294967328", {INT32_MAX, 0, 0, 0, 0, 0, INT32_MAX, 0, 0, 0}},
      {"depth -3 movetime -10", {0, 0, 0, 0, 0, -3, 0, -10, 0, 0}},  // a search that stops at once
  };
  for (const Case& c : cases) {
    std::istringstream words(c.words);
    std::vector<Move> root_moves;
    EXPECT_EQ(fields(parse_go_limits(words, pos, root_moves)), c.expected) << c.words;
    EXPECT_TRUE(root_moves.empty()) << c.words;
  }

  // Every word after "searchmoves" is a move, NoMove for one that names no legal move.
  std::istringstream words("depth 4 searchmoves e2e4 zz g1f3 depth 9");
  std::vector<Move> root_moves;
  const GoLimits limits = parse_go_limits(words, pos, root_moves);
  EXPECT_EQ(limits.depth, 4);
  EXPECT_EQ(root_moves, (std::vector<Move>{make_move_code(12, 28), NoMove, make_move_code(6, 21), NoMove, NoMove}));
}
