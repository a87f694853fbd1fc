#include <string>

#include "board/movegen.h"
#include "endgame_test_support.h"

namespace {

TEST(KpkBitbase, WinCountsAndChecksumAreFixed) {
  prepare_endgame_tables();
  int wins = 0, pawn_side_to_move = 0, by_rank[6] = {};
  uint64_t index_sum = 0;
  uint32_t folded = 0;
  for (uint32_t idx = 0; idx < 196608; ++idx) {
    if (!kpk_bitbase_lookup(idx)) continue;
    ++wins;
    pawn_side_to_move += (idx & 1) == 0;
    ++by_rank[idx >> 15];
    index_sum += idx;
  }
  for (uint32_t w : KpkWinBits) folded ^= w;
  EXPECT_EQ(wins, 111282);
  EXPECT_EQ(pawn_side_to_move, 62480);
  const int expected_by_rank[6] = {15027, 14468, 16423, 18864, 21896, 24604};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(by_rank[r], expected_by_rank[r]) << "pawn rank " << r + 2;
  EXPECT_EQ(index_sum, 12144927652ull);
  EXPECT_EQ(folded, 0x531f4933u);
  EXPECT_FALSE(kpk_bitbase_lookup(196608));
  EXPECT_FALSE(kpk_bitbase_lookup(0xFFFFFFFFu));
}

TEST(KpkBitbase, RebuildingGivesTheSameTable) {
  prepare_endgame_tables();
  std::vector<uint32_t> before(KpkWinBits, KpkWinBits + 6144);
  build_kpk_bitbase();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), KpkWinBits));
}

TEST(KpkBitbase, IndexPacksTheFields) {
  // K d6, P d5, k d8, pawn side to move.
  EXPECT_EQ(kpk_index(0, make_square(3, 7), make_square(3, 5), make_square(3, 4)), 128502u);
  EXPECT_EQ(kpk_index(1, 63, 63, make_square(3, 6)), 196607u);
}

