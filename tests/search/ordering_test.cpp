// The move orderer hands out every move of its sequence exactly once, in the stage order the searches
// rely on, whatever the table move and killers hold; the history keeps its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "../board/board_test_support.h"
#include "../board/movegen_test_support.h"
#include "board/movegen.h"
#include "interface/benchmark.h"
#include "search/ordering.h"

namespace {

using board_test::Game;
using board_test::generate;

// Everything an orderer hands out until NoMove, which must then repeat.
std::vector<Move> drain(MoveOrderer& orderer) {
  std::vector<Move> out;
  for (Move m; out.size() <= MaxMoves && (m = orderer.pick_next()) != NoMove;) out.push_back(m);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(orderer.pick_next(), NoMove);
  return out;
}

std::vector<Move> sorted(std::vector<Move> moves) {
  std::sort(moves.begin(), moves.end());
  return moves;
}

Move move_in(const Position& pos, std::string text) {
  const Move m = move_from_text(pos, text);
  EXPECT_NE(m, NoMove) << text;
  return m;
}

std::vector<Move> moves_in(const Position& pos, const std::string& texts) {
  std::vector<Move> out;
  std::istringstream in(texts);
  for (std::string word; in >> word;) out.push_back(move_in(pos, word));
  return out;
}

bool takes_piece(const Position& pos, Move m) {
  return (!pos.is_empty(move_to(m)) && move_kind(m) != MoveCastling) || move_kind(m) == MoveEnPassant;
}

bool takes_or_promotes(const Position& pos, Move m) {
  return move_kind(m) == MovePromotion || move_kind(m) == MoveEnPassant ||
         (move_kind(m) == MoveNormal && !pos.is_empty(move_to(m)));
}

// The expected moves of a form: the generated ones, and the table move in front when that form
// accepts it and it is not among them anyway.
std::vector<Move> with_table_move(std::vector<Move> generated, Move table_move, bool accepted) {
  if (accepted && std::find(generated.begin(), generated.end(), table_move) == generated.end())
    generated.push_back(table_move);
  return generated;
}

MoveOrderer main_orderer(const Position& pos, Move table_move, Depth depth, Move killer1, Move killer2,
                         Value static_eval, Value beta) {
  PlyRecord ss{};
  ss.killers[0] = killer1;
  ss.killers[1] = killer2;
  ss.static_eval = static_eval;
  return MoveOrderer(pos, table_move, depth, &ss, beta);
}

// Positions with every kind of move: the bench positions and promotions with and without capture,
// en passant, both castlings on both sides, check, double check, and 218 legal moves.
std::vector<std::string> walk_roots() {
  std::vector<std::string> fens(std::begin(BenchFens), std::end(BenchFens));
  fens.insert(fens.end(), {
                              "rn2k2r/1P4P1/8/3pP3/8/8/1p4p1/RN2K2R w KQkq d6 0 1",
                              "rn2k2r/1P4P1/8/8/3pP3/8/1p4p1/RN2K2R b KQkq e3 0 1",
                              "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
                              "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
                              "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
                              "4r1k1/8/8/8/8/3n4/2B5/4K3 w - - 0 1",
                              "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
                              "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
                          });
  return fens;
}

// Walks a few plies from a position and checks every form of the orderer at every node, with table
// moves and killers drawn the way the searches can meet them: any 16-bit code, a move of the node,
// a move with its kind bits changed; killers only of normal or castling kind, as the search stores them.
class CompletenessWalk {
 public:
  void check_tree(Position& pos, int plies) {
    check_node(pos);
    if (plies == 0 || ::testing::Test::HasFailure()) return;
    const LegalMoveList legal(pos);
    for (int i = 0; i < 3 && legal.size() > 0; ++i) {
      const Move m = legal.moves[rng() % legal.size()].move;
      StateRecord record;
      pos.make_move(m, record);
      check_tree(pos, plies - 1);
      pos.take_back_move(m);
    }
  }
  int nodes = 0;

