// The pawn and material caches: structure values, shelter keyed by king square and castling rights,
// routing to the endgame rules, imbalance, phase and default scale factors, and entries never filled.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "search/threads.h"

namespace {

Bitboard bits(std::initializer_list<const char*> squares) {
  Bitboard b = 0;
  for (const char* s : squares) b |= Bitboard(1) << make_square(s[0] - 'a', s[1] - '1');
  return b;
}

// A position with its own freshly built thread, so every lookup starts from never-filled caches.
struct OwnedBoard {
  std::unique_ptr<SearchThread> thread = std::make_unique<SearchThread>(&SearchThread::worker_loop);
  Position pos;
  explicit OwnedBoard(const std::string& fen) { EXPECT_TRUE(pos.set_from_fen(fen, false, thread.get())) << fen; }
  void set(const std::string& fen) { EXPECT_TRUE(pos.set_from_fen(fen, false, thread.get())) << fen; }
  PawnRecord& pawns() { return thread->pawn_cache.lookup(pos); }
  const MaterialRecord& material() { return *thread->material_cache.lookup(pos); }
};

TEST(PawnCache, StructureTerms) {
  struct Case {
    const char* fen;
    PhaseScore value;
    Bitboard passed_white, passed_black;
    int half_open_white, half_open_black;
  };
  const Case cases[] = {
      // Pawn key 0 on a cache that was never filled.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", S(0, 0), 0, 0, 0xFF, 0xFF},
      // Two isolated, unopposed pawns.
      {"4k3/8/8/8/8/8/P1P5/4K3 w - - 0 1", S(-88, -76), bits({"a2", "c2"}), 0, 0xFA, 0xFF},
      // The rear pawn of a pair is isolated and doubled, and only the front one is listed as passed.
      {"4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", S(-130, -119), bits({"e3"}), 0, 0xEF, 0xFF},
      // d3 backward (its walk stops on c4, e5 lies one rank beyond), c4 connected and passed, e5 isolated.
      {"4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", S(21, 3), bits({"c4"}), 0, 0xF3, 0xEF},
      // d4 connected candidate, c3 passed, e6 isolated.
      {"4k3/8/4p3/8/3P4/2P5/8/4K3 w - - 0 1", S(80, 62), bits({"c3"}), 0, 0xF3, 0xEF},
      // d3 would be backward but can capture e4; e5 is passed (e4 stands behind it), e4 isolated.
      {"4k3/8/8/4P3/4p3/3P4/8/4K3 w - - 0 1", S(54, 40), bits({"e5"}), 0, 0xE7, 0xEF},
      // Pawns on the back ranks (only internal positions have them) stay on the board: isolated and
      // passed; and b1's backward walk starts from the first rank.
      {"P3k3/8/8/8/8/8/8/4K2p w - - 0 1", S(0, 0), bits({"a8"}), bits({"h1"}), 0xFE, 0x7F},
      {"4k3/8/8/8/2p5/P7/8/1P2K3 w - - 0 1", S(15, 4), bits({"a3"}), 0, 0xFC, 0xFB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    OwnedBoard board(c.fen);
    const PawnRecord& e = board.pawns();
    EXPECT_EQ(e.key, board.pos.pawn_key());
    EXPECT_EQ(mg(e.value), mg(c.value));
    EXPECT_EQ(eg(e.value), eg(c.value));
    EXPECT_EQ(e.passed_pawns[White], c.passed_white);
    EXPECT_EQ(e.passed_pawns[Black], c.passed_black);
    EXPECT_EQ(e.half_open_files[White], c.half_open_white);
    EXPECT_EQ(e.half_open_files[Black], c.half_open_black);
    EXPECT_EQ(e.king_square[White], NoSquare);
    EXPECT_EQ(e.king_square[Black], NoSquare);
  }
}

TEST(PawnCache, PawnAttacksStayOnTheBoard) {
  OwnedBoard board("4k3/p6p/8/8/8/8/P6P/4K3 w - - 0 1");
  const PawnRecord& e = board.pawns();
  EXPECT_EQ(e.pawn_attacks[White], bits({"b3", "g3"}));
  EXPECT_EQ(e.pawn_attacks[Black], bits({"b6", "g6"}));
}

// An entry taken over by another structure of the same index is recomputed, identically.
TEST(PawnCache, EntryOfAnotherKeyIsRecomputed) {
  OwnedBoard board("4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1");
  PawnRecord& e = board.pawns();
  const PawnRecord first = e;
  e.key ^= HashKey(1) << 40;
  e.value = S(999, 999);
  e.passed_pawns[White] = 0;
  PawnRecord& again = board.pawns();
  EXPECT_EQ(&again, &e);
  EXPECT_EQ(again.key, first.key);
  EXPECT_EQ(again.value, first.value);
  EXPECT_EQ(again.passed_pawns[White], first.passed_pawns[White]);
}

TEST(PawnCache, ShelterOfKingSquareAndCastlingTargets) {
  struct Case {
    const char* fen;
    Color colour;
    PhaseScore expected;
  };
  const Case cases[] = {
      // Without pawns: 263 - 341 on the first four ranks, and no pawn distance.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", White, S(-78, 0)},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", Black, S(-78, 0)},
      // A corner king is sheltered by the three files next to the edge.
      {"4k3/8/8/8/8/8/PPP5/K7 w - - 0 1", White, S(185, -16)},
      {"4k3/8/8/8/8/8/5PPP/7K w - - 0 1", White, S(185, -16)},
      // Beyond its fourth rank a king has no shelter; the pawn distance still counts.
      {"4k3/8/8/4K3/8/8/PPPPPPPP/8 w - - 0 1", White, S(0, -48)},
      {"4k3/pppppppp/8/8/8/8/5PPP/R3K2R w - - 0 1", Black, S(211, -16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    OwnedBoard board(c.fen);
    PawnRecord& e = board.pawns();
    const Square k = board.pos.king_square(c.colour);
    const PhaseScore got = c.colour == White ? e.king_safety_for<White>(board.pos, k)
                                             : e.king_safety_for<Black>(board.pos, k);
    EXPECT_EQ(mg(got), mg(c.expected));
    EXPECT_EQ(eg(got), eg(c.expected));
  }

  // One pawn record serves all four rights; the cached score must follow them.
  const char* placement = "4k3/pppppppp/8/8/8/8/5PPP/R3K2R w ";
  const std::pair<const char*, int> sequence[] = {{"KQ", 263}, {"-", 61}, {"KQ", 263}, {"Q", 61}, {"K", 263}, {"-", 61}};
  OwnedBoard board(std::string(placement) + "KQ - 0 1");
  PawnRecord& first = board.pawns();
  for (const auto& [rights, shelter] : sequence) {
    SCOPED_TRACE(rights);
    board.set(std::string(placement) + rights + " - 0 1");
    PawnRecord& e = board.pawns();
    EXPECT_EQ(&e, &first);
    const PhaseScore got = e.king_safety_for<White>(board.pos, board.pos.king_square(White));
    EXPECT_EQ(mg(got), shelter);
    EXPECT_EQ(eg(got), -16);
  }
}

TEST(MaterialCache, PhaseByNonPawnMaterial) {
  const std::pair<int, int> cases[] = {{0, 0}, {3998, 0}, {4088, 0}, {4089, 1}, {9000, 55}, {15580, 127}, {15581, 128}, {40000, 128}};
  for (const auto& [npm, phase] : cases) EXPECT_EQ(game_phase(npm), phase) << npm;
}

TEST(MaterialCache, ImbalanceSideValues) {
  struct Case {
    const char* fen;
    int white, black, imbalance;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 11805, 11805, 0},
      {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 11764, 9773, 124},
      {"3rkr2/8/8/8/8/8/8/3QK3 w - - 0 1", 343, -120, 28},
      // Division truncates toward zero: -78 / 16 is -4.
      {"rn1qk1nr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKB1R w KQkq - 0 1", 7182, 7260, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    OwnedBoard board(c.fen);
    const int(&count)[2][8] = board.pos.piece_count;
    EXPECT_EQ(imbalance_side_value(count[White], count[Black]), c.white);
    EXPECT_EQ(imbalance_side_value(count[Black], count[White]), c.black);
    EXPECT_EQ(board.material().imbalance, c.imbalance);
  }
}

TEST(MaterialCache, RecordsAndRouting) {
  const StaticEndgameSet& statics = StaticEndgames;
  enum Rule { None, FromRegistry, Static };
  struct Case {
    const char* fen;
    Rule value_rule;
    const EndgameBase<Value>* value_static;
    Rule scaling_rule[2];
    const EndgameBase<ScaleFactor>* scaling_static[2];
    int factor[2], phase, imbalance, space_weight;
  };
  const Case cases[] = {
      // Bare kings (material key 0) on a never-filled cache.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", Static, &statics.minors_only[White], {None, None}, {}, {64, 64}, 0, 0, 0},
      {"4k3/8/8/8/8/8/8/4KN2 b - - 0 1", Static, &statics.minors_only[Black], {None, None}, {}, {64, 64}, 0, 0, 0},
      {"4k3/8/8/8/8/8/8/2n1KNB1 w - - 0 1", Static, &statics.minors_only[White], {None, None}, {}, {64, 64}, 0, 0, 0},
      // The registry is asked before the lone-king rule.
      {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", FromRegistry, nullptr, {None, None}, {}, {64, 64}, 0, 0, 0},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", FromRegistry, nullptr, {None, None}, {}, {64, 64}, 0, 0, 0},
      {"4k3/4p3/8/8/8/8/8/4K2R w - - 0 1", FromRegistry, nullptr, {None, None}, {}, {64, 64}, 0, 0, 0},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", Static, &statics.lone_king[White], {None, None}, {}, {64, 64}, 0, 0, 0},
      {"4k2r/8/8/8/8/8/8/4K3 w - - 0 1", Static, &statics.lone_king[Black], {None, None}, {}, {64, 64}, 0, 0, 0},
      // A registered scaling rule returns early: imbalance 0 and both factors 64.
      {"4k2r/8/8/8/8/8/4P3/4K2R w - - 0 1", None, nullptr, {FromRegistry, None}, {}, {64, 64}, 0, 0, 0},
      {"3rkr2/8/8/8/8/8/8/3QK3 w - - 0 1", None, nullptr, {None, None}, {}, {6, 6}, 11, 28, 0},
      {"r3k3/8/8/8/8/8/8/R3K2R w - - 0 1", None, nullptr, {None, None}, {}, {64, 6}, 0, -17, 0},
      {"4kb2/1pp5/8/8/8/8/8/3NK3 w - - 0 1", None, nullptr, {None, Static}, {nullptr, &statics.bishop_rook_pawns[Black]}, {0, 64}, 0, -40, 0},
      {"4k3/4p3/8/8/8/8/4r3/3QK3 w - - 0 1", None, nullptr, {Static, None}, {&statics.queen_vs_rook_pawns[White], nullptr}, {64, 64}, 0, 17, 0},
      {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", None, nullptr, {Static, None}, {&statics.pawns_vs_lone_king[White], nullptr}, {64, 0}, 0, -19, 0},
      {"4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", None, nullptr, {Static, Static}, {&statics.one_pawn_each[White], &statics.one_pawn_each[Black]}, {64, 64}, 0, 0, 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", None, nullptr, {None, None}, {}, {64, 64}, 128, 0, 64},
      {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", None, nullptr, {None, None}, {}, {64, 64}, 112, 124, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    OwnedBoard board(c.fen);
    const MaterialRecord& e = board.material();
    const EndgameRegistry& registry = board.thread->material_cache.registry;
    const HashKey key = board.pos.material_key();
    EXPECT_EQ(e.key, key);
    switch (c.value_rule) {
      case None: EXPECT_EQ(e.value_evaluator, nullptr); break;
      case FromRegistry:
        EXPECT_NE(e.value_evaluator, nullptr);
        EXPECT_EQ(e.value_evaluator, registry.find_value_function(key));
        break;
      case Static: EXPECT_EQ(e.value_evaluator, c.value_static); break;
    }
    if (e.value_evaluator) {
      EXPECT_EQ(e.phase, c.phase);
      continue;
    }
    const EndgameBase<ScaleFactor>* registered = nullptr;
    registry.find_scaling_function(key, registered);
    for (Color side : {White, Black}) {
      switch (c.scaling_rule[side]) {
        case None: EXPECT_EQ(e.scaling_evaluator[side], nullptr) << side; break;
        case FromRegistry:
          EXPECT_NE(e.scaling_evaluator[side], nullptr) << side;
          EXPECT_EQ(e.scaling_evaluator[side], registered) << side;
          EXPECT_EQ(registered->strong_side(), side);
          break;
        case Static: EXPECT_EQ(e.scaling_evaluator[side], c.scaling_static[side]) << side; break;
      }
      EXPECT_EQ(e.factor[side], c.factor[side]) << side;
    }
    EXPECT_EQ(e.phase, c.phase);
    EXPECT_EQ(e.imbalance, c.imbalance);
    EXPECT_EQ(e.space_weight, c.space_weight);
  }
}

TEST(MaterialCache, EntryOfAnotherKeyIsRecomputed) {
  OwnedBoard board("3rkr2/8/8/8/8/8/8/3QK3 w - - 0 1");
  MaterialRecord* e = board.thread->material_cache.lookup(board.pos);
  e->key ^= HashKey(1) << 50;
  e->imbalance = 777;
  const MaterialRecord* again = board.thread->material_cache.lookup(board.pos);
  EXPECT_EQ(again, e);
  EXPECT_EQ(again->key, board.pos.material_key());
  EXPECT_EQ(again->imbalance, 28);
}

}  // namespace
