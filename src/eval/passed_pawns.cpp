// Passed pawns and the pawn race of positions where a side has only pawns.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdlib>

#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/terms.h"

namespace {

constexpr int NoRace = 256;  // plies of a side without an unstoppable pawn


// Only pawns between their own relative 2nd and 7th ranks (0-based 1-6) can be scored: a pawn on a back
// rank, which only an internal position can hold, has no square in front of it on the board.
constexpr bool on_playing_ranks(Color c, Square s) {
  const Rank r = relative_rank(c, s);
  return r >= 1 && r <= 6;
}

constexpr int push(Color c) { return c == White ? 8 : -8; }

// Ranks still to go to the queening square, one less from the 2nd rank thanks to the double step.
constexpr int moves_to_queen(Color c, Square s) {
  const Rank r = relative_rank(c, s);
  return 7 - r - (r == 1 ? 1 : 0);
}

// Both halves must keep within the 16 bits that the packed score gives them.
constexpr bool fits_half(int v) { return v >= -32768 && v <= 32767; }

// The weighted sum over Us's passed pawns, a set that is not empty. Kept out of line: most positions have
// no passed pawn, and their evaluations then skip this routine's register saves as well.
template <Color Us>
[[gnu::noinline]] PhaseScore score_passers(const Position& pos, const EvalContext& ctx, Bitboard passed) {
  constexpr Color Them = Us ^ 1;
  const Square our_king = pos.king_square(Us);
  const Square their_king = pos.king_square(Them);
  // The halves are summed apart, so that many advanced passers cannot carry from one half into the other.
  int mg_sum = 0;
  int eg_sum = 0;

  while (passed) {
    const Square s = pop_lsb(passed);
    if (!on_playing_ranks(Us, s)) continue;
    const int r = relative_rank(Us, s);
    const int rr = (r - 1) * (r - 2);
    const int m = 20 * rr;
    int e = 10 * (r + rr);

    if (rr) {
      const Square front = s + push(Us);
      e += 5 * rr * distance(their_king, front) - 2 * rr * distance(our_king, front);
      if (relative_rank(Us, front) != 7) e -= rr * distance(our_king, front + push(Us));

      if (pos.is_empty(front)) {
        const Bitboard path = AheadOnFileMask[Us][s];
        const Bitboard defended = path & ctx.attacked_by[Us][0];
        const Bitboard behind = pos.pieces(Them, Rook, Queen) & AheadOnFileMask[Them][s];
        // A rook or queen bearing on the pawn from behind makes every square of its path unsafe.
        const Bitboard unsafe = (behind && (rook_attacks(s, pos.pieces()) & behind))
                                    ? path
                                    : path & (pos.pieces(Them) | ctx.attacked_by[Them][0]);
        if (!unsafe)
          e += rr * (defended == path ? 17 : 15);
        else
          e += rr * ((unsafe & ~defended) ? 8 : 13);
      }
    }

    const Bitboard neighbours = pos.pieces(Us, Pawn) & AdjacentFilesMask[file_of(s)];
    if (neighbours & RankMask[rank_of(s)])
      e += 20 * (r - 1);
    else if (neighbours & RankMask[rank_of(s - push(Us))])
      e += 12 * (r - 1);

    if (file_of(s) == 0 || file_of(s) == 7) {
      if (pos.st->non_pawn_material[Them] <= KnightValueMg)
        e += e / 4;
      else if (pos.pieces(Them, Rook, Queen))
        e -= e / 4;
    }

    mg_sum += m;
    eg_sum += e;
  }

  const PhaseScore weight = EvalWeights[PassedPawnsWeight].load(std::memory_order_relaxed);
  const int mg_weighted = mg_sum * mg(weight) / 256;
  const int eg_weighted = eg_sum * eg(weight) / 256;
  assert(fits_half(mg_sum) && fits_half(eg_sum) && fits_half(mg_weighted) && fits_half(eg_weighted));
  return S(mg_weighted, eg_weighted);
}

}  // namespace

