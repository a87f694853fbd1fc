#include "search/root_lines.h"

#include <utility>

#include "board/movegen.h"
#include "search/tt.h"

std::vector<RootLine> RootLines;
size_t LineIndex = 0;
size_t LinesToShow = 0;
size_t LinesToSearch = 0;
int BestMoveChangeCount = 0;

RootLine::RootLine(Move root_move) {
  moves.reserve(MaxRebuiltLineMoves + 2);  // the root move, the rebuilt moves and the terminator
  moves.push_back(root_move);
  moves.push_back(NoMove);
}

void RootLine::rebuild_from_table(Position& pos) {
  StateRecord records[MaxRebuiltLineMoves + 1];
  const Move root_move = moves[0];
  moves.clear();
  moves.push_back(root_move);
  int made = 0;
  {
    const CheckContext ci(pos);
    pos.make_move(root_move, records[made++], ci, pos.move_checks(root_move, ci));
  }

  // Each step validates and plays one local copy of the entry's move: the slot itself may be rewritten
  // by another thread meanwhile.
  for (HashEntry entry; made <= MaxRebuiltLineMoves && TranspositionTable.probe(pos.key(), entry);) {
    const Move m = entry.move;
    if (m == NoMove || !pos.is_plausible(m)) break;
    const CheckContext ci(pos);
    // A draw reached by the root move alone does not end the line: its score is the root search's.
    if (!pos.is_legal(m, ci.pinned) || (made > 1 && pos.is_rule_draw(false))) break;
    moves.push_back(m);
    pos.make_move(m, records[made++], ci, pos.move_checks(m, ci));
  }

  moves.push_back(NoMove);
  while (made > 0) pos.take_back_move(moves[--made]);
}

void sort_root_lines(std::vector<RootLine>::iterator first, std::vector<RootLine>::iterator last) {
  // Insertion sort: stable by construction, and moving a line moves its move list without copying.
  if (first == last) return;
  for (auto next = first + 1; next != last; ++next) {
    RootLine line = std::move(*next);
    auto hole = next;
    for (; hole != first && (hole - 1)->score < line.score; --hole) *hole = std::move(*(hole - 1));
    *hole = std::move(line);
  }
}

void destroy_root_lines() { std::vector<RootLine>().swap(RootLines); }
