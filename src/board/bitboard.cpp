#include "board/bitboard.h"

#include <cstddef>
#include <utility>

#include "board/random.h"

int HighBitTable[256];
int BitScanTable[64];
uint8_t ByteBitCount[256];

Bitboard SquareBits[64];
Bitboard FileMask[8];
Bitboard RankMask[8];
Bitboard AdjacentFilesMask[8];
Bitboard FileAndNeighboursMask[8];
Bitboard AheadRanksMask[2][8];
Bitboard AheadOnFileMask[2][64];
Bitboard PassedPawnSpan[2][64];
Bitboard PawnAttackSpan[2][64];
int ChebyshevDistance[64][64];
// Entry d holds the squares at distance d + 1, so the nearest ring is entry 0 and entry 7 stays
// empty.
Bitboard DistanceRing[64][8];
Bitboard StepTargets[16][64];
Bitboard EmptyBoardAttacks[6][64];
Bitboard BetweenSquares[64][64];

Bitboard RookMasks[64];
Bitboard BishopMasks[64];
uint64_t RookMagics[64];
uint64_t BishopMagics[64];
unsigned RookShifts[64];
unsigned BishopShifts[64];
Bitboard* RookAttackIndex[64];
Bitboard* BishopAttackIndex[64];
// Each square needs 2^(mask bits) slots. For the rook, 4 corners of 4096, 24 other edge squares of
// 2048 and 36 inner squares of 1024 add up to 102400.
Bitboard RookAttackTable[102400];
Bitboard BishopAttackTable[5248];

// Only the two rotation counts of each rank's candidates come from these; the rows are chosen so that
// every square of both slider kinds finds its multiplier quickly.
#if VANTOREL_64BIT
const int MagicSeedsByRank[8] = {1059, 3608, 605, 3234, 3326, 38, 2029, 3043};
#else
const int MagicSeedsByRank[8] = {3191, 2184, 1310, 3618, 2091, 1308, 2452, 3996};
#endif

