/*
 * Formats the search's state as UCI text for standard output. The writers build their complete
 * text in memory and pass it to one helper, so the console lock is held only for the output
 * itself.
 */
#include "search/info.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "board/notation.h"
#include "interface/console.h"
#include "search/root_lines.h"
#include "search/threads.h"

namespace {

void write_line(const std::string& text) {
  std::ostream& out = lock_console_output();
  // std::endl also flushes, so a GUI reading through a pipe gets the line at once.
  out << text << std::endl;
  unlock_console_output(out);
}

}  // namespace

void write_info_lines(int depth, Value alpha, Value beta) {
  // Elapsed time counts from the launch plus one, on the monotonic clock: never 0 as a divisor.
  const int64_t elapsed = std::max<int64_t>(search_elapsed_ms() + 1, 1);
  int seldepth = 0;
  for (const auto& thread : SearchPool.threads)
    seldepth = std::max(seldepth, thread->max_ply.load());

  std::ostringstream text;
  // A root can have fewer moves than the lines asked for.
  const size_t shown = std::min(LinesToShow, RootLines.size());
  bool first = true;
  for (size_t i = 0; i < shown; ++i) {
    const RootLine& line = RootLines[i];
    const bool updated = i <= LineIndex;
    if (depth == 1 && !updated) continue;
    const Value v = updated ? line.score : line.previous_score;
    const uint64_t nodes = RootBoard.nodes;
    if (!first) text << "\n";
    first = false;
    text << "info depth " << (updated ? depth : depth - 1) << " seldepth " << seldepth << " score "
         << (i == LineIndex ? score_to_text(v, alpha, beta) : score_to_text(v, -ValueInfinite, ValueInfinite))
         << " nodes " << nodes << " nps " << static_cast<int64_t>(nodes) * 1000 / elapsed << " time " << elapsed
         << " multipv " << i + 1 << " pv";
    for (const Move m : line.moves) {
      if (m == NoMove) break;
      text << " " << move_to_text(m, RootIsChess960);
    }
  }
  write_line(text.str());
}

void write_currmove_line(Depth depth, Move m, int move_number) {
  std::ostringstream text;
  text << "info depth " << depth / DepthPerPly << " currmove " << move_to_text(m, RootIsChess960)
       << " currmovenumber " << move_number;
  write_line(text.str());
}

void write_no_move_line(bool in_check) {
  write_line("info depth 0 score " + score_to_text(in_check ? -ValueMate : ValueDraw, -ValueInfinite, ValueInfinite));
}

void write_bestmove_line() {
  // Needs at least one root line; drive_search adds a NoMove line when the root has none.
  const std::vector<Move>& moves = RootLines[0].moves;
  const Move best = moves.empty() ? NoMove : moves[0];
  // For a line of the root move alone, this is the NoMove terminator.
  const Move ponder = moves.size() > 1 ? moves[1] : NoMove;
  std::ostringstream text;
  text << "bestmove " << move_to_text(best, RootIsChess960) << " ponder " << move_to_text(ponder, RootIsChess960);
  write_line(text.str());
}
