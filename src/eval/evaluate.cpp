#include "eval/evaluate.h"

#include <algorithm>
#include <cassert>

#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/terms.h"
#include "interface/options.h"
#include "search/threads.h"

// In 256ths, indexed by EvalWeightIndex: 344 raises endgame mobility by about a third. A zero
// endgame half stays zero whatever the option says, because the option only multiplies it.
const PhaseScore BaseWeights[5] = {S(252, 344), S(216, 266), S(46, 0), S(247, 0), S(259, 0)};
// All zero until load_eval_weights has run, which would leave mobility and space without effect.
std::atomic<PhaseScore> EvalWeights[5];
// Only entries 1 to 99 are ever stored; entry 0 and those from 100 up stay zero.
std::atomic<PhaseScore> KingDangerScore[2][128];
std::atomic<Color> RootSide{White};
PhaseScore EvalReportTerms[2][16];

namespace {

// Promotions can pile up material beyond any real advantage; a static value must never read as a mate.
constexpr Value StaticValueLimit = ValueMateThreshold - 4;

// Relaxed order is enough because each entry is used by itself and publishes no other data.
inline PhaseScore weight(EvalWeightIndex i) { return EvalWeights[i].load(std::memory_order_relaxed); }

// Pawn and king attacks, the enemy king's ring and the starting king-attack counters of Us as attacker.
template <Color Us>
void init_eval_context(const Position& pos, EvalContext& ctx) {
  constexpr Color Them = Us ^ 1;
  ctx.attacked_by[Us][Pawn] = ctx.pawns.pawn_attacks[Us];
  ctx.attacked_by[Us][King] = StepTargets[make_piece(Us, King)][pos.king_square(Us)];
  // The attack terms replace this with every attack of Us; until then it holds what is known.
  ctx.attacked_by[Us][0] = ctx.attacked_by[Us][Pawn] | ctx.attacked_by[Us][King];

  ctx.king_attackers_weight[Us] = ctx.king_adjacent_attacks[Us] = 0;
  if (pos.piece_count[Us][Queen] && pos.st->non_pawn_material[Us] > KingDangerMaterial) {
    const Bitboard a = StepTargets[make_piece(Them, King)][pos.king_square(Them)];
    // Adds the squares one rank nearer to Us. For a Black king on g8 the ring is f8, h8, f7, g7
    // and h7 plus f6, g6 and h6.
    ctx.king_ring[Them] = a | (Us == White ? a >> 8 : a << 8);
    // Two attacked squares next to the king count as one attacker, so three squares give 1 and a
    // single one gives 0.
    ctx.king_attackers_count[Us] = popcount(ctx.attacked_by[Us][Pawn] & a) / 2;
  } else {
    // An empty ring makes any later overlap with it empty, so this side builds up no attack
    // through it.
    ctx.king_ring[Them] = 0;
    ctx.king_attackers_count[Us] = 0;
  }
}

// Safe squares of Us's space zone, those behind an own pawn counted twice.
template <Color Us>
int space_count(const Position& pos, const EvalContext& ctx) {
  constexpr Color Them = Us ^ 1;
  const Bitboard pawns = pos.pieces(Us, Pawn);
  // A square hit by an enemy piece still counts if Us attacks it too, but one hit by an enemy pawn
  // never does. This reads the full attack sets, so it must run after the piece terms.
  const Bitboard safe = SpaceZone[Us] & ~ctx.attacked_by[Them][Pawn] & ~pawns &
                        (~ctx.attacked_by[Them][0] | ctx.attacked_by[Us][0]);
  // Each pawn's square and the three behind it: a White pawn on e4 marks e4 to e1. The pawn's own
  // square is already left out of safe, so e3 and e2 can count double.
  const Bitboard behind = Us == White ? pawns | pawns >> 8 | pawns >> 16 | pawns >> 24
                                      : pawns | pawns << 8 | pawns << 16 | pawns << 24;
  return popcount(safe) + popcount(safe & behind);
}

// Debug builds also sum the terms' halves apart and check, after every term, that both stay within the
// 16 bits the packed score gives them (beyond that the endgame half would carry into the middle-game
// half). Release builds keep nothing and check nothing.
class PackedSumCheck {
 public:
#ifdef NDEBUG
  void add(PhaseScore, int = 1) {}
  void verify(PhaseScore) const {}
#else
  void add(PhaseScore term, int sign = 1) {
    // Plain ints can't carry into each other, so they show what the packed score should hold.
    mg_sum += sign * mg(term);
    eg_sum += sign * eg(term);
  }
  void verify(PhaseScore packed) const {
    assert(mg_sum >= -32768 && mg_sum <= 32767 && eg_sum >= -32768 && eg_sum <= 32767);
    assert(mg(packed) == mg_sum && eg(packed) == eg_sum);
  }

