// Move generation and legality: a checked walk over the perft trees, and the exact orders of generation.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <memory>
#include <set>

#include "board_test_support.h"
#include "movegen_test_support.h"

namespace board_test {
namespace {

// The argument is taken by value, so the caller's list keeps its generation order. Duplicates
// survive the sort, so comparing two sorted lists also catches a move that was written twice.
std::vector<Move> sorted(std::vector<Move> moves) {
  std::sort(moves.begin(), moves.end());
  return moves;
}

// Legal by making the move and looking at the own king (castling's passage is the generator's test).
bool leaves_king_safe(Position& pos, Move m) {
  // Read before the move is made, because make_move passes the turn and side_to_move then names
  // the opponent.
  const Color us = pos.side_to_move;
  // The position's current state points at this record between make_move and take_back_move, so it
  // must live until the take-back.
  StateRecord record;
  pos.make_move(m, record);
  const bool safe = !(pos.attackers_of(pos.king_square(us), pos.pieces()) & pos.pieces(us ^ 1));
  pos.take_back_move(m);
  return safe;
}

// Call this before the move is made, as the enemy is taken to be the side not on move. En passant
// needs its own test because its target square is empty.
bool is_capture(const Position& pos, Move m) {
  return move_kind(m) == MoveEnPassant ||
         (move_kind(m) != MoveCastling && (pos.pieces(pos.side_to_move ^ 1) & SquareBits[move_to(m)]));
}

// The incrementally kept fields of the current record equal a computation from the pieces.
bool matches_fresh_computation(const Position& pos) {
  StateRecord fresh = *pos.st;
  pos.compute_from_scratch(fresh);
  const StateRecord& st = *pos.st;
  // These are the fields expect_consistent compares, but the answer is a bool, so the walk can
  // name the offending move in its own message.
  return st.key == fresh.key && st.pawn_key == fresh.pawn_key && st.material_key == fresh.material_key &&
         st.psq_score == fresh.psq_score && st.non_pawn_material[White] == fresh.non_pawn_material[White] &&
         st.non_pawn_material[Black] == fresh.non_pawn_material[Black] && st.checkers == fresh.checkers;
}

// Each node of the walk checks the generators against each other and against a make-and-look test;
// each move checks the incremental state after making it and the full restore after taking it back.
class TreeWalker {
 public:
  // Every node passes the 65536-code scan of the normal moves; every `full_scan_every`-th node also
  // scans promotion, en-passant and castling codes, whose plausibility test builds a legal list each.
  explicit TreeWalker(int full_scan_every) : full_scan_every_(full_scan_every) {}

  // Checks the node, then makes, checks and takes back each legal move, recursing while plies
  // remain. The positions reached by the last ply get the per-move checks but no check_node: from
  // the start position, three plies check 1 + 20 + 400 = 421 nodes. The position must come back as
  // it was given, apart from its node count and the order inside its piece lists.
  void walk(Position& pos, int plies) {
    // An ASSERT inside a helper leaves only that helper, so the walk itself has to ask whether
    // anything failed. Together with the test at the end of the loop, this unwinds the recursion
    // soon after the first failure.
    if (testing::Test::HasFailure()) return;
    check_node(pos);
    const std::vector<Move> legal = generate(pos, list_legal_moves);
    // One context serves all moves of the node, because each is taken back before the next is
    // examined.
    const CheckContext ci(pos);
    for (Move m : legal) {
      // Built only when a check fails, since writing a FEN for each move would slow the walk. The
      // FEN is that of the moment of the call: the position after the move in the first two
      // messages below, the position before it in the last.
      const auto context = [&] { return pos.write_fen() + " " + move_to_text(m, pos.chess960); };
      // Runs before make_move, as the bounds are read from the pieces still on their squares.
      check_exchange_bounds(pos, m);
      const bool gives_check = pos.move_checks(m, ci);
      const Snapshot before(pos);
      StateRecord record;
      pos.make_move(m, record, ci, gives_check);
      if (gives_check != pos.in_check()) ADD_FAILURE() << "move_checks says " << gives_check << " after " << context();
      if (!matches_fresh_computation(pos)) ADD_FAILURE() << "incremental state differs after " << context();
      if (plies > 1) walk(pos, plies - 1);
      pos.take_back_move(m);
      if (!(Snapshot(pos) == before)) ADD_FAILURE() << "not restored after taking back " << context();
      if (testing::Test::HasFailure()) return;
    }
  }

  uint64_t nodes() const { return nodes_; }

