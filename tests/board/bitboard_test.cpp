/*
 * Checks the slider lookups, magic multipliers, bit scans and geometry tables against answers
 * reached by another route: a ray walk over coordinates, the standard bit functions, or squares
 * listed by hand. The tests share the global board tables and read them without building them
 * first, so these must be filled before the tests run. MagicSearch alone rebuilds them in place,
 * and it expects the same multipliers to come out. Random boards come from a generator whose
 * sequence is fixed, so a failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <iterator>

#include "board/bitboard.h"
#include "board/random.h"
#include "board_test_support.h"

using board_test::square_at;
using board_test::squares;

namespace {

// Slider attacks by walking file and rank coordinates, independent of the tables under test.
Bitboard walked_attacks(Square s, Bitboard occupied, bool diagonal) {
  static const int Orthogonal[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  static const int Diagonal[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  Bitboard attacks = 0;
  for (const auto& d : diagonal ? Diagonal : Orthogonal) {
    // Stepping file and rank separately ends a ray at the board edge, where adding to a square
    // number could wrap from the h-file to the a-file. The walk starts one step out, so the
    // slider's own square is left out.
    for (int f = file_of(s) + d[0], r = rank_of(s) + d[1]; f >= 0 && f < 8 && r >= 0 && r < 8; f += d[0], r += d[1]) {
      const Bitboard bit = Bitboard(1) << make_square(f, r);
      attacks |= bit;
      // The square is added before this test, so the first blocker counts as attacked whatever its
      // colour: a rook on a1 with a piece on a3 gets a2 and a3 on that file, but not a4.
      if (occupied & bit) break;
    }
  }
  return attacks;
}

TEST(RandomGenerator, EveryInstanceGivesTheSameSequence) {
  RandomGenerator first;
  uint64_t drawn[100];
  for (uint64_t& v : drawn) v = first.next();
  RandomGenerator second;
  for (uint64_t v : drawn) ASSERT_EQ(second.next(), v);
  // Pins the sequence itself; comparing two instances would still pass if both changed in the same
  // way.
  EXPECT_EQ(drawn[0], 0xa23f7e2075fc0663ull);
  EXPECT_NE(drawn[0], drawn[1]);
}

TEST(SliderAttacks, MatchARayWalkOnRandomOccupancies) {
  RandomGenerator rng;
  for (Square s = 0; s < 64; ++s)
    for (int i = 0; i < 1000; ++i) {
      // Sparse and dense boards, with pieces outside the masks that the lookups must ignore.
      Bitboard occupied = rng.next() & rng.next();
      // Two ANDed draws set about a quarter of the squares; a third AND leaves about an eighth,
      // while the OR below raises the share to about five eighths.
      if (i % 3 == 1) occupied &= rng.next();
      if (i % 3 == 2) occupied |= rng.next();
      const Bitboard rook = walked_attacks(s, occupied, false), bishop = walked_attacks(s, occupied, true);
      ASSERT_EQ(rook_attacks(s, occupied), rook) << "square " << s << " occupancy " << occupied;
      ASSERT_EQ(bishop_attacks(s, occupied), bishop) << "square " << s << " occupancy " << occupied;
      ASSERT_EQ(queen_attacks(s, occupied), rook | bishop);
      ASSERT_EQ(attacks_by_piece(make_piece(Black, Rook), s, occupied), rook);
      ASSERT_EQ(attacks_by_piece(make_piece(White, Queen), s, occupied), rook | bishop);
    }
}

// The squares share one attack table per slider, and each owns a block with one entry per subset
// of its mask, so a block of the wrong size would overlap its neighbour or leave a gap.
TEST(SliderAttacks, BlocksTileTheTablesExactly) {
  struct Kind {
    Bitboard* const* index;
    const Bitboard* masks;
    const Bitboard* table;
    size_t table_size;
  };
  const Kind kinds[] = {{RookAttackIndex, RookMasks, RookAttackTable, std::size(RookAttackTable)},
                        {BishopAttackIndex, BishopMasks, BishopAttackTable, std::size(BishopAttackTable)}};
  for (const Kind& k : kinds) {
    EXPECT_EQ(k.index[0], k.table);
    // Stops at square 62 because the check reads the next square's pointer; the last block is
    // measured against the table's end instead.
    for (Square s = 0; s < 63; ++s) EXPECT_EQ(k.index[s + 1] - k.index[s], ptrdiff_t(1) << popcount(k.masks[s])) << s;
    EXPECT_EQ(size_t(k.index[63] - k.table) + (size_t(1) << popcount(k.masks[63])), k.table_size);
  }
  // A corner rook has 12 mask squares, hence 2^12 = 4096 entries; a bishop on e4 has 9, hence 512.
  EXPECT_EQ(RookAttackIndex[1] - RookAttackIndex[0], 4096);
  EXPECT_EQ(BishopAttackIndex[square_at("e4") + 1] - BishopAttackIndex[square_at("e4")], 512);
}

TEST(MagicSearch, FindsTheSameMultipliersOnEveryRun) {
  uint64_t rook[64], bishop[64];
  // The copies must be taken before the rebuild, which writes to these same arrays.
  std::copy(std::begin(RookMagics), std::end(RookMagics), rook);
  std::copy(std::begin(BishopMagics), std::end(BishopMagics), bishop);
  build_bitboard_tables();
  EXPECT_TRUE(std::equal(std::begin(rook), std::end(rook), RookMagics));
  EXPECT_TRUE(std::equal(std::begin(bishop), std::end(bishop), BishopMagics));
#if VANTOREL_64BIT
  EXPECT_EQ(RookMagics[0], 0x008000400020801aull);
  EXPECT_EQ(BishopMagics[0], 0x4404700420508600ull);
  // The shift keeps as many top bits of the 64-bit product as the mask has squares: 12 squares
  // give a shift of 52 and indices 0 to 4095.
  for (Square s = 0; s < 64; ++s) EXPECT_EQ(RookShifts[s], unsigned(64 - popcount(RookMasks[s])));
#else
  EXPECT_EQ(RookMagics[0], 0x8840800800101121ull);
  EXPECT_EQ(BishopMagics[0], 0x2090a20001220404ull);
  for (Square s = 0; s < 64; ++s) EXPECT_EQ(RookShifts[s], unsigned(32 - popcount(RookMasks[s])));
#endif
}

TEST(BitOperations, AgreeWithTheStandardLibrary) {
  RandomGenerator rng;
  for (int i = 0; i < 20000; ++i) {
    Bitboard b = rng.next();
    if (i % 4 == 1) b &= rng.next() & rng.next();
    // For example, i = 6 leaves only bit 6 set, and i = 7 below sets every bit but 7.
    if (i % 4 == 2) b = Bitboard(1) << (i % 64);
    if (i % 4 == 3) b = ~(Bitboard(1) << (i % 64));
    ASSERT_EQ(popcount(b), std::popcount(b)) << b;
    // The ANDed draws can come out empty, and an empty board has no lowest or highest bit to
    // compare.
    if (!b) continue;
    ASSERT_EQ(lsb(b), std::countr_zero(b)) << b;
    ASSERT_EQ(msb(b), 63 - std::countl_zero(b)) << b;
    // pop_lsb changes its argument, so it works on a copy; b & (b - 1) is b without its lowest set
    // bit, as 1100 becomes 1000 in binary.
    Bitboard rest = b;
    ASSERT_EQ(pop_lsb(rest), std::countr_zero(b));
    ASSERT_EQ(rest, b & (b - 1));
  }
  EXPECT_EQ(popcount(0), 0);
  EXPECT_EQ(popcount(~Bitboard(0)), 64);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(ByteBitCount[v], std::popcount(unsigned(v)));
    // Entry 0 shares the value 0 with entry 1, since the formula would give 31 - 32 = -1 for it;
    // 200 gives 31 - 24 = 7.
    EXPECT_EQ(HighBitTable[v], v < 2 ? 0 : 31 - std::countl_zero(unsigned(v)));
  }
#if VANTOREL_64BIT
  // The software scan table is kept in the 64-bit build too, filled by the multiply-and-shift rule.
  for (int n = 0; n < 64; ++n) EXPECT_EQ(BitScanTable[((Bitboard(1) << n) * 0x218A392CD3D5DBFull) >> 58], n);
#endif
}

TEST(Geometry, EdgeCases) {
  const Square a1 = square_at("a1"), e4 = square_at("e4");
  struct Case {
    const char* what;
    Bitboard actual, expected;
  };
  // Masks omit the far edge squares that attacks include, because a piece there has nothing behind
  // it to hide. The between sets exclude both ends and are empty for adjacent or unaligned
  // squares.
  const Case cases[] = {
      {"rook a1, empty board", rook_attacks(a1, 0), squares("b1 c1 d1 e1 f1 g1 h1 a2 a3 a4 a5 a6 a7 a8")},
      {"rook mask a1", RookMasks[a1], squares("b1 c1 d1 e1 f1 g1 a2 a3 a4 a5 a6 a7")},
      {"bishop mask a1", BishopMasks[a1], squares("b2 c3 d4 e5 f6 g7")},
      {"rook mask e4", RookMasks[e4], squares("b4 c4 d4 f4 g4 e2 e3 e5 e6 e7")},
      {"white pawn h2", StepTargets[make_piece(White, Pawn)][square_at("h2")], squares("g3")},
      {"white pawn e8", StepTargets[make_piece(White, Pawn)][square_at("e8")], 0},
      {"black pawn e1", StepTargets[make_piece(Black, Pawn)][square_at("e1")], 0},
      {"black pawn a7", StepTargets[make_piece(Black, Pawn)][square_at("a7")], squares("b6")},
      {"knight a1", StepTargets[make_piece(White, Knight)][a1], squares("b3 c2")},
      {"black knight h8", StepTargets[make_piece(Black, Knight)][square_at("h8")], squares("g6 f7")},
      {"king a1", StepTargets[make_piece(White, King)][a1], squares("a2 b1 b2")},
      {"no piece code 7", StepTargets[7][e4], 0},
      {"between a1 h8", BetweenSquares[a1][square_at("h8")], squares("b2 c3 d4 e5 f6 g7")},
      {"between h8 a1", BetweenSquares[square_at("h8")][a1], squares("b2 c3 d4 e5 f6 g7")},
      {"between a1 a8", BetweenSquares[a1][square_at("a8")], squares("a2 a3 a4 a5 a6 a7")},
      {"between a1 b3", BetweenSquares[a1][square_at("b3")], 0},
      {"between a1 b2", BetweenSquares[a1][square_at("b2")], 0},
      {"between a1 a1", BetweenSquares[a1][a1], 0},
      {"between h1 a2", BetweenSquares[square_at("h1")][square_at("a2")], 0},
      {"ahead white rank 8", AheadRanksMask[White][7], 0},
      {"ahead black rank 1", AheadRanksMask[Black][0], 0},
      {"ahead white rank 7", AheadRanksMask[White][6], RankMask[7]},
      {"ahead on file black e4", AheadOnFileMask[Black][e4], squares("e1 e2 e3")},
      {"passed span white g6", PassedPawnSpan[White][square_at("g6")], squares("f7 g7 h7 f8 g8 h8")},
      {"attack span black a3", PawnAttackSpan[Black][square_at("a3")], squares("b2 b1")},
      {"adjacent files a", AdjacentFilesMask[0], FileMask[1]},
      {"adjacent files h", AdjacentFilesMask[7], FileMask[6]},
      {"distance 1 from a1", DistanceRing[a1][0], squares("a2 b1 b2")},
      {"distance 7 from a1", DistanceRing[a1][6], squares("h1 h2 h3 h4 h5 h6 h7 h8 a8 b8 c8 d8 e8 f8 g8")},
      {"empty-board bishop e4", EmptyBoardAttacks[Bishop][e4], bishop_attacks(e4, 0)},
      {"empty-board queen e4", EmptyBoardAttacks[Queen][e4], queen_attacks(e4, 0)},
      {"no empty-board pawn row", EmptyBoardAttacks[Pawn][e4], 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
  // Ring index d holds the squares at distance d + 1, so index 7 would mean distance 8, which no
  // two squares reach.
  for (Square s = 0; s < 64; ++s) EXPECT_EQ(DistanceRing[s][7], 0u) << s;
  EXPECT_EQ(ChebyshevDistance[a1][square_at("h8")], 7);
  // The larger of the file and rank differences counts: 3 files and 2 ranks give 3.
  EXPECT_EQ(ChebyshevDistance[square_at("b7")][square_at("e5")], 3);
}

}  // namespace
