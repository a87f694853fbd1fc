// The evaluation driver: blending and rounding, the scale factor rules, decided positions, the traced
// twin, independence from cache history, the weights built from the options, and a fingerprint of the
// evaluation over many positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "board/movegen.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "interface/benchmark.h"
#include "interface/options.h"
#include "search/threads.h"

namespace {

struct OwnedBoard {
  std::unique_ptr<SearchThread> thread = std::make_unique<SearchThread>(&SearchThread::worker_loop);
  Position pos;
  explicit OwnedBoard(const std::string& fen) { EXPECT_TRUE(pos.set_from_fen(fen, false, thread.get())) << fen; }
};

// FNV-1a over 32-bit words.
struct Fingerprint {
  uint64_t hash = 14695981039346656037ull;
  void add(int v) {
    for (int i = 0; i < 4; ++i) hash = (hash ^ ((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF)) * 1099511628211ull;
  }
};

// Every evaluation output of pos: value and margin for either root side, and the traced terms.
void add_evaluation(Fingerprint& f, const Position& pos) {
  for (Color root : {White, Black}) {
    int margin = 0;
    f.add(evaluate_generic<false>(pos, margin, root, nullptr));
    f.add(margin);
  }
  std::memset(EvalReportTerms, 0, sizeof EvalReportTerms);
  EvalTraceSummary summary{};
  int margin = 0;
  f.add(evaluate_generic<true>(pos, margin, pos.side_to_move, &summary));
  f.add(summary.decided);
  if (summary.decided) return;
  f.add(summary.margins[White]);
  f.add(summary.margins[Black]);
  f.add(summary.scale);
  for (Color c : {White, Black})
    for (int term = 0; term < 16; ++term) f.add(EvalReportTerms[c][term]);
}

// The position and every position two plies after it.
void add_walk(Fingerprint& f, Position& pos) {
  add_evaluation(f, pos);
  const LegalMoveList first(pos);
  for (const ScoredMove* m = first.moves; m != first.end; ++m) {
    StateRecord s1;
    pos.make_move(m->move, s1);
    add_evaluation(f, pos);
    const LegalMoveList second(pos);
    for (const ScoredMove* r = second.moves; r != second.end; ++r) {
      StateRecord s2;
      pos.make_move(r->move, s2);
      add_evaluation(f, pos);
      pos.take_back_move(r->move);
    }
    pos.take_back_move(m->move);
  }
}

// The weights come from the registered options at their defaults.
void ensure_default_weights() {
  if (!OptionTable.contains("Cowardice")) register_options();
  load_eval_weights();
}

TEST(Evaluation, BlendRoundsToMultiplesOfEightHalvesUp) {
  const std::pair<int, int> rounding[] = {{12, 16}, {4, 8}, {-12, -8}, {-4, 0}, {11, 8}, {-13, -16}, {0, 0}};
  for (const auto& [blended, rounded] : rounding) EXPECT_EQ(blend_phases(S(blended, 0), 128, 64), rounded) << blended;

  // Both divisions truncate toward zero: eg -100 scaled by 50/64 is -78, then (64 * 40 - 78 * 64) / 128 = -19.
  EXPECT_EQ(blend_phases(S(40, -100), 64, 50), -16);
  EXPECT_EQ(blend_phases(S(-300, 200), 0, 64), 200);
  EXPECT_EQ(blend_phases(S(-300, 200), 128, 0), -296);
}

TEST(Evaluation, ScaleFactorOfTheStrongSide) {
  ensure_default_weights();
  const std::pair<const char*, int> cases[] = {
      // Opposite-coloured bishops alone: 8 with one pawn on the board (when the bishop-and-pawn rule has
      // no opinion), 32 with more.
      {"8/3P4/7k/8/8/8/8/K1B4b w - - 0 1", 8},
      {"8/2b5/4k3/2p5/3P4/3B4/4P3/4K3 w - - 0 1", 32},
      // Other pieces beside the bishops: 50.
      {"8/2b5/4k3/2p5/3P4/3B4/4P3/R3K3 w - - 0 1", 50},
      // Bishops of one colour, and opposite bishops at full phase, keep 64.
      {"8/1b6/4k3/2p5/3P4/3B4/4P3/4K3 w - - 0 1", 64},
      {"rnqqkbnr/ppppppp1/8/8/8/8/PPPPPPP1/RNQQKBNR w KQkq - 0 1", 64},
      // The pawnless side ahead by no more than a bishop scales by its pawnless factor.
      {"3rkr2/8/8/8/8/8/8/3QK3 w - - 0 1", 6},
  };
  for (const auto& [fen, sf] : cases) {
    SCOPED_TRACE(fen);
    OwnedBoard board(fen);
    EvalTraceSummary summary{};
    int margin = 0;
    evaluate_generic<true>(board.pos, margin, board.pos.side_to_move, &summary);
    EXPECT_FALSE(summary.decided);
    EXPECT_EQ(summary.scale, sf);
  }
}

TEST(Evaluation, DecidedPositionTakesTheRuleValueUnchanged) {
  ensure_default_weights();
  const char* fens[] = {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K2R w - - 0 1",
                        "4k3/8/8/8/8/8/8/4K2R b - - 0 1", "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1",
                        "4k3/4p3/8/8/8/8/8/4K2R w - - 0 1"};
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    OwnedBoard board(fen);
    const MaterialRecord& record = *board.thread->material_cache.lookup(board.pos);
    ASSERT_NE(record.value_evaluator, nullptr);
    int margin = 123;
    EXPECT_EQ(evaluate_position(board.pos, margin), record.value_evaluator->evaluate(board.pos));
    EXPECT_EQ(margin, 0);
  }
}

// The traced twin gives the same value and margin, and neither depends on what the caches held before.
TEST(Evaluation, TracedTwinAndCacheHistoryAgree) {
  ensure_default_weights();
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r1b2rk1/pp3ppp/2n5/3qp1N1/8/3B4/PPP2PPP/R2QR1K1 w - - 0 1",
      "2kr3r/ppp2ppp/2n5/2b1q3/4P3/2N2Q2/PPP2PPP/R1B2RK1 b - - 0 1",
      "6k1/5ppp/8/8/1P6/8/5PPP/6K1 b - - 0 1",
      "8/8/4k3/8/4P3/4K3/8/r6R w - - 0 1",
      "r3k2r/1pp2ppp/p1n5/4P3/2Bq4/8/PP3PPP/R2Q1RK1 b kq - 0 1",
  };
  auto warm = std::make_unique<SearchThread>(&SearchThread::worker_loop);
  for (const char* fen : fens) {
    Position p;
    ASSERT_TRUE(p.set_from_fen(fen, false, warm.get()));
    int m;
    evaluate_generic<false>(p, m, p.side_to_move, nullptr);
  }
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    OwnedBoard fresh(fen);
    Position again;
    ASSERT_TRUE(again.set_from_fen(fen, false, warm.get()));
    const Color us = fresh.pos.side_to_move;
    int plain_margin = -1, traced_margin = -1, warm_margin = -1;
    EvalTraceSummary summary{};
    const Value plain = evaluate_generic<false>(fresh.pos, plain_margin, us, nullptr);
    const Value traced = evaluate_generic<true>(again, traced_margin, us, &summary);
    const Value warmed = evaluate_generic<false>(again, warm_margin, us, nullptr);
    EXPECT_EQ(plain, traced);
    EXPECT_EQ(plain, warmed);
    EXPECT_EQ(plain_margin, traced_margin);
    EXPECT_EQ(plain_margin, warm_margin);
    EXPECT_EQ(summary.white_value, us == White ? plain : -plain);
    EXPECT_EQ(summary.margins[us], plain_margin);
  }
}

