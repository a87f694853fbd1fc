// The scaling rules: drawish patterns that shrink (or, for a won rook endgame, raise) the endgame half.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "eval/endgame.h"

namespace {

// The rules below pass their squares through here before indexing a mask table or measuring a
// distance, so a square outside 0 to 63 ends in ScaleNone instead of an out-of-range read.
bool on_board(std::initializer_list<Square> squares) {
  for (Square s : squares)
    if (s < 0 || s > 63) return false;
  return true;
}

int file_distance(Square a, Square b) { return std::abs(file_of(a) - file_of(b)); }

// Rank counted from c's back rank, 1 to 8.
int rank_from(Color c, Square s) { return relative_rank(c, s) + 1; }
// The square seen from c: itself for White, rank-mirrored for Black.
Square square_in_front(Color c, Square s) { return c == White ? s + 8 : s - 8; }

// The weak king in front of the pawn on its file holds, except on the bishop's colour on the strong
// side's 7th or 8th rank.
bool king_in_front_of_pawn_holds(Color strong, Square P, Square B, Square k) {
  // A king on the other colour can't be checked away by the bishop. With a dark bishop and White
  // as the strong side, a king on e7 (dark, 7th rank) fails the test, while e8 (light) or any
  // square up to the 6th rank passes.
  return (AheadOnFileMask[strong][P] & SquareBits[k]) && (opposite_colours(k, B) || rank_from(strong, k) <= 6);
}

}  // namespace

// The tests run in order and the first match wins: exact draws, then the two winning patterns,
// then mild reductions for a king ahead of the pawn. A new test must be placed with that order in
// mind.
template <>
ScaleFactor Endgame<KRPKR, ScaleFactor>::evaluate(const Position& pos) const {
  Square K = pos.king_square(strong_colour);
  Square R = pos.piece_list[strong_colour][Rook][0];
  Square P = pos.piece_list[strong_colour][Pawn][0];
  Square k = pos.king_square(weak_colour);
  Square r = pos.piece_list[weak_colour][Rook][0];
  if (!on_board({K, R, P, k, r})) return ScaleNone;
  // The tests below assume a White pawn on files a to d. Flipping all five squares together keeps
  // every distance: a Black pawn on e4 (28) becomes e5 (36) here and d5 (35) after the file flip.
  if (strong_colour == Black) {
    K ^= 56;
    R ^= 56;
    P ^= 56;
    k ^= 56;
    r ^= 56;
  }
  if (file_of(P) >= 4) {
    K ^= 7;
    R ^= 7;
    P ^= 7;
    k ^= 7;
    r ^= 7;
  }
  // A pawn on its last rank has no square in front: no opinion.
  if (rank_of(P) == 7) return ScaleNone;

  // Ranks 1-8 of the normalised squares.
  const int rP = rank_of(P) + 1, rK = rank_of(K) + 1, rR = rank_of(R) + 1, rr = rank_of(r) + 1;
  const Square q = make_square(file_of(P), 7);
  const Square front = P + 8;
  // One when the strong side is to move. It stands for the king step that side can still make, and
  // is added to or taken from the distances below.
  const int tempo = pos.side_to_move == strong_colour ? 1 : 0;

  // Third-rank defence: the weak rook on the 6th rank keeps the strong king back. With the pawn
  // still on rank 3 or lower it need not be there yet, provided the strong rook doesn't hold that
  // rank.
  if (rP <= 5 && distance(k, q) <= 1 && rK <= 5 && (rr == 6 || (rP <= 3 && rR != 6))) return ScaleDraw;
  // Against a pawn on the 6th the rook needs checking distance, from rank 1 or, with the weak side
  // to move, from three files away. A strong king on the 6th with the move gives 6 + 1 = 7 and
  // fails.
  if (rP == 6 && distance(k, q) <= 1 && rK + tempo <= 6 && (rr == 1 || (!tempo && file_distance(r, P) >= 3)))
    return ScaleDraw;
  if (rP >= 6 && k == q && rr == 1 && (!tempo || distance(K, P) >= 2)) return ScaleDraw;
  // The strong rook is shut in before its own a-pawn while the weak rook attacks from behind. The
  // file flip has already turned h-pawns into a-pawns, so both edges are covered.
  if (P == make_square(0, 6) && R == make_square(0, 7) && (k == make_square(6, 6) || k == make_square(7, 6)) &&
      file_of(r) == 0 && (rr <= 3 || file_of(K) >= 3 || rK <= 5))
    return ScaleDraw;
  // The king blocks the pawn directly, and the strong king, even after using its move, is still
  // two steps from both the pawn and the weak rook.
  if (rP <= 5 && k == front && distance(K, P) - tempo >= 2 && distance(K, r) - tempo >= 2) return ScaleDraw;
  // The rook backs the pawn from behind and the strong king wins the race to q. With the weak side
  // to move, K one step from q needs k at least four away, since 1 < 4 - 2; that returns ScaleMax
  // - 2.
  if (rP == 7 && file_of(P) != 0 && file_of(R) == file_of(P) && R != q &&
      distance(K, q) < distance(k, q) - 2 + tempo && distance(K, q) < distance(k, R) + tempo)
    return ScaleMax - 2 * distance(K, q);
  // The same race for a pawn further back, so the king must win it to the square in front as well.
  // On one file R < P means behind. A pawn on d5 is three steps from d8 and costs 24, plus 2 for
  // each king step.
  if (file_of(P) != 0 && file_of(R) == file_of(P) && R < P && distance(K, q) < distance(k, q) - 2 + tempo &&
      distance(K, front) < distance(k, front) - 2 + tempo &&
      (distance(k, R) + tempo >= 3 ||
       (distance(K, q) < distance(k, R) + tempo && distance(K, front) < distance(k, R) + tempo)))
    return ScaleMax - 8 * distance(P, q) - 2 * distance(K, q);
  if (rP <= 4 && k > P) {
    if (file_of(k) == file_of(P)) return 10;
    // The factor drops as the strong king gets further away: 18 at distance 3, down to 10 at
    // distance 7.
    if (file_distance(k, P) == 1 && distance(K, k) > 2) return 24 - 2 * distance(K, k);
  }
  return ScaleNone;
}

