// Piece activity and threats: hand-checked term values, each position also checked for colour and
// file symmetry.
#include <gtest/gtest.h>

#include "terms_test_support.h"

namespace {

struct TermCase {
  const char* fen;
  Color colour;
  int slot;  // report slot of the term
  PhaseScore expected;
  bool chess960 = false;
};

void check_cases(const TermCase* begin, const TermCase* end) {
  for (const TermCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->fen);
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c->fen, c->chess960, &term_test_thread()));
    const TracedTerms traced = traced_terms(pos, pos.side_to_move);
    ASSERT_FALSE(traced.decided);
    EXPECT_EQ(traced.terms[c->colour][c->slot], c->expected)
        << "slot " << c->slot << ": " << halves(traced.terms[c->colour][c->slot]) << ", expected "
        << halves(c->expected);
    expect_symmetric(c->fen, c->chess960);
  }
}

TEST(PieceTerms, KnightsAndBishops) {
  const TermCase cases[] = {
      // d5 outpost worth 35, defended by e4: 35 / 2 + 70 with no minor to challenge it, 35 + 17 otherwise.
      {"4k3/8/8/3N4/4P3/8/8/4K3 w - - 0 1", White, TraceKnights, S(87, 87)},
      {"4k3/8/8/3N3b/4P3/8/8/4K3 w - - 0 1", White, TraceKnights, S(52, 52)},   // bishop on d5's colour
      {"4k3/8/8/3N4/4P3/8/8/4K1b1 w - - 0 1", White, TraceKnights, S(87, 87)},  // bishop on the other colour
      {"4k2n/8/8/3N4/4P3/8/8/4K3 w - - 0 1", White, TraceKnights, S(52, 52)},   // any enemy knight challenges
      {"4k3/p7/8/3N4/8/8/7P/4K3 w - - 0 1", White, TraceKnights, S(35, 35)},    // undefended outpost
      {"4k3/2p5/8/3N4/4P3/8/8/4K3 w - - 0 1", White, TraceKnights, 0},          // c7 can still chase it
      {"4k3/8/4p3/3N4/4P3/8/8/4K3 w - - 0 1", White, TraceKnights, -S(56, 70)}, // attacked by a pawn
      // Bishop b5 against the e8 king: outpost 10 plus the pin of d7 when it is an enemy piece alone.
      {"4k3/3n3p/8/1B6/8/8/7P/4K3 w - - 0 1", White, TraceBishops, S(34, 59)},
      {"4k3/3N3p/8/1B6/8/8/7P/4K3 w - - 0 1", White, TraceBishops, S(10, 10)},
      {"4k3/3n3p/2p5/1B6/8/8/7P/4K3 w - - 0 1", White, TraceBishops, -S(56, 70)},
      // Chess960 bishop on a1 behind b2: halved penalty, full with c3, double with b3 occupied.
      {"4k3/7p/8/8/8/8/1P5P/B3K3 w - - 0 1", White, TraceBishops, -S(50, 50), true},
      {"4k3/7p/8/8/8/2P5/1P5P/B3K3 w - - 0 1", White, TraceBishops, -S(100, 100), true},
      {"4k3/7p/8/8/8/1N6/1P5P/B3K3 w - - 0 1", White, TraceBishops, -S(200, 200), true},
      {"4k3/7p/8/8/8/8/1P5P/B3K3 w - - 0 1", White, TraceBishops, 0},
  };
  check_cases(std::begin(cases), std::end(cases));
}

