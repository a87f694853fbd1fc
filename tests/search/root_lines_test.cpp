// Root lines: a new line, the rebuild that follows the table's moves (and where it must stop), and the
// stable sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "../board/board_test_support.h"
#include "../board/movegen_test_support.h"
#include "board/movegen.h"
#include "search/root_lines.h"
#include "search/tt.h"

namespace {

using board_test::Game;

Move move_in(const Position& pos, std::string text) {
  const Move m = move_from_text(pos, text);
  EXPECT_NE(m, NoMove) << text;
  return m;
}

// Stores each move of the line as the best move of the position it is played from, starting after
// the root move; returns the codes of all the line's moves, root move first. The last move need not
// be legal: it is stored, not played.
std::vector<Move> store_line(Game& game, const std::string& line) {
  std::vector<Move> codes;
  std::istringstream in(line);
  const size_t made_before = game.records.size();
  for (std::string word; in >> word;) {
    const Move m = board_test::code_of(game.pos, word);
    if (!codes.empty()) TranspositionTable.put(game.pos.key(), 0, BoundExact, 10, m, 0, 0);
    codes.push_back(m);
    if (in.peek() == EOF) break;
    game.records.emplace_back();
    game.pos.make_move(m, game.records.back());
  }
  while (game.records.size() > made_before) {
    game.pos.take_back_move(codes[game.records.size() - made_before - 1]);
    game.records.pop_back();
  }
  return codes;
}

std::vector<Move> terminated(std::vector<Move> moves) {
  moves.push_back(NoMove);
  return moves;
}

// Rebuilds a line of the given root move and checks that the position is left as it was.
std::vector<Move> rebuilt(Position& pos, Move root_move) {
  const std::string fen = pos.write_fen();
  const HashKey key = pos.key();
  const StateRecord* st = pos.st;
  RootLine line(root_move);
  const Move* storage = line.moves.data();
  line.rebuild_from_table(pos);
  EXPECT_EQ(pos.write_fen(), fen);
  EXPECT_EQ(pos.key(), key);
  EXPECT_EQ(pos.st, st);
  EXPECT_EQ(line.moves.data(), storage);  // rebuilding allocates nothing
  return line.moves;
}

}  // namespace

TEST(RootLines, NewLineHoldsTheRootMoveAlone) {
  const RootLine line(0x0123);
  EXPECT_EQ(line.moves, (std::vector<Move>{0x0123, NoMove}));
  EXPECT_EQ(line.score, -ValueInfinite);
  EXPECT_EQ(line.previous_score, -ValueInfinite);
  EXPECT_GE(line.moves.capacity(), static_cast<size_t>(MaxRebuiltLineMoves + 2));
  EXPECT_TRUE(line == 0x0123);
  EXPECT_FALSE(line == 0x0124);
}

TEST(RootLines, RebuildFollowsPlausibleLegalTableMoves) {
  ASSERT_TRUE(TranspositionTable.resize(4));
  Game game(board_test::StartFen);
  Position& pos = game.pos;
  EXPECT_EQ(rebuilt(pos, move_in(pos, "e2e4")), terminated({move_in(pos, "e2e4")}));  // no entry after it

  // Up to c6d4 the line is sound; the knight on c6 is pinned by then, so c6d4 is plausible but illegal.
  const std::vector<Move> line = store_line(game, "e2e4 e7e5 g1f3 b8c6 f1b5 d7d6 d2d3 c6d4");
  EXPECT_EQ(rebuilt(pos, line[0]), terminated({line.begin(), line.end() - 1}));

  // A code with nothing on its origin ends the line where it is met.
  Game after(board_test::StartFen);
  ASSERT_TRUE(after.play("e2e4 e7e5"));
  TranspositionTable.put(after.pos.key(), 0, BoundExact, 10, make_move_code(move_from(line[0]), 35), 0, 0);
  EXPECT_EQ(rebuilt(pos, line[0]), terminated({line[0], line[1]}));
}

TEST(RootLines, RebuildStopsAtADrawOnlyAfterAnAddedMove) {
  ASSERT_TRUE(TranspositionTable.resize(4));
  // The knights go out and back: the position after the fourth move repeats the root's.
  Game game(board_test::StartFen);
  const std::vector<Move> line = store_line(game, "g1f3 g8f6 f3g1 f6g8 g1f3");
  EXPECT_EQ(rebuilt(game.pos, line[0]), terminated({line.begin(), line.end() - 1}));

  // Fifty moves: the root move already reaches the rule, which does not end the line; the first added
  // move does.
  Game fifty("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 99 60");
  EXPECT_EQ(rebuilt(fifty.pos, line[0]), terminated({line[0], line[1]}));
}

TEST(RootLines, RebuildEndsAfterTheLongestLine) {
  ASSERT_TRUE(TranspositionTable.resize(4));
  // A random game of 130 plies through distinct positions, none drawn by rule, stored move by move.
  std::mt19937 rng(11);
  Game game(board_test::StartFen);
  std::vector<Move> walk;
  std::vector<HashKey> keys = {game.pos.key()};
  for (int tries = 0; walk.size() < 130; ++tries) {
    ASSERT_LT(tries, 10000);
    const LegalMoveList legal(game.pos);
    ASSERT_GT(legal.size(), 0);
    const Move m = legal.moves[rng() % legal.size()].move;
    game.records.emplace_back();
    game.pos.make_move(m, game.records.back());
    if (game.pos.is_rule_draw(false) || LegalMoveList(game.pos).size() == 0 ||
        std::find(keys.begin(), keys.end(), game.pos.key()) != keys.end()) {
      game.pos.take_back_move(m);
      game.records.pop_back();
      continue;
    }
    keys.push_back(game.pos.key());
    walk.push_back(m);
  }
  for (size_t i = walk.size(); i-- > 0;) {
    game.pos.take_back_move(walk[i]);
    game.records.pop_back();
    if (i > 0) TranspositionTable.put(keys[i], 0, BoundExact, 10, walk[i], 0, 0);
  }
  const std::vector<Move> expected(walk.begin(), walk.begin() + 1 + MaxRebuiltLineMoves);
  EXPECT_EQ(rebuilt(game.pos, walk[0]), terminated(expected));
}

TEST(RootLines, SortIsStableByScoreHigherFirst) {
  std::vector<RootLine> lines;
  const Value scores[] = {5, 9, 5, 9, -ValueInfinite, 5, 12};
  for (int i = 0; i < 7; ++i) {
    lines.emplace_back(static_cast<Move>(100 + i));
    lines.back().score = scores[i];
  }
  std::vector<const Move*> storage;
  for (const RootLine& l : lines) storage.push_back(l.moves.data());

  sort_root_lines(lines.begin() + 1, lines.end());  // the first line stays where it is
  std::vector<Move> order;
  for (const RootLine& l : lines) order.push_back(l.moves[0]);
  EXPECT_EQ(order, (std::vector<Move>{100, 106, 101, 103, 102, 105, 104}));

  sort_root_lines(lines.begin(), lines.end());
  order.clear();
  for (const RootLine& l : lines) order.push_back(l.moves[0]);
  EXPECT_EQ(order, (std::vector<Move>{106, 101, 103, 100, 102, 105, 104}));
  for (const RootLine& l : lines) EXPECT_EQ(l.moves.data(), storage[l.moves[0] - 100]);  // lists move, not copy
}

TEST(RootLines, DestroyReleasesTheLines) {
  RootLines.emplace_back(0x0123);
  RootLines.emplace_back(0x0124);
  destroy_root_lines();
  EXPECT_TRUE(RootLines.empty());
  EXPECT_EQ(RootLines.capacity(), 0u);
}
