// Board geometry as bitboards, attack tables, magic slider lookups and the bit operations.
#pragma once

#include <bit>
#include <cstdint>

#include "board/types.h"

// The word size decides the bit operations, the magic index form and the prefetch. The 32-bit
// forms can also be compiled on a 64-bit host to test them.
#if defined(VANTOREL_FORCE_32BIT) || UINTPTR_MAX == 0xFFFFFFFFu
#define VANTOREL_64BIT 0
#else
#define VANTOREL_64BIT 1
#endif

extern int HighBitTable[256];
extern int BitScanTable[64];
extern uint8_t ByteBitCount[256];

extern Bitboard SquareBits[64];
extern Bitboard FileMask[8];
extern Bitboard RankMask[8];
extern Bitboard AdjacentFilesMask[8];
extern Bitboard FileAndNeighboursMask[8];
extern Bitboard AheadRanksMask[2][8];
extern Bitboard AheadOnFileMask[2][64];
extern Bitboard PassedPawnSpan[2][64];
extern Bitboard PawnAttackSpan[2][64];
extern int ChebyshevDistance[64][64];
extern Bitboard DistanceRing[64][8];
extern Bitboard StepTargets[16][64];
extern Bitboard EmptyBoardAttacks[6][64];
extern Bitboard BetweenSquares[64][64];

extern Bitboard RookMasks[64];
extern Bitboard BishopMasks[64];
extern uint64_t RookMagics[64];
extern uint64_t BishopMagics[64];
extern unsigned RookShifts[64];
extern unsigned BishopShifts[64];
extern Bitboard* RookAttackIndex[64];
extern Bitboard* BishopAttackIndex[64];
extern Bitboard RookAttackTable[102400];
extern Bitboard BishopAttackTable[5248];
extern const int MagicSeedsByRank[8];

// Fills every table above; once at start-up, before any other thread exists.
void build_bitboard_tables();
// The same in its four steps, for a start-up that runs the long magic searches beside other work: the
// square tables first (geometry, distances, step targets), then the rook and the bishop searches, which
// share nothing and may run at the same time on two threads, then the line tables, which read both.
void build_square_tables();
void find_rook_magics();
void find_bishop_magics();
void build_line_tables();

inline int distance(Square a, Square b) { return ChebyshevDistance[a][b]; }

// True when the three squares lie on one line (one of them strictly between the other two).
inline bool on_one_line(Square a, Square b, Square c) {
  return (BetweenSquares[a][b] & SquareBits[c]) || (BetweenSquares[a][c] & SquareBits[b]) ||
         (BetweenSquares[b][c] & SquareBits[a]);
}

// --- bit operations (lsb, msb and pop_lsb only on non-empty sets) ---

#if VANTOREL_64BIT

inline int popcount(Bitboard b) { return std::popcount(b); }
inline Square lsb(Bitboard b) { return std::countr_zero(b); }
inline Square msb(Bitboard b) { return 63 - std::countl_zero(b); }

#else

inline int popcount(Bitboard b) {
  uint32_t lo = static_cast<uint32_t>(b), hi = static_cast<uint32_t>(b >> 32);
  lo -= (lo >> 1) & 0x55555555u;
  hi -= (hi >> 1) & 0x55555555u;
  lo = (lo & 0x33333333u) + ((lo >> 2) & 0x33333333u);
  hi = (hi & 0x33333333u) + ((hi >> 2) & 0x33333333u);
  lo = (lo + (lo >> 4)) & 0x0F0F0F0Fu;
  hi = (hi + (hi >> 4)) & 0x0F0F0F0Fu;
  return static_cast<int>(((lo + hi) * 0x01010101u) >> 24);
}

inline Square lsb(Bitboard b) {
  b ^= b - 1;
  uint32_t folded = static_cast<uint32_t>(b) ^ static_cast<uint32_t>(b >> 32);
  return BitScanTable[(folded * 0x783A9B23u) >> 26];
}