TEST(PieceTerms, RooksAndQueens) {
  const TermCase cases[] = {
      // Shut in by the own king: 180 - 16 * mobility, halved while a castling right is held.
      {"4k3/p7/8/8/8/8/6PP/6KR w - - 0 1", White, TraceRooks, -S(180, 0)},
      {"4k3/p7/8/8/8/8/6PP/6KR w K - 0 1", White, TraceRooks, -S(90, 0)},
      {"4k2r/p7/8/8/8/8/6PP/6KR w k - 0 1", White, TraceRooks, -S(180, 0)},  // only Black's right
      {"4k3/p7/8/8/8/8/6PP/5K1R w - - 0 1", White, TraceRooks, -S(164, 0)},
      {"4k3/7p/8/8/8/8/PP6/RK6 w - - 0 1", White, TraceRooks, -S(180, 0)},
      {"4k3/p7/8/8/8/8/6PP/4K2R w - - 0 1", White, TraceRooks, 0},  // the f-file has no own pawn
      {"4k3/p7/8/8/8/8/6P1/6KR w - - 0 1", White, TraceRooks, S(43, 21)},  // open file instead
      {"4k3/3p4/8/8/8/8/P7/3RK3 w - - 0 1", White, TraceRooks, S(19, 10)},  // semi-open file
      {"4k3/4q2p/8/8/8/8/7P/K3R3 w - - 0 1", White, TraceRooks, S(67, 70)},  // open file and pin of the queen
      // Seventh rank with the king on the eighth, and two enemy pawns on the piece's rank.
      {"6k1/p2R3p/8/8/8/8/P7/4K3 w - - 0 1", White, TraceRooks, S(52, 137)},
      {"8/p2R2kp/8/8/8/8/P7/4K3 w - - 0 1", White, TraceRooks, S(49, 117)},  // king off the eighth
      {"6k1/p2Q3p/8/8/8/8/P7/4K3 w - - 0 1", White, TraceQueens, S(3, 88)},
  };
  check_cases(std::begin(cases), std::end(cases));
}

TEST(PieceTerms, MobilityUsesTheXraySets) {
  // Weighted by the default mobility weight S(252, 344).
  const TermCase cases[] = {
      // A knight reaching all eight squares scores entry 8, the same as entry 7.
      {"4k3/7p/8/8/3N4/8/7P/4K3 w - - 0 1", White, TraceMobility, scale_by_weight(S(38, 27), S(252, 344))},
      // Squares that enemy pawns attack are outside the mobility area: c6 and e6 leave 6.
      {"4k3/3p3p/8/8/3N4/8/7P/4K3 w - - 0 1", White, TraceMobility, scale_by_weight(S(31, 22), S(252, 344))},
      // The bishop behind its queen reaches 8 squares, the queen 22.
      {"4k3/7p/8/8/8/2Q5/1B5P/4K3 w - - 0 1", White, TraceMobility,
       scale_by_weight(S(71, 65) + S(20, 35), S(252, 344))},
  };
  prepare_term_tables();
  ASSERT_EQ(EvalWeights[MobilityWeight].load(), S(252, 344));
  check_cases(std::begin(cases), std::end(cases));
}

TEST(PieceTerms, Threats) {
  const TermCase cases[] = {
      // Two loose minors, neither attacked.
      {"4k3/pppp4/8/n6n/8/8/PPPP4/4K3 w - - 0 1", White, TraceThreats, 2 * S(25, 10)},
      // The bishop sees the h8 rook through its queen; a queen never sees through its bishop.
      {"4k2r/p7/8/8/8/2Q5/1B6/4K3 w - - 0 1", White, TraceThreats, S(41, 100) + S(15, 39)},
      {"4k2r/p7/8/8/8/2B5/1Q6/4K3 w - - 0 1", White, TraceThreats, S(41, 100)},
      // The rook sees through its queen: loose knight, then rook and queen on it.
      {"n3k3/8/8/8/8/8/Q7/R3K3 w - - 0 1", White, TraceThreats, S(25, 10) + S(15, 49) + S(15, 39)},
      // Once per attacker and victim type.
      {"6k1/2r1r3/8/3N4/8/8/8/7K w - - 0 1", White, TraceThreats, S(41, 100)},
      {"6k1/4r3/8/3N4/1B6/8/8/7K w - - 0 1", White, TraceThreats, 2 * S(41, 100)},
      // A pawn-defended knight is neither loose nor weak.
      {"4k3/7p/3n4/8/1B6/8/7P/4K3 w - - 0 1", White, TraceThreats, S(25, 10) + S(24, 49)},
      {"4k3/2p4p/3n4/8/1B6/8/7P/4K3 w - - 0 1", White, TraceThreats, 0},
      // King attacks make a piece weak but score nothing.
      {"4k3/7p/8/8/8/8/3n3P/4K3 w - - 0 1", White, TraceThreats, S(25, 10)},
  };
  check_cases(std::begin(cases), std::end(cases));
}

}  // namespace