 private:
  void check_node(Position& pos) {
    const std::string fen = pos.write_fen();
    {
      // The inner block limits the trace to expect_consistent, whose assertions do not mention the
      // FEN. The later checks append it themselves.
      SCOPED_TRACE(fen);
      expect_consistent(pos);  // lists, bitboards and board agree
    }
    const std::vector<Move> legal = generate(pos, list_legal_moves);
    const std::vector<Move> legal_sorted = sorted(legal);
    // In a sorted list equal moves are neighbours, so finding no equal pair proves that the legal
    // list has no duplicates.
    EXPECT_EQ(std::adjacent_find(legal_sorted.begin(), legal_sorted.end()), legal_sorted.end()) << fen;

    // All pseudo-legal moves; castling out of check only, as a king in check never castles.
    std::vector<Move> pseudo;
    for (Move m : generate(pos, list_non_evasions))
      if (!(pos.in_check() && move_kind(m) == MoveCastling)) pseudo.push_back(m);
    std::vector<Move> expected_legal;
    // Castling is let through untested here, so a wrong castling move would appear in both lists
    // and still compare equal. The loop below therefore looks at the king's final square
    // separately.
    for (Move m : pseudo)
      if (move_kind(m) == MoveCastling || leaves_king_safe(pos, m)) expected_legal.push_back(m);
    EXPECT_EQ(legal_sorted, sorted(expected_legal)) << fen;
    // The king's passage is the generator's own test; where the king ends up is checked here.
    for (Move m : legal) {
      if (move_kind(m) == MoveCastling) {
        EXPECT_TRUE(leaves_king_safe(pos, m)) << fen << " " << move_to_text(m, pos.chess960);
      }
    }

    if (pos.in_check()) {
      // The evasions need only be a subset of the pseudo-legal moves, since they may still include
      // moves that the legal filter rejects. std::includes requires both ranges to be sorted.
      const std::vector<Move> evasions = sorted(generate(pos, list_evasions));
      const std::vector<Move> all = sorted(pseudo);
      EXPECT_TRUE(std::includes(all.begin(), all.end(), evasions.begin(), evasions.end())) << fen;
    } else {
      check_split_generators(pos, pseudo, fen);
    }
    scan_move_codes(pos, legal, fen);
    ++nodes_;
  }

  // Captures and quiets must split the non-evasions with no move lost or listed twice. The split
  // is not purely by capture: a queen promotion without capture belongs to the captures, and a
  // capturing underpromotion such as b7a8n to the quiets.
  void check_split_generators(Position& pos, const std::vector<Move>& non_evasions, const std::string& fen) {
    const std::vector<Move> captures = generate(pos, list_captures);
    const std::vector<Move> quiets = generate(pos, list_quiets);
    std::vector<Move> both = captures;
    both.insert(both.end(), quiets.begin(), quiets.end());
    EXPECT_EQ(sorted(both), sorted(non_evasions)) << fen;
    for (Move m : captures)
      EXPECT_TRUE(is_capture(pos, m) || (move_kind(m) == MovePromotion && promotion_type(m) == Queen))
          << fen << " " << move_to_text(m, pos.chess960);
    for (Move m : quiets)
      EXPECT_TRUE(!is_capture(pos, m) || (move_kind(m) == MovePromotion && promotion_type(m) != Queen))
          << fen << " " << move_to_text(m, pos.chess960);

    const std::vector<Move> quiet_set = sorted(quiets);
    // This proves one direction: each listed move is a quiet move that gives check. It does not
    // prove that all checking quiets are listed; the exact lists in WritesMovesInTheFixedOrder
    // cover that for their positions.
    for (Move m : generate(pos, list_quiet_checks)) {
      const std::string context = fen + " " + move_to_text(m, pos.chess960);
      EXPECT_TRUE(std::binary_search(quiet_set.begin(), quiet_set.end(), m)) << context;
      EXPECT_TRUE(!is_capture(pos, m) || (move_kind(m) == MovePromotion && promotion_type(m) == Knight)) << context;
      StateRecord record;
      pos.make_move(m, record);
      EXPECT_TRUE(pos.in_check()) << context;
      pos.take_back_move(m);
    }
  }

