#include "eval/pawns.h"

#include <algorithm>
#include <cstdlib>

#include "eval/evaluate.h"

namespace {

constexpr PhaseScore PawnStructureScale = S(233, 201);

// [opposed][file]
constexpr PhaseScore IsolatedCost[2][8] = {
    {S(37, 45), S(54, 52), S(60, 52), S(60, 52), S(60, 52), S(60, 52), S(54, 52), S(37, 45)},
    {S(25, 30), S(36, 35), S(40, 35), S(40, 35), S(40, 35), S(40, 35), S(36, 35), S(25, 30)}};
constexpr PhaseScore DoubledCost[2][8] = {
    {S(13, 43), S(20, 48), S(23, 48), S(23, 48), S(23, 48), S(23, 48), S(20, 48), S(13, 43)},
    {S(13, 43), S(20, 48), S(23, 48), S(23, 48), S(23, 48), S(23, 48), S(20, 48), S(13, 43)}};
constexpr PhaseScore BackwardCost[2][8] = {
    {S(30, 42), S(43, 46), S(49, 46), S(49, 46), S(49, 46), S(49, 46), S(43, 46), S(30, 42)},
    {S(20, 28), S(29, 31), S(33, 31), S(33, 31), S(33, 31), S(33, 31), S(29, 31), S(20, 28)}};
// by file
constexpr PhaseScore ConnectedBonus[8] = {S(11, -1), S(13, -1), S(13, -1), S(14, -1),
                                          S(14, -1), S(13, -1), S(13, -1), S(11, -1)};
// by relative rank
constexpr PhaseScore CandidatePasserBonus[8] = {S(0, 0),   S(6, 13),   S(6, 13), S(14, 29),
                                                S(34, 68), S(83, 166), S(0, 0),  S(0, 0)};

constexpr int KingCoverBase = 263;
// [side file][relative rank of our nearest pawn, 0 = none]
constexpr int ShelterGap[2][8] = {{141, 0, 38, 102, 128, 141, 141, 0}, {61, 0, 16, 44, 56, 61, 61, 0}};
// [enemy pawn directly in front of ours][relative rank of the enemy's nearest pawn, 0 = none]
constexpr int StormThreat[2][8] = {{26, 0, 128, 51, 26, 0, 0, 0}, {13, 0, 64, 25, 13, 0, 0, 0}};

// One rank toward the enemy; shifts drop what leaves the board.
template <Color Us>
constexpr Bitboard shift_forward(Bitboard b) {
  return Us == White ? b << 8 : b >> 8;
}

template <Color Us>
constexpr Bitboard shift_backward(Bitboard b) {
  return Us == White ? b >> 8 : b << 8;
}

// The squares beside those of b on the two neighbouring files.
constexpr Bitboard beside(Bitboard b) { return ((b & ~FileHBits) << 1) | ((b & ~FileABits) >> 1); }

// The squares behind those of b on their files (toward Us's first rank), the squares themselves excluded.
template <Color Us>
constexpr Bitboard rear_span(Bitboard b) {
  b = shift_backward<Us>(b);
  if constexpr (Us == White) {
    b |= b >> 8;
    b |= b >> 16;
    return b | b >> 32;
  } else {
    b |= b << 8;
    b |= b << 16;
    return b | b << 32;
  }
}

// Each pawn property is first found for all pawns of Us at once as a set of squares; only the scores,
// which depend on the file, and the rarer backward and candidate tests visit single pawns. About one
// evaluation in ten meets a structure that its cache does not hold.
template <Color Us>
PhaseScore score_pawns(const Position& pos, PawnRecord& e) {
  constexpr Color Them = Us ^ 1;
  const Bitboard ours = pos.pieces(Us, Pawn);
  const Bitboard theirs = pos.pieces(Them, Pawn);
  const Bitboard all_pawns = ours | theirs;

  // Every square of a file that holds an own pawn.
  const Bitboard own_files = (rear_span<White>(ours) | ours | rear_span<Black>(ours));
  e.half_open_files[Us] = static_cast<int>(~own_files & 0xFF);

  // No own pawn on a neighbouring file.
  const Bitboard isolated = ours & ~beside(own_files);
  // An own pawn beside it, or on a neighbouring file one rank behind (one that defends it).
  const Bitboard connected = ours & (beside(ours) | e.pawn_attacks[Us]);
  // An own or an enemy pawn in front of it on its file.
  const Bitboard doubled = ours & rear_span<Us>(ours);
  const Bitboard opposed = ours & rear_span<Us>(theirs);
  // No enemy pawn in front of it on its own or a neighbouring file.
  const Bitboard enemy_rear = rear_span<Us>(theirs);
  const Bitboard passed = ours & ~(enemy_rear | beside(enemy_rear));
  e.passed_pawns[Us] = passed & ~doubled;

  PhaseScore sum = 0;
  const auto opposed_row = [&](Square s) { return static_cast<int>((opposed >> s) & 1); };
  for (Bitboard b = isolated; b;) {
    const Square s = pop_lsb(b);
    sum -= IsolatedCost[opposed_row(s)][file_of(s)];
  }
  for (Bitboard b = doubled; b;) {
    const Square s = pop_lsb(b);
    sum -= DoubledCost[opposed_row(s)][file_of(s)];
  }
  for (Bitboard b = connected; b;) sum += ConnectedBonus[file_of(pop_lsb(b))];

  // Backward and candidate pawns are neither passed nor isolated.
  for (Bitboard b = ours & ~(passed | isolated); b;) {
    const Square s = pop_lsb(b);
    const Bitboard here = SquareBits[s];
    const Bitboard captures = StepTargets[make_piece(Us, Pawn)][s];

    bool backward = false;
    if (!(connected & here) && !(ours & PawnAttackSpan[Them][s]) && !(theirs & captures)) {
      // Walk the two attacked squares forward to the first pawn; an own neighbour always stands ahead,
      // and the emptiness test only guards a pawn on its last rank (which is passed anyway).
      Bitboard a = captures;
      while (a && !(a & all_pawns)) a = shift_forward<Us>(a);
      backward = (a | shift_forward<Us>(a)) & theirs;
    }

    if (backward) {
      sum -= BackwardCost[opposed_row(s)][file_of(s)];
    } else if (!(opposed & here)) {
      // Not passed, so an enemy pawn stands ahead and the square in front is on the board.
      const Square front = Us == White ? s + 8 : s - 8;
      const Bitboard supporters = ours & PawnAttackSpan[Them][front];
      if (supporters && popcount(supporters) >= popcount(theirs & PawnAttackSpan[Us][s]))
        sum += CandidatePasserBonus[relative_rank(Us, s)];
    }
  }
  return sum;
}

}  // namespace

