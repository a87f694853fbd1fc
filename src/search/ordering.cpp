#include "search/ordering.h"

#include <utility>

#include "board/movegen.h"
#include "search/relaxed.h"

HistoryTable SearchHistory;

void HistoryTable::clear() {
  for (int pc = 0; pc < 16; ++pc)
    for (Square s = 0; s < 64; ++s) {
      store_relaxed(history[pc][s], 0);
      store_relaxed(gains[pc][s], 0);
    }
}

namespace {

// Middle-game worth by piece code; 0 for an empty square (NoPiece) and for a king.
const int* const Worth = MaterialWorth[0];

// At shallow nodes far below beta, a capture may lose up to a pawn and still be tried early.
constexpr Value ShallowCaptureAllowance = 198;
// Evasions that win material come before the quiet ones and those that lose it after them; history
// values stay inside (-HistoryMax, HistoryMax), so shifting by HistoryMax keeps the three groups apart.
constexpr int EvasionGroupShift = HistoryMax;

// Gathers the entries with a positive score at the front by exchanging a non-positive entry from the
// front with a positive one from the back; returns the boundary. Written out so that the order of the
// entries is the same with every standard library.
ScoredMove* gather_positive(ScoredMove* first, ScoredMove* last) {
  for (;;) {
    while (first != last && first->score > 0) ++first;
    if (first == last) return first;
    --last;
    while (first != last && last->score <= 0) --last;
    if (first == last) return first;
    std::swap(*first, *last);
    ++first;
  }
}

// Higher scores first; an entry passes another only with a strictly greater score.
void sort_by_score(ScoredMove* first, ScoredMove* last) {
  if (first == last) return;
  for (ScoredMove* next = first + 1; next != last; ++next) {
    const ScoredMove entry = *next;
    ScoredMove* hole = next;
    for (; hole != first && (hole - 1)->score < entry.score; --hole) *hole = *(hole - 1);
    *hole = entry;
  }
}

}  // namespace

bool exchange_is_not_losing(const Position& pos, Move m) {
  // The exchange reads the square behind an en-passant target, which a stray code's target lacks.
  const Square to = move_to(m);
  if (move_kind(m) == MoveEnPassant && (rank_of(to) == 0 || rank_of(to) == 7)) return false;
  return pos.exchange_value(m) >= 0;
}

MoveOrderer::MoveOrderer(const Position& pos, Move candidate, Depth node_depth, const PlyRecord* ss, Value beta)
    : MoveOrderer(pos, SearchHistory, node_depth) {
  if (pos.in_check()) {
    stage = EvasionTableMove;
  } else {
    stage = MainTableMove;
    killers[0].move = ss->killers[0];
    killers[1].move = ss->killers[1];
    const Value eval = ss->static_eval;
    if (eval < beta - ShallowCaptureAllowance && depth <= 5)
      capture_threshold = -ShallowCaptureAllowance;
    else if (eval > beta)
      capture_threshold = beta - eval;
  }
  offer_table_move(candidate, candidate != NoMove && pos.is_plausible(candidate));
}

MoveOrderer::MoveOrderer(const Position& pos, Move candidate, Depth node_depth, const HistoryTable& table,
                         Square square)
    : MoveOrderer(pos, table, node_depth) {
  if (pos.in_check()) {
    stage = EvasionTableMove;
    offer_table_move(candidate, candidate != NoMove && pos.is_plausible(candidate));
  } else if (depth >= -3) {
    stage = QsChecksTableMove;
    offer_table_move(candidate, candidate != NoMove && pos.is_plausible(candidate));
  } else if (depth >= -9) {
    stage = QsTableMove;
    offer_table_move(candidate, is_capture_or_promotion(pos, candidate) && pos.is_plausible(candidate));
  } else {
    stage = RecaptureStart;  // recaptures only, and never the table move
    recapture_square = square;
  }
}

MoveOrderer::MoveOrderer(const Position& pos, Move candidate, const HistoryTable& table, Value threshold)
    : MoveOrderer(pos, table, 0) {
  stage = ProbCutTableMove;
  capture_threshold = threshold;
  offer_table_move(candidate, candidate != NoMove && pos.is_plausible(candidate) && is_capture(pos, candidate) &&
                                  pos.exchange_value(candidate) > threshold);
}

MoveOrderer::MoveOrderer(const Position& pos, const HistoryTable& table, Depth node_depth)
    : position(pos),
      history(table),
      depth(node_depth),
      table_move(NoMove),
      killers{{NoMove, 0}, {NoMove, 0}},
      recapture_square(NoSquare),
      capture_threshold(0),
      stage(Exhausted),
      cursor(moves),
      end(moves),
      end_quiets(moves),
      end_bad_captures(moves + MaxMoves - 1) {}

