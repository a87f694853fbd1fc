// The value rules: a known material valued outright, from the side to move's view.
#include <initializer_list>

#include "board/movegen.h"
#include "eval/endgame.h"

namespace {

// By the weak king's square (a1 = 0): pushes the bare king to the edge.
constexpr int EdgeBonus[64] = {
    100, 90, 80, 70, 70, 80, 90, 100,  //
    90,  70, 60, 50, 50, 60, 70, 90,   //
    80,  60, 40, 30, 30, 40, 60, 80,   //
    70,  50, 30, 20, 20, 30, 50, 70,   //
    70,  50, 30, 20, 20, 30, 50, 70,   //
    80,  60, 40, 30, 30, 40, 60, 80,   //
    90,  70, 60, 50, 50, 60, 70, 90,   //
    100, 90, 80, 70, 70, 80, 90, 100,
};

// By the weak king's square (a1 = 0), highest in a1 and h8, the corners of a dark-squared bishop.
constexpr int CornerBonus[64] = {
    200, 190, 180, 170, 160, 150, 140, 130,  // rank 1
    190, 180, 170, 160, 150, 140, 130, 140,  //
    180, 170, 155, 140, 140, 125, 140, 150,  //
    170, 160, 140, 120, 110, 140, 150, 160,  //
    160, 150, 140, 110, 120, 140, 160, 170,  //
    150, 140, 125, 140, 140, 155, 170, 180,  //
    140, 130, 140, 150, 160, 170, 180, 190,  //
    130, 140, 150, 160, 170, 180, 190, 200,  // rank 8
};

// By the distance between the kings.
constexpr int KingProximity[8] = {0, 0, 100, 80, 60, 40, 20, 10};
// By the distance between the weak king and its knight.
constexpr int KnightDistanceBonus[8] = {0, 10, 14, 20, 30, 42, 58, 80};

constexpr int QueenOverRookValueEg = QueenValueEg - RookValueEg;

bool on_board(std::initializer_list<Square> squares) {
  for (Square s : squares)
    if (s < 0 || s > 63) return false;
  return true;
}


Value from_mover(const Position& pos, Color strong, Value v) { return pos.side_to_move == strong ? v : -v; }

}  // namespace

template <>
Value Endgame<LoneKing, Value>::evaluate(const Position& pos) const {
  const Square K = pos.king_square(strong_colour);
  const Square k = pos.king_square(weak_colour);
  if (!on_board({K, k})) return ValueDraw;

  // Stalemate is possible only with the bare king to move and out of check.
  if (pos.side_to_move == weak_colour && !pos.in_check()) {
    ScoredMove moves[MaxMoves];
    if (list_legal_moves(pos, moves) == moves) return ValueDraw;
  }

  Value v = pos.st->non_pawn_material[strong_colour] + PawnValueEg * pos.piece_count[strong_colour][Pawn] +
            EdgeBonus[k] + KingProximity[distance(K, k)];

  const int bishops = pos.piece_count[strong_colour][Bishop];
  const Square b1 = pos.piece_list[strong_colour][Bishop][0];
  const Square b2 = pos.piece_list[strong_colour][Bishop][1];
  if (pos.piece_count[strong_colour][Queen] || pos.piece_count[strong_colour][Rook] ||
      (bishops > 1 && on_board({b1, b2}) && is_dark(b1) != is_dark(b2)))
    v += ValueKnownWin;

  // Promotions can pile up more material than the value range holds; stay clear of the mate band.
  if (v > LoneKingValueCap) v = LoneKingValueCap;
  return from_mover(pos, strong_colour, v);
}

template <>
Value Endgame<KBNK, Value>::evaluate(const Position& pos) const {
  Square K = pos.king_square(strong_colour);
  Square k = pos.king_square(weak_colour);
  const Square B = pos.piece_list[strong_colour][Bishop][0];
  if (!on_board({K, k, B})) return ValueDraw;
  // CornerBonus favours the dark corners; a light bishop sees the board mirrored.
  if (!is_dark(B)) {
    K ^= 7;
    k ^= 7;
  }
  return from_mover(pos, strong_colour, ValueKnownWin + KingProximity[distance(K, k)] + CornerBonus[k]);
}

template <>
Value Endgame<KRKP, Value>::evaluate(const Position& pos) const {
  Square K = pos.king_square(strong_colour);
  Square k = pos.king_square(weak_colour);
  Square R = pos.piece_list[strong_colour][Rook][0];
  Square p = pos.piece_list[weak_colour][Pawn][0];
  if (!on_board({K, k, R, p})) return ValueDraw;
  if (strong_colour == Black) {
    K ^= 56;
    k ^= 56;
    R ^= 56;
    p ^= 56;
  }
  const int tempo = pos.side_to_move == strong_colour ? 1 : 0;
  const Square q = make_square(file_of(p), 0);
  // A pawn already on its queening rank has no square in front; its own square stands in.
  const Square f = rank_of(p) > 0 ? p - 8 : p;

  Value v;
  if (file_of(K) == file_of(p) && K < p)
    v = RookValueEg - distance(K, p);
  else if (distance(k, p) - (1 - tempo) >= 3 && distance(k, R) >= 3)
    v = RookValueEg - distance(K, p);
  else if (rank_of(k) <= 2 && distance(k, p) == 1 && rank_of(K) >= 3 && distance(K, p) - tempo > 2)
    v = 80 - 8 * distance(K, p);
  else
    v = 200 + 8 * (distance(k, f) - distance(K, f) + distance(p, q));
  return from_mover(pos, strong_colour, v);
}

template <>
Value Endgame<KRKB, Value>::evaluate(const Position& pos) const {
  const Square k = pos.king_square(weak_colour);
  if (!on_board({k})) return ValueDraw;
  return from_mover(pos, strong_colour, EdgeBonus[k]);
}

template <>
Value Endgame<KRKN, Value>::evaluate(const Position& pos) const {
  const Square k = pos.king_square(weak_colour);
  const Square n = pos.piece_list[weak_colour][Knight][0];
  if (!on_board({k, n})) return ValueDraw;
  return from_mover(pos, strong_colour, EdgeBonus[k] + KnightDistanceBonus[distance(k, n)]);
}

template <>
Value Endgame<KQKR, Value>::evaluate(const Position& pos) const {
  const Square K = pos.king_square(strong_colour);
  const Square k = pos.king_square(weak_colour);
  if (!on_board({K, k})) return ValueDraw;
  return from_mover(pos, strong_colour, QueenOverRookValueEg + EdgeBonus[k] + KingProximity[distance(K, k)]);
}

template <>
Value Endgame<KBBKN, Value>::evaluate(const Position& pos) const {
  const Square K = pos.king_square(strong_colour);
  const Square k = pos.king_square(weak_colour);
  const Square n = pos.piece_list[weak_colour][Knight][0];
  if (!on_board({K, k, n})) return ValueDraw;
  const int knight_targets = popcount(StepTargets[make_piece(weak_colour, Knight)][n]);
  return from_mover(pos, strong_colour,
                    BishopValueEg + KingProximity[distance(K, k)] + 32 * distance(k, n) +
                        8 * (8 - knight_targets));
}

template <>
Value Endgame<KNNK, Value>::evaluate(const Position&) const {
  return ValueDraw;
}

template <>
Value Endgame<MinorsOnly, Value>::evaluate(const Position&) const {
  return ValueDraw;
}