template <>
ScaleFactor Endgame<KRPPKRP, ScaleFactor>::evaluate(const Position& pos) const {
  const Square P1 = pos.piece_list[strong_colour][Pawn][0];
  const Square P2 = pos.piece_list[strong_colour][Pawn][1];
  const Square k = pos.king_square(weak_colour);
  if (!on_board({P1, P2, k})) return ScaleNone;
  const Bitboard weak_pawns = pos.pieces(weak_colour, Pawn);
  // Both strong pawns need a weak pawn in their span; if either is passed, the rule gives no
  // opinion.
  if (!(PassedPawnSpan[strong_colour][P1] & weak_pawns) || !(PassedPawnSpan[strong_colour][P2] & weak_pawns))
    return ScaleNone;

  const int t = std::max(rank_from(strong_colour, P1), rank_from(strong_colour, P2));
  // The king must be ahead of both pawns and within a file of each. White pawns on e4 and f3
  // against a king on f6 give t = 4 and a factor of 15; the factor rises as the lead pawn
  // advances.
  if (file_distance(k, P1) <= 1 && file_distance(k, P2) <= 1 && rank_from(strong_colour, k) > t) {
    switch (t) {
      case 2:
      case 3: return 10;
      case 4: return 15;
      case 5: return 20;
      case 6: return 40;
      default: return ScaleNone;
    }
  }
  return ScaleNone;
}

