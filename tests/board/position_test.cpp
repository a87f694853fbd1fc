#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "board/random.h"
#include "board_test_support.h"

using board_test::code_of;
using board_test::expect_consistent;
using board_test::square_at;

namespace {

const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

Position from_fen(const std::string& fen, bool chess960 = false) {
  Position pos;
  EXPECT_TRUE(pos.set_from_fen(fen, chess960, nullptr)) << fen;
  return pos;
}

TEST(HashKeys, DrawnInTheirFixedOrder) {
  EXPECT_EQ(PieceSquareKeys[White][Pawn][0], 0xa23f7e2075fc0663ull);
  EXPECT_EQ(SideToMoveKey, 0x4630dc5f0013ac73ull);
  EXPECT_EQ(CastlingKeys[WhiteKingSide], 0x536d194c39b9cde7ull);
  EXPECT_EQ(CastlingKeys[0], 0u);
  for (int set = 1; set < 16; ++set) {
    HashKey combined = 0;
    for (int right = 1; right < 16; right <<= 1)
      if (set & right) combined ^= CastlingKeys[right];
    EXPECT_EQ(CastlingKeys[set], combined) << set;
    EXPECT_NE(CastlingKeys[set], 0u) << set;
  }
  EXPECT_EQ(PieceSquareKeys[White][NoPieceType][5], 0u);
  EXPECT_EQ(PieceSquareKeys[Black][7][5], 0u);
}

TEST(HashKeys, StartPosition) {
  const Position pos = from_fen(StartFen);
  EXPECT_EQ(pos.key(), 0x5f299fe070f04003ull);
  EXPECT_EQ(pos.material_key(), 0x841bcf2c2f78b46ull);
  EXPECT_EQ(pos.pawn_key(), 0xc24b9216b951634eull);
  EXPECT_EQ(pos.st->non_pawn_material[White], 2 * 817 + 2 * 836 + 2 * 1270 + 2521);
  EXPECT_EQ(pos.st->psq_score, 0);  // symmetric placement
  EXPECT_EQ(pos.st->checkers, 0u);
  expect_consistent(pos);
}

TEST(HashKeys, MaterialKeyFollowsCountsAndSideKeyFollowsTheSide) {
  const Position a = from_fen("4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1");
  const Position b = from_fen("4k3/8/8/3N4/8/8/8/4KN2 w - - 0 1");
  const Position c = from_fen("4k3/8/8/3N4/8/8/8/4KN2 b - - 0 1");
  EXPECT_EQ(a.material_key(), b.material_key());
  EXPECT_NE(a.key(), b.key());
  EXPECT_EQ(b.key() ^ c.key(), SideToMoveKey);
  EXPECT_EQ(from_fen("8/8/8/8/8/8/8/K6k w - - 0 1").key(), 0x3ce9477770b3ab09ull);
}

TEST(PieceTables, WorthAndSquareBonus) {
  EXPECT_EQ(MaterialWorth[0][make_piece(Black, Queen)], 2521);
  EXPECT_EQ(MaterialWorth[1][make_piece(Black, Pawn)], 258);
  EXPECT_EQ(MaterialWorth[0][NoPiece], 0);
  EXPECT_EQ(SquareBonusTable[make_piece(White, Pawn)][square_at("d4")], S(198 + 58, 258 - 8));
  EXPECT_EQ(SquareBonusTable[make_piece(Black, Pawn)][square_at("d5")], -S(198 + 58, 258 - 8));
  EXPECT_EQ(SquareBonusTable[make_piece(White, Knight)][square_at("h8")], S(817 - 193, 846 - 104));
  EXPECT_EQ(SquareBonusTable[make_piece(White, King)][square_at("g1")], S(311, 77));
  EXPECT_EQ(mg(SquareBonusTable[make_piece(Black, Bishop)][square_at("c1")]), -(836 - 13));
  EXPECT_EQ(eg(SquareBonusTable[make_piece(Black, Bishop)][square_at("c1")]), -(857 - 35));
  for (Square s = 0; s < 64; ++s) EXPECT_EQ(SquareBonusTable[NoPieceType][s] | SquareBonusTable[8][s], 0);
}

// Text that reads back unchanged, and text whose written form differs in the stated way.
TEST(Fen, ReadAndWrite) {
  struct Case {
    const char* in;
    bool chess960;
    const char* out;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, nullptr},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 3 17", false, nullptr},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false, nullptr},
      {"rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 3", false, nullptr},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true, nullptr},
      {"8/8/8/8/8/8/8/K6k b - - 99 200", false, nullptr},
      // e3 with no black pawn beside it is dropped
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", false,
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
      // missing counters are 0; fullmove 0 and 1 both give move 1
      {"4k3/8/8/8/8/8/8/4K3 w - -", false, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 b - - 7 0", false, "4k3/8/8/8/8/8/8/4K3 b - - 7 1"},
      // a placement alone: any side letter but "w" is Black, and nothing is no "w"
      {"4k3/8/8/8/8/8/8/4K3", false, "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 W - - 0 1", false, "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      // "K" without an h-rook takes the next own rook toward the king
      {"4k3/8/8/8/8/8/8/4KR2 w K - 0 1", false, nullptr},
      // file letters in Chess960 mode; standard letters with corner rooks are written as files there
      {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", true, nullptr},
      {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", false, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1"},
      // huge and negative counters are clamped
      {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 -5", false, "4k3/8/8/8/8/8/8/4K3 w - - 1000000 1"},
      {"4k3/8/8/8/8/8/8/4K3 b - - -3 99999999999999999999", false, "4k3/8/8/8/8/8/8/4K3 b - - 0 1000000"},
  };
  for (const Case& c : cases) {
    const Position pos = from_fen(c.in, c.chess960);
    EXPECT_EQ(pos.write_fen(), c.out ? c.out : c.in) << c.in;
    expect_consistent(pos);
  }
  EXPECT_EQ(from_fen("4k3/8/8/8/8/8/8/4KR2 w K - 0 1").castling_rook_square[0], square_at("f1"));
  EXPECT_EQ(from_fen("4k3/8/8/8/8/8/8/4K3 b - - 0 1").start_ply, 1);
  EXPECT_EQ(from_fen("4k3/8/8/8/8/8/8/4K3 b - - 0 30").start_ply, 59);
}

// Text the board cannot hold is refused and leaves the position as it was.
TEST(Fen, HostileTextIsRefused) {
  const char* const refused[] = {
      "",
      " w - - 0 1",
      "8/8/8/8/8/8/8/8 w - - 0 1",                            // no kings
      "4k3/8/8/8/8/8/8/8 w - - 0 1",                          // no white king
      "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",                       // two white kings
      "4k3/8/8/8/8/8/8/4K3/ w - - 0 1",                       // a ninth rank begun
      "4k3/8/8/8/8/8/8/4K3/8 w - - 0 1",                      // nine ranks
      "4k3/8/8/8/8/8/4K3 w - - 0 1",                          // seven ranks
      "4k3/8/8/8/8/8/8/4K w - - 0 1",                         // a short last rank
      "4k2/8/8/8/8/8/8/4K3 w - - 0 1",                        // a short first rank
      "4k3/8/8/8/8/8/8/4K4 w - - 0 1",                        // nine squares
      "9/4k3/8/8/8/8/8/4K3 w - - 0 1",                        // digit 9
      "04k3/8/8/8/8/8/8/4K3 w - - 0 1",                       // digit 0
      "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", // nine pieces on a rank
      "44k3/8/8/8/8/8/8/4K3 w - - 0 1",                       // runs past the h-file
      "4k3/8/8/8/8/8/8/4K2x w - - 0 1",                       // unknown letter
      "4k3/8/8/8/8/8/8/4K3\tw - - 0 1",                       // a tab inside the placement
      "4k3//8/8/8/8/8/4K3 w - - 0 1",                         // empty rank
      "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/k1K5 w - - 0 1",           // 16 queens and a king
      "QQQQQQQQ/QQQQQQQQ/Q7/8/8/8/8/k1K5 w - - 0 1",          // a 17th queen
      "4k3/8/8/8/8/8/PPPPPPPP/P3K3 w - - 0 1",                // nine pawns
      "4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1",               // a promoted queen without a missing pawn
      "4k3/8/8/8/8/8/1PPPPPPP/NNNNK3 w - - 0 1",              // two extra knights for one missing pawn
  };
  for (const char* fen : refused) {
    Position pos = from_fen(StartFen);
    EXPECT_FALSE(pos.set_from_fen(fen, false, nullptr)) << fen;
    EXPECT_EQ(pos.write_fen(), StartFen) << fen;
    EXPECT_EQ(pos.st, &pos.start_state);
  }
  Position pos;
  // Exactly at the limits: 16 pieces, nine queens with no pawns.
  EXPECT_TRUE(pos.set_from_fen("QQQQQQQQ/QRRBBNNK/8/8/8/8/8/7k w - - 0 1", false, nullptr));
  EXPECT_TRUE(pos.set_from_fen("4k3/8/8/8/8/8/1PPPPPPP/NNN1K3 b - - 0 1", false, nullptr));
}

// Parts of a FEN that name things the board does not hold are dropped; the rest stands.
TEST(Fen, UnsupportedFieldsAreDropped) {
  struct Case {
    const char* in;
    bool chess960;
    const char* out;
  };
  const Case cases[] = {
      // "K"/"Q" never take an enemy rook; an own rook further in is taken instead
      {"4k3/8/8/8/8/8/8/4K2r w K - 0 1", false, "4k3/8/8/8/8/8/8/4K2r w - - 0 1"},
      {"4k3/8/8/8/8/8/8/rR2K3 w Q - 0 1", true, "4k3/8/8/8/8/8/8/rR2K3 w B - 0 1"},
      // a rook beyond the king is not on the side the letter names
      {"4k3/8/8/8/8/8/8/4K1R1 w Q - 0 1", false, "4k3/8/8/8/8/8/8/4K1R1 w - - 0 1"},
      // file letters need an own rook on that square
      {"4k3/8/8/8/8/8/8/4K3 w A - 0 1", true, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/r3K3 w A - 0 1", true, "4k3/8/8/8/8/8/8/r3K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/R3K2R w ah - 0 1", true, "4k3/8/8/8/8/8/8/R3K2R w - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 w E - 0 1", true, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
      // a king off its back rank gets no right
      {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", false, "4k3/8/8/8/8/8/4K3/R6R w - - 0 1"},
      {"r6r/4k3/8/8/8/8/8/4K3 w kq - 0 1", false, "r6r/4k3/8/8/8/8/8/4K3 w - - 0 1"},
      // the first letter for a side holds
      {"4k3/8/8/8/8/8/8/4K1RR w HG - 0 1", true, "4k3/8/8/8/8/8/8/4K1RR w H - 0 1"},
      {"4k3/8/8/8/8/8/8/4K1RR w GK - 0 1", true, "4k3/8/8/8/8/8/8/4K1RR w G - 0 1"},
      // unknown castling characters are ignored
      {"r3k2r/8/8/8/8/8/8/R3K2R w K-xq - 0 1", false, "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1"},
      // en passant: wrong rank for the side, no enemy pawn in front, occupied square or origin, no attacker
      {"4k3/8/8/8/4p3/8/3P4/4K3 w - e3 0 1", false, "4k3/8/8/8/4p3/8/3P4/4K3 w - - 0 1"},
      {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", false, "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/3PP3/8/8/8/4K3 w - d6 0 1", false, "4k3/8/8/3PP3/8/8/8/4K3 w - - 0 1"},
      {"4k3/3p4/8/3pP3/8/8/8/4K3 w - d6 0 1", false, "4k3/3p4/8/3pP3/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", false, "4k3/8/3n4/3pP3/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/3p3P/8/8/8/4K3 w - d6 0 1", false, "4k3/8/8/3p3P/8/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/8/3pP3/8/8/4K3 w - e3 0 1", false, "4k3/8/8/8/3pP3/8/8/4K3 w - - 0 1"},
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d6 0 1", false, "4k3/8/8/8/3Pp3/8/8/4K3 b - - 0 1"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d9 0 1", false, "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1"},
      // and kept where a double step can just have happened
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, nullptr},
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", false, nullptr},
  };
  for (const Case& c : cases) {
    const Position pos = from_fen(c.in, c.chess960);
    EXPECT_EQ(pos.write_fen(), c.out ? c.out : c.in) << c.in;
    expect_consistent(pos);
    for (int i = 0; i < 4; ++i)
      if (pos.st->castling_rights & (1 << i)) {
        EXPECT_EQ(pos.piece_on(pos.castling_rook_square[i]), make_piece(i >> 1, Rook)) << c.in;
      }
  }
}

// Random edits of good text: whatever is accepted is a whole, consistent position that reads back the same.
TEST(Fen, MutatedTextNeverBreaksTheBoard) {
  const char* const seeds[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
      "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
  };
  const std::string alphabet = "0123456789/ pnbrqkPNBRQKwWabcdefghABCDEFGH-+x\t";
  RandomGenerator rng;
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string fen = seeds[round % std::size(seeds)];
    for (int edits = 1 + rng.next() % 4; edits > 0; --edits) {
      const size_t at = rng.next() % (fen.size() + 1);
      const char ch = alphabet[rng.next() % alphabet.size()];
      switch (rng.next() % 3) {
        case 0:
          if (at < fen.size()) fen[at] = ch;
          break;
        case 1:
          fen.insert(fen.begin() + at, ch);
          break;
        default:
          if (at < fen.size()) fen.erase(at, 1);
      }
    }
    const bool chess960 = round % 2;
    Position pos;
    if (!pos.set_from_fen(fen, chess960, nullptr)) continue;
    ++accepted;
    SCOPED_TRACE(fen);
    expect_consistent(pos);
    for (int i = 0; i < 4; ++i)
      if (pos.st->castling_rights & (1 << i)) {
        const Color c = i >> 1;
        ASSERT_EQ(rank_of(pos.king_square(c)), c == White ? 0 : 7);
        ASSERT_EQ(pos.piece_on(pos.castling_rook_square[i]), make_piece(c, Rook));
        ASSERT_EQ(pos.castling_rook_square[i] > pos.king_square(c), i % 2 == 0);
      }
    if (pos.st->ep_square != NoSquare) {
      const Square ep = pos.st->ep_square, behind = pos.side_to_move == White ? ep - 8 : ep + 8;
      ASSERT_EQ(pos.piece_on(behind), make_piece(pos.side_to_move ^ 1, Pawn));
      ASSERT_TRUE(pos.is_empty(ep));
    }
    Position again;
    ASSERT_TRUE(again.set_from_fen(pos.write_fen(), chess960, nullptr));
    ASSERT_EQ(again.write_fen(), pos.write_fen());
    ASSERT_EQ(again.key(), pos.key());
  }
  EXPECT_GT(accepted, 1000);  // the edits must leave enough readable text to exercise the checks
}

TEST(Fen, OutsideInputChecks) {
  struct Case {
    const char* fen;
    bool sound;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
      {"4k3/8/8/8/8/8/8/4r1K1 w - - 0 1", true},   // the side to move may be in check
      {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", false},  // the side not to move may not
      {"4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", true},
      {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", false},
      {"4k3/8/8/8/8/8/8/p3K3 b - - 0 1", false},
      {"KR4kq/8/8/8/8/8/8/8 w - - 0 1", false},  // an internal endgame text: readable, not playable
  };
  for (const Case& c : cases) {
    const Position pos = from_fen(c.fen);
    EXPECT_EQ(pos.is_sound_for_play(), c.sound) << c.fen;
  }
}

TEST(Attackers, BothColoursThroughTheOccupancy) {
  const Position pos = from_fen("1b6/8/2n1kp2/Q7/3P4/5N2/8/B3R1K1 w - - 0 1");
  const Square e5 = square_at("e5");
  const Bitboard all = pos.pieces();
  EXPECT_EQ(pos.attackers_of(e5, all), board_test::squares("d4 f6 f3 c6 e1 b8 a5 e6"));
  // The bishop on a1 joins once the d4 pawn is taken out of the occupancy.
  EXPECT_EQ(pos.attackers_of(e5, all ^ board_test::squares("d4")), board_test::squares("d4 f6 f3 c6 e1 b8 a5 e6 a1"));
  EXPECT_EQ(pos.attackers_of(square_at("h8"), all), 0u);
}

TEST(Mirror, SwapsColoursAndRanks) {
  struct Case {
    const char* in;
    bool chess960;
    const char* out;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false,
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
      {"r3k2r/8/8/8/4Pp2/8/8/R3K2R b KQkq e3 0 1", false, "r3k2r/8/8/4pP2/8/8/8/R3K2R w KQkq e6 0 1"},
      // the game ply carries over while the side swaps, so the move number drops by one
      {"1r2k1r1/8/8/8/8/8/8/2R1K2R w Hg - 4 10", true, "2r1k2r/8/8/8/8/8/8/1R2K1R1 b Gh - 0 9"},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false,
       "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1"},
  };
  for (const Case& c : cases) {
    Position pos = from_fen(c.in, c.chess960);
    pos.nodes = 42;
    pos.mirror_colours();
    EXPECT_EQ(pos.write_fen(), c.out) << c.in;
    EXPECT_EQ(pos.nodes, 42u);
    expect_consistent(pos);
    const Position fresh = from_fen(c.out, c.chess960);
    EXPECT_EQ(pos.key(), fresh.key()) << c.in;
    EXPECT_EQ(pos.material_key(), fresh.material_key());
    EXPECT_EQ(pos.pawn_key(), fresh.pawn_key());
    pos.mirror_colours();
    EXPECT_EQ(pos.key(), from_fen(c.in, c.chess960).key()) << c.in;
  }
  EXPECT_EQ(from_fen(StartFen).key() ^ SideToMoveKey, [] {
    Position p = from_fen(StartFen);
    p.mirror_colours();
    return p.key();
  }());
}

TEST(Mirror, AfterMovesStartsAFreshChain) {
  Position pos = from_fen(StartFen);
  StateRecord records[2];
  pos.make_move(code_of(pos, "e2e4"), records[0]);
  pos.make_move(code_of(pos, "g8f6"), records[1]);
  pos.mirror_colours();
  EXPECT_EQ(pos.write_fen(), "rnbqkbnr/pppp1ppp/8/4p3/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 0 1");
  EXPECT_EQ(pos.st, &pos.start_state);
  EXPECT_EQ(pos.st->previous, nullptr);
  EXPECT_EQ(pos.game_ply(), 2);
  expect_consistent(pos);
}

TEST(PositionCopy, GetsItsOwnFirstRecord) {
  Position source = from_fen(StartFen);
  StateRecord records[2];
  source.make_move(code_of(source, "e2e4"), records[0]);
  source.make_move(code_of(source, "e7e5"), records[1]);
  SearchThread* const owner = reinterpret_cast<SearchThread*>(&records[0]);  // stored, never used

  Position copy(source);
  Position assigned;
  assigned = source;
  const Position owned(source, owner);
  const Position* const copies[] = {&copy, &assigned, &owned};
  for (const Position* p : copies) {
    EXPECT_EQ(p->st, &p->start_state);
    EXPECT_EQ(p->st->previous, &records[0]);
    EXPECT_EQ(p->nodes, 0u);
    EXPECT_EQ(p->key(), source.key());
    EXPECT_EQ(p->write_fen(), source.write_fen());
  }
  EXPECT_EQ(copy.thread, nullptr);
  EXPECT_EQ(owned.thread, owner);
  EXPECT_EQ(source.nodes, 2u);
  EXPECT_EQ(source.st, &records[1]);

  // Moves on the copy leave the source alone.
  StateRecord next;
  copy.make_move(code_of(copy, "g1f3"), next);
  EXPECT_EQ(source.write_fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1");
  copy.take_back_move(code_of(source, "g1f3"));
  EXPECT_EQ(copy.key(), source.key());
}

}  // namespace
