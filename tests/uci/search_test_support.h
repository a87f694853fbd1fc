// Helpers for the black-box search tests: the info lines of a search, their scores, and replaying
// the engine's moves on the engine library's own board.
#pragma once

#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "engine_session.h"

namespace search_test {

// The "info depth" lines that carry a pv.
inline std::vector<std::string> info_depth_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.rfind("info depth ", 0) == 0 && l.find(" pv") != std::string::npos) out.push_back(l);
  return out;
}

// "mate 2", "cp 13": the score words of an info line.
inline std::string score_of(const std::string& line) {
  return word_after(line, "score") + " " + word_after(line, "score", 1);
}

// Replays the moves from the FEN; false at the first move that is not legal there.
inline bool replays_legally(const std::string& fen, const std::vector<std::string>& moves) {
  Position pos;
  if (!pos.set_from_fen(fen, false, nullptr)) return false;
  std::vector<StateRecord> states(moves.size() + 1);
  for (size_t i = 0; i < moves.size(); ++i) {
    std::string word = moves[i];
    const Move m = move_from_text(pos, word);
    if (m == NoMove) return false;
    pos.make_move(m, states[i]);
  }
  return true;
}

}  // namespace search_test