  // Over the move codes, plausible and legal together hold exactly for the legal moves.
  void scan_move_codes(const Position& pos, const std::vector<Move>& legal, const std::string& fen) {
    // One bit per 16-bit move code makes each lookup in the scan constant time. The table takes 8
    // KB, so it is kept off the stack of the recursive walk.
    auto in_list = std::make_unique<std::bitset<65536>>();
    for (Move m : legal) in_list->set(m);
    const Bitboard pinned = pos.pinned_mask();
    // nodes_ is read before check_node increments it, so with a period of 97 the full scans fall
    // on nodes 0, 97, 194 and so on. The other nodes stop at 16384, below the codes of the special
    // move kinds.
    const int last = nodes_ % full_scan_every_ == 0 ? 65536 : 16384;
    for (int code = 0; code < last; ++code) {
      const bool accepted = pos.is_plausible(code) && pos.is_legal(code, pinned);
      // Fails both when an illegal code is accepted and when a legal one is refused. The scan
      // stops at the first mismatch so that one fault does not print thousands of lines.
      if (accepted != in_list->test(code)) {
        ADD_FAILURE() << fen << " code " << code << " (" << move_to_text(code, pos.chess960) << ") accepted "
                      << accepted;
        return;
      }
    }
  }

  // The exchange value lies between losing the mover for the capture and winning the capture.
  static void check_exchange_bounds(const Position& pos, Move m) {
    const int* worth = MaterialWorth[0];
    // The target square misleads for two kinds of move. In en passant it is empty although a pawn
    // is taken, and in castling it holds the own rook, which would count as captured.
    const Value captured = move_kind(m) == MoveEnPassant ? worth[Pawn]
                           : move_kind(m) == MoveCastling ? 0
                                                          : worth[pos.piece_on(move_to(m))];
    // A promotion counts as the pawn on its origin square, with no allowance for the new piece.
    // For castling both worths are 0, so the exchange value must be exactly 0.
    const Value mover = move_kind(m) == MoveCastling ? 0 : worth[pos.piece_on(move_from(m))];
    const Value v = pos.exchange_value(m);
    // A knight taking a pawn, for example, may score from pawn minus knight, when it is lost in
    // return, up to a whole pawn.
    if (v > captured || v < captured - mover)
      ADD_FAILURE() << "exchange value " << v << " of " << pos.write_fen() << " " << move_to_text(m, pos.chess960);
  }