void MoveOrderer::offer_table_move(Move m, bool accepted) {
  if (!accepted) return;
  table_move = m;
  end = moves + 1;  // the table-move stage's list of one entry
}

void MoveOrderer::advance() {
  switch (++stage) {
    case GoodCaptures:
    case QsChecksCaptures:
    case QsCaptures:
    case ProbCutCaptures:
    case Recaptures:
      cursor = moves;
      end = list_captures(position, moves);
      score_captures();
      break;
    case Killers:
      cursor = killers;
      end = killers + 2;
      break;
    case GoodQuiets:
      cursor = moves;
      end_quiets = list_quiets(position, moves);
      // The entries behind the last positive one would stay where they are: the exchange skips them.
      end = gather_positive(moves, score_quiets());
      sort_by_score(moves, end);
      break;
    case OtherQuiets:
      cursor = end;  // where the positive ones ended
      end = end_quiets;
      if (depth > 5) sort_by_score(cursor, end);
      break;
    case BadCaptures:
      // Read from the top down, so they come out in the order they were put aside.
      cursor = moves + MaxMoves - 1;
      end = end_bad_captures;
      break;
    case Evasions:
      cursor = moves;
      end = list_evasions(position, moves);
      if (end - moves >= 2) score_evasions();
      break;
    case QuietChecks:
      cursor = moves;
      end = list_quiet_checks(position, moves);
      break;
    default:
      // The end of every sequence: a list of one dummy entry that is never taken.
      stage = Exhausted;
      cursor = moves;
      end = moves + 1;
      break;
  }
}

void MoveOrderer::score_captures() {
  for (ScoredMove* p = moves; p != end; ++p) {
    const Move m = p->move;
    p->score = Worth[position.piece_on(move_to(m))] - type_of(position.piece_on(move_from(m)));
    if (move_kind(m) == MovePromotion) p->score += Worth[promotion_type(m)];
  }
}

ScoredMove* MoveOrderer::score_quiets() {
  ScoredMove* after_last_positive = moves;
  for (ScoredMove* p = moves; p != end_quiets; ++p) {
    p->score = history.value(position.piece_on(move_from(p->move)), move_to(p->move));
    if (p->score > 0) after_last_positive = p + 1;
  }
  return after_last_positive;
}

void MoveOrderer::score_evasions() {
  for (ScoredMove* p = moves; p != end; ++p) {
    const Move m = p->move;
    const Piece mover = position.piece_on(move_from(m)), victim = position.piece_on(move_to(m));
    if (Worth[victim] < Worth[mover]) {
      const Value exchange = position.exchange_value(m);
      if (exchange < 0) {
        p->score = exchange - EvasionGroupShift;
        continue;
      }
    }
    p->score = is_capture(position, m) ? Worth[victim] - type_of(mover) + EvasionGroupShift
                                       : history.value(mover, move_to(m));
  }
}

Move MoveOrderer::select_best() {
  ScoredMove* best = cursor;
  for (ScoredMove* p = cursor + 1; p != end; ++p)
    if (p->score > best->score) best = p;
  std::swap(*best, *cursor);
  return (cursor++)->move;
}

Move MoveOrderer::pick_next() {
  for (;;) {
    while (cursor == end) advance();
    switch (stage) {
      case MainTableMove:
      case EvasionTableMove:
      case QsChecksTableMove:
      case QsTableMove:
      case ProbCutTableMove:
        ++cursor;
        return table_move;

      case GoodCaptures: {
        const Move m = select_best();
        if (m == table_move) break;
        const Value sign = Worth[position.piece_on(move_to(m))] >= Worth[position.piece_on(move_from(m))]
                               ? 1
                               : position.exchange_value(m);
        if (sign >= capture_threshold) return m;
        (end_bad_captures--)->move = m;
        break;
      }

      case Killers: {
        const Move m = (cursor++)->move;
        if (m != NoMove && m != table_move && position.is_plausible(m) && !is_capture(position, m)) return m;
        break;
      }

      case GoodQuiets:
      case OtherQuiets: {
        const Move m = (cursor++)->move;
        if (m != table_move && m != killers[0].move && m != killers[1].move) return m;
        break;
      }

      case BadCaptures:
        return (cursor--)->move;

      case Evasions:
      case QsChecksCaptures:
      case QsCaptures: {
        const Move m = select_best();
        if (m != table_move) return m;
        break;
      }

      case QuietChecks: {
        const Move m = (cursor++)->move;
        if (m != table_move) return m;
        break;
      }

      case ProbCutCaptures: {
        const Move m = select_best();
        if (m != table_move && position.exchange_value(m) > capture_threshold) return m;
        break;
      }

      case Recaptures: {
        const Move m = select_best();
        if (move_to(m) == recapture_square) return m;
        break;
      }

      default:
        return NoMove;
    }
  }
}
