#include <memory>
#include <string>

#include "endgame_test_support.h"
#include "eval/evaluate.h"
#include "interface/options.h"
#include "search/threads.h"

namespace {

// The scaling rule the material cache would give the strong side: the registry first, then the
// families of bishop with pawns, queen against rook and pawns, and kings with pawns.
const EndgameBase<ScaleFactor>* scaling_rule_for(const EndgameRegistry& registry, const Position& pos, Color strong) {
  const EndgameBase<ScaleFactor>* rule = nullptr;
  if (registry.find_scaling_function(pos.material_key(), rule)) return rule->strong_side() == strong ? rule : nullptr;
  const int* npm = pos.st->non_pawn_material;
  const auto& count = pos.piece_count;
  const Color weak = strong ^ 1;
  if (npm[strong] == 836 && count[strong][Bishop] == 1 && count[strong][Pawn] >= 1)
    return &StaticEndgames.bishop_rook_pawns[strong];
  if (count[strong][Pawn] == 0 && npm[strong] == 2521 && count[strong][Queen] == 1 && count[weak][Rook] == 1 &&
      count[weak][Pawn] >= 1)
    return &StaticEndgames.queen_vs_rook_pawns[strong];
  if (npm[White] + npm[Black] == 0) {
    if (count[weak][Pawn] == 0) return &StaticEndgames.pawns_vs_lone_king[strong];
    if (count[strong][Pawn] == 1 && count[weak][Pawn] == 1) return &StaticEndgames.one_pawn_each[strong];
  }
  return nullptr;
}

struct ScalingCase {
  const char* fen;  // White is the strong side
  ScaleFactor expected;
};

// Every case is also checked on its colour-flipped and file-mirrored twins, which must agree.
TEST(EndgameScaling, RulesGiveTheirFactorsOnEveryTwin) {
  const ScalingCase cases[] = {
      // rook and pawn against rook
      {"4k3/8/r7/4P3/4K3/8/8/7R w - - 0 1", ScaleDraw},   // third-rank defence
      {"4k3/8/r7/4P3/4K3/8/8/7R b - - 0 1", ScaleDraw},
      {"8/1PK3k1/8/8/8/8/8/1R5r w - - 0 1", 126},          // rook behind a seventh-rank pawn
      {"8/1PK3k1/8/8/8/8/8/1R5r b - - 0 1", 126},
      {"1k6/8/1PK5/8/8/8/8/r6R b - - 0 1", ScaleDraw},     // back-rank defence on the 6th
      {"1k6/8/1PK5/8/8/8/8/r6R w - - 0 1", ScaleNone},
      {"1k6/1P6/2K5/8/8/8/8/r6R b - - 0 1", ScaleDraw},    // king on the queening square
      {"R7/P5k1/8/8/8/8/r7/6K1 w - - 0 1", ScaleDraw},     // rook in front of an a-pawn
      {"R7/P5k1/8/8/8/8/r7/6K1 b - - 0 1", ScaleDraw},
      {"8/8/8/3k4/3P4/8/7r/1R2K3 w - - 0 1", ScaleDraw},  // king in front, strong king far
      {"8/3K4/8/2P5/8/8/r6k/2R5 w - - 0 1", 102},           // rook behind the pawn, king ahead
      {"8/8/8/8/4k3/8/2P1K3/6rR w - - 0 1", ScaleNone},
      {"8/8/8/7K/2P5/8/3k4/1R4r1 b - - 0 1", ScaleNone},
      {"8/8/3k4/7r/2P5/8/8/1RK5 w - - 0 1", 14},           // defender beside the pawn, far from K
      {"8/8/8/8/2Pk4/8/7r/1RK5 w - - 0 1", 18},
      {"8/8/2k5/8/2P5/8/7r/1RK5 w - - 0 1", 10},
      // two pawns against one
      {"8/6k1/6p1/8/5PP1/8/r7/4K2R w - - 0 1", 15},
      {"8/6k1/8/6p1/8/5PP1/r7/4K2R w - - 0 1", 10},
      {"8/8/8/6p1/5PPk/8/r7/1R2K3 w - - 0 1", ScaleNone},  // the king is not beyond the pawns
      {"8/6k1/6p1/8/4P1P1/8/r7/4K2R w - - 0 1", ScaleNone}, // e4 is passed
      // bishop and pawn against bishop
      {"4k3/8/8/4P3/8/8/8/2B1Kb2 w - - 0 1", ScaleDraw},    // opposite bishops, pawn on the 5th
      {"8/k7/4P3/8/8/8/8/2B1Kb2 w - - 0 1", ScaleNone},
      {"8/k7/4P3/7b/8/8/8/2B1K3 w - - 0 1", ScaleDraw},     // the bishop watches the path
      {"4k3/8/8/4P3/8/8/8/2B1K1b1 w - - 0 1", ScaleDraw},   // king in front, off the bishop's colour
      {"8/4k3/8/4P3/8/8/8/2B1K1b1 w - - 0 1", ScaleNone},   // on the bishop's colour
      // bishop and two pawns against bishop
      {"8/2b1k3/8/4P3/4P3/8/8/3BK3 w - - 0 1", ScaleDraw},  // doubled pawns, king in front
      {"8/2b1k3/8/4P3/4P3/8/8/2B1K3 w - - 0 1", ScaleNone}, // same-coloured bishops
      {"8/8/4k3/3bP3/3P4/8/8/2B1K3 w - - 0 1", ScaleDraw},  // king on block 1, bishop on block 2
      {"8/8/4b3/3kP3/3P4/8/8/2B1K3 w - - 0 1", ScaleDraw},  // king on block 2, bishop on block 1
      {"8/8/b3k3/4P3/8/3P4/8/2B1K3 w - - 0 1", ScaleDraw},  // king on block 1, rear pawn far behind
      {"8/8/b3k3/4P3/3P4/8/8/2B1K3 w - - 0 1", ScaleNone},
      {"8/8/4k3/4P3/2P5/8/8/2B1K2b w - - 0 1", ScaleNone},  // pawns two files apart
      // bishop and pawn against knight
      {"4k3/8/8/4P3/8/8/8/2B1K1n1 w - - 0 1", ScaleDraw},
      {"4k3/8/8/4P3/8/8/8/3BK1n1 w - - 0 1", ScaleNone},
      // knight and pawn against king
      {"1k6/P7/8/8/8/8/8/4K1N1 b - - 0 1", ScaleDraw},
      {"2k5/P7/8/8/8/8/8/4K1N1 w - - 0 1", ScaleNone},
      // bishop and rook-file pawns
      {"8/1k6/8/P7/8/8/8/2B1K3 w - - 0 1", ScaleDraw},
      {"8/1k6/8/P7/8/8/8/3BK3 w - - 0 1", ScaleNone},      // the bishop controls a8
      {"8/8/2k5/P7/P7/8/8/2B1K3 w - - 0 1", ScaleNone},    // king too far from the file
      {"8/8/1k6/P7/P7/8/8/2B1K3 b - - 0 1", ScaleDraw},    // beyond the leading pawn
      {"8/8/8/Pk6/8/P7/8/2B1K3 w - - 0 1", ScaleDraw},
      {"8/8/8/P7/1k6/8/P7/2B1K3 w - - 0 1", ScaleNone},
      // queen against rook and pawns
      {"6k1/6p1/5r2/8/4K3/8/8/Q7 w - - 0 1", ScaleDraw},
      {"6k1/6p1/4r3/8/4K3/8/8/Q7 w - - 0 1", ScaleNone},    // the rook is not defended
      {"8/6p1/5rk1/8/4K3/8/8/Q7 w - - 0 1", ScaleNone},     // the king left its first two ranks
      {"6k1/4K1p1/5r2/8/8/8/8/Q7 w - - 0 1", ScaleNone},    // the strong king is too close
      // pawns against a bare king
      {"8/8/k7/8/8/P7/P7/4K3 w - - 0 1", ScaleDraw},
      {"8/8/8/8/8/P1k5/P7/4K3 w - - 0 1", ScaleNone},
      {"1k6/8/8/8/8/P7/P7/4K3 w - - 0 1", ScaleDraw},
      {"8/8/8/8/k7/P7/8/4K3 w - - 0 1", ScaleDraw},          // the king in front of the pawns
      {"8/8/8/P7/k7/8/8/4K3 w - - 0 1", ScaleNone},         // a pawn is past the king
      {"8/8/8/8/8/3k4/P6P/4K3 w - - 0 1", ScaleNone},
  };
  prepare_endgame_tables();
  EndgameRegistry registry;
  for (const ScalingCase& c : cases) {
    for (const std::string& fen : symmetric_twins(c.fen)) {
      auto pos = board_from(fen);
      const Color strong = fen == c.fen || fen == mirror_files(c.fen) ? White : Black;
      const EndgameBase<ScaleFactor>* rule = scaling_rule_for(registry, *pos, strong);
      ASSERT_NE(rule, nullptr) << fen;
      EXPECT_EQ(rule->evaluate(*pos), c.expected) << fen;
    }
  }
}

// Through the whole evaluation: the material cache hands the rule to the side the endgame half favours,
// and its factor is the one the evaluation scales by (the "Scaling:" line of "eval").
TEST(EndgameScaling, RulesReachTheEvaluation) {
  const ScalingCase cases[] = {
      {"4k3/8/r7/4P3/4K3/8/8/7R w - - 0 1", 0},            // rook and pawn: third-rank defence
      {"8/1PK3k1/8/8/8/8/8/1R5r w - - 0 1", 126},          // rook and pawn: won, above normal
      {"8/6k1/6p1/8/5PP1/8/r7/4K2R w - - 0 1", 15},        // two pawns against one
      {"1k6/P7/8/8/8/8/8/4K1N1 b - - 0 1", 0},             // knight and pawn
      {"2k5/P7/8/8/8/8/8/4K1N1 w - - 0 1", ScaleNormal},   // no opinion: the record's factor
      {"8/1k6/8/P7/8/8/8/2B1K3 w - - 0 1", 0},             // bishop and rook-file pawn
      {"8/8/k7/8/8/P7/P7/4K3 w - - 0 1", 0},               // pawns against a bare king
      {"8/8/8/8/8/P1k5/P7/4K3 w - - 0 1", ScaleNormal},
      {"4k3/8/8/4P3/8/8/8/2B1Kb2 w - - 0 1", 0},           // opposite bishops, pawn on its 5th rank
      {"6k1/6p1/5r2/8/4K3/8/8/Q7 w - - 0 1", 0},           // queen against the rook's fortress
  };
  prepare_endgame_tables();
  if (!OptionTable.contains("Cowardice")) register_options();
  load_eval_weights();
  auto thread = std::make_unique<SearchThread>(&SearchThread::worker_loop);
  for (const ScalingCase& c : cases) {
    for (const std::string& fen : symmetric_twins(c.fen)) {
      Position pos;
      ASSERT_TRUE(pos.set_from_fen(fen, false, thread.get())) << fen;
      EvalTraceSummary summary{};
      int margin = 0;
      evaluate_generic<true>(pos, margin, pos.side_to_move, &summary);
      ASSERT_FALSE(summary.decided) << fen;
      EXPECT_EQ(summary.scale, c.expected) << fen;
    }
  }
}

// Pawns on their first or last rank (a FEN can place them) must not make a rule look off the board.
TEST(EndgameScaling, BackRankPawnsAreHandled) {
  const char* fens[] = {
      "4P3/8/8/8/8/8/k7/R3K2r w - - 0 1",        // rook and pawn, the pawn on its last rank
      "8/8/8/8/8/8/k7/R3KP1r w - - 0 1",         // and on its first
      "3PP3/8/8/8/8/8/b7/2B1K2k w - - 0 1",      // bishop and two pawns, the front one at the end
      "P7/P7/8/8/8/8/k7/2B1K3 w - - 0 1",        // rook-file pawns, one at the end
      "4P3/8/8/8/8/8/b7/2B1K2k w - - 0 1",
      "4P3/8/8/8/8/8/n7/2B1K2k w - - 0 1",
      "P7/8/8/8/8/8/8/1k2K1N1 w - - 0 1",
      "P7/8/8/8/8/8/8/1k2K3 w - - 0 1",
      "3PP3/8/6p1/8/8/8/k7/R3K2r w - - 0 1",
  };
  prepare_endgame_tables();
  EndgameRegistry registry;
  for (const char* fen : fens) {
    for (const std::string& twin : symmetric_twins(fen)) {
      auto pos = board_from(twin);
      const Color strong = twin == fen || twin == mirror_files(fen) ? White : Black;
      const EndgameBase<ScaleFactor>* rule = scaling_rule_for(registry, *pos, strong);
      ASSERT_NE(rule, nullptr) << twin;
      ScaleFactor sf = rule->evaluate(*pos);
      EXPECT_TRUE(sf <= ScaleMax || sf == ScaleNone) << twin;
    }
  }
}

}  // namespace
