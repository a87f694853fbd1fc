// The "eval" report: the traced evaluation's terms as a table, then margins, scaling and the value.
#include <cstring>
#include <iomanip>
#include <sstream>

#include "eval/evaluate.h"

namespace {

// Holds the report while it is built. Fixed notation, show-point, the plus sign and the precision
// persist between insertions; a field width applies to the next number only.
std::ostringstream EvalReportStream;

constexpr bool is_total_only(TraceTerm term) {
  return term == TracePawns || term == TraceMaterial || term == TraceImbalance || term == TraceUnstoppable ||
         term == TraceTotal;
}

// Internal units as pawns.
inline double shown(int half) { return half / static_cast<double>(PawnValueMg); }

void write_trace_row(const char* label, TraceTerm term) {
  std::ostringstream& out = EvalReportStream;
  const PhaseScore w = EvalReportTerms[White][term];
  const PhaseScore b = EvalReportTerms[Black][term];
  out << std::setw(20) << label;
  if (is_total_only(term)) {
    out << " |   ---   --- |   ---   --- | " << std::setw(6) << shown(mg(w)) << " " << std::setw(6) << shown(eg(w))
        << " \n";
    return;
  }
  out << " | " << std::noshowpos << std::setw(5) << shown(mg(w)) << " " << std::setw(5) << shown(eg(w)) << " | "
      << std::setw(5) << shown(mg(b)) << " " << std::setw(5) << shown(eg(b)) << " | " << std::showpos
      << std::setw(6) << shown(mg(w - b)) << " " << std::setw(6) << shown(eg(w - b)) << " \n";
}

}  // namespace

Value evaluate_position_traced(const Position& pos, int& margin) {
  EvalTraceSummary summary{};
  const Value v = evaluate_generic<true>(pos, margin, pos.side_to_move, &summary);
  if (summary.decided) return v;

  std::ostringstream& out = EvalReportStream;
  out << "\nUncertainty margin: White: " << shown(summary.margins[White])
      << ", Black: " << shown(summary.margins[Black]) << "\nScaling: " << std::noshowpos << std::setw(6)
      << summary.phase * 100 / 128.0 << "% MG, " << std::setw(6) << (1 - summary.phase / 128.0) * 100 << "% * "
      << std::setw(6) << summary.scale * 100 / 64.0 << "% EG.\n"
      << "Total evaluation: " << shown(summary.white_value);
  return v;
}

// King danger is weighted with the side to move as root side, passed to the evaluation instead of
// written into RootSide, so a running search keeps its own.
std::string evaluation_report(const Position& pos) {
  std::ostringstream& out = EvalReportStream;
  out.str("");
  out.clear();
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.setf(std::ios::showpoint | std::ios::showpos);
  out.precision(2);
  std::memset(EvalReportTerms, 0, sizeof(EvalReportTerms));

  int margin = 0;
  evaluate_position_traced(pos, margin);
  const std::string closing = out.str();
  out.str("");

  out << std::setw(21) << "Eval term " << "|    White    |    Black    |     Total     \n"
      << "                     |   MG    EG  |   MG    EG  |   MG     EG   \n"
      << "---------------------+-------------+-------------+---------------\n";
  write_trace_row("Material, PST, Tempo", TraceMaterial);
  write_trace_row("Material imbalance", TraceImbalance);
  write_trace_row("Pawns", TracePawns);
  write_trace_row("Knights", TraceKnights);
  write_trace_row("Bishops", TraceBishops);
  write_trace_row("Rooks", TraceRooks);
  write_trace_row("Queens", TraceQueens);
  write_trace_row("Mobility", TraceMobility);
  write_trace_row("King safety", TraceKingSafety);
  write_trace_row("Threats", TraceThreats);
  write_trace_row("Passed pawns", TracePassedPawns);
  write_trace_row("Unstoppable pawns", TraceUnstoppable);
  write_trace_row("Space", TraceSpace);
  out << "---------------------+-------------+-------------+---------------\n";
  write_trace_row("Total", TraceTotal);
  out << closing;
  return out.str();
}

void destroy_trace_stream() { std::ostringstream().swap(EvalReportStream); }
