// Passed pawns and the pawn race: hand-checked values, back-rank pawns, colour and file symmetry.
#include <gtest/gtest.h>

#include "terms_test_support.h"

namespace {

struct PawnCase {
  const char* fen;
  Color colour;
  PhaseScore expected;  // Passed pawns: before the weight; Unstoppable pawns: White's view
};

TEST(PassedPawnTerm, Values) {
  const PawnCase cases[] = {
      // e6 (rank index 5, rr 12): S(240, 170) + 5 * 12 * 6 - 2 * 12 * 1 - 12 * 1, then the path bonus:
      // free and defended 17, free 15, unsafe but defended 13 (the e1 rook behind), unsafe 8.
      {"7n/3K4/4P3/8/8/8/8/k7 w - - 0 1", White, S(240, 494 + 12 * 17)},
      {"8/8/3KP3/8/8/8/8/k6n w - - 0 1", White, S(240, 170 + 360 - 24 - 24 + 12 * 15)},  // only e7 defended
      {"7n/3K4/4P3/8/8/8/8/k3r3 w - - 0 1", White, S(240, 494 + 12 * 13)},
      {"7n/3K4/4P3/8/8/4N3/8/k3r3 w - - 0 1", White, S(240, 494 + 12 * 17)},  // the rook does not reach it
      {"8/3Kn3/4P3/8/8/8/8/k7 w - - 0 1", White, S(240, 494)},                // the square in front is taken
      {"6n1/8/4P3/8/8/1K6/8/k7 w - - 0 1", White, S(240, 170 + 360 - 96 - 60 + 12 * 8)},
      {"6n1/8/3KP3/8/8/8/8/k7 w - - 0 1", White, S(240, 170 + 360 - 24 - 24 + 12 * 13)},  // e7 unsafe, defended
      // e7: no square two in front; the free, undefended e8 gives 15.
      {"n7/4P3/8/8/8/8/8/K6k w - - 0 1", White, S(400, 260 + 700 - 280 + 20 * 15)},
      // a5 (274 before the file rule) against a lone knight, a rook, two knights.
      {"7k/8/8/P7/8/8/8/4n2K w - - 0 1", White, S(120, 274 + 68)},
      {"7k/8/7p/P6P/8/8/4r3/7K w - - 0 1", White, S(120, 274 - 68)},  // h-pawns only to avoid KRKP
      {"7k/8/8/P7/8/4n3/4n3/7K w - - 0 1", White, S(120, 274)},
      // Low ranks, and support from beside (20 per rank) or from behind (12 per rank).
      {"7k/8/8/8/8/3P4/1P6/7K w - - 0 1", White, S(0, 10 + 20)},
      {"7k/8/8/8/8/2PP4/8/7K w - - 0 1", White, S(0, 2 * (20 + 20))},
      {"7k/8/8/8/8/3P4/2P5/7K w - - 0 1", White, S(0, 10 + 20 + 12)},
      // Pawns on a back rank have no square in front of them and no rank behind: they score nothing.
      {"n3P3/8/8/8/8/8/8/K6k w - - 0 1", White, 0},
      {"n7/8/8/8/8/8/8/K3P2k w - - 0 1", White, 0},
      {"n3p3/8/8/8/8/8/8/K6k w - - 0 1", Black, 0},
  };
  prepare_term_tables();
  const PhaseScore weight = EvalWeights[PassedPawnsWeight].load();
  ASSERT_EQ(weight, S(216, 266));
  for (const PawnCase& c : cases) {
    SCOPED_TRACE(c.fen);
    const TracedTerms traced = traced_terms(c.fen);
    ASSERT_FALSE(traced.decided);
    // The sum of all passers is weighted once.
    const PhaseScore expected = scale_by_weight(c.expected, weight);
    EXPECT_EQ(traced.terms[c.colour][TracePassedPawns], expected)
        << halves(traced.terms[c.colour][TracePassedPawns]) << " expected " << halves(expected);
    EXPECT_EQ(traced.terms[c.colour ^ 1][TracePassedPawns], 0);
    expect_symmetric(c.fen);
  }
}

TEST(PassedPawnTerm, PawnRace) {
  const PawnCase cases[] = {
      // h2 queens in 9 plies (5 moves with the double step, White to move), out of the a4 king's reach.
      {"8/8/8/8/k7/8/P6P/7K w - - 0 1", White, S(0, 1280 - 32 * 9)},
      {"8/8/8/4k3/8/8/P6P/7K w - - 0 1", White, 0},
      // An own piece on the path costs a move.
      {"8/8/8/8/k7/7K/P6P/8 w - - 0 1", White, S(0, 1280 - 32 * 11)},
      // A fully defended path counts even within the king's reach; undefended it does not.
      {"5k2/8/6KP/4B3/8/8/8/8 w - - 0 1", White, S(0, 1280 - 32 * 3)},
      {"5k2/8/6KP/8/8/8/8/2B5 w - - 0 1", White, 0},
      // Plies 5 against 6: too close to call.
      {"7K/8/8/P7/1p6/8/7P/7k w - - 0 1", White, 0},
      // The slower side has a passer that could queen in time (6 plies against 5 + 2), or not (8).
      {"8/8/8/P7/1p6/8/1K5P/7k w - - 0 1", White, 0},
      {"8/8/8/Pp6/8/8/1K5P/7k w - - 0 1", White, S(0, 1280 - 32 * 5)},
      // The blocked d3 pawn could break free with its king next to d2 (4 + 2 * (1 + 1) <= 7 + 2), not
      // with the king three squares away.
      {"8/8/8/8/7P/2kp4/3P4/7K w - - 0 1", White, 0},
      {"8/8/8/8/7P/k2p4/3P4/7K w - - 0 1", White, S(0, 1280 - 32 * 7)},
      // a4 could break through with b4's help at no cost; b6 is too slow to help.
      {"k7/8/8/8/pp5P/P7/8/7K w - - 0 1", White, 0},
      {"k7/8/1p6/8/p6P/P7/8/7K w - - 0 1", White, S(0, 1280 - 32 * 7)},
      // With h3 (9 plies) b6 is in time, and a4 breaks through at the cost of one sacrifice (6 + 2 <= 11).
      {"k7/8/1p6/8/p7/P6P/8/7K w - - 0 1", White, 0},
      // A pawn on its last rank neither queens at once nor hides the a2 pawn's race.
      {"4P3/8/8/8/8/8/P7/K6k w - - 0 1", White, S(0, 1280 - 32 * 9)},
  };
  for (const PawnCase& c : cases) {
    SCOPED_TRACE(c.fen);
    const TracedTerms traced = traced_terms(c.fen);
    ASSERT_FALSE(traced.decided);
    EXPECT_EQ(traced.terms[White][TraceUnstoppable], c.expected)
        << halves(traced.terms[White][TraceUnstoppable]) << " expected " << halves(c.expected);
    expect_symmetric(c.fen);
  }
}

}  // namespace