 private:
  void check_node(const Position& pos) {
    ++nodes;
    const std::string fen = pos.write_fen();
    if (pos.in_check()) {
      const std::vector<Move> evasions = generate(pos, list_evasions);
      for (Depth depth : {12, 3}) {
        MoveOrderer orderer = main_orderer(pos, table_move(pos, evasions), depth, NoMove, NoMove, ValueNone, 0);
        EXPECT_EQ(sorted(drain(orderer)), sorted(evasions)) << fen << " main in check";
      }
      for (Depth depth : {0, -6, -10}) {
        MoveOrderer orderer(pos, table_move(pos, evasions), depth, SearchHistory, random_square());
        EXPECT_EQ(sorted(drain(orderer)), sorted(evasions)) << fen << " quiescence in check at " << depth;
      }
      return;
    }

    const std::vector<Move> all = generate(pos, list_non_evasions);
    const std::vector<Move> captures = generate(pos, list_captures);
    const std::vector<Move> checks = generate(pos, list_quiet_checks);
    struct Window {
      Depth depth;
      Value static_eval, beta;
    };
    // Thresholds -198, 0, -500 and the open window's.
    for (const Window& w : {Window{4, -300, 0}, Window{10, 0, 0}, Window{3, 500, 0}, Window{8, 0, -ValueInfinite}}) {
      const Move tm = table_move(pos, all);
      const Move k1 = killer(pos, all), k2 = killer(pos, all);
      MoveOrderer orderer = main_orderer(pos, tm, w.depth, k1, k1 == k2 ? NoMove : k2, w.static_eval, w.beta);
      const std::vector<Move> got = drain(orderer);
      EXPECT_EQ(sorted(got), sorted(all)) << fen << " main at depth " << w.depth;
      if (tm != NoMove && pos.is_plausible(tm)) {
        EXPECT_EQ(got.at(0), tm) << fen;
      }
    }

    for (Depth depth : {0, -2}) {
      const Move tm = table_move(pos, all);
      std::vector<Move> expected = captures;
      expected.insert(expected.end(), checks.begin(), checks.end());
      expected = with_table_move(expected, tm, tm != NoMove && pos.is_plausible(tm));
      MoveOrderer orderer(pos, tm, depth, SearchHistory, random_square());
      EXPECT_EQ(sorted(drain(orderer)), sorted(expected)) << fen << " quiescence at " << depth;
    }
    for (Depth depth : {-4, -8}) {
      const Move tm = table_move(pos, all);
      const std::vector<Move> expected = with_table_move(captures, tm, takes_or_promotes(pos, tm) && pos.is_plausible(tm));
      MoveOrderer orderer(pos, tm, depth, SearchHistory, random_square());
      EXPECT_EQ(sorted(drain(orderer)), sorted(expected)) << fen << " quiescence at " << depth;
    }
    for (Depth depth : {-10, -14}) {
      const Square square = captures.empty() || rng() % 3 == 0 ? random_square() : move_to(captures[rng() % captures.size()]);
      std::vector<Move> expected;
      for (Move m : captures)
        if (move_to(m) == square) expected.push_back(m);
      MoveOrderer orderer(pos, table_move(pos, captures), depth, SearchHistory, square);
      EXPECT_EQ(sorted(drain(orderer)), sorted(expected)) << fen << " recaptures at " << depth;
    }
    for (Value threshold : {-500, 0, 198, 817}) {
      const Move tm = table_move(pos, captures);
      std::vector<Move> expected;
      for (Move m : captures)
        if (pos.exchange_value(m) > threshold) expected.push_back(m);
      const bool accepted = tm != NoMove && pos.is_plausible(tm) && takes_piece(pos, tm) && pos.exchange_value(tm) > threshold;
      MoveOrderer orderer(pos, tm, SearchHistory, threshold);
      EXPECT_EQ(sorted(drain(orderer)), sorted(with_table_move(expected, tm, accepted))) << fen << " ProbCut " << threshold;
    }
  }

  Move table_move(const Position& pos, const std::vector<Move>& moves) {
    (void)pos;
    switch (rng() % 5) {
      case 0:
        return NoMove;
      case 1:
        return static_cast<Move>(rng() & 0xFFFF);
      case 2:
        return moves.empty() ? NoMove : moves[rng() % moves.size()] ^ static_cast<Move>(rng() & 0xF000);
      default:
        return moves.empty() ? NoMove : moves[rng() % moves.size()];
    }
  }

