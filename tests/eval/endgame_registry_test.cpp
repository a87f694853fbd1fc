/*
 * Checks that each specialised endgame rule is found from a material key, for either colour as the
 * strong side. Every table row yields three keys that must agree: one from the code text, one from
 * a real position and one from a made-up board with the same pieces. That key is then looked up
 * among both the value and the scaling rules, and just one of the two may answer, with the right
 * type and strong side. Further tests cover material without an entry and the colour order of the
 * static rule pairs. The shared tables must be prepared before a registry is built.
 */
#include <string>
#include <typeinfo>

#include "endgame_test_support.h"

namespace {

struct RegisteredCode {
  // The strong side's pieces come first; the second K starts the weak side.
  const char* code;
  const char* fen;  // a legal position with this material, White the strong side
  const std::type_info& rule;
  bool value_rule;
};

// Eight value rules and six scaling rules, each registered for both colours, give the 16 and 12
// expected below, so a new row changes those counts too.
const RegisteredCode Codes[] = {
    {"KPK", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", typeid(Endgame<KPK>), true},
    {"KNNK", "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", typeid(Endgame<KNNK>), true},
    {"KBNK", "4k3/8/8/8/8/8/8/1N2KB2 w - - 0 1", typeid(Endgame<KBNK>), true},
    {"KRKP", "4k3/4p3/8/8/8/8/8/R3K3 w - - 0 1", typeid(Endgame<KRKP>), true},
    {"KRKB", "4kb2/8/8/8/8/8/8/R3K3 w - - 0 1", typeid(Endgame<KRKB>), true},
    {"KRKN", "4kn2/8/8/8/8/8/8/R3K3 w - - 0 1", typeid(Endgame<KRKN>), true},
    {"KQKR", "r3k3/8/8/8/8/8/8/3QK3 w - - 0 1", typeid(Endgame<KQKR>), true},
    {"KBBKN", "4kn2/8/8/8/8/8/8/2B1KB2 w - - 0 1", typeid(Endgame<KBBKN>), true},
    {"KNPK", "4k3/8/8/8/8/8/4P3/4KN2 w - - 0 1", typeid(Endgame<KNPK>), false},
    {"KRPKR", "r3k3/8/8/8/8/8/4P3/R3K3 w - - 0 1", typeid(Endgame<KRPKR>), false},
    {"KBPKB", "4kb2/8/8/8/8/8/4P3/4KB2 w - - 0 1", typeid(Endgame<KBPKB>), false},
    {"KBPKN", "4kn2/8/8/8/8/8/4P3/4KB2 w - - 0 1", typeid(Endgame<KBPKN>), false},
    {"KBPPKB", "4kb2/8/8/8/8/8/3PP3/4KB2 w - - 0 1", typeid(Endgame<KBPPKB>), false},
    {"KRPPKRP", "r3k3/6p1/8/8/8/8/4PP2/R3K3 w - - 0 1", typeid(Endgame<KRPPKRP>), false},
};

// The text a code describes with every piece on the eighth rank (not a legal position, but the board
// reader takes it and its material key is that of the code).
std::string back_rank_text(const std::string& code, Color c) {
  // Searching from index 1 skips the strong king. "KRPKR" splits at 3 into "KRP" and "KR"; with
  // White strong the rank becomes "kr3KRP". The gap is one digit, 8 minus the code length, so a
  // code must have fewer than eight letters.
  std::size_t i = code.find('K', 1);
  std::string strong = code.substr(0, i), weak = code.substr(i);
  std::string& black_part = c == White ? weak : strong;
  for (char& ch : black_part) ch = static_cast<char>(std::tolower(ch));
  return weak + std::string(1, static_cast<char>('8' - code.size())) + strong + "/8/8/8/8/8/8/8 w - - 0 10";
}

TEST(EndgameRegistry, HoldsEveryCodeForBothStrongColours) {
  prepare_endgame_tables();
  EndgameRegistry registry;
  EXPECT_EQ(registry.value_function_count(), 16);
  EXPECT_EQ(registry.scaling_function_count(), 12);
  for (const RegisteredCode& entry : Codes) {
    for (Color strong : {White, Black}) {
      std::string fen = strong == White ? entry.fen : flip_colours(entry.fen);
      auto pos = board_from(fen);
      const HashKey key = material_key_from_code(entry.code, strong);
      EXPECT_EQ(key, pos->material_key()) << entry.code;
      auto spread = board_from(back_rank_text(entry.code, strong));
      EXPECT_EQ(key, spread->material_key()) << back_rank_text(entry.code, strong);

      // Starts out non-null so that the lookup has to overwrite it, with null when the key belongs
      // to a value rule.
      const EndgameBase<ScaleFactor>* out = &StaticEndgames.one_pawn_each[0];
      const EndgameBase<ScaleFactor>* scaling = registry.find_scaling_function(key, out);
      EXPECT_EQ(out, scaling);
      const EndgameBase<Value>* value = registry.find_value_function(key);
      if (entry.value_rule) {
        // Must stop the test on null, because the lines below dereference the pointer; typeid then
        // gives the type of the actual rule, not of its base.
        ASSERT_NE(value, nullptr) << entry.code;
        EXPECT_EQ(scaling, nullptr);
        EXPECT_TRUE(typeid(*value) == entry.rule) << entry.code;
        EXPECT_EQ(value->strong_side(), strong) << entry.code;
      } else {
        ASSERT_NE(scaling, nullptr) << entry.code;
        EXPECT_EQ(value, nullptr);
        EXPECT_TRUE(typeid(*scaling) == entry.rule) << entry.code;
        EXPECT_EQ(scaling->strong_side(), strong) << entry.code;
      }
    }
  }
}

TEST(EndgameRegistry, UnknownMaterialFindsNothing) {
  prepare_endgame_tables();
  EndgameRegistry registry;
  // "K" has the key 0, as checked below, so this also shows that a zero key matches no entry.
  for (const char* code : {"KRK", "KBPK", "K", "KQKQ"}) {
    const HashKey key = material_key_from_code(code, White);
    const EndgameBase<ScaleFactor>* out = &StaticEndgames.one_pawn_each[0];
    EXPECT_EQ(registry.find_value_function(key), nullptr) << code;
    EXPECT_EQ(registry.find_scaling_function(key, out), nullptr) << code;
    EXPECT_EQ(out, nullptr) << code;
  }
  EXPECT_EQ(material_key_from_code("K", White), 0u);
  EXPECT_EQ(material_key_from_code("KK", Black), 0u);
}

TEST(StaticEndgames, PairsAreWhiteThenBlack) {
  const EndgameBase<Value>* values[] = {&StaticEndgames.minors_only[0], &StaticEndgames.minors_only[1],
                                        &StaticEndgames.lone_king[0], &StaticEndgames.lone_king[1]};
  const EndgameBase<ScaleFactor>* scales[] = {
      &StaticEndgames.bishop_rook_pawns[0],  &StaticEndgames.bishop_rook_pawns[1],
      &StaticEndgames.queen_vs_rook_pawns[0], &StaticEndgames.queen_vs_rook_pawns[1],
      &StaticEndgames.pawns_vs_lone_king[0], &StaticEndgames.pawns_vs_lone_king[1],
      &StaticEndgames.one_pawn_each[0],      &StaticEndgames.one_pawn_each[1]};
  // Even indexes must be White and odd ones Black, because callers pick a rule by using the colour
  // as the index.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(values[i]->strong_side(), i & 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(scales[i]->strong_side(), i & 1);
}

}  // namespace
