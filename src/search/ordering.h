// The staged move orderer of a search node, and the history and gains tables that every search thread
// shares without a lock.
#pragma once

#include "board/position.h"
#include "search/relaxed.h"
#include "search/search_stack.h"

// Bound on history entries: an update is kept only while the new value lies strictly inside it.
constexpr int HistoryMax = 2000;

// Quiet-move credit and evaluation gains by [moving piece code][target square]. Threads read and write
// the entries concurrently; every access is a relaxed atomic one, and a lost or stale update only
// changes move order and pruning. The accessors are inline: the searches call them for nearly every move.
struct HistoryTable {
  void clear();
  int value(Piece pc, Square to) const { return load_relaxed(history[pc][to]); }
  // Adds the bonus when the result stays within (-HistoryMax, HistoryMax). A plain read and write, not
  // an atomic add: the bound is tested on the value the entry would take.
  void update(Piece pc, Square to, int bonus) {
    const int updated = load_relaxed(history[pc][to]) + bonus;
    if (updated > -HistoryMax && updated < HistoryMax) store_relaxed(history[pc][to], updated);
  }
  int gain(Piece pc, Square to) const { return load_relaxed(gains[pc][to]); }
  // The entry becomes max(entry - 1, g).
  void update_gain(Piece pc, Square to, int g) {
    const int decayed = load_relaxed(gains[pc][to]) - 1;
    store_relaxed(gains[pc][to], decayed > g ? decayed : g);
  }

  int history[16][64];
  int gains[16][64];
};

extern HistoryTable SearchHistory;

// A capture: a piece on the target square (castling excepted), or en passant. Accepts any move code.
inline bool is_capture(const Position& pos, Move m) {
  return (!pos.is_empty(move_to(m)) && move_kind(m) != MoveCastling) || move_kind(m) == MoveEnPassant;
}

// A capture or a promotion: a normal move onto an occupied square, a promotion or en passant.
inline bool is_capture_or_promotion(const Position& pos, Move m) {
  const int kind = move_kind(m);
  return (kind == MoveNormal && !pos.is_empty(move_to(m))) || kind == MovePromotion || kind == MoveEnPassant;
}

// The part of the exchange test that works out the exchange: its value is not negative.
bool exchange_is_not_losing(const Position& pos, Move m);

// Whether a move does not lose material by its exchange: the victim is worth at least the mover in
// the middle game, or else the exchange value is not negative. Accepts any move code. Inline, since
// the worth comparison alone decides most moves.
inline bool passes_exchange_test(const Position& pos, Move m) {
  return MaterialWorth[0][pos.piece_on(move_to(m))] >= MaterialWorth[0][pos.piece_on(move_from(m))] ||
         exchange_is_not_losing(pos, m);  // an empty origin is worth 0
}

enum OrderStage {
  MainTableMove,
  GoodCaptures,
  Killers,
  GoodQuiets,
  OtherQuiets,
  BadCaptures,
  EvasionTableMove,
  Evasions,
  QsChecksTableMove,
  QsChecksCaptures,
  QuietChecks,
  QsTableMove,
  QsCaptures,
  ProbCutTableMove,
  ProbCutCaptures,
  RecaptureStart,
  Recaptures,
  Exhausted
};

// Hands out a node's pseudo-legal moves one at a time, generating each stage's list only when the
// previous one is used up; never the same move twice. Lives in its node's frame; at a split node the
// threads share it under the split node's lock, so it is neither copied nor moved.
class MoveOrderer {
 public:
  // Full-width nodes: PV and root nodes pass beta = -ValueInfinite, so no capture counts as bad.
  MoveOrderer(const Position& pos, Move table_move, Depth depth, const PlyRecord* ss, Value beta);
  // Quiescence nodes; depth 0 and below.
  MoveOrderer(const Position& pos, Move table_move, Depth depth, const HistoryTable& history,
              Square recapture_square);
  // ProbCut: captures whose exchange value exceeds the threshold.
  MoveOrderer(const Position& pos, Move table_move, const HistoryTable& history, Value threshold);

  MoveOrderer(const MoveOrderer&) = delete;
  MoveOrderer& operator=(const MoveOrderer&) = delete;

  // The next move, or NoMove once the sequence is exhausted (and at every call after that).
  Move pick_next();

 private:
  // What every form starts from: no table move, no killers, an empty list, the stage still to be set.
  MoveOrderer(const Position& pos, const HistoryTable& history, Depth depth);
  // The table-move stage's list holds the move when it is accepted, else nothing.
  void offer_table_move(Move m, bool accepted);
  // Enters the next stage and prepares its list.
  void advance();
  void score_captures();
  // Returns the end of the scored quiets' part that ends with the last one of positive score.
  ScoredMove* score_quiets();
  void score_evasions();
  // Takes the first entry with the highest score from the cursor on, swapping it to the cursor.
  Move select_best();

  const Position& position;
  const HistoryTable& history;
  Depth depth;
  Move table_move;            // validated, or NoMove
  ScoredMove killers[2];      // walked as the killer stage's list
  Square recapture_square;    // recapture sequence only
  Value capture_threshold;    // good-capture bound of the main sequence, or the ProbCut bound
  int stage;                  // an OrderStage
  ScoredMove* cursor;         // the next entry of the current stage's list
  ScoredMove* end;            // the end of that list; the bad captures' list runs downwards to it
  ScoredMove* end_quiets;
  ScoredMove* end_bad_captures;  // next free slot of the captures put aside, from the top entry down
  ScoredMove moves[MaxMoves];    // each stage's list from the bottom, the captures put aside from the top
};