  Move killer(const Position& pos, const std::vector<Move>& moves) {
    (void)pos;
    std::vector<Move> normal_or_castling;
    for (Move m : moves)
      if (move_kind(m) == MoveNormal || move_kind(m) == MoveCastling) normal_or_castling.push_back(m);
    switch (rng() % 4) {
      case 0:
        return NoMove;
      case 1:
        return static_cast<Move>(rng() & 0x0FFF);
      default:
        return normal_or_castling.empty() ? NoMove : normal_or_castling[rng() % normal_or_castling.size()];
    }
  }

  Square random_square() { return static_cast<Square>(rng() % 64); }

  std::mt19937 rng{20260611};
};

}  // namespace

TEST(MoveOrderer, EveryFormHandsOutExactlyItsMovesOverATreeWalk) {
  // Quiet moves with positive, zero and negative history, so that every quiet stage has work.
  std::mt19937 rng(7);
  SearchHistory.clear();
  for (Piece pc = 0; pc < 16; ++pc)
    for (Square s = 0; s < 64; ++s) SearchHistory.update(pc, s, static_cast<int>(rng() % 3001) - 1500);

  CompletenessWalk walk;
  for (const std::string& fen : walk_roots()) {
    Game game(fen);
    walk.check_tree(game.pos, 3);
    ASSERT_FALSE(HasFailure()) << fen;
  }
  EXPECT_GT(walk.nodes, 500);
}

