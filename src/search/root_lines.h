// The search's candidate moves at the root, each with its score and principal line, and the counters
// that say which line is searched and how many are searched and shown.
#pragma once

#include <cstddef>
#include <vector>

#include "board/position.h"

// Longest principal line that a rebuild from the table produces, in moves after the root move.
constexpr int MaxRebuiltLineMoves = 99;

struct RootLine {
  Value score = -ValueInfinite;           // -ValueInfinite until the root search accepts a value for it
  Value previous_score = -ValueInfinite;  // the score at the end of the previous iteration
  std::vector<Move> moves;                // the root move first, then the expected line, ended by NoMove

  RootLine() = default;
  // A line of the root move alone, with room for the longest rebuilt line, so rebuilding never allocates.
  explicit RootLine(Move root_move);

  // A line equals a move when its first move is that move.
  bool operator==(Move m) const { return moves[0] == m; }

  // Keeps the root move and follows the table's best moves from the position after it, as long as they
  // are plausible and legal, stopping after MaxRebuiltLineMoves moves or at a position drawn by rule.
  // `pos` is the position on which the root move is legal; it is unchanged afterwards.
  void rebuild_from_table(Position& pos);
};

extern std::vector<RootLine> RootLines;
extern size_t LineIndex;          // the line the current root search works on
extern size_t LinesToShow;        // "MultiPV"
extern size_t LinesToSearch;      // LinesToShow, or at least 4 with the skill level on
extern int BestMoveChangeCount;   // best-line changes during the current depth

// Sorts [first, last) by score, higher first; equal scores keep their order.
void sort_root_lines(std::vector<RootLine>::iterator first, std::vector<RootLine>::iterator last);

// Exit-time release of the lines.
void destroy_root_lines();