template <>
ScaleFactor Endgame<KBPKB, ScaleFactor>::evaluate(const Position& pos) const {
  const Square P = pos.piece_list[strong_colour][Pawn][0];
  const Square B = pos.piece_list[strong_colour][Bishop][0];
  const Square b = pos.piece_list[weak_colour][Bishop][0];
  const Square k = pos.king_square(weak_colour);
  if (!on_board({P, B, b, k})) return ScaleNone;

  if (king_in_front_of_pawn_holds(strong_colour, P, B, k)) return ScaleDraw;
  if (!opposite_colours(B, b)) return ScaleNone;
  if (rank_from(strong_colour, P) <= 5) return ScaleDraw;
  const Bitboard path = AheadOnFileMask[strong_colour][P];
  // Reached only with opposite bishops and the pawn beyond the 5th rank. It catches the king the
  // first test refused, one on the 7th or 8th rank on the strong bishop's colour.
  if (path & SquareBits[k]) return ScaleDraw;
  // The bishop's attacks stop at the first piece in the way, so it must really reach a square on
  // the pawn's path.
  if ((bishop_attacks(b, pos.pieces()) & path) && distance(b, P) >= 3) return ScaleDraw;
  return ScaleNone;
}

template <>
ScaleFactor Endgame<KBPPKB, ScaleFactor>::evaluate(const Position& pos) const {
  const Square P1 = pos.piece_list[strong_colour][Pawn][0];
  const Square P2 = pos.piece_list[strong_colour][Pawn][1];
  const Square B = pos.piece_list[strong_colour][Bishop][0];
  const Square b = pos.piece_list[weak_colour][Bishop][0];
  const Square k = pos.king_square(weak_colour);
  if (!on_board({P1, P2, B, b, k})) return ScaleNone;
  if (!opposite_colours(B, b)) return ScaleNone;

  // Pawns level on rank make P2 the front one, and block2 is then the square of P1 itself.
  const bool p1_ahead = relative_rank(strong_colour, P1) > relative_rank(strong_colour, P2);
  const Square front = p1_ahead ? P1 : P2;
  const Square rear = p1_ahead ? P2 : P1;
  // A front pawn on its last rank has no blocking square: no opinion.
  if (relative_rank(strong_colour, front) == 7) return ScaleNone;
  const Square block1 = square_in_front(strong_colour, front);
  // With pawns on e5 and d4, block1 is e6 and block2 is d5. For neighbouring files the two share a
  // colour, so a weak bishop opposite to B can guard one while the king holds the other.
  const Square block2 = make_square(file_of(rear), rank_of(front));
  const Bitboard weak_bishops = pos.pieces(weak_colour, Bishop);

  switch (file_distance(P1, P2)) {
    case 0:
      if (file_of(k) == file_of(block1) && relative_rank(strong_colour, k) >= relative_rank(strong_colour, block1) &&
          opposite_colours(k, B))
        return ScaleDraw;
      return ScaleNone;
    case 1:
      if (k == block1 && opposite_colours(block1, B) &&
          (b == block2 || (bishop_attacks(block2, pos.pieces()) & weak_bishops) ||
           std::abs(rank_of(P1) - rank_of(P2)) >= 2))
        return ScaleDraw;
      if (k == block2 && opposite_colours(block2, B) &&
          (b == block1 || (bishop_attacks(block1, pos.pieces()) & weak_bishops)))
        return ScaleDraw;
      return ScaleNone;
    default:
      return ScaleNone;
  }
}

template <>
ScaleFactor Endgame<KBPKN, ScaleFactor>::evaluate(const Position& pos) const {
  const Square P = pos.piece_list[strong_colour][Pawn][0];
  const Square B = pos.piece_list[strong_colour][Bishop][0];
  const Square k = pos.king_square(weak_colour);
  if (!on_board({P, B, k})) return ScaleNone;
  // The knight's square plays no part in the decision.
  return king_in_front_of_pawn_holds(strong_colour, P, B, k) ? ScaleDraw : ScaleNone;
}