// The table must agree with the rules of chess: with the pawn side to move a win needs one winning
// move (a promotion counts when the new queen cannot be taken), with the lone king to move every
// move must lose and the king must have one. Successors come from the real move generator.
TEST(KpkBitbase, AgreesWithTheMoveGeneratorEverywhere) {
  prepare_endgame_tables();
  Position pos;
  int checked = 0, mismatches = 0;
  for (uint32_t idx = 0; idx < 196608; ++idx) {
    const int lone_to_move = idx & 1;
    const Square k = (idx >> 1) & 63, K = (idx >> 7) & 63;
    const Square p = static_cast<Square>((idx >> 13) & 3) + 8 * (static_cast<Square>(idx >> 15) + 1);
    if (k == K || k == p || K == p) continue;
    std::string ranks[8];
    for (int r = 7; r >= 0; --r) {
      int empty = 0;
      for (int f = 0; f < 8; ++f) {
        Square s = make_square(f, r);
        char ch = s == K ? 'K' : s == k ? 'k' : s == p ? 'P' : 0;
        if (!ch) {
          ++empty;
          continue;
        }
        if (empty) ranks[r] += std::to_string(empty);
        empty = 0;
        ranks[r] += ch;
      }
      if (empty) ranks[r] += std::to_string(empty);
    }
    std::string fen = ranks[7];
    for (int r = 6; r >= 0; --r) fen += "/" + ranks[r];
    fen += lone_to_move ? " b - - 0 1" : " w - - 0 1";
    ASSERT_TRUE(pos.set_from_fen(fen, false, nullptr)) << fen;
    if (!pos.is_sound_for_play()) {
      EXPECT_FALSE(kpk_bitbase_lookup(idx)) << "illegal position marked won: " << fen;
      continue;
    }
    ScoredMove moves[MaxMoves];
    ScoredMove* end = list_legal_moves(pos, moves);
    bool expected;
    if (!lone_to_move) {
      expected = false;
      for (ScoredMove* m = moves; m != end && !expected; ++m) {
        Square from = move_from(m->move), to = move_to(m->move);
        if (move_kind(m->move) == MovePromotion) {
          if (promotion_type(m->move) == Queen)
            expected = ChebyshevDistance[k][to] > 1 || ChebyshevDistance[K][to] == 1;
        } else if (from == K) {
          expected = kpk_bitbase_lookup(kpk_index(1, k, to, p));
        } else {
          expected = kpk_bitbase_lookup(kpk_index(1, k, K, to));
        }
      }
    } else {
      expected = end != moves;
      for (ScoredMove* m = moves; m != end && expected; ++m) {
        Square to = move_to(m->move);
        expected = to != p && kpk_bitbase_lookup(kpk_index(0, to, K, p));
      }
    }
    ++checked;
    if (expected != kpk_bitbase_lookup(idx) && ++mismatches <= 10)
      ADD_FAILURE() << fen << " table says " << kpk_bitbase_lookup(idx);
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(checked, 100000);
}

struct KpkCase {
  const char* fen;  // White has the pawn
  Value expected;   // from the side to move's view
};

// Each case is checked with its colour-flipped and file-mirrored twins, which must give the same value.
TEST(KpkEvaluator, KnownPositionsAndTheirTwins) {
  const KpkCase cases[] = {
      {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", 15262},   // opposition in front: won either way
      {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", -15262},
      {"2k5/8/2K5/2P5/8/8/8/8 w - - 0 1", 15262},
      {"2k5/8/2K5/2P5/8/8/8/8 b - - 0 1", -15262},
      {"k7/8/K7/P7/8/8/8/8 w - - 0 1", 0},           // rook pawn, king in the corner
      {"k7/8/K7/P7/8/8/8/8 b - - 0 1", 0},
      {"8/4k3/8/4K3/4P3/8/8/8 w - - 0 1", 0},        // the lone king takes the opposition
      {"8/4k3/8/4K3/4P3/8/8/8 b - - 0 1", -15261},   // ... unless it has to move
      {"8/8/8/4k3/8/4K3/4P3/8 w - - 0 1", 0},
      {"8/8/8/4k3/8/4K3/4P3/8 b - - 0 1", -15259},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 15259},
      {"7k/8/8/8/8/8/P1K5/8 w - - 0 1", 15259},      // the king escorts the pawn in time
      {"k7/P7/1K6/8/8/8/8/8 w - - 0 1", 0},          // stalemate trap
  };
  prepare_endgame_tables();
  EndgameRegistry registry;
  for (const KpkCase& c : cases) {
    for (const std::string& fen : symmetric_twins(c.fen)) {
      auto pos = board_from(fen);
      const EndgameBase<Value>* rule = registry.find_value_function(pos->material_key());
      ASSERT_NE(rule, nullptr) << fen;
      EXPECT_EQ(rule->evaluate(*pos), c.expected) << fen;
    }
  }
}

TEST(KpkEvaluator, BlackPawnSideUsesItsOwnRanks) {
  EndgameRegistry registry;
  for (const char* fen : {"8/8/8/8/4p3/4k3/8/4K3 b - - 0 1", "8/8/8/8/4p3/4k3/8/4K3 w - - 0 1"}) {
    auto pos = board_from(fen);
    const EndgameBase<Value>* rule = registry.find_value_function(pos->material_key());
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->strong_side(), Black);
    EXPECT_EQ(rule->evaluate(*pos), pos->side_to_move == Black ? 15262 : -15262) << fen;
  }
}

struct OnePawnEachCase {
  const char* fen;  // White is the strong side looked at
  ScaleFactor expected;
};

TEST(OnePawnEachEvaluator, FollowsTheTableBelowTheFifthRankAndOnRookFiles) {
  const OnePawnEachCase cases[] = {
      {"k7/8/K7/P7/8/8/7p/8 w - - 0 1", ScaleDraw},     // rook file: the table answers at every rank
      {"8/4k3/8/4K3/4P3/8/p7/8 b - - 0 1", ScaleNone},  // won for the pawn side
      {"8/8/3k4/3P4/8/8/7p/K7 b - - 0 1", ScaleNone},   // 5th rank, b-g files: no opinion
      {"8/8/8/3k4/3P4/8/7p/K7 b - - 0 1", ScaleDraw},   // 4th rank: the pawn falls
      {"8/4k3/8/4K3/4P3/8/p7/8 w - - 0 1", ScaleDraw},
  };
  for (const OnePawnEachCase& c : cases) {
    for (const std::string& fen : symmetric_twins(c.fen)) {
      auto pos = board_from(fen);
      Color strong = fen == c.fen || fen == mirror_files(c.fen) ? White : Black;
      EXPECT_EQ(StaticEndgames.one_pawn_each[strong].evaluate(*pos), c.expected) << fen;
    }
  }
}

TEST(KpkEvaluator, PawnsOnTheBackRanksStayInsideTheTable) {
  EndgameRegistry registry;
  for (const char* fen : {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",
                          "4k3/8/8/8/8/8/8/4K2p b - - 0 1", "4k2p/8/8/8/8/8/8/4K3 b - - 0 1"}) {
    auto pos = board_from(fen);
    const EndgameBase<Value>* rule = registry.find_value_function(pos->material_key());
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->evaluate(*pos), 0) << fen;
    Color strong = rule->strong_side();
    EXPECT_EQ(StaticEndgames.one_pawn_each[strong].evaluate(*pos), ScaleNone) << fen;
  }
}

}  // namespace