  // Must not be zero, as it divides the node count.
  int full_scan_every_;
  // Besides being the total, this count schedules the full scans. It runs on across trees when one
  // walker is used for several positions.
  uint64_t nodes_ = 0;
};

TEST(MoveGeneration, TreeWalkKeepsEveryGeneratorAndEveryMoveConsistent) {
  std::vector<std::pair<std::string, bool>> positions;
  std::set<std::string> seen;
  // The perft table may repeat a position, and insert reports true only the first time, so each
  // one is walked once and in table order.
  for (const PerftRow& row : public_perft_rows())
    if (seen.insert(row.fen).second) positions.push_back({row.fen, false});
  // Tested before the extra positions are added, as they would hide an empty perft table.
  ASSERT_FALSE(positions.empty());
  // Adds Chess960 set-ups with file-letter rights, a board with nine white queens for very long
  // move lists, and a castling rook that shields its king from a queen.
  const std::pair<std::string, bool> more[] = {
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
      {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", true},
      {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", false},
      {"1r2k3/8/8/8/8/8/8/qR2K3 w Q - 0 1", false},
      // En passant out of a pawn check, and en passant that would open the king's rank.
      {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", false},
      {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", false},
      // Promotions with captures and checks on both sides.
      {"n1n1k3/1P4P1/8/8/8/8/1p4p1/N1N1K2R w K - 0 1", false},
  };
  positions.insert(positions.end(), std::begin(more), std::end(more));

  TreeWalker walker(97);
  for (const auto& [fen, chess960] : positions) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(fen, chess960, nullptr)) << fen;
    walker.walk(pos, 3);
    ASSERT_FALSE(HasFailure()) << "in the tree of " << fen;
  }
  // Guards against a walk that passes because it visited too little.
  EXPECT_GT(walker.nodes(), 9000u);  // the walk did not stop early
}

// The expected text fixes the order as well as the set of moves, so a change to generation order
// fails here even when the moves are right.
struct OrderCase {
  const char* what;
  const char* fen;
  Generator generator;
  const char* expected;
};

TEST(MoveGeneration, WritesMovesInTheFixedOrder) {
  // The b7 pawn can promote on a8, b8 and c8, giving 12 promotion moves. Three cases share this
  // position: its 21 non-evasions split into 5 captures and 16 quiets, 9 of them underpromotions.
  const char* promotions = "r1n1k3/1P6/8/3p4/2P1P3/8/8/4K3 w - - 0 1";
  // The last case shows how the legal filter reorders. From b5b6 b5c6 a5a4 a5b4 a5a6 a5b6, the
  // illegal b5c6 is overwritten by the last move a5b6, then a5b4, attacked by the c5 pawn, by
  // a5a6. That leaves b5b6 a5b6 a5a4 a5a6.
  const OrderCase cases[] = {
      {"start position", StartFen.c_str(), list_legal_moves,
       "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 b1a3 b1c3 g1f3 g1h3"},
      {"pushes, promotions by 9-step, 7-step and push, then captures", promotions, list_non_evasions,
       "c4c5 e4e5 b7c8q b7c8r b7c8b b7c8n b7a8q b7a8r b7a8b b7a8n b7b8q b7b8r b7b8b b7b8n c4d5 e4d5 "
       "e1d1 e1f1 e1d2 e1e2 e1f2"},
      {"captures hold the queen promotions only", promotions, list_captures, "b7c8q b7a8q b7b8q c4d5 e4d5"},
      {"quiets hold the other promotions", promotions, list_quiets,
       "c4c5 e4e5 b7c8r b7c8b b7c8n b7a8r b7a8b b7a8n b7b8r b7b8b b7b8n e1d1 e1f1 e1d2 e1e2 e1f2"},
      {"black's 9-step capture comes first", "4k3/8/8/4p3/3N1N2/8/8/4K3 b - - 0 1", list_non_evasions,
       "e5e4 e5d4 e5f4 e8d7 e8e7 e8f7 e8d8 e8f8"},
      {"en passant by origin square", "4k3/8/8/8/3pPp2/8/8/4K3 b - e3 0 1", list_non_evasions,
       "d4d3 f4f3 d4e3 f4e3 e8d7 e8e7 e8f7 e8d8 e8f8"},
      {"castling king side before queen side", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", list_quiets,
       "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 "
       "e1d1 e1f1 e1d2 e1e2 e1f2 e1g1 e1c1"},
      {"evasions: king first, then pawns, then pieces", "4k3/8/8/8/1b6/P7/2P5/R3K1N1 w Q - 0 1", list_evasions,
       "e1d1 e1f1 e1e2 e1f2 c2c3 a3b4"},
      {"evasions onto the checking line and the checker", "4r1k1/8/8/8/8/2N5/3P4/R3K3 w Q - 0 1", list_evasions,
       "e1d1 e1f1 e1f2 c3e2 c3e4"},
      {"quiet checks: discovered, pawn pushes, direct", "8/8/8/4k3/8/2P1N3/3P4/B3R1NK w - - 0 1",
       list_quiet_checks, "e3d1 e3f1 e3c2 e3g2 e3c4 e3g4 e3d5 e3f5 c3c4 d2d4 g1f3"},
      {"quiet checks: knight promotions, direct, castling", "4n1n1/5P1P/5k2/8/8/8/8/4K2R w K - 0 1",
       list_quiet_checks, "f7g8n f7e8n h7g8n h1f1 h1h6 e1g1"},
      {"a discovering king stays off the enemy king's lines", "4k3/8/4K3/8/8/8/8/4R3 w - - 0 1",
       list_quiet_checks, "e6d5 e6f5 e6d6 e6f6"},
      // A rejected move is replaced by the then-last move, which is tested in its slot.
      {"legal filter of a pinned rook", "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", list_legal_moves,
       "e1f2 e1d2 e1f1 e1d1 e2e7 e2e6 e2e5 e2e3 e2e4"},
      {"legal filter of an en passant that opens the rank", "8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", list_legal_moves,
       "b5b6 a5b6 a5a4 a5a6"},
  };
  for (const OrderCase& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, false, nullptr)) << c.fen;
    // With false, castling is written with the king's target square, e1g1, although the move code
    // itself points at the rook's square.
    EXPECT_EQ(texts(generate(pos, c.generator), false), c.expected) << c.what;
  }
}

struct LegalCase {
  const char* what;
  const char* fen;
  const char* expected;  // the legal list in order
};

// In the double check, g1e2 would block the e8 rook but leave the b4 bishop checking, so no knight
// move may appear.
TEST(MoveGeneration, AnswersChecksWithExactlyTheLegalMoves) {
  const LegalCase cases[] = {
      {"double check: king moves only", "4r1k1/8/8/8/1b6/8/8/4K1N1 w - - 0 1", "e1d1 e1f1 e1f2"},
      {"no step back along the rook's file", "4r1k1/8/8/8/8/8/4K3/8 w - - 0 1", "e2d1 e2f1 e2d2 e2f2 e2d3 e2f3"},
      {"a diagonal queen next to the king: f2 is shielded by the e2 pawn", "4k3/8/8/8/8/8/3qP3/4K3 w - - 0 1",
       "e1f1 e1d2 e1f2"},
      {"en passant takes the pawn that checks", "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
       "c5b4 c5c4 c5d4 c5b5 c5d5 c5b6 c5c6 c5d6 e4d3"},
      {"en passant does not answer a knight's check", "7k/8/8/3pP3/8/3n4/8/4K3 w - d6 0 1", "e1d1 e1f1 e1d2 e1e2"},
      {"en passant blocks a bishop's check by landing on its line", "1b2k3/8/8/2Pp4/8/8/7K/8 w - d6 0 1",
       "h2g1 h2h1 h2g2 h2h3 c5d6"},
  };
  for (const LegalCase& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, false, nullptr)) << c.fen;
    // Without a check on the board the case would test ordinary generation, so a mistyped FEN
    // stops the test here.
    ASSERT_TRUE(pos.in_check()) << c.what;
    EXPECT_EQ(texts(generate(pos, list_legal_moves), false), c.expected) << c.what;
  }
}

