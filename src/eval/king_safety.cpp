// King safety: pawn shelter minus the danger from the enemy's attack on the king.
#include <algorithm>
#include <atomic>

#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/terms.h"

namespace {

// Attack units for the king's own relative square (a1 = 0): the further from the corner, the worse.
constexpr int KingSquareExposure[64] = {
    2,  0,  2,  5,  5,  2,  0,  2,   //
    2,  2,  4,  8,  8,  4,  2,  2,   //
    7,  10, 12, 12, 12, 12, 10, 7,   //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15};

constexpr int AttackWeightCap = 25;
constexpr int AdjacentAttackUnits = 3;  // per attack next to the king and per undefended square there
constexpr int QueenContactUnits = 6;
constexpr int RookContactUnits = 4;
constexpr int QueenCheckUnits = 3;
constexpr int RookCheckUnits = 2;
constexpr int BishopCheckUnits = 1;
constexpr int KnightCheckUnits = 1;
constexpr int MaxUnits = 99;

// Shelter minus the danger to Us's king on k from an attack of at least two pieces; adds the danger to
// margins[Us]. Out of line, so that the common evaluation without such an attack needs no register saves.
template <Color Us>
[[gnu::noinline]] PhaseScore attacked_king_safety(const Position& pos, const EvalContext& ctx, Square k,
                                                  int margins[2]) {
  constexpr Color Them = Us ^ 1;
  const PhaseScore shelter = ctx.pawns.king_safety_for<Us>(pos, k);
  const Bitboard (&ours)[8] = ctx.attacked_by[Us];
  const Bitboard (&theirs)[8] = ctx.attacked_by[Them];
  const Bitboard their_pieces = pos.pieces(Them);

  const Bitboard undefended =
      ours[King] & theirs[0] & ~(ours[Pawn] | ours[Knight] | ours[Bishop] | ours[Rook] | ours[Queen]);

  // The counters are indexed by the attacking colour. The product comes before the halving; the shelter
  // term truncates toward zero, so a negative shelter adds units.
  int units = std::min(AttackWeightCap, ctx.king_attackers_count[Them] * ctx.king_attackers_weight[Them] / 2) +
              AdjacentAttackUnits * (ctx.king_adjacent_attacks[Them] + popcount(undefended)) +
              KingSquareExposure[k ^ (Us * 56)] - mg(shelter) / 32;

  const int contact_factor = pos.side_to_move == Them ? 2 : 1;
  const Bitboard contact = undefended & ~their_pieces;

  // Contact checks count only when another piece (not the king) supports the checking square.
  Bitboard b = contact & theirs[Queen] & (theirs[Pawn] | theirs[Knight] | theirs[Bishop] | theirs[Rook]);
  units += QueenContactUnits * popcount(b) * contact_factor;

  b = contact & theirs[Rook] & EmptyBoardAttacks[Rook][k] &
      (theirs[Queen] | theirs[Pawn] | theirs[Knight] | theirs[Bishop]);
  units += RookContactUnits * popcount(b) * contact_factor;

  const Bitboard safe = ~(their_pieces | ours[0]);
  const Bitboard rook_lines = rook_attacks(k, pos.pieces());
  const Bitboard bishop_lines = bishop_attacks(k, pos.pieces());
  const Bitboard knight_steps = StepTargets[make_piece(Them, Knight)][k];
  units += QueenCheckUnits * popcount((rook_lines | bishop_lines) & safe & theirs[Queen]);
  units += RookCheckUnits * popcount(rook_lines & safe & theirs[Rook]);
  units += BishopCheckUnits * popcount(bishop_lines & safe & theirs[Bishop]);
  units += KnightCheckUnits * popcount(knight_steps & safe & theirs[Knight]);

  units = std::clamp(units, 0, MaxUnits);
  const PhaseScore danger = KingDangerScore[Us == ctx.root_side ? 1 : 0][units].load(std::memory_order_relaxed);
  margins[Us] += mg(danger);
  return shelter - danger;
}

}  // namespace

template <Color Us, bool Trace>
PhaseScore score_king_safety(const Position& pos, const EvalContext& ctx, int margins[2]) {
  constexpr Color Them = Us ^ 1;
  const Square k = pos.king_square(Us);
  // The counters are indexed by the attacking colour. Without two attackers, one of them next to the king,
  // the term is the cached shelter alone and the margin stays as it is.
  const PhaseScore result = ctx.king_attackers_count[Them] >= 2 && ctx.king_adjacent_attacks[Them] != 0
                                ? attacked_king_safety<Us>(pos, ctx, k, margins)
                                : ctx.pawns.king_safety_for<Us>(pos, k);

  if constexpr (Trace) EvalReportTerms[Us][TraceKingSafety] = result;
  return result;
}

template PhaseScore score_king_safety<White, false>(const Position&, const EvalContext&, int[2]);
template PhaseScore score_king_safety<White, true>(const Position&, const EvalContext&, int[2]);
template PhaseScore score_king_safety<Black, false>(const Position&, const EvalContext&, int[2]);
template PhaseScore score_king_safety<Black, true>(const Position&, const EvalContext&, int[2]);