template <Color Us>
PhaseScore score_passed_pawns(const Position& pos, const EvalContext& ctx) {
  const Bitboard passed = ctx.pawns.passed_pawns[Us];
  return passed ? score_passers<Us>(pos, ctx, passed) : 0;
}

PhaseScore unstoppable_pawns_bonus(const Position& pos, const EvalContext& ctx) {
  int plies[2] = {NoRace, NoRace};

  for (Color c = White; c <= Black; ++c) {
    const Color enemy = c ^ 1;
    if (pos.st->non_pawn_material[enemy] != 0) continue;
    const bool to_move = pos.side_to_move == c;
    Bitboard passed = ctx.pawns.passed_pawns[c];
    while (passed) {
      const Square s = pop_lsb(passed);
      if (!on_playing_ranks(c, s)) continue;
      const Square queening = make_square(file_of(s), c == White ? 7 : 0);
      const Bitboard path = AheadOnFileMask[c][s];
      int m = moves_to_queen(c, s);
      const int o = distance(pos.king_square(enemy), queening) - (to_move ? 0 : 1);
      const bool defended = (path & ~ctx.attacked_by[c][0]) == 0;
      if (m < o || defended) {
        m += popcount(pos.pieces(c) & path);
        if (m < o || defended) plies[c] = std::min(plies[c], 2 * m - (to_move ? 1 : 0));
      }
    }
  }

  if (std::abs(plies[White] - plies[Black]) <= 2) return 0;

  const Color winner = plies[White] < plies[Black] ? White : Black;
  const Color loser = winner ^ 1;
  const int p = plies[winner];
  const Bitboard loser_pawns = pos.pieces(loser, Pawn);
  const Bitboard winner_pawns = pos.pieces(winner, Pawn);

  if (loser_pawns) {
    const int loser_tempo = pos.side_to_move == loser ? 1 : 0;
    auto plies_to_queen = [&](Square s) { return 2 * moves_to_queen(loser, s) - loser_tempo; };

    // The loser's pawns that could still queen in time and are the front pawn of their file.
    Bitboard candidates = 0;
    for (Bitboard b = loser_pawns; b;) {
      const Square s = pop_lsb(b);
      if (on_playing_ranks(loser, s) && plies_to_queen(s) <= p + 2 && !(loser_pawns & AheadOnFileMask[loser][s]))
        candidates |= SquareBits[s];
    }

    if (candidates & ctx.pawns.passed_pawns[loser]) return 0;

    // Can a candidate be turned into a passer by sacrificing pawns, fast enough?
    for (Bitboard cs = candidates; cs;) {
      const Square s = pop_lsb(cs);
      Bitboard blockers = winner_pawns & PassedPawnSpan[loser][s];
      const bool unopposed = !(winner_pawns & AheadOnFileMask[loser][s]);
      int sac = 0, n = 0, kd = NoRace, kp = NoRace;
      while (blockers) {
        const Square b = pop_lsb(blockers);
        int mv = NoRace;
        const Rank front_rank = rank_of(b) + (winner == White ? 1 : -1);
        if (unopposed && front_rank >= 0 && front_rank <= 7) {
          Bitboard xs = candidates & AdjacentFilesMask[file_of(s)] & AheadRanksMask[winner][front_rank];
          while (xs) mv = std::min(mv, distance(b, pop_lsb(xs)) - 2);
        }
        Bitboard xs = candidates & ~SquareBits[s] & PawnAttackSpan[winner][b];
        while (xs) mv = std::min(mv, distance(b, pop_lsb(xs)) - 2);
        if (mv > 0) {
          sac += 2 * mv;
          n += 1;
          kd = std::min(kd, distance(b, pos.king_square(loser)));
          kp = 2 * (n + kd);
        }
      }
      if (plies_to_queen(s) + sac <= p + 2 || plies_to_queen(s) + kp <= p + 2) return 0;
    }
  }

  const int x = 1280 - 32 * p;
  return winner == White ? S(0, x) : S(0, -x);
}

template PhaseScore score_passed_pawns<White>(const Position&, const EvalContext&);
template PhaseScore score_passed_pawns<Black>(const Position&, const EvalContext&);