// The flag selects both how the FEN is read and how the moves are written: the same queen-side
// castling is e1c1 in standard notation and e1b1 in Chess960. An empty expected text means no
// castling is legal.
struct CastlingCase {
  const char* what;
  const char* fen;
  bool chess960;
  const char* expected;  // the legal castling moves in the position's notation
};

// The cases separate squares the king crosses, which must not be attacked, from squares only the
// rook crosses, which may be. With a queen on a1 and the rook on b1, c1 looks safe until the rook
// leaves for d1 and opens the rank, so a test on the unchanged board would be wrong.
TEST(MoveGeneration, CastlesOnlyThroughSafeSquares) {
  const CastlingCase cases[] = {
      {"both sides; attacked rooks do not matter", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1g1 e1c1"},
      {"the king would pass an attacked f1", "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", false, "e1c1"},
      {"the king's target g1 is attacked", "r3k2r/8/8/8/8/7n/8/R3K2R w KQkq - 0 1", false, "e1c1"},
      {"b1 is crossed by the rook alone", "1r2k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1", false, "e1g1 e1c1"},
      {"black castles too", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, "e8g8 e8c8"},
      {"the rook on b1 shields c1 (standard letters)", "1r2k3/8/8/8/8/8/8/qR2K3 w Q - 0 1", false, ""},
      {"the rook on b1 shields c1 (file letters)", "1r2k3/8/8/8/8/8/8/qR2K3 w B - 0 1", true, ""},
      {"an inner rook castles where nothing is shielded", "4k3/8/8/8/8/8/8/1R2K3 w Q - 0 1", false, "e1c1"},
      {"an inner rook castles, file letters", "4k3/8/8/8/8/8/8/1R2K3 w B - 0 1", true, "e1b1"},
      {"king f1 onto the rook's square g1", "6k1/8/8/8/8/8/8/5KR1 w G - 0 1", true, "f1g1"},
      {"king b1 walks from c1 back toward b1", "4k3/8/8/8/8/8/8/RK6 w A - 0 1", true, "b1a1"},
      {"king b1: c1 attacked", "2r1k3/8/8/8/8/8/8/RK6 w A - 0 1", true, ""},
      {"king b1: d1 is crossed by the rook alone", "3rk3/8/8/8/8/8/8/RK6 w A - 0 1", true, "b1a1"},
  };
  for (const CastlingCase& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, c.chess960, nullptr)) << c.fen;
    std::vector<Move> castlings;
    for (Move m : generate(pos, list_legal_moves))
      if (move_kind(m) == MoveCastling) castlings.push_back(m);
    EXPECT_EQ(texts(castlings, c.chess960), c.expected) << c.what;
  }
  // A king in check: the evasions never castle.
  Position pos;
  // White still has its rights and an empty queen-side path here, so only the check from the g1
  // rook forbids castling.
  ASSERT_TRUE(pos.set_from_fen("r3k2r/8/8/8/8/8/8/R3K1rR w KQkq - 0 1", false, nullptr));
  ASSERT_TRUE(pos.in_check());
  for (Move m : generate(pos, list_legal_moves)) EXPECT_NE(move_kind(m), MoveCastling);
}

}  // namespace
}  // namespace board_test