// The evaluation of about twenty thousand positions, traced and not, as a fingerprint: work that makes
// the evaluation cheaper must leave every value, margin and reported term as it is.
TEST(Evaluation, FingerprintOverTwoPliesFromTheBenchPositions) {
  ensure_default_weights();
  auto owner = std::make_unique<SearchThread>(&SearchThread::worker_loop);
  Fingerprint f;
  for (const char* fen : BenchFens) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(fen, false, owner.get())) << fen;
    add_walk(f, pos);
  }
  // Bishops in the corners behind their pawns.
  Position chess960;
  ASSERT_TRUE(chess960.set_from_fen("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", true, owner.get()));
  add_walk(f, chess960);
  EXPECT_EQ(f.hash, 0x84ebc95e90b4ae38ull);
}

// "eval" weighs king danger with the side to move as root side and leaves the search's RootSide alone.
TEST(Evaluation, ReportTakesTheSideToMoveAsRootSide) {
  ensure_default_weights();
  OwnedBoard board("6k1/p7/8/8/8/3Q4/8/4KR2 b - - 0 1");
  int as_root = 0, as_other = 0;
  evaluate_generic<false>(board.pos, as_root, Black, nullptr);
  evaluate_generic<false>(board.pos, as_other, White, nullptr);
  ASSERT_NE(as_root, as_other);
  RootSide.store(White);
  const std::string report = evaluation_report(board.pos);
  char margins[64];
  std::snprintf(margins, sizeof margins, "White: +0.00, Black: %+.2f\n", as_root / 198.0);
  EXPECT_NE(report.find(margins), std::string::npos) << report;
  EXPECT_EQ(RootSide.load(), White);
}

