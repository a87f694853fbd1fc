#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/position.h"
#include "board_test_support.h"

using board_test::code_of;
using board_test::expect_consistent;
using board_test::Snapshot;
using board_test::square_at;

namespace {

const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Makes each move (checking the incremental state against a fresh computation and the gives-check
// answer against the checkers), then takes them all back and expects the position as it was.
struct Line {
  const char* fen;
  bool chess960;
  std::vector<std::string> moves;
  const char* result;
  HashKey key, material_key, pawn_key;  // 0: not asserted
};

TEST(MakeMove, LinesKeepEveryFieldAndTakeBackRestoresIt) {
  const Line lines[] = {
      {StartFen.c_str(), false, {"e2e4"}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
       0xc180ccf16ebfb88bull, 0x841bcf2c2f78b46ull, 0x1ad21d58a70d37b5ull},
      {StartFen.c_str(), false, {"e2e4", "d7d5", "e4e5", "f7f5"},
       "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1", 0x6694720419cee355ull, 0x841bcf2c2f78b46ull,
       0x607a83551bdbcaull},
      // en passant
      {StartFen.c_str(), false, {"e2e4", "a7a6", "e4e5", "d7d5", "e5d6"},
       "rnbqkbnr/1pp1pppp/p2P4/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 0, 0, 0},
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", false, {"e4d3"}, "4k3/8/8/8/8/3p4/8/4K3 w - - 0 1", 0, 0, 0},
      // castling counts toward the fifty moves
      {StartFen.c_str(), false, {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "e1h1"},
       "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 1", 0x216e722ecd545abbull,
       0x841bcf2c2f78b46ull, 0xea93e6ca7e29d9ffull},
      {StartFen.c_str(), true, {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "e1h1"},
       "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b ha - 5 1", 0x216e722ecd545abbull,
       0x841bcf2c2f78b46ull, 0xea93e6ca7e29d9ffull},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, {"e8a8", "e1h1"}, "2kr3r/8/8/8/8/8/8/R4RK1 b - - 2 1", 0, 0, 0},
      // a rook taking a rook on its castling square removes both sides' rights on that wing
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, {"a1a8", "e8h8"}, "R4rk1/8/8/8/8/8/8/4K2R w K - 1 1", 0, 0, 0},
      // a king move loses both rights of its side
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, {"e1e2"}, "r3k2r/8/8/8/8/8/4K3/R6R b kq - 1 1", 0, 0, 0},
      // Chess960: the king's target is the rook's origin, and the reverse
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true, {"f1g1"}, "4k3/8/8/8/8/8/8/5RK1 b - - 1 1", 0, 0, 0},
      {"1r2k3/8/8/8/8/8/8/1RK5 b b - 0 1", true, {"e8b8"}, "2kr4/8/8/8/8/8/8/1RK5 w - - 1 1", 0, 0, 0},
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", true, {"b1a1"}, "4k3/8/8/8/8/8/8/2KR4 b - - 1 1", 0, 0, 0},
      // promotions, with and without capture, into every piece
      {"4k3/1P6/8/8/8/8/6p1/4K2R w K - 0 1", false, {"b7b8n", "g2h1q"}, "1N2k3/8/8/8/8/8/8/4K2q w - - 0 1",
       0x601dc44583d7d6b8ull, 0xf9c8b5d1bfe3340cull, 0},
      {"r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1", false, {"b7a8r", "e8d7", "a8a7"}, "8/R2k4/8/8/8/8/8/4K3 b - - 2 1", 0, 0, 0},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", false, {"a7b8b", "e8d8", "b8a7"}, "3k4/B7/8/8/8/8/8/4K3 b - - 2 1", 0, 0, 0},
      {"4k3/8/8/8/8/8/p7/1R2K3 b - - 0 1", false, {"a2b1q", "e1d2"}, "4k3/8/8/8/8/8/3K4/1q6 b - - 1 1", 0, 0, 0},
      // a capture moves the list's last entry into the captured piece's slot
      {"4k3/8/8/8/n1n1n1n1/8/1Q6/4K3 w - - 0 1", false, {"b2a1", "c4d2", "a1a4"}, "4k3/8/8/8/Q3n1n1/8/3n4/4K3 b - - 0 1", 0, 0, 0},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.fen);
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(line.fen, line.chess960, nullptr));
    const Snapshot before(pos);
    std::vector<StateRecord> records(line.moves.size());
    std::vector<Move> made;
    for (size_t i = 0; i < line.moves.size(); ++i) {
      SCOPED_TRACE(line.moves[i]);
      const Move m = code_of(pos, line.moves[i]);
      const CheckContext ci(pos);
      const bool checks = pos.move_checks(m, ci);
      pos.make_move(m, records[i], ci, checks);
      made.push_back(m);
      expect_consistent(pos);
      EXPECT_EQ(checks, pos.in_check());
      EXPECT_EQ(pos.st->previous, i ? &records[i - 1] : &pos.start_state);
    }
    EXPECT_EQ(pos.write_fen(), line.result);
    if (line.key) {
      EXPECT_EQ(pos.key(), line.key);
      EXPECT_EQ(pos.material_key(), line.material_key);
      EXPECT_EQ(pos.pawn_key(), line.pawn_key);
    }
    EXPECT_EQ(pos.nodes, line.moves.size());

    // The written text reads back to the same keys.
    Position fresh;
    ASSERT_TRUE(fresh.set_from_fen(pos.write_fen(), line.chess960, nullptr));
    EXPECT_EQ(fresh.key(), pos.key());
    EXPECT_EQ(fresh.material_key(), pos.material_key());

    while (!made.empty()) {
      pos.take_back_move(made.back());
      made.pop_back();
      expect_consistent(pos);
    }
    EXPECT_TRUE(Snapshot(pos) == before);
    EXPECT_EQ(pos.nodes, line.moves.size());
  }
}