namespace {

// The attack set of a slider from s, each direction ending on the first square in `occupied`. The
// distance test stops a direction at the board edge instead of wrapping to the next rank.
Bitboard sliding_attacks(Square s, const int deltas[4], Bitboard occupied) {
  Bitboard attacks = 0;
  for (int i = 0; i < 4; ++i) {
    Square previous = s;
    for (Square t = s + deltas[i]; t >= 0 && t <= 63 && ChebyshevDistance[t][previous] == 1; t += deltas[i]) {
      attacks |= SquareBits[t];
      if (occupied & SquareBits[t]) break;
      previous = t;
    }
  }
  return attacks;
}

// The index that rook_magic_index and bishop_magic_index compute, from operands held in registers: the
// search stores into the block between two indices, and with the global arrays as operands the
// compiler would reload the mask, the multiplier and the shift after every store. As a size_t the
// index addresses the block without a conversion.
size_t magic_index(Bitboard occupancy, Bitboard mask, uint64_t magic, unsigned shift) {
#if VANTOREL_64BIT
  return ((occupancy & mask) * magic) >> shift;
#else
  return magic_index_32(occupancy, mask, magic, shift);
#endif
}

void find_magics(Bitboard attack_table[], Bitboard* attack_index[], uint64_t magics[], Bitboard masks[],
                 unsigned shifts[], const int deltas[4]) {
  Bitboard occupancy[4096];
  Bitboard reference[4096];
  // A slot counts as empty unless the current candidate wrote it: the same test as clearing the
  // block before every candidate, without the clearing.
  int written_by[4096] = {};
  int attempt = 0;
  RandomGenerator rng;

  attack_index[0] = attack_table;
  for (Square s = 0; s < 64; ++s) {
    const Bitboard edges =
        ((FileMask[0] | FileMask[7]) & ~FileMask[file_of(s)]) | ((RankMask[0] | RankMask[7]) & ~RankMask[rank_of(s)]);
    const Bitboard mask = sliding_attacks(s, deltas, 0) & ~edges;
#if VANTOREL_64BIT
    const unsigned shift = 64 - popcount(mask);
#else
    const unsigned shift = 32 - popcount(mask);
#endif
    masks[s] = mask;
    shifts[s] = shift;

    // Every subset of the mask (carry-rippler), with the attack set it produces.
    int size = 0;
    Bitboard b = 0;
    do {
      occupancy[size] = b;
      reference[size] = sliding_attacks(s, deltas, b);
      ++size;
      b = (b - mask) & mask;
    } while (b);

    if (s < 63) attack_index[s + 1] = attack_index[s] + size;

    const int seed = MagicSeedsByRank[rank_of(s)];
    const int first_rotation = seed & 63;
    const int second_rotation = (seed >> 6) & 63;

    Bitboard* block = attack_index[s];
    for (;;) {
      uint64_t candidate;
      do {
        const uint64_t x1 = rng.next();
        const uint64_t x2 = rng.next();
        const uint64_t x3 = rng.next();
        candidate = std::rotr(std::rotr(x1, first_rotation) & x2, second_rotation) & x3;
      } while (ByteBitCount[(candidate * mask) >> 56] < 6);

      ++attempt;
      int collision = -1;  // where the subset that rejects the candidate stands
      for (int i = 0; i < size; ++i) {
        const size_t index = magic_index(occupancy[i], mask, candidate, shift);
        if (written_by[index] != attempt) {
          written_by[index] = attempt;
          block[index] = reference[i];
        } else if (block[index] != reference[i]) {
          collision = i;
          break;
        }
      }
      if (collision < 0) {
        magics[s] = candidate;
        break;
      }
      // Whether a candidate is rejected does not depend on the order in which the subsets are placed,
      // only how soon it shows. A subset that rejected one candidate often rejects the next ones too:
      // moved halfway to the front, it meets them early, and the search places about a quarter as
      // many subsets as in enumeration order.
      std::swap(occupancy[collision], occupancy[collision / 2]);
      std::swap(reference[collision], reference[collision / 2]);
    }
    // Leave the unused slots of the block empty, as a cleared block would.
    for (int i = 0; i < size; ++i)
      if (written_by[i] != attempt) block[i] = 0;
  }
}

}  // namespace