template <Color Us>
int king_cover_value(const Position& pos, Square ksq) {
  constexpr Color Them = Us ^ 1;
  const File c = std::clamp(file_of(ksq), 1, 6);
  const Bitboard ahead = AheadRanksMask[Us][rank_of(ksq)];
  const Bitboard ours = pos.pieces(Us, Pawn) & ahead;
  const Bitboard theirs = pos.pieces(Them, Pawn) & (ahead | RankMask[rank_of(ksq)]);

  int value = KingCoverBase;
  for (File x = c - 1; x <= c + 1; ++x) {
    // The pawn nearest to Us's first rank on the file.
    const Bitboard o = ours & FileMask[x];
    const Bitboard t = theirs & FileMask[x];
    const int u = o ? relative_rank(Us, Us == White ? lsb(o) : msb(o)) : 0;
    const int v = t ? relative_rank(Us, Us == White ? lsb(t) : msb(t)) : 0;
    value -= ShelterGap[x != c][u] + StormThreat[v == u + 1][v];
  }
  return value;
}

template <Color Us>
PhaseScore PawnRecord::refresh_king_safety(const Position& pos, Square ksq) {
  const int rights = pos.st->castling_rights;
  king_square[Us] = ksq;
  castling_rights[Us] = rights & castling_rights_of(Us);

  int e = 0;
  const Bitboard pawns = pos.pieces(Us, Pawn);
  if (pawns) {
    int d = 1;
    while (d < 7 && !(DistanceRing[ksq][d - 1] & pawns)) ++d;
    e = -16 * d;
  }

  // Castling rights need the king on its first rank, so the targets are only weighed there.
  int m = 0;
  if (relative_rank(Us, ksq) <= 3) {
    m = king_cover_value<Us>(pos, ksq);
    if (rights & (Us == White ? WhiteKingSide : BlackKingSide))
      m = std::max(m, king_cover_value<Us>(pos, Us == White ? 6 : 62));
    if (rights & (Us == White ? WhiteQueenSide : BlackQueenSide))
      m = std::max(m, king_cover_value<Us>(pos, Us == White ? 2 : 58));
  }

  king_safety[Us] = S(m, e);
  return king_safety[Us];
}

template int king_cover_value<White>(const Position&, Square);
template int king_cover_value<Black>(const Position&, Square);
template PhaseScore PawnRecord::refresh_king_safety<White>(const Position&, Square);
template PhaseScore PawnRecord::refresh_king_safety<Black>(const Position&, Square);

// Zero-filled. An entry is only asked for keys whose low bits are its index, so the zero key of an
// unused entry can match none, except in entry 0, which holds key 1 instead; the pawnless key 0 is
// then computed like any other. Without the memory the table stays null, and the owning thread
// reports that it cannot be made.
PawnCache::PawnCache()
    : table(static_cast<PawnRecord*>(std::calloc(Size, sizeof(PawnRecord))), std::free) {
  if (table) table[0].key = 1;
}

PawnRecord& PawnCache::fill(const Position& pos, PawnRecord& e) {
  e.key = pos.pawn_key();
  e.king_square[White] = e.king_square[Black] = NoSquare;

  const Bitboard white = pos.pieces(White, Pawn);
  const Bitboard black = pos.pieces(Black, Pawn);
  e.pawn_attacks[White] = ((white & ~FileMask[0]) << 7) | ((white & ~FileMask[7]) << 9);
  e.pawn_attacks[Black] = ((black & ~FileMask[0]) >> 9) | ((black & ~FileMask[7]) >> 7);

  const PhaseScore black_sum = score_pawns<Black>(pos, e);
  const PhaseScore white_sum = score_pawns<White>(pos, e);
  e.value = scale_by_weight(white_sum - black_sum, PawnStructureScale);
  return e;
}