// Whether a move gives check, each answer checked against the checkers once it is made.
TEST(MakeMove, GivesCheck) {
  struct Case {
    const char* fen;
    const char* move;
    bool checks;
  };
  const Case cases[] = {
      {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4d6", true},
      {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4c5", false},
      // an en-passant capture that empties the rank between an own rook and the enemy king
      {"8/8/8/R2pP2k/8/8/8/4K3 w - d6 0 1", "e5d6", true},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", false},
      {"3k4/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", false},
      {"8/2k5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true},
      // a candidate pawn pushing along the line uncovers nothing; capturing off it does
      {"4k3/8/8/8/4P3/8/8/4RK2 w - - 0 1", "e4e5", false},
      {"4k3/8/8/3n4/4P3/8/8/4RK2 w - - 0 1", "e4d5", true},
      {"7k/8/8/8/8/2P5/8/B3K3 w - - 0 1", "c3c4", true},
      // a candidate king: off the line it uncovers the rook, along it not
      {"8/8/8/8/8/8/8/R3K2k w - - 0 1", "e1e2", true},
      {"8/8/8/8/8/8/8/R3K2k w - - 0 1", "e1f1", false},
      // a candidate piece gives check wherever it goes, and a double check collects both checkers
      {"4k3/8/8/8/8/8/4B3/4RK2 w - - 0 1", "e2b5", true},
      {"4k3/8/8/8/8/8/4N3/4RK2 w - - 0 1", "e2d4", true},
      {"4k3/8/8/8/8/8/4N3/4RK2 w - - 0 1", "e2f4", true},
      {"4k3/8/8/8/8/8/4N3/4RK2 w - - 0 1", "e2g3", true},
      {"3k4/8/8/8/8/8/3Q4/3RK3 w - - 0 1", "d2a5", true},
      // promotions: the new piece checks from its square, through the square the pawn left
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", true},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8r", true},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8b", false},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", false},
      {"1n6/P2k4/8/8/8/8/8/4K3 w - - 0 1", "a7b8n", true},
      {"1n6/P3k3/8/8/8/8/8/4K3 w - - 0 1", "a7b8n", false},
      {"8/1P6/8/8/8/8/8/1k2K3 w - - 0 1", "b7b8r", true},
      {"1n6/P1k5/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", true},
      {"2k5/8/1P6/8/8/8/8/4K3 w - - 0 1", "b6b7", true},
      {"8/2k5/1P6/8/8/8/8/4K3 w - - 0 1", "b6b7", false},
      {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1q", true},
      {"7k/8/8/8/8/8/6p1/4K3 b - - 0 1", "g2g1n", false},
      {"7k/8/8/8/8/8/6p1/4K3 b - - 0 1", "g2g1r", true},
      // castling: the rook checks from its target
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", true},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", false},
      {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1a1", true},
      {"8/8/8/8/8/8/8/R3K2k w Q - 0 1", "e1a1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, false, nullptr));
    const Move m = code_of(pos, c.move);
    const CheckContext ci(pos);
    EXPECT_EQ(pos.move_checks(m, ci), c.checks);
    StateRecord ns;
    pos.make_move(m, ns);
    EXPECT_EQ(pos.in_check(), c.checks);
    expect_consistent(pos);
  }
}

TEST(MakeMove, DoubleStepSetsTheSquareOnlyWhenAPawnCanTake) {
  struct Case {
    const char* fen;
    const char* move;
    const char* ep;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", nullptr},
      {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", "e2e4", "e3"},
      {"4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1", "e2e4", "e3"},
      {"4k3/8/8/8/6p1/8/4P3/4K3 w - - 0 1", "e2e4", nullptr},
      {"4k3/7p/8/6P1/8/8/8/4K3 b - - 0 1", "h7h5", "h6"},
      {"4k3/p7/8/2P5/8/8/8/4K3 b - - 0 1", "a7a5", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, false, nullptr));
    StateRecord ns;
    pos.make_move(code_of(pos, c.move), ns);
    EXPECT_EQ(pos.st->ep_square, c.ep ? square_at(c.ep) : NoSquare);
    expect_consistent(pos);
  }
}

TEST(MakeMove, CheckContextPinsAndCandidates) {
  Position pos;
  // The e2 bishop is pinned by the e8 rook, the d2 knight by the a5 bishop.
  ASSERT_TRUE(pos.set_from_fen("4r1k1/8/8/b7/8/8/3NB3/4K2R w - - 0 1", false, nullptr));
  const CheckContext ci(pos);
  EXPECT_EQ(ci.pinned, board_test::squares("d2 e2"));
  EXPECT_EQ(pos.pinned_mask(), ci.pinned);
  EXPECT_EQ(ci.discovered_candidates, 0u);
  EXPECT_EQ(ci.enemy_king_square, square_at("g8"));
  EXPECT_EQ(ci.check_squares[Knight], board_test::squares("e7 f6 h6"));
  EXPECT_EQ(ci.check_squares[Pawn], board_test::squares("f7 h7"));
  EXPECT_EQ(ci.check_squares[King], 0u);

  ASSERT_TRUE(pos.set_from_fen("6k1/8/8/8/8/8/1B4N1/K5R1 w - - 0 1", false, nullptr));
  const CheckContext cd(pos);
  EXPECT_EQ(cd.discovered_candidates, board_test::squares("g2"));
  EXPECT_EQ(cd.pinned, 0u);
  // With an enemy piece also on the line there is no candidate.
  ASSERT_TRUE(pos.set_from_fen("6k1/8/8/8/8/6n1/1B4N1/K5R1 w - - 0 1", false, nullptr));
  EXPECT_EQ(CheckContext(pos).discovered_candidates, 0u);
}

TEST(MakeMove, CaptureMovesTheLastListEntryIntoTheSlot) {
  Position pos;
  ASSERT_TRUE(pos.set_from_fen("4k3/8/8/8/n1n1n1n1/8/8/Q3K3 w - - 0 1", false, nullptr));
  const int* knights = pos.piece_list[Black][Knight];
  EXPECT_EQ(knights[0], square_at("a4"));
  StateRecord ns;
  const Move m = code_of(pos, "a1a4");
  pos.make_move(m, ns);
  EXPECT_EQ(pos.piece_count[Black][Knight], 3);
  EXPECT_EQ(knights[0], square_at("g4"));
  EXPECT_EQ(knights[3], NoSquare);
  pos.take_back_move(m);
  // Restored pieces join the end of their list.
  EXPECT_EQ(knights[0], square_at("g4"));
  EXPECT_EQ(knights[3], square_at("a4"));
  expect_consistent(pos);
}

TEST(NullMove, PassesTheTurnAndRestoresExactly) {
  const char* const fens[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                              "4k3/8/8/3pP3/8/8/8/4K3 w - d6 7 1"};
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(fen, false, nullptr));
    const Snapshot before(pos);
    const HashKey key = pos.key();
    const Square ep = pos.st->ep_square;
    NullMoveBackup backup;
    pos.make_null_move(backup);
    EXPECT_EQ(pos.key(), key ^ SideToMoveKey ^ (ep == NoSquare ? 0 : EnPassantKeys[file_of(ep)]));
    EXPECT_EQ(pos.st->ep_square, NoSquare);
    EXPECT_EQ(pos.st->plies_since_null, 0);
    EXPECT_EQ(pos.side_to_move, Black);
    EXPECT_EQ(pos.st, before.st);  // no new record
    expect_consistent(pos);
    pos.take_back_null_move(backup);
    EXPECT_TRUE(Snapshot(pos) == before);
    EXPECT_EQ(pos.nodes, 0u);
  }
}

}  // namespace
