// The evaluation terms, each one routine per colour (and, for the "eval" report, traced or not).
// Every result is a PhaseScore from its colour's point of view (the race bonus from White's).
#pragma once

#include "board/position.h"

struct EvalContext;

// Knights, bishops, rooks and queens of Us; writes Us's unweighted mobility sum, attacked_by[Us][2..5]
// and attacked_by[Us][0], and adds to Us's king-attack counters.
template <Color Us, bool Trace>
PhaseScore score_pieces(const Position& pos, EvalContext& ctx, PhaseScore& mobility);

template <Color Us>
PhaseScore score_threats(const Position& pos, const EvalContext& ctx);

// Shelter minus danger for Us's king; only margins[Us] is changed.
template <Color Us, bool Trace>
PhaseScore score_king_safety(const Position& pos, const EvalContext& ctx, int margins[2]);

// Weighted by the passed-pawn weight; a pawn on a back rank (only internal positions hold one) takes no part.
template <Color Us>
PhaseScore score_passed_pawns(const Position& pos, const EvalContext& ctx);

// S(0, x) from White's point of view; only when a side has no non-pawn material. Back-rank pawns take no part.
PhaseScore unstoppable_pawns_bonus(const Position& pos, const EvalContext& ctx);