inline Square msb(Bitboard b) {
  int base = 0;
  uint32_t w = static_cast<uint32_t>(b >> 32);
  if (w)
    base = 32;
  else
    w = static_cast<uint32_t>(b);
  if (w > 0xFFFF) {
    w >>= 16;
    base += 16;
  }
  if (w > 0xFF) {
    w >>= 8;
    base += 8;
  }
  return base + HighBitTable[w];
}

#endif

inline Square pop_lsb(Bitboard& b) {
  Square s = lsb(b);
  b &= b - 1;
  return s;
}

inline bool more_than_one(Bitboard b) { return (b & (b - 1)) != 0; }

// Membership by a shift: one bit test, where SquareBits[s] costs a table load.
inline bool has_square(Bitboard b, Square s) { return (b >> s) & 1; }

// The a and h files, for shifts that must not wrap around the board's edge.
constexpr Bitboard FileABits = 0x0101010101010101ULL;
constexpr Bitboard FileHBits = FileABits << 7;

// Squares whose file and rank indices add up to an even number: a1 is dark.
constexpr Bitboard DarkSquares = 0xAA55AA55AA55AA55ULL;
inline bool is_dark(Square s) { return (DarkSquares >> s) & 1; }
inline bool opposite_colours(Square a, Square b) { return is_dark(a) != is_dark(b); }

// Brings the 128 bytes at the address toward the processor; the 32-bit build issues nothing.
inline void prefetch(const void* address) {
#if VANTOREL_64BIT && (defined(__GNUC__) || defined(__clang__))
  __builtin_prefetch(address);
  __builtin_prefetch(static_cast<const char*>(address) + 64);
#else
  (void)address;
#endif
}

// --- magic slider lookups ---

#if VANTOREL_64BIT

inline unsigned rook_magic_index(Square s, Bitboard occupancy) {
  return static_cast<unsigned>(((occupancy & RookMasks[s]) * RookMagics[s]) >> RookShifts[s]);
}
inline unsigned bishop_magic_index(Square s, Bitboard occupancy) {
  return static_cast<unsigned>(((occupancy & BishopMasks[s]) * BishopMagics[s]) >> BishopShifts[s]);
}

#else

inline unsigned magic_index_32(Bitboard occupancy, Bitboard mask, uint64_t magic, unsigned shift) {
  Bitboard b = occupancy & mask;
  uint32_t lo = static_cast<uint32_t>(b) * static_cast<uint32_t>(magic);
  uint32_t hi = static_cast<uint32_t>(b >> 32) * static_cast<uint32_t>(magic >> 32);
  return (lo ^ hi) >> shift;
}
inline unsigned rook_magic_index(Square s, Bitboard occupancy) {
  return magic_index_32(occupancy, RookMasks[s], RookMagics[s], RookShifts[s]);
}
inline unsigned bishop_magic_index(Square s, Bitboard occupancy) {
  return magic_index_32(occupancy, BishopMasks[s], BishopMagics[s], BishopShifts[s]);
}

#endif

inline Bitboard rook_attacks(Square s, Bitboard occupancy) { return RookAttackIndex[s][rook_magic_index(s, occupancy)]; }
inline Bitboard bishop_attacks(Square s, Bitboard occupancy) {
  return BishopAttackIndex[s][bishop_magic_index(s, occupancy)];
}
inline Bitboard queen_attacks(Square s, Bitboard occupancy) {
  return rook_attacks(s, occupancy) | bishop_attacks(s, occupancy);
}

// Attack set of a piece code from a square; pawns, knights and kings by their step targets.
inline Bitboard attacks_by_piece(Piece pc, Square s, Bitboard occupancy) {
  switch (type_of(pc)) {
    case Bishop:
      return bishop_attacks(s, occupancy);
    case Rook:
      return rook_attacks(s, occupancy);
    case Queen:
      return queen_attacks(s, occupancy);
    default:
      return StepTargets[pc][s];
  }
}