template <>
ScaleFactor Endgame<KNPK, ScaleFactor>::evaluate(const Position& pos) const {
  const Square P = pos.piece_list[strong_colour][Pawn][0];
  const Square k = pos.king_square(weak_colour);
  if (!on_board({P, k})) return ScaleNone;
  for (File f : {0, 7})
    if (P == relative_square(strong_colour, make_square(f, 6)) &&
        distance(k, relative_square(strong_colour, make_square(f, 7))) <= 1)
      return ScaleDraw;
  return ScaleNone;
}

template <>
ScaleFactor Endgame<BishopRookPawns, ScaleFactor>::evaluate(const Position& pos) const {
  const Square P = pos.piece_list[strong_colour][Pawn][0];
  const Square B = pos.piece_list[strong_colour][Bishop][0];
  const Square k = pos.king_square(weak_colour);
  if (!on_board({P, B, k})) return ScaleNone;
  const File f = file_of(P);
  if (f != 0 && f != 7) return ScaleNone;
  const Bitboard pawns = pos.pieces(strong_colour, Pawn);
  // The rule needs all strong pawns on one rook file; this also makes the highest or lowest set
  // bit the most advanced pawn below.
  if (pawns & ~FileMask[f]) return ScaleNone;
  const Square q = relative_square(strong_colour, make_square(f, 7));
  // The bishop must be unable to cover the queening square, as a light one is for h8.
  if (!opposite_colours(B, q)) return ScaleNone;
  if (std::abs(file_of(k) - f) > 1) return ScaleNone;
  // The most advanced strong pawn, wherever it stands.
  const Square lead = strong_colour == White ? msb(pawns) : lsb(pawns);
  const int t = rank_from(strong_colour, lead);
  if (distance(k, q) <= 1 || rank_from(strong_colour, k) >= t) return ScaleDraw;
  return ScaleNone;
}

template <>
ScaleFactor Endgame<QueenVsRookPawns, ScaleFactor>::evaluate(const Position& pos) const {
  const Square K = pos.king_square(strong_colour);
  const Square k = pos.king_square(weak_colour);
  const Square r = pos.piece_list[weak_colour][Rook][0];
  if (!on_board({K, k, r})) return ScaleNone;
  // Ranks here are counted from the rook's side.
  if (rank_from(weak_colour, k) >= 3) return ScaleNone;
  if (rank_from(weak_colour, K) <= 3) return ScaleNone;
  const Bitboard weak_rooks = pos.pieces(weak_colour, Rook);
  const Bitboard weak_pawns = pos.pieces(weak_colour, Pawn);
  const Rank third = weak_colour == White ? 2 : 5;
  const Rank second = weak_colour == White ? 1 : 6;
  if (!(weak_rooks & RankMask[third])) return ScaleNone;
  // Two separate conditions that different pawns may meet. A full example for White as the weak
  // side is king g1, pawn g2 and rook f3, with the other king on the 4th rank or beyond: g2 also
  // defends f3.
  if ((weak_pawns & RankMask[second]) && (weak_pawns & StepTargets[make_piece(weak_colour, King)][k]))
    // A weak pawn defends r when it stands where a weak pawn attacks r from: the other colour's
    // pawn captures seen from r.
    return (weak_pawns & StepTargets[make_piece(strong_colour, Pawn)][r]) ? ScaleDraw : ScaleNone;
  return ScaleNone;
}

template <>
ScaleFactor Endgame<PawnsVsLoneKing, ScaleFactor>::evaluate(const Position& pos) const {
  const Square k = pos.king_square(weak_colour);
  if (!on_board({k})) return ScaleNone;
  const Bitboard pawns = pos.pieces(strong_colour, Pawn);
  for (File f : {0, 7}) {
    // A single pawn off this rook file rules it out, and the loop tries the other.
    if (pawns & ~FileMask[f]) continue;
    if (distance(k, relative_square(strong_colour, make_square(f, 7))) <= 1) return ScaleDraw;
    if (file_of(k) != f) return ScaleNone;
    // Away from the corner the king must stand on the file with no pawn past it.
    return (pawns & AheadRanksMask[strong_colour][rank_of(k)]) ? ScaleNone : ScaleDraw;
  }
  return ScaleNone;
}