void build_square_tables() {
  for (int i = 0; i < 8; ++i)
    for (int v = 1 << i; v < (2 << i); ++v) HighBitTable[v] = i;
  HighBitTable[0] = 0;

  for (int n = 0; n < 64; ++n) {
    const Bitboard b = Bitboard(1) << n;
#if VANTOREL_64BIT
    BitScanTable[(b * 0x218A392CD3D5DBFull) >> 58] = n;
#else
    const Bitboard below = b ^ (b - 1);
    const uint32_t folded = static_cast<uint32_t>(below) ^ static_cast<uint32_t>(below >> 32);
    BitScanTable[(folded * 0x783A9B23u) >> 26] = n;
#endif
  }

  for (int v = 0; v < 256; ++v) ByteBitCount[v] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(v)));
  for (Square s = 0; s < 64; ++s) SquareBits[s] = Bitboard(1) << s;

  for (File f = 0; f < 8; ++f) FileMask[f] = FileABits << f;
  for (File f = 0; f < 8; ++f) {
    AdjacentFilesMask[f] = (f > 0 ? FileMask[f - 1] : 0) | (f < 7 ? FileMask[f + 1] : 0);
    FileAndNeighboursMask[f] = FileMask[f] | AdjacentFilesMask[f];
  }
  for (Rank r = 0; r < 8; ++r) RankMask[r] = 0xFFull << (8 * r);

  AheadRanksMask[Black][0] = 0;
  for (Rank r = 1; r < 8; ++r) AheadRanksMask[Black][r] = AheadRanksMask[Black][r - 1] | RankMask[r - 1];
  for (Rank r = 0; r < 7; ++r) AheadRanksMask[White][r] = ~AheadRanksMask[Black][r + 1];
  AheadRanksMask[White][7] = 0;

  for (Color c = White; c <= Black; ++c)
    for (Square s = 0; s < 64; ++s) {
      const Bitboard ahead = AheadRanksMask[c][rank_of(s)];
      AheadOnFileMask[c][s] = ahead & FileMask[file_of(s)];
      PassedPawnSpan[c][s] = ahead & FileAndNeighboursMask[file_of(s)];
      PawnAttackSpan[c][s] = ahead & AdjacentFilesMask[file_of(s)];
    }

  for (Square s1 = 0; s1 < 64; ++s1)
    for (Square s2 = 0; s2 < 64; ++s2) {
      const int file_distance = file_of(s1) > file_of(s2) ? file_of(s1) - file_of(s2) : file_of(s2) - file_of(s1);
      const int rank_distance = rank_of(s1) > rank_of(s2) ? rank_of(s1) - rank_of(s2) : rank_of(s2) - rank_of(s1);
      ChebyshevDistance[s1][s2] = file_distance > rank_distance ? file_distance : rank_distance;
    }
  for (Square s1 = 0; s1 < 64; ++s1) {
    for (int d = 0; d < 8; ++d) DistanceRing[s1][d] = 0;
    for (Square s2 = 0; s2 < 64; ++s2)
      if (ChebyshevDistance[s1][s2] > 0) DistanceRing[s1][ChebyshevDistance[s1][s2] - 1] |= SquareBits[s2];
  }

  static const int PawnSteps[] = {7, 9};
  static const int KnightSteps[] = {17, 15, 10, 6, -6, -10, -15, -17};
  static const int KingSteps[] = {9, 7, -7, -9, 8, 1, -1, -8};
  struct StepList {
    PieceType type;
    const int* steps;
    int count;
  };
  static const StepList StepLists[] = {{Pawn, PawnSteps, 2}, {Knight, KnightSteps, 8}, {King, KingSteps, 8}};
  for (int code = 0; code < 16; ++code)
    for (Square s = 0; s < 64; ++s) StepTargets[code][s] = 0;
  for (Color c = White; c <= Black; ++c)
    for (const StepList& list : StepLists)
      for (Square s = 0; s < 64; ++s)
        for (int i = 0; i < list.count; ++i) {
          const Square t = c == White ? s + list.steps[i] : s - list.steps[i];
          if (t >= 0 && t <= 63 && ChebyshevDistance[s][t] <= 2)
            StepTargets[make_piece(c, list.type)][s] |= SquareBits[t];
        }
}

void find_rook_magics() {
  static const int RookDeltas[4] = {8, 1, -8, -1};
  find_magics(RookAttackTable, RookAttackIndex, RookMagics, RookMasks, RookShifts, RookDeltas);
}

void find_bishop_magics() {
  static const int BishopDeltas[4] = {9, -7, -9, 7};
  find_magics(BishopAttackTable, BishopAttackIndex, BishopMagics, BishopMasks, BishopShifts, BishopDeltas);
}

void build_line_tables() {
  for (Square s = 0; s < 64; ++s) {
    for (PieceType pt = 0; pt < 6; ++pt) EmptyBoardAttacks[pt][s] = 0;
    EmptyBoardAttacks[Bishop][s] = BishopAttackIndex[s][0];
    EmptyBoardAttacks[Rook][s] = RookAttackIndex[s][0];
    EmptyBoardAttacks[Queen][s] = EmptyBoardAttacks[Bishop][s] | EmptyBoardAttacks[Rook][s];
  }

  for (Square s1 = 0; s1 < 64; ++s1)
    for (Square s2 = 0; s2 < 64; ++s2) {
      BetweenSquares[s1][s2] = 0;
      if (!(EmptyBoardAttacks[Queen][s1] & SquareBits[s2])) continue;
      const int step = (s2 - s1) / ChebyshevDistance[s1][s2];
      for (Square t = s1 + step; t != s2; t += step) BetweenSquares[s1][s2] |= SquareBits[t];
    }
}

void build_bitboard_tables() {
  build_square_tables();
  find_rook_magics();
  find_bishop_magics();
  build_line_tables();
}