// However much material piles up, a static value never reaches the mate band.
TEST(Evaluation, StaticValueStaysBelowMateScores) {
  ensure_default_weights();
  const std::pair<const char*, Value> cases[] = {
      {"4k3/4p3/8/8/8/8/4P3/R3K3 w - - 0 1", ValueMateThreshold - 4},
      {"4k3/4p3/8/8/8/8/4P3/R3K3 b - - 0 1", -(ValueMateThreshold - 4)},
  };
  for (const auto& [fen, expected] : cases) {
    SCOPED_TRACE(fen);
    OwnedBoard board(fen);
    board.pos.st->psq_score += S(0, 30000);  // far beyond any real material, still within 16 bits
    int margin = 0;
    EXPECT_EQ(evaluate_position(board.pos, margin), expected);
  }
}

// Debug builds stop when a half of the packed score leaves its 16 bits, instead of letting the endgame
// half carry into the middle-game half.
TEST(EvaluationDeathTest, PackedHalfOutOfRangeIsCaught) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check exists in debug builds only";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ensure_default_weights();
  OwnedBoard board("4k3/4p3/8/8/8/8/4P3/R3K3 w - - 0 1");
  int margin = 0;
  ASSERT_EQ(board.thread->material_cache.lookup(board.pos)->value_evaluator, nullptr);
  evaluate_position(board.pos, margin);  // in range
  board.pos.st->psq_score = S(0, 32767);
  EXPECT_DEATH(evaluate_position(board.pos, margin), "eg_sum");
#endif
}

TEST(EvaluationWeights, FollowTheOptions) {
  ensure_default_weights();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(EvalWeights[i].load(), BaseWeights[i]) << i;
  EXPECT_EQ(KingDangerScore[1][99].load(), S(1235, 0));
  EXPECT_EQ(KingDangerScore[0][99].load(), S(1295, 0));
  // The curve t: 0 at one unit, then the quadratic until the step of 30 governs, capped at 1280.
  const std::pair<int, int> curve[] = {{1, 0}, {2, 1}, {10, 40}, {20, 160}, {38, 577}, {39, 607}, {61, 1267}, {62, 1280}, {80, 1280}};
  for (const auto& [units, t] : curve) EXPECT_EQ(mg(KingDangerScore[1][units].load()), 247 * t / 256) << units;
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(KingDangerScore[row][0].load(), 0);
    for (int i = 100; i < 128; ++i) EXPECT_EQ(KingDangerScore[row][i].load(), 0);
  }

  struct Case {
    const char* option;
    const char* value;
    EvalWeightIndex slot;
    PhaseScore expected;
  };
  const Case cases[] = {
      {"Mobility (Middle Game)", "200", MobilityWeight, S(504, 344)},
      {"Mobility (Endgame)", "200", MobilityWeight, S(252, 688)},
      // Two truncations: 33 * 256 / 100 = 84, then 84 * 252 / 256 = 82.
      {"Mobility (Middle Game)", "33", MobilityWeight, S(82, 344)},
      {"Passed Pawns (Endgame)", "0", PassedPawnsWeight, S(216, 0)},
      {"Space", "0", SpaceWeight, S(0, 0)},
      {"Cowardice", "0", CowardiceWeight, S(0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    EngineOption& option = OptionTable.lookup_or_insert(c.option);
    option.assign(c.value);
    EXPECT_EQ(EvalWeights[c.slot].load(), c.expected);
    option.assign("100");
    EXPECT_EQ(EvalWeights[c.slot].load(), BaseWeights[c.slot]);
  }

  // Analysis mode averages the two king weights, so both rows agree.
  OptionTable.lookup_or_insert("UCI_AnalyseMode").assign("true");
  EXPECT_EQ(EvalWeights[CowardiceWeight].load(), S(253, 0));
  EXPECT_EQ(EvalWeights[AggressivenessWeight].load(), S(253, 0));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(KingDangerScore[0][i].load(), KingDangerScore[1][i].load()) << i;
  OptionTable.lookup_or_insert("UCI_AnalyseMode").assign("false");
  EXPECT_EQ(EvalWeights[CowardiceWeight].load(), BaseWeights[CowardiceWeight]);
}

}  // namespace