TEST(MoveOrderer, MoreThan192MovesNeverOverlapTheCapturesPutAside) {
  // The 218-move position with a guarded pawn on f6: the queens that take it lose themselves and are
  // put aside at the top of the move array while the quiet list fills it from the bottom.
  Game game("R6R/3Qp3/1Q3pQ1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
  const std::vector<Move> all = generate(game.pos, list_non_evasions);
  ASSERT_GT(all.size(), 192u);
  MoveOrderer orderer = main_orderer(game.pos, NoMove, 10, NoMove, NoMove, 0, 0);
  const std::vector<Move> got = drain(orderer);
  EXPECT_EQ(sorted(got), sorted(all));
  // The last moves handed out are the losing captures.
  EXPECT_TRUE(takes_piece(game.pos, got.back()));
  EXPECT_LT(game.pos.exchange_value(got.back()), 0);
}

TEST(MoveOrderer, MainSequenceStagesInOrder) {
  // Stage order: table move, good captures, killers, quiets, then the bad captures as put aside.
  Game game("4k3/8/2p3p1/3p3p/4P3/5P2/8/3QK2R w K - 0 1");
  const Position& pos = game.pos;
  const Move table_move = move_in(pos, "e1f1");
  const Move killer = move_in(pos, "d1b3");
  MoveOrderer orderer = main_orderer(pos, table_move, 4, killer, table_move, 0, 0);
  const std::vector<Move> got = drain(orderer);
  ASSERT_EQ(sorted(got), sorted(generate(pos, list_non_evasions)));

  // exd5 is good (the victim is worth the mover); Rxh5 and Qxd5 lose to a pawn and come last, the rook
  // first: it was selected first (same victim, cheaper mover) and so put aside first.
  const std::vector<Move> head = {table_move, move_in(pos, "e4d5"), killer};
  EXPECT_EQ(std::vector<Move>(got.begin(), got.begin() + 3), head);
  EXPECT_EQ(std::vector<Move>(got.end() - 2, got.end()), moves_in(pos, "h1h5 d1d5"));
  EXPECT_EQ(std::count(got.begin(), got.end(), table_move), 1);  // the killer equal to it is not repeated
  EXPECT_EQ(std::count(got.begin(), got.end(), killer), 1);      // and the killer is not a quiet again
}

TEST(MoveOrderer, CaptureThresholdEdges) {
  // b8=Q loses the pawn to the rook: exchange value -198. bxa8=Q wins.
  Game game("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  const Position& pos = game.pos;
  const Move push = move_in(pos, "b7b8q");
  ASSERT_EQ(pos.exchange_value(push), -198);
  struct Case {
    Depth depth;
    Value static_eval, beta;
    bool good;  // handed out among the captures, before any quiet move
  } cases[] = {
      {5, -199, 0, true},    // far below beta at a shallow node: threshold -198, and -198 is enough
      {6, -199, 0, false},   // a deeper node: threshold 0
      {5, -198, 0, false},   // not far enough below beta: threshold 0
      {5, 198, 0, true},     // above beta by 198: threshold -198
      {5, 197, 0, false},    // above beta by 197: threshold -197
      {2, 0, -ValueInfinite, true},  // the open window never puts a capture aside
  };
  for (const Case& c : cases) {
    MoveOrderer orderer = main_orderer(pos, NoMove, c.depth, NoMove, NoMove, c.static_eval, c.beta);
    const std::vector<Move> got = drain(orderer);
    ASSERT_EQ(got.at(0), move_in(pos, "b7a8q"));
    if (c.good)
      EXPECT_EQ(got.at(1), push) << c.depth << " " << c.static_eval << " " << c.beta;
    else
      EXPECT_EQ(got.back(), push) << c.depth << " " << c.static_eval << " " << c.beta;
  }
}

TEST(MoveOrderer, QuietOrderByHistoryAndDepth) {
  Game game("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  const Position& pos = game.pos;
  const std::vector<Move> quiets = generate(pos, list_quiets);  // rook moves, then king moves
  const Piece rook = make_piece(White, Rook), king = make_piece(White, King);

  SearchHistory.clear();
  SearchHistory.update(rook, move_to(move_in(pos, "a1a5")), -40);
  SearchHistory.update(king, move_to(move_in(pos, "e1d2")), -10);
  SearchHistory.update(rook, move_to(move_in(pos, "a1a3")), -10);
  // No positive history: generation order at depth 5, sorted at depth 6 with the two -10 moves behind
  // the zeros and in the order the front/back exchange left them (nothing was exchanged).
  MoveOrderer shallow = main_orderer(pos, NoMove, 5, NoMove, NoMove, 0, 0);
  EXPECT_EQ(drain(shallow), quiets);
  MoveOrderer deep = main_orderer(pos, NoMove, 6, NoMove, NoMove, 0, 0);
  std::vector<Move> expected;
  for (Move m : quiets)
    if (SearchHistory.value(pos.piece_on(move_from(m)), move_to(m)) == 0) expected.push_back(m);
  for (const char* text : {"a1a3", "e1d2", "a1a5"}) expected.push_back(move_in(pos, text));
  EXPECT_EQ(drain(deep), expected);

  // Positive history comes first at any depth, highest first. The front/back exchange swaps the last
  // positive entry with the first other one, so the tied king moves come out in reverse generation
  // order, and at depth 5 or less the rest stays where the exchange left it.
  SearchHistory.clear();
  SearchHistory.update(king, move_to(move_in(pos, "e1d2")), 30);
  SearchHistory.update(king, move_to(move_in(pos, "e1f2")), 30);
  SearchHistory.update(rook, move_to(move_in(pos, "a1a5")), 50);
  MoveOrderer positive = main_orderer(pos, NoMove, 1, NoMove, NoMove, 0, 0);
  EXPECT_EQ(drain(positive), moves_in(pos, "a1a5 e1f2 e1d2 a1a2 a1a3 a1a4 a1d1 a1a6 a1a7 a1a8 e1d1 e1f1 a1c1 e1e2 a1b1"));
  SearchHistory.clear();
}

TEST(MoveOrderer, EvasionsGroupedByGainAndASingleOneAlone) {
  // The knight on d3 checks. Nxd3 takes it first, the king steps come between, and Qxd3 comes last:
  // the pawn on e4 takes the queen back.
  Game game("4k3/8/8/8/1N2p3/3n4/8/3QK3 w - - 0 1");
  const Position& pos = game.pos;
  SearchHistory.clear();
  MoveOrderer orderer = main_orderer(pos, NoMove, 10, NoMove, NoMove, ValueNone, 0);
  const std::vector<Move> got = drain(orderer);
  ASSERT_EQ(sorted(got), sorted(generate(pos, list_evasions)));
  EXPECT_EQ(got.front(), move_in(pos, "b4d3"));
  EXPECT_EQ(got.back(), move_in(pos, "d1d3"));

  // The king's only pseudo-legal move (into the other king's guard): handed out alone, then nothing.
  Game single("8/8/8/8/8/5k2/6q1/7K w - - 0 1");
  ASSERT_EQ(generate(single.pos, list_evasions).size(), 1u);
  MoveOrderer alone = main_orderer(single.pos, NoMove, 10, NoMove, NoMove, ValueNone, 0);
  EXPECT_EQ(drain(alone), std::vector<Move>{board_test::code_of(single.pos, "h1g2")});
}

TEST(MoveOrderer, RecapturesOnlyOntoTheSquareAndNoTableMove) {
  Game game("4k3/8/3r4/2n1p3/3P4/2N5/8/4K3 w - - 0 1");
  const Position& pos = game.pos;
  const Square e5 = move_to(move_in(pos, "d4e5"));
  // The table move, a capture onto another square, is dropped; dxe5 is the one recapture.
  MoveOrderer orderer(pos, move_in(pos, "d4c5"), -10, SearchHistory, e5);
  EXPECT_EQ(drain(orderer), moves_in(pos, "d4e5"));
  // At -8 the same table move comes first, once.
  MoveOrderer captures(pos, move_in(pos, "d4c5"), -8, SearchHistory, e5);
  const std::vector<Move> got = drain(captures);
  EXPECT_EQ(got.at(0), move_in(pos, "d4c5"));
  EXPECT_EQ(std::count(got.begin(), got.end(), got.at(0)), 1);
  // A quiet table move is not taken by the capture-only form, but is by the form with checks.
  MoveOrderer quiet(pos, move_in(pos, "e1f1"), -4, SearchHistory, e5);
  EXPECT_EQ(sorted(drain(quiet)), sorted(generate(pos, list_captures)));
  MoveOrderer with_checks(pos, move_in(pos, "e1f1"), -2, SearchHistory, e5);
  EXPECT_EQ(with_checks.pick_next(), move_in(pos, "e1f1"));
}

TEST(ExchangeTest, AcceptsAnyMoveCode) {
  Game game("4k3/8/4p3/4p3/3P4/2N5/8/4K3 w - - 0 1");
  const Position& pos = game.pos;
  EXPECT_TRUE(passes_exchange_test(pos, move_in(pos, "d4e5")));   // pawn takes pawn
  EXPECT_FALSE(passes_exchange_test(pos, move_in(pos, "c3d5")));  // knight onto a pawn-guarded square
  EXPECT_TRUE(passes_exchange_test(pos, move_in(pos, "c3b5")));   // a safe quiet move
  EXPECT_TRUE(passes_exchange_test(pos, move_in(pos, "e1f1")));   // the king counts 0
  // Codes a stale table entry can hold: an empty origin, a stray en-passant code on the back rank.
  EXPECT_TRUE(passes_exchange_test(pos, make_move_code(move_to(move_in(pos, "d4d5")), 0)));
  for (Move m = 0; m < 0x10000; ++m) (void)passes_exchange_test(pos, m);
}

TEST(HistoryTable, BoundAndGains) {
  HistoryTable table{};
  const Piece pc = make_piece(Black, Knight);
  table.update(pc, 20, 1980);
  table.update(pc, 20, 25);
  EXPECT_EQ(table.value(pc, 20), 1980);  // 2005 would reach the bound
  table.update(pc, 20, -10);
  table.update(pc, 20, 25);
  EXPECT_EQ(table.value(pc, 20), 1995);
  table.update(pc, 21, -1999);
  table.update(pc, 21, -1);
  EXPECT_EQ(table.value(pc, 21), -1999);  // -2000 is outside too

  table.update_gain(pc, 20, 10);
  table.update_gain(pc, 20, -50);
  EXPECT_EQ(table.gain(pc, 20), 9);  // decays by one
  table.update_gain(pc, 20, 30);
  EXPECT_EQ(table.gain(pc, 20), 30);  // a larger swing replaces it

  table.clear();
  EXPECT_EQ(table.value(pc, 20), 0);
  EXPECT_EQ(table.gain(pc, 20), 0);
}