 private:
  int mg_sum = 0;
  int eg_sum = 0;
#endif
};


}  // namespace

template <bool Trace>
Value evaluate_generic(const Position& pos, int& margin, Color root_side, EvalTraceSummary* summary) {
  int margins[2] = {0, 0};
  SearchThread& owner = *pos.thread;

  const MaterialRecord& mi = *owner.material_cache.lookup(pos);
  if (mi.value_evaluator) {
    margin = 0;
    if constexpr (Trace) summary->decided = true;
    return std::clamp(mi.value_evaluator->evaluate(pos), -StaticValueLimit, StaticValueLimit);
  }

  PawnRecord& pi = owner.pawn_cache.lookup(pos);
  const Color us = pos.side_to_move;
  PhaseScore score = 0;
  PackedSumCheck check;
  // White's term less Black's; everything is added in White's point of view.
  auto add_terms = [&](PhaseScore white_term, PhaseScore black_term) {
    score += white_term - black_term;
    check.add(white_term);
    check.add(black_term, -1);
    check.verify(score);
  };
  add_terms(us == White ? TempoBonus : -TempoBonus, 0);
  add_terms(pos.st->psq_score, 0);
  add_terms(S(mi.imbalance, mi.imbalance), 0);
  add_terms(pi.value, 0);

  EvalContext ctx(mi, pi, root_side);
  init_eval_context<White>(pos, ctx);
  init_eval_context<Black>(pos, ctx);

  PhaseScore mobility[2];
  const PhaseScore pieces_b = score_pieces<Black, Trace>(pos, ctx, mobility[Black]);
  const PhaseScore pieces_w = score_pieces<White, Trace>(pos, ctx, mobility[White]);
  add_terms(pieces_w, pieces_b);
  add_terms(scale_by_weight(mobility[White] - mobility[Black], weight(MobilityWeight)), 0);

  const PhaseScore safety_b = score_king_safety<Black, Trace>(pos, ctx, margins);
  const PhaseScore safety_w = score_king_safety<White, Trace>(pos, ctx, margins);
  add_terms(safety_w, safety_b);

  const PhaseScore threats_b = score_threats<Black>(pos, ctx);
  const PhaseScore threats_w = score_threats<White>(pos, ctx);
  add_terms(threats_w, threats_b);

  const PhaseScore passed_b = score_passed_pawns<Black>(pos, ctx);
  const PhaseScore passed_w = score_passed_pawns<White>(pos, ctx);
  add_terms(passed_w, passed_b);

  PhaseScore unstoppable = 0;
  if (!pos.st->non_pawn_material[White] || !pos.st->non_pawn_material[Black]) {
    unstoppable = unstoppable_pawns_bonus(pos, ctx);
    add_terms(unstoppable, 0);
  }

  int space[2] = {0, 0};
  const PhaseScore space_weight = weight(SpaceWeight);
  if (mi.space_weight) {
    space[White] = space_count<White>(pos, ctx);
    space[Black] = space_count<Black>(pos, ctx);
    const int x = static_cast<int16_t>(mi.space_weight * (space[White] - space[Black]));
    add_terms(S(mg(space_weight) * x / 256, 0), 0);
  }

  // The endgame half is scaled for the side it favours (Black when it is 0).
  const Color strong = eg(score) > 0 ? White : Black;
  ScaleFactor sf = mi.scale_factor(pos, strong);
  if (mi.phase < GamePhaseMax && sf == ScaleNormal && pos.piece_count[White][Bishop] == 1 &&
      pos.piece_count[Black][Bishop] == 1 &&
      opposite_colours(pos.piece_list[White][Bishop][0], pos.piece_list[Black][Bishop][0])) {
    if (pos.st->non_pawn_material[White] == BishopValueMg && pos.st->non_pawn_material[Black] == BishopValueMg)
      sf = popcount(pos.pieces_of_type(Pawn)) == 1 ? 8 : 32;
    else
      sf = 50;
  }

  margin = margins[us];

  const int p = mi.phase;
  const Value v = std::clamp(blend_phases(score, p, sf), -StaticValueLimit, StaticValueLimit);

  if constexpr (Trace) {
    EvalReportTerms[White][TraceMaterial] = pos.st->psq_score;
    EvalReportTerms[White][TraceImbalance] = S(mi.imbalance, mi.imbalance);
    EvalReportTerms[White][TracePawns] = pi.value;
    EvalReportTerms[White][TraceUnstoppable] = unstoppable;
    EvalReportTerms[White][TraceTotal] = score;
    EvalReportTerms[White][TraceMobility] = scale_by_weight(mobility[White], weight(MobilityWeight));
    EvalReportTerms[Black][TraceMobility] = scale_by_weight(mobility[Black], weight(MobilityWeight));
    EvalReportTerms[White][TraceThreats] = threats_w;
    EvalReportTerms[Black][TraceThreats] = threats_b;
    EvalReportTerms[White][TracePassedPawns] = passed_w;
    EvalReportTerms[Black][TracePassedPawns] = passed_b;
    for (Color c : {White, Black}) {
      const int x = static_cast<int16_t>(mi.space_weight * space[c]);
      EvalReportTerms[c][TraceSpace] = S(mg(space_weight) * x / 256, 0);
    }
    summary->decided = false;
    summary->margins[White] = margins[White];
    summary->margins[Black] = margins[Black];
    summary->phase = p;
    summary->scale = sf;
    summary->white_value = v;
  }

  return us == White ? v : -v;
}

