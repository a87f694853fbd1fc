// Plausibility of stored moves, the static exchange value and the draw rules.
#include <gtest/gtest.h>

#include "board_test_support.h"
#include "movegen_test_support.h"

namespace board_test {
namespace {

struct ExchangeCase {
  const char* what;
  const char* fen;
  const char* move;  // coordinate text; a king onto its own rook castles
  Value expected;
};

TEST(ExchangeValue, PlaysOutTheCapturesOnTheTargetSquare) {
  // The expected values are sums of piece worths. Pawn takes knight and is retaken: 817 - 198 =
  // 619. A queen lost for a pawn: 198 - 2521 = -2323. Either side may stop when going on would
  // cost more: bishop takes knight and falls to the pawn, 817 - 836 = -19, and the rook stays home
  // because taking that pawn would lose it to the queen.
  const ExchangeCase cases[] = {
      {"pawn takes a knight defended by a pawn", "4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 619},
      {"queen takes a pawn defended by a pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -2323},
      {"a quiet move to a square nobody attacks", StartFen.c_str(), "e2e4", 0},
      {"castling", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", 0},
      {"en passant, nothing recaptures", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 198},
      {"the king may not recapture against a second rook", "3k4/3p4/8/8/8/8/3R4/3RK3 w - - 0 1", "d2d7", 198},
      {"the king recaptures when the mover was the only attacker", "3k4/3p4/8/8/8/8/3R4/4K3 w - - 0 1", "d2d7",
       -1072},
      {"a rook behind the mover joins in", "3rk3/8/8/3n4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 817},
      {"a queen behind the recapturing rook joins in", "3qk3/3r4/8/3p4/8/8/3R4/3QK3 w - - 0 1", "d2d5", -1072},
      // Pawn before queen: taking with the queen first would lose it to the rook and read +817.
      {"the least valuable recapture comes first", "7k/8/4p3/q2n4/8/1B6/8/3R3K w - - 0 1", "b3d5", -19},
  };
  for (const ExchangeCase& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, false, nullptr)) << c.fen;
    const Move m = code_of(pos, c.move);
    // A mistyped move in the table stops the whole test here, while a wrong value below lets the
    // remaining rows run.
    ASSERT_TRUE(LegalMoveList(pos).contains(m)) << c.what;
    EXPECT_EQ(pos.exchange_value(m), c.expected) << c.what;
  }
}

// Sixteen men a side crowding one square: the exchange runs long and stays within its list.
TEST(ExchangeValue, CrowdedSquareStaysInsideTheSwapList) {
  Position pos;
  // Twelve attackers a side bear on the pawn on e5, counting those lined up behind others, so one
  // exchange can run to 24 captures.
  ASSERT_TRUE(pos.set_from_fen("4r2k/2bnqnb1/2nprpn1/R3p2r/2NP1PN1/2BNQNB1/4R3/K3R3 w - - 0 1", false, nullptr));
  for (Move m : generate(pos, list_legal_moves)) {
    const Value v = pos.exchange_value(m);
    // The mover cannot net more than the piece it takes first, because the opponent may decline to
    // recapture. The bound suits this position: it has no en passant and no pawn about to promote,
    // where the gain differs from the worth of what stands on the target.
    EXPECT_LE(v, MaterialWorth[0][pos.piece_on(move_to(m))]) << move_to_text(m, false);
  }
}

struct DrawCase {
  const char* what;
  const char* fen;
  // Played from fen before the question is asked, so that earlier positions exist to be repeated;
  // empty text asks about fen itself.
  const char* moves;
  bool with_repetition;  // the draw test as the searches ask it
  bool without_repetition;  // as the quiescence search asks it
};

TEST(RuleDraw, KnowsMaterialFiftyMovesAndRepetition) {
  // A clock of 100 plies draws and 99 does not, but checkmate outranks the clock. One earlier
  // occurrence is enough for a repetition. In the pawn-move row the position after e2e4 must count
  // as the same four plies later, though only its first occurrence directly follows the double
  // step. The eight-ply row matches only its very start, since the white knight stands on g5 at
  // ply four, so a look-back of four plies would miss it.
  const DrawCase cases[] = {
      {"king and bishop against king", "4k3/8/8/8/8/8/8/3BK3 w - - 0 1", "", true, true},
      {"king and knight against king", "4k3/8/8/8/8/8/8/3NK3 b - - 0 1", "", true, true},
      {"two knights against a king", "4k3/8/8/8/8/8/8/2NNK3 w - - 0 1", "", false, false},
      {"bishop against bishop", "4kb2/8/8/8/8/8/8/3BK3 w - - 0 1", "", false, false},
      {"a single pawn", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "", false, false},
      {"fifty moves, not in check", "4k3/8/8/8/8/8/8/R3K3 w - - 100 80", "", true, true},
      {"ninety-nine plies", "4k3/8/8/8/8/8/8/R3K3 w - - 99 80", "", false, false},
      {"fifty moves, in check with a reply", "7k/8/6K1/4Q3/8/8/8/8 b - - 100 80", "", true, true},
      {"fifty moves, checkmated", "7k/6Q1/6K1/8/8/8/8/8 b - - 100 80", "", false, false},
      {"knights out and back: the first repetition", StartFen.c_str(), "g1f3 g8f6 f3g1 f6g8", true, false},
      {"three plies of it are not yet a repetition", StartFen.c_str(), "g1f3 g8f6 f3g1", false, false},
      {"a repetition after a pawn move", StartFen.c_str(), "e2e4 g8f6 g1f3 f6g8 f3g1", true, false},
      {"a repetition eight plies back", StartFen.c_str(), "g1f3 g8f6 f3g5 f6g8 g5f3 g8f6 f3g1 f6g8", true, false},
      {"lost castling rights make another position", "4k2r/8/8/8/8/8/8/4K2R w Kk - 0 1", "e1f1 e8f8 f1e1 f8e8",
       false, false},
  };
  for (const DrawCase& c : cases) {
    Game game(c.fen);
    ASSERT_TRUE(game.play(c.moves)) << c.what;
    // The argument switches repetition off, not on: false asks the full question, true leaves
    // material and the fifty-move clock.
    EXPECT_EQ(game.pos.is_rule_draw(false), c.with_repetition) << c.what;
    EXPECT_EQ(game.pos.is_rule_draw(true), c.without_repetition) << c.what;
  }
}

TEST(RuleDraw, RepetitionNeverLooksAcrossANullMove) {
  Position start;
  ASSERT_TRUE(start.set_from_fen(StartFen, false, nullptr));
  // Both passes are outstanding at once, so each needs its own backup. Declared out here, they
  // outlive either Game.
  NullMoveBackup backups[2];
  {
    // The start position again, White to move, reached through two passes.
    Game game(StartFen);
    ASSERT_TRUE(game.play("g1f3"));
    game.pos.make_null_move(backups[0]);
    ASSERT_TRUE(game.play("f3g1"));
    game.pos.make_null_move(backups[1]);
    // Matching keys leave the passes as the reason for the answer below; without this the check
    // could succeed merely because the position differs.
    ASSERT_EQ(game.pos.key(), start.key());
    EXPECT_FALSE(game.pos.is_rule_draw(false));
  }
  {
    // Four plies after the last pass the start position is back; it stood six plies back, before the passes.
    Game game(StartFen);
    ASSERT_TRUE(game.play("g1f3"));
    game.pos.make_null_move(backups[0]);
    ASSERT_TRUE(game.play("b1c3"));
    game.pos.make_null_move(backups[1]);
    // These four plies give the look-back something to compare, yet the position four plies back
    // still has knights on f3 and c3. The match with the start lies beyond the passes.
    ASSERT_TRUE(game.play("c3b1 g8f6 f3g1 f6g8"));
    ASSERT_EQ(game.pos.key(), start.key());
    EXPECT_FALSE(game.pos.is_rule_draw(false));
  }
}

struct PlausibleCase {
  const char* what;
  const char* fen;
  Move move;
  bool expected;
};

// Turns "e4" into file 4 and rank 3, both counted from zero. Nothing checks the text, so it must
// be a letter a-h and a digit 1-8.
constexpr Square sq(const char* text) { return make_square(text[0] - 'a', text[1] - '1'); }
constexpr Move normal(const char* from, const char* to) { return make_move_code(sq(from), sq(to)); }

TEST(PlausibleMove, AcceptsOnlyWhatCouldBePlayedHere) {
  const char* after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1";
  const char* blocked = "r1bqkbnr/pppppppp/8/8/8/4n3/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  // The rook on e8 checks the king on e2. Stepping back to e1 stays on the same line, so that
  // square must be judged as if the king had already left e2, or the king would seem to shield it.
  const char* rook_check = "4r1k1/8/8/8/8/8/4K3/R7 w - - 0 1";
  const char* castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  // In single check another piece must take the checker or land between it and the king. In the
  // double-check row Ra2-e2 shuts the rook's line, but the bishop on b4 still checks. In the
  // board-edge row a3 is square 16 and h3 is 23 when counted rank by rank from zero: a difference
  // of 7, the same as for a real diagonal capture, so the offset alone cannot tell them apart.
  const PlausibleCase cases[] = {
      {"a knight move", StartFen.c_str(), normal("g1", "f3"), true},
      {"a double step", StartFen.c_str(), normal("e2", "e4"), true},
      {"a killer whose knight is gone", "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1",
       normal("g1", "f3"), false},
      {"a double step over an occupied square", blocked, normal("e2", "e4"), false},
      {"a single step onto an occupied square", blocked, normal("e2", "e3"), false},
      {"a pawn three squares ahead", StartFen.c_str(), normal("e2", "e5"), false},
      {"a pawn diagonally onto an empty square", StartFen.c_str(), normal("e2", "d3"), false},
      {"a pawn capturing around the board's edge", "4k3/8/8/8/8/P6n/8/4K3 w - - 0 1", normal("a3", "h3"), false},
      {"a pawn capture", "4k3/8/8/8/8/1n6/P7/4K3 w - - 0 1", normal("a2", "b3"), true},
      {"a pawn moving backwards", after_e4, normal("e4", "e3"), false},
      {"the opponent's piece", StartFen.c_str(), normal("e7", "e5"), false},
      {"onto an own piece", StartFen.c_str(), normal("d1", "d2"), false},
      {"a bishop through a pawn", StartFen.c_str(), normal("f1", "c4"), false},
      {"a normal move with promotion bits", StartFen.c_str(), normal("g1", "f3") | 0x1000, false},
      {"a pawn onto the last rank without promoting", "7k/P7/8/8/8/8/8/K7 w - - 0 1", normal("a7", "a8"), false},
      {"the promotion itself", "7k/P7/8/8/8/8/8/K7 w - - 0 1", make_promotion_code(sq("a7"), sq("a8"), Queen), true},
      {"castling with the path free", castles, make_castling_code(sq("e1"), sq("h1")), true},
      {"castling in the start position", StartFen.c_str(), make_castling_code(sq("e1"), sq("h1")), false},
      {"en passant without the double step", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1",
       make_en_passant_code(sq("e5"), sq("d6")), false},
      {"en passant after the double step", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
       make_en_passant_code(sq("e5"), sq("d6")), true},
      {"in check: a move that ignores the check", rook_check, normal("a1", "a2"), false},
      {"in check: a move behind the king", rook_check, normal("a1", "e1"), false},
      {"in check: a rook that blocks", "4r1k1/8/8/8/R7/8/4K3/8 w - - 0 1", normal("a4", "e4"), true},
      {"in check: a rook whose path the king blocks", "4r1k1/8/8/8/8/8/4K3/4R3 w - - 0 1", normal("e1", "e8"),
       false},
      {"in check: taking the checker with a free line", "R3r1k1/8/8/8/8/8/4K3/8 w - - 0 1", normal("a8", "e8"), true},
      {"in check: the king steps back along the file", rook_check, normal("e2", "e1"), false},
      {"in check: the king steps aside", rook_check, normal("e2", "d2"), true},
      {"double check: no block counts", "4r1k1/8/8/8/1b6/8/R7/4K3 w - - 0 1", normal("a2", "e2"), false},
      {"the empty move", StartFen.c_str(), NoMove, false},
      {"the null move", StartFen.c_str(), NullMove, false},
  };
  for (const PlausibleCase& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, false, nullptr)) << c.fen;
    // The code goes in without a legality check first, since refusing unplayable codes is what is
    // tested.
    EXPECT_EQ(pos.is_plausible(c.move), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace board_test
