#include <string>

#include "endgame_test_support.h"

namespace {

// The value rule the material cache would hand out: the registry first, then the bare-king and
// minor-piece families.
const EndgameBase<Value>* value_rule_for(const EndgameRegistry& registry, const Position& pos) {
  if (const EndgameBase<Value>* rule = registry.find_value_function(pos.material_key())) return rule;
  const int* npm = pos.st->non_pawn_material;
  for (Color c : {White, Black})
    if (npm[c ^ 1] == 0 && pos.piece_count[c ^ 1][Pawn] == 0 && npm[c] > 1269) return &StaticEndgames.lone_king[c];
  bool minors_only = (pos.pieces_of_type(Pawn) | pos.pieces_of_type(Rook, Queen)) == 0;
  for (Color c : {White, Black})
    minors_only = minors_only && pos.piece_count[c][Knight] + pos.piece_count[c][Bishop] <= 2;
  return minors_only ? &StaticEndgames.minors_only[pos.side_to_move] : nullptr;
}

struct ValueCase {
  const char* fen;  // White is the strong side
  Value expected;   // from the side to move's view
};

// Every case is also checked on its colour-flipped and file-mirrored twins, which must agree.
TEST(EndgameValues, RulesGiveTheirValuesOnEveryTwin) {
  const ValueCase cases[] = {
      // bare king: material + edge + proximity + known win
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 16350},
      {"4k3/8/8/8/8/8/8/4K2R b - - 0 1", -16350},
      {"k7/1R6/1K6/8/8/8/8/8 b - - 0 1", 0},       // stalemate
      {"k7/1R6/1K6/8/8/8/8/8 w - - 0 1", 16470},   // the same with the strong side to move
      {"4k3/8/8/8/8/4B3/8/2B1K3 w - - 0 1", 1752},  // bishops on one colour: no known win
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 16752},
      {"4k3/8/8/8/8/8/PP6/4K2R w - - 0 1", 16866},  // pawns count at their endgame worth
      {"7k/8/8/8/8/8/8/KQQQQQ2 w - - 0 1", 27715},
      {"7k/8/8/8/8/8/8/KQQQQQQ1 w - - 0 1", LoneKingValueCap},   // clamped below the mate band
      {"7k/8/8/8/8/8/8/KQQQQQQ1 b - - 0 1", 0},                  // and stalemate still wins over it
      // bishop and knight: the bishop's corners
      {"k7/8/3K4/8/8/8/8/2B3N1 w - - 0 1", 15210},
      {"k7/8/3K4/8/8/8/8/3B2N1 w - - 0 1", 15280},
      {"k7/8/3K4/8/8/8/8/3B2N1 b - - 0 1", -15280},
      {"7k/8/4K3/8/8/8/8/2B3N1 w - - 0 1", 15280},
      // rook against pawn
      {"7k/8/8/8/4p3/8/4K3/R7 w - - 0 1", 1276},   // king in front of the pawn
      {"k7/8/8/4p3/8/8/8/1K5R w - - 0 1", 1274},   // the lone king is too far
      {"k7/8/8/4p3/8/8/8/1K5R b - - 0 1", -1274},
      {"1k6/8/8/4p3/8/8/8/K6R w - - 0 1", 1274},   // three steps away: enough only with the move
      {"1k6/8/8/4p3/8/8/8/K6R b - - 0 1", -232},
      {"7K/8/8/8/8/2k5/3p4/R7 w - - 0 1", 32},     // pawn supported, strong king far
      {"7K/8/8/2k5/2p5/8/8/R7 w - - 0 1", 200},
      {"7K/8/8/2k5/2p5/8/8/R7 b - - 0 1", -200},
      // rook against minor piece, queen against rook, two bishops against knight
      {"k7/8/8/8/8/8/1b6/KR6 w - - 0 1", 100},
      {"kn6/8/8/8/8/8/8/KR6 w - - 0 1", 110},
      {"kn6/8/8/8/8/8/8/KR6 b - - 0 1", -110},
      {"3k4/8/3K4/8/8/8/8/Q6r w - - 0 1", 1450},
      {"3k4/8/3K4/8/8/8/8/Q6r b - - 0 1", -1450},
      {"n7/1k6/8/8/3K4/8/8/2BB4 w - - 0 1", 1017},   // knight in the corner
      {"8/1k6/8/3n4/3K4/8/8/2BB4 b - - 0 1", -(857 + 80 + 64 + 0)},
      // nothing to win with
      {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", 0},
      {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", 0},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
      {"2b1k3/8/8/8/8/8/8/2B1KN2 b - - 0 1", 0},
  };
  prepare_endgame_tables();
  EndgameRegistry registry;
  for (const ValueCase& c : cases) {
    for (const std::string& fen : symmetric_twins(c.fen)) {
      auto pos = board_from(fen);
      const EndgameBase<Value>* rule = value_rule_for(registry, *pos);
      ASSERT_NE(rule, nullptr) << fen;
      EXPECT_EQ(rule->evaluate(*pos), c.expected) << fen;
    }
  }
}

TEST(EndgameValues, StrongSideFollowsTheMaterial) {
  prepare_endgame_tables();
  EndgameRegistry registry;
  auto white = board_from("4k3/8/8/8/8/8/8/4K2R b - - 0 1");
  auto black = board_from(flip_colours("4k3/8/8/8/8/8/8/4K2R b - - 0 1"));
  EXPECT_EQ(value_rule_for(registry, *white)->strong_side(), White);
  EXPECT_EQ(value_rule_for(registry, *black)->strong_side(), Black);
  auto krkp = board_from("7k/8/8/8/4p3/8/4K3/R7 w - - 0 1");
  EXPECT_EQ(value_rule_for(registry, *krkp)->strong_side(), White);
}

// Pawns on their first or last rank (a FEN can place them) must not make a rule look off the board.
TEST(EndgameValues, BackRankPawnsAreHandled) {
  prepare_endgame_tables();
  EndgameRegistry registry;
  for (const char* fen : {"7k/8/8/8/8/8/8/R2K1p2 w - - 0 1", "5p1k/8/8/8/8/8/8/R2K4 b - - 0 1",
                          "4k3/8/8/8/8/8/8/P3K2R w - - 0 1", "P3k3/8/8/8/8/8/8/4K2R b - - 0 1"}) {
    for (const std::string& twin : symmetric_twins(fen)) {
      auto pos = board_from(twin);
      const EndgameBase<Value>* rule = value_rule_for(registry, *pos);
      ASSERT_NE(rule, nullptr) << twin;
      Value v = rule->evaluate(*pos);
      EXPECT_LT(std::abs(v), LoneKingValueCap) << twin;
    }
  }
}

}  // namespace
