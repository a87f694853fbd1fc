// King safety: attack units counted by hand, looked up in the danger table of the right row, and the
// margin of the attacked king.
#include <gtest/gtest.h>

#include "terms_test_support.h"

namespace {

constexpr int NoDanger = -1;

struct KingCase {
  const char* fen;
  Color king;       // whose king is scored
  Color root_side;
  int units;        // NoDanger: the attack is not counted at all
  PhaseScore shelter;
};

TEST(KingSafetyTerm, UnitsRowAndMargin) {
  // Black king g8 with only an a7 pawn: shelter 263 - 341 in the middle game, -16 * 6 in the endgame.
  const PhaseScore bare = S(-78, -96);
  const KingCase cases[] = {
      // Queen d3 and rook f1: min(25, 2 * 8 / 2) + 3 * (3 adjacent + 3 undefended) + 0 + 78 / 32, then
      // safe queen checks g3 g6 d8 d5 c4 b3 and the rook check g1: 28 + 18 + 2.
      {"6k1/p7/8/8/8/3Q4/8/4KR2 w - - 0 1", Black, White, 48, bare},
      {"6k1/p7/8/8/8/3Q4/8/4KR2 b - - 0 1", Black, Black, 48, bare},
      // A knight on e5 covers f7 and takes g6 and c4 from the safe checks: 8 + 3 * (3 + 2) + 2 + 12 + 2.
      {"6k1/p7/8/4n3/8/3Q4/8/4KR2 w - - 0 1", Black, White, 39, bare},
      // Rook h1 and bishop d3: 5 + 3 * (3 + 2) + 2, safe checks by the queen (4), rook (g1) and bishop (c4);
      // the supported rook contact on h7 is diagonal to the king and gives nothing.
      {"6k1/p7/8/8/8/3B4/8/KQ5R w - - 0 1", Black, White, 22 + 12 + 2 + 1, bare},
      // Queen h5 and knight g5: 7 + 3 * (5 + 3) + 2 = 33; two knight-supported queen contact checks
      // (doubled with White to move) and safe queen checks on g6 and e8.
      {"6k1/p7/8/6NQ/8/8/8/R1K5 w - - 0 1", Black, White, 33 + 24 + 6, bare},
      {"6k1/p7/8/6NQ/8/8/8/R1K5 b - - 0 1", Black, Black, 33 + 12 + 6, bare},
      // Queen h5 and rook f1: 8 + 3 * (4 + 5) + 2, and a safe queen check on d5; the queen's contact
      // squares h7 and h8 are backed only by the king, which does not count.
      {"6k1/p7/6K1/7Q/8/8/8/5R2 w - - 0 1", Black, White, 37 + 3, bare},
      // One piece on the ring is not an attack.
      {"6k1/p7/8/8/8/3Q4/8/R3K3 w - - 0 1", Black, White, NoDanger, bare},
      // Two pieces on the ring, none next to the king.
      {"6k1/p7/Q7/8/4N3/8/8/R3K3 w - - 0 1", Black, White, NoDanger, bare},
      // Four heavy pieces around a king in the centre: far above 99 units, read at 99.
      {"n7/7p/8/4k3/8/3Q1Q2/8/3R1R1K w - - 0 1", Black, White, 99, S(-78, -48)},
      {"n7/7p/8/4k3/8/3Q1Q2/8/3R1R1K b - - 0 1", Black, Black, 99, S(-78, -48)},
      // A full shelter (263) outweighs two knights with one defended adjacent attack: 4 + 3 - 8 < 0.
      {"3q2k1/5ppp/8/7n/8/3n4/5PPP/5RK1 w - - 0 1", White, White, 0, S(263, -16)},
  };
  for (const KingCase& c : cases) {
    SCOPED_TRACE(c.fen);
    Position pos;
    ASSERT_TRUE(load_position(pos, c.fen));
    const TracedTerms traced = traced_terms(pos, c.root_side);
    ASSERT_FALSE(traced.decided);
    const PhaseScore danger =
        c.units == NoDanger ? 0 : KingDangerScore[c.king == c.root_side ? 1 : 0][c.units].load();
    EXPECT_EQ(traced.terms[c.king][TraceKingSafety], c.shelter - danger)
        << halves(traced.terms[c.king][TraceKingSafety]) << " expected " << halves(c.shelter - danger);
    EXPECT_EQ(traced.margins[c.king], mg(danger));
    EXPECT_EQ(traced.margins[c.king ^ 1], 0);
    expect_symmetric(c.fen);
  }
}

}  // namespace
