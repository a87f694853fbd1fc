// Coordinate and algebraic move text and UCI score text.
#include <gtest/gtest.h>

#include "board_test_support.h"
#include "movegen_test_support.h"

namespace board_test {
namespace {

// Tables of cases check the conversions between move codes and text, and from score to text. Moves
// are built straight from squares where no board is needed; reading coordinate words and writing
// algebraic text each start from a position set up from FEN, since legality, captures and checks
// depend on the board. Each loop prints its case on failure, so a broken row can be found by its
// text. The square helper takes a file letter and a rank digit without checking them, so "e2"
// becomes file 4, rank 1.
constexpr Square sq(const char* text) { return make_square(text[0] - 'a', text[1] - '1'); }

// A castling code holds the king's square and its own rook's square, not where the king lands.
// Standard text therefore has to derive the destination from the side the rook stands on: e1 with
// h1 gives "e1g1", while Chess960 text writes the rook square as it is, "e1h1".
TEST(MoveText, WritesCoordinates) {
  const struct {
    Move move;
    bool chess960;
    const char* expected;
  } cases[] = {
      {NoMove, false, "(none)"},
      {NullMove, false, "0000"},
      {make_move_code(sq("e2"), sq("e4")), false, "e2e4"},
      {make_castling_code(sq("e1"), sq("h1")), false, "e1g1"},
      {make_castling_code(sq("e1"), sq("a1")), false, "e1c1"},
      {make_castling_code(sq("e8"), sq("h8")), false, "e8g8"},
      {make_castling_code(sq("e1"), sq("h1")), true, "e1h1"},
      {make_castling_code(sq("e1"), sq("a1")), true, "e1a1"},
      // An inner rook: the king's destination is still g1 or c1.
      {make_castling_code(sq("b1"), sq("a1")), false, "b1c1"},
      {make_castling_code(sq("f1"), sq("g1")), false, "f1g1"},
      {make_promotion_code(sq("e7"), sq("e8"), Knight), false, "e7e8n"},
      {make_promotion_code(sq("b2"), sq("a1"), Queen), false, "b2a1q"},
      {make_en_passant_code(sq("e5"), sq("d6")), false, "e5d6"},
  };
  for (const auto& c : cases) EXPECT_EQ(move_to_text(c.move, c.chess960), c.expected) << c.expected;
}

TEST(MoveText, ReadsOnlyLegalMovesOfThePositionsNotation) {
  const char* promotion = "4k3/P7/8/8/8/8/8/4K3 w - - 0 1";
  const char* castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  const struct {
    const char* fen;
    bool chess960;
    std::string word;
    Move expected;
    // The word as it must stand after the call: an accepted "a7a8Q" comes back as "a7a8q", and
    // refused words stay unchanged.
    const char* word_after;
  } cases[] = {
      {StartFen.c_str(), false, "e2e4", make_move_code(sq("e2"), sq("e4")), "e2e4"},
      {StartFen.c_str(), false, "e2e5", NoMove, "e2e5"},
      {StartFen.c_str(), false, "e2e4 ", NoMove, "e2e4 "},
      {StartFen.c_str(), false, "e2", NoMove, "e2"},
      {StartFen.c_str(), false, "", NoMove, ""},
      {promotion, false, "a7a8Q", make_promotion_code(sq("a7"), sq("a8"), Queen), "a7a8q"},
      {promotion, false, "a7a8n", make_promotion_code(sq("a7"), sq("a8"), Knight), "a7a8n"},
      {promotion, false, "a7a8", NoMove, "a7a8"},
      {castles, false, "e1g1", make_castling_code(sq("e1"), sq("h1")), "e1g1"},
      {castles, false, "e1h1", NoMove, "e1h1"},
      {castles, true, "e1a1", make_castling_code(sq("e1"), sq("a1")), "e1a1"},
      {castles, true, "e1c1", NoMove, "e1c1"},
  };
  for (const auto& c : cases) {
    Position pos;
    // The mode is set on the position because the reader gets no flag of its own; the same
    // castling is "e1g1" in one mode and the rook's square in the other.
    ASSERT_TRUE(pos.set_from_fen(c.fen, c.chess960, nullptr)) << c.fen;
    // The reader may rewrite its argument, so it gets a copy and the table row stays constant.
    std::string word = c.word;
    EXPECT_EQ(move_from_text(pos, word), c.expected) << "'" << c.word << "'";
    EXPECT_EQ(word, c.word_after);
  }
}

// Centipawns are v * 100 / 198 cut toward zero, so 197 gives 99 and -1 gives 0. Mates count moves,
// not plies, from 30000: 29997 is three plies away, (3 + 1) / 2 = 2. At 29900, 100 plies, the
// score is still a mate; 29899 is centipawns again.
TEST(ScoreText, WritesCentipawnsMatesAndBounds) {
  const struct {
    // A score at or above beta is a lower bound, one at or below alpha an upper bound; the
    // infinite window keeps both suffixes away.
    Value v, alpha, beta;
    const char* expected;
  } cases[] = {
      {198, -ValueInfinite, ValueInfinite, "cp 100"},
      {197, -ValueInfinite, ValueInfinite, "cp 99"},
      {-197, -ValueInfinite, ValueInfinite, "cp -99"},
      {-1, -ValueInfinite, ValueInfinite, "cp 0"},
      {0, -ValueInfinite, ValueInfinite, "cp 0"},
      {29899, -ValueInfinite, ValueInfinite, "cp 15100"},
      {29999, -ValueInfinite, ValueInfinite, "mate 1"},
      {29998, -ValueInfinite, ValueInfinite, "mate 1"},
      {29997, -ValueInfinite, ValueInfinite, "mate 2"},
      {29900, -ValueInfinite, ValueInfinite, "mate 50"},
      {-29998, -ValueInfinite, ValueInfinite, "mate -1"},
      {-30000, -ValueInfinite, ValueInfinite, "mate 0"},
      {-29900, -ValueInfinite, ValueInfinite, "mate -50"},
      {50, -100, 50, "cp 25 lowerbound"},
      {-100, -100, 50, "cp -50 upperbound"},
      {50, 50, 50, "cp 25 lowerbound"},  // the lower bound wins when both hold
      {29999, 0, 100, "mate 1 lowerbound"},
  };
  for (const auto& c : cases) EXPECT_EQ(score_to_text(c.v, c.alpha, c.beta), c.expected) << c.v;
}

// An origin is added only when another like piece can legally reach the target: the file if that
// settles it, else the rank, else both. With queens on a7, a1 and g1 all reaching d4, the a1 queen
// shares a file with one and a rank with the other, hence "Qa1d4".
TEST(AlgebraicText, WritesStandardNotation) {
  const struct {
    const char* fen;
    const char* move;  // coordinate text; a king onto its own rook castles
    const char* expected;
  } cases[] = {
      {StartFen.c_str(), "e2e4", "e4"},
      {StartFen.c_str(), "g1f3", "Nf3"},
      {"1n2k3/8/5n2/8/8/8/8/4K3 b - - 0 1", "b8d7", "Nbd7"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a5a3", "R5a3"},
      {"8/Q7/8/7k/8/8/8/Q5QK w - - 0 1", "a1d4", "Qa1d4"},
      {"8/Q7/8/7k/8/8/8/Q5QK w - - 0 1", "g1d4", "Qgd4"},
      {"8/Q7/8/7k/8/8/8/Q5QK w - - 0 1", "a7d4", "Q7d4"},
      {"4k3/8/8/3b4/8/5N2/8/1N5K w - - 0 1", "b1d2", "Nd2"},  // the f3 knight is pinned
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
      {"4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "d1d5", "Rxd5"},
      {"k7/4P3/1K6/8/8/8/8/8 w - - 0 1", "e7e8q", "e8=Q#"},
      {"k7/4P3/1K6/8/8/8/8/8 w - - 0 1", "e7e8n", "e8=N"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8+"},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", "O-O+"},
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1a1", "O-O-O"},
      {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1a1", "O-O-O+"},
  };
  for (const auto& c : cases) {
    Game game(c.fen);
    const Move m = code_of(game.pos, c.move);
    // Stops the test here if a row's move is not legal, so the writer is only asked about moves
    // the position allows.
    ASSERT_TRUE(LegalMoveList(game.pos).contains(m)) << c.fen << " " << c.move;
    // Writing the text must leave the position as it was, so its state is compared before and
    // after.
    const Snapshot before(game.pos);
    EXPECT_EQ(move_to_algebraic(game.pos, m), c.expected) << c.fen << " " << c.move;
    EXPECT_TRUE(Snapshot(game.pos) == before) << c.move;
  }
  Position pos;
  ASSERT_TRUE(pos.set_from_fen(StartFen, false, nullptr));
  EXPECT_EQ(move_to_algebraic(pos, NoMove), "(none)");
  // Differs from the coordinate form, which writes the null move as "0000".
  EXPECT_EQ(move_to_algebraic(pos, NullMove), "(null)");
}

}  // namespace
}  // namespace board_test
