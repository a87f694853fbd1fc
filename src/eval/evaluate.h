// The static evaluation: value for the side to move plus a king-danger margin, and the "eval" report.
#pragma once

#include <atomic>
#include <string>

#include "board/position.h"

struct EngineOption;
struct MaterialRecord;
struct PawnRecord;

// Both halves truncate toward zero.
constexpr PhaseScore scale_by_weight(PhaseScore v, PhaseScore w) {
  return S(mg(v) * mg(w) / 256, eg(v) * eg(w) / 256);
}

constexpr PhaseScore TempoBonus = S(24, 11);
// A side's king attack is counted only with a queen and more non-pawn material than this.
constexpr int KingDangerMaterial = 3790;
constexpr Bitboard SpaceZone[2] = {0x3C3C3C00ULL, 0x3C3C3C00000000ULL};
constexpr int GamePhaseMax = 128;

// Slots of EvalWeights and BaseWeights.
enum EvalWeightIndex { MobilityWeight, PassedPawnsWeight, SpaceWeight, CowardiceWeight, AggressivenessWeight };

extern const PhaseScore BaseWeights[5];
// Rebuilt from the options by load_eval_weights while searches may read them: every entry is its own
// atomic, so a read is never torn (a search running across a change may mix old and new entries).
// Read them as plain values (the conversion loads); only load_eval_weights stores.
extern std::atomic<PhaseScore> EvalWeights[5];
// Row 1 for the king of the root side (Cowardice), row 0 for the other king (Aggressiveness), by
// attack units 0-99; only middle-game halves are non-zero.
extern std::atomic<PhaseScore> KingDangerScore[2][128];
// The side to move at the root of the current search; the search driver writes it at search start.
extern std::atomic<Color> RootSide;

// The working record of one evaluation, on the evaluating thread's stack. The arrays are left
// uninitialised: the context set-up and score_pieces write every entry before any term reads it, and
// zeroing them would cost every evaluation a dozen stores.
struct EvalContext {
  EvalContext(const MaterialRecord& material_record, PawnRecord& pawn_record, Color root)
      : material(material_record), pawns(pawn_record), root_side(root) {}

  const MaterialRecord& material;
  PawnRecord& pawns;  // the king-safety part of the record is filled lazily
  Bitboard attacked_by[2][8];     // [colour][piece type]; type 0 = every piece of the colour
  Bitboard king_ring[2];          // by the colour of the king; empty when the enemy does not qualify
  int king_attackers_count[2];    // by the attacking colour (pawns counted by pairs)
  int king_attackers_weight[2];
  int king_adjacent_attacks[2];
  // The side whose king's danger is weighted by Cowardice: RootSide in a search, the side to move for
  // "eval" (which must not rewrite RootSide under a running search). Read this, not RootSide.
  Color root_side;
};

// Rows of the "eval" table; 1-6 are the piece types the term concerns.
enum TraceTerm {
  TracePawns = 1,
  TraceKnights = 2,
  TraceBishops = 3,
  TraceRooks = 4,
  TraceQueens = 5,
  TraceKingSafety = 6,
  TraceMaterial = 8,
  TraceImbalance = 9,
  TraceMobility = 10,
  TraceThreats = 11,
  TracePassedPawns = 12,
  TraceUnstoppable = 13,
  TraceSpace = 14,
  TraceTotal = 15
};

// Terms of the current "eval" report by colour and TraceTerm; total-only terms are stored under White.
// Only the command loop's thread touches it.
extern PhaseScore EvalReportTerms[2][16];

Value evaluate_position(const Position& pos, int& margin);

// Blends the halves by the phase (0-128), the endgame half scaled by sf in 64ths, and rounds to a
// multiple of 8 with the halves going up; White's point of view.
constexpr Value blend_phases(PhaseScore score, int phase, ScaleFactor sf) {
  const Value v = (phase * mg(score) + (eg(score) * sf / 64) * (128 - phase)) / 128;
  return (v + 4) & ~7;
}

// What the report prints below its table, filled by the traced evaluation.
struct EvalTraceSummary {
  bool decided;  // an endgame value rule decided the position: nothing else is filled
  int margins[2];
  int phase;
  ScaleFactor scale;
  Value white_value;  // the rounded value from White's point of view
};
// The one evaluation routine; Trace also fills EvalReportTerms and the summary.
template <bool Trace>
Value evaluate_generic(const Position& pos, int& margin, Color root_side, EvalTraceSummary* summary);

// The same evaluation as evaluate_position, with the side to move as root side, that also records its
// terms and appends the margin, scaling and total lines to the report stream.
Value evaluate_position_traced(const Position& pos, int& margin);

// Rebuilds the weights from the options; at start-up and when a weight option changes.
void load_eval_weights();
void on_eval_weight_change(EngineOption& option);
PhaseScore weight_from_options(const std::string& mg_name, const std::string& eg_name, PhaseScore base);
// The whole text of the "eval" command for the position.
std::string evaluation_report(const Position& pos);
// Exit-time release of the report stream's buffers.
void destroy_trace_stream();