// The template body lives in this file, so both forms are instantiated here for callers that see
// only the declaration.
template Value evaluate_generic<false>(const Position&, int&, Color, EvalTraceSummary*);
template Value evaluate_generic<true>(const Position&, int&, Color, EvalTraceSummary*);

Value evaluate_position(const Position& pos, int& margin) {
  return evaluate_generic<false>(pos, margin, RootSide.load(std::memory_order_relaxed), nullptr);
}

PhaseScore weight_from_options(const std::string& mg_name, const std::string& eg_name, PhaseScore base) {
  // Turns a percentage into 256ths: 120 becomes 307, and a base of 252 then yields 302.
  const int m = OptionTable.lookup_or_insert(mg_name).as_int() * 256 / 100;
  const int e = OptionTable.lookup_or_insert(eg_name).as_int() * 256 / 100;
  return scale_by_weight(S(m, e), base);
}

// The new tables are computed whole before any entry is stored, so the stores are all that a running
// search can observe; each entry is stored atomically.
void load_eval_weights() {
  PhaseScore w[5];
  w[MobilityWeight] = weight_from_options("Mobility (Middle Game)", "Mobility (Endgame)", BaseWeights[MobilityWeight]);
  w[PassedPawnsWeight] =
      weight_from_options("Passed Pawns (Middle Game)", "Passed Pawns (Endgame)", BaseWeights[PassedPawnsWeight]);
  w[SpaceWeight] = weight_from_options("Space", "Space", BaseWeights[SpaceWeight]);
  w[CowardiceWeight] = weight_from_options("Cowardice", "Cowardice", BaseWeights[CowardiceWeight]);
  w[AggressivenessWeight] = weight_from_options("Aggressiveness", "Aggressiveness", BaseWeights[AggressivenessWeight]);
  // Analysis should not favour either king, so both danger weights take their average: 247 and 259
  // become 253 each.
  if (OptionTable.lookup_or_insert("UCI_AnalyseMode").as_int() == 1) {
    const PhaseScore u = w[CowardiceWeight] + w[AggressivenessWeight];
    w[CowardiceWeight] = w[AggressivenessWeight] = S(mg(u) / 2, eg(u) / 2);
  }

  PhaseScore danger[2][100] = {};
  int t = 0;
  for (int i = 1; i < 100; ++i) {
    // Follows 0.4 * i * i up to i = 38 (577), then climbs by at most 30 a step and stays at 1280
    // from i = 62.
    if (i >= 2) t = std::min({t + 30, static_cast<int>((0.4 * i) * i), 1280});
    danger[1][i] = S(mg(w[CowardiceWeight]) * t / 256, 0);
    danger[0][i] = S(mg(w[AggressivenessWeight]) * t / 256, 0);
  }

  for (int i = 0; i < 5; ++i) EvalWeights[i].store(w[i], std::memory_order_relaxed);
  for (int row = 0; row < 2; ++row)
    for (int i = 1; i < 100; ++i) KingDangerScore[row][i].store(danger[row][i], std::memory_order_relaxed);
}

void on_eval_weight_change(EngineOption& option) {
  (void)option;
  // Everything is rebuilt for any single option, because the analysis average and the danger table
  // draw on several of them.
  load_eval_weights();
}
