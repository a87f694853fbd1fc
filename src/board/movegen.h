// Move generators, the legal-move list and the perft recursion live with the Position; this header
// holds the generators. Each appends pseudo-legal moves at `list` and returns the new end.
#pragma once

#include "board/position.h"

ScoredMove* list_non_evasions(const Position& pos, ScoredMove* list);  // not in check
ScoredMove* list_evasions(const Position& pos, ScoredMove* list);      // in check
ScoredMove* list_captures(const Position& pos, ScoredMove* list);      // not in check
ScoredMove* list_quiets(const Position& pos, ScoredMove* list);        // not in check
ScoredMove* list_quiet_checks(const Position& pos, ScoredMove* list);  // not in check
ScoredMove* list_legal_moves(const Position& pos, ScoredMove* list);

// The legal moves of a position, filled once on construction and read through the cursor.
struct LegalMoveList {
  explicit LegalMoveList(const Position& pos) : cursor(moves), end(list_legal_moves(pos, moves)) {}
  int size() const { return static_cast<int>(end - moves); }
  bool contains(Move m) const {
    for (const ScoredMove* p = moves; p != end; ++p)
      if (p->move == m) return true;
    return false;
  }
  ScoredMove moves[MaxMoves];
  ScoredMove* cursor;
  ScoredMove* end;
};
