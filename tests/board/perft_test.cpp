// Leaf counts of the legal-move tree against published figures.
#include <gtest/gtest.h>

#include "board_test_support.h"
#include "movegen_test_support.h"

namespace board_test {
namespace {

// Rows up to this many leaves run with every test run; the deeper ones are the Slow tests. Every
// position of the table has at least one fast row, so the fast subset still sees each of them.
constexpr uint64_t FastLeafLimit = 20'000'000;

std::vector<PerftRow> rows_by_size(bool deep) {
  std::vector<PerftRow> out;
  for (const PerftRow& row : public_perft_rows())
    if ((row.leaves > FastLeafLimit) == deep) out.push_back(row);
  return out;
}

class PublicPerft : public testing::TestWithParam<PerftRow> {};

TEST_P(PublicPerft, CountsThePublishedLeaves) {
  const PerftRow& row = GetParam();
  Position pos;
  ASSERT_TRUE(pos.set_from_fen(row.fen, false, nullptr));
  EXPECT_EQ(pos.count_perft_leaves(row.plies * DepthPerPly), row.leaves);
}

INSTANTIATE_TEST_SUITE_P(Fast, PublicPerft, testing::ValuesIn(rows_by_size(false)));
INSTANTIATE_TEST_SUITE_P(SlowDeep, PublicPerft, testing::ValuesIn(rows_by_size(true)));

TEST(PublicPerftTable, IsReadable) {
  EXPECT_FALSE(rows_by_size(false).empty());
  EXPECT_FALSE(rows_by_size(true).empty());
}

struct PerftCase {
  const char* fen;
  bool chess960;
  std::vector<uint64_t> leaves_by_ply;  // from one ply on
};

TEST(Perft, CountsSetUpPositionsAtEveryPly) {
  const PerftCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, {20, 400, 8902, 197281}},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true, {21, 528, 12189, 326672, 8146062}},
      {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", true, {21, 807, 18002, 667366}},
      // More legal moves than the old 192-entry lists could hold.
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", false, {218}},
      // The b1 rook shields c1 from the a1 queen: castling would leave the king attacked, in either mode.
      {"1r2k3/8/8/8/8/8/8/qR2K3 w Q - 0 1", false, {8}},
      {"1r2k3/8/8/8/8/8/8/qR2K3 w B - 0 1", true, {8}},
  };
  for (const PerftCase& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, c.chess960, nullptr)) << c.fen;
    for (size_t ply = 1; ply <= c.leaves_by_ply.size(); ++ply)
      EXPECT_EQ(pos.count_perft_leaves(static_cast<Depth>(ply) * DepthPerPly), c.leaves_by_ply[ply - 1])
          << c.fen << " at " << ply << " plies";
  }
}

TEST(Perft, DepthsOffTheWholePlyEndAndLeaveThePositionAsItWas) {
  // The knights' round trip gives the start position again, with a history behind it.
  Game game(StartFen);
  ASSERT_TRUE(game.play("g1f3 g8f6 f3g1 f6g8"));
  const Snapshot before(game.pos);
  const struct {
    Depth depth;
    uint64_t leaves;
  } cases[] = {{-3, 1}, {0, 1}, {1, 20}, {2, 20}, {3, 400}, {4, 400}, {5, 8902}, {6, 8902}};
  for (const auto& c : cases) {
    EXPECT_EQ(game.pos.count_perft_leaves(c.depth), c.leaves) << "depth " << c.depth;
    EXPECT_TRUE(Snapshot(game.pos) == before) << "depth " << c.depth;
  }
}

}  // namespace
}  // namespace board_test
