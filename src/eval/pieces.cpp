// Piece activity (mobility, pins, outposts, files, ranks) and threats.
#include <algorithm>

#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/terms.h"

namespace {

// By piece type; only knight to queen are used.
constexpr int KingRingAttackWeight[8] = {0, 0, 2, 2, 3, 5, 0, 0};

// Subtracted once for each piece that stands on a square attacked by an enemy pawn, whether or not
// the piece is defended.
constexpr PhaseScore PawnAttackedPenalty[8] = {0, 0, S(56, 70), S(56, 70), S(76, 99), S(86, 118), 0, 0};

constexpr PhaseScore LooseMinorPenalty = S(25, 10);
constexpr PhaseScore CorneredBishopPenalty = S(100, 100);
constexpr PhaseScore RookOnSemiOpenFile = S(19, 10);
constexpr PhaseScore RookOnOpenFile = S(43, 21);
constexpr PhaseScore QueenPawnRankBonus = S(1, 40);
constexpr PhaseScore RookPawnRankBonus = S(3, 48);
constexpr PhaseScore QueenSeventhBonus = S(1, 8);
constexpr PhaseScore RookSeventhBonus = S(3, 20);

// By piece (knight, bishop, rook, queen) and the number of squares it can reach in the mobility area.
constexpr PhaseScore MobilityScore[4][32] = {
    {S(-38, -33), S(-25, -23), S(-12, -13), S(0, -3), S(12, 7), S(25, 17), S(31, 22), S(38, 27), S(38, 27)},
    {S(-25, -30), S(-11, -16), S(3, -2), S(17, 12), S(31, 26), S(45, 40), S(57, 52), S(65, 60), S(71, 65),
     S(74, 69), S(76, 71), S(78, 73), S(79, 74), S(80, 75), S(81, 76), S(81, 76)},
    {S(-20, -36), S(-14, -19), S(-8, -3), S(-2, 13), S(4, 29), S(10, 46), S(14, 62), S(19, 79), S(23, 95),
     S(26, 106), S(27, 111), S(28, 114), S(29, 116), S(30, 117), S(31, 118), S(32, 118)},
    {S(-10, -18), S(-8, -13), S(-6, -7), S(-3, -2), S(-1, 3), S(1, 8), S(3, 13), S(5, 19), S(8, 23),
     S(10, 27), S(12, 32), S(15, 34), S(16, 35), S(17, 35), S(18, 35), S(20, 35), S(20, 35), S(20, 35),
     S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35),
     S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35)}};

// By attacker type and victim type; threats and pins.
constexpr PhaseScore AttackerVictimBonus[8][8] = {
    {},
    {},
    {0, S(7, 39), S(0, 0), S(24, 49), S(41, 100), S(41, 100)},     // knight
    {0, S(7, 39), S(24, 49), S(0, 0), S(41, 100), S(41, 100)},     // bishop
    {0, S(0, 22), S(15, 49), S(15, 49), S(0, 0), S(24, 49)},       // rook
    {0, S(15, 39), S(15, 39), S(15, 39), S(15, 39), S(0, 0)},      // queen
    {},
    {}};

// Knight and bishop outposts by relative square (a1 = 0).
constexpr int OutpostValue[2][64] = {
    {0, 0, 0,  0,  0,  0,  0, 0,  //
     0, 0, 0,  0,  0,  0,  0, 0,  //
     0, 0, 4,  8,  8,  4,  0, 0,  //
     0, 4, 17, 26, 26, 17, 4, 0,  //
     0, 8, 26, 35, 35, 26, 8, 0,  //
     0, 4, 17, 17, 17, 17, 4, 0,  //
     0, 0, 0,  0,  0,  0,  0, 0,  //
     0, 0, 0,  0,  0,  0,  0, 0},
    {0, 0,  0,  0,  0,  0,  0,  0,  //
     0, 0,  0,  0,  0,  0,  0,  0,  //
     0, 0,  5,  5,  5,  5,  0,  0,  //
     0, 5,  10, 10, 10, 10, 5,  0,  //
     0, 10, 21, 21, 21, 21, 10, 0,  //
     0, 5,  8,  8,  8,  8,  5,  0,  //
     0, 0,  0,  0,  0,  0,  0,  0,  //
     0, 0,  0,  0,  0,  0,  0,  0}};


// A Chess960 bishop on its corner behind an own pawn on the next diagonal square.
template <Color Us>
PhaseScore cornered_bishop(const Position& pos, Square s) {
  // Working in relative squares lets one set of numbers serve both colours; relative_square then
  // turns each result back into a real square. From a1 (0) the step is +1 and gives 9, 17 and 18;
  // from h1 (7) it is -1 and gives 14, 22 and 21.
  const Square rel = relative_square(Us, s);
  if (rel != 0 && rel != 7) return 0;
  const int toward_centre = rel == 0 ? 1 : -1;
  const Square diagonal = relative_square(Us, rel + 8 + toward_centre);  // b2 or g2
  if (pos.piece_on(diagonal) != make_piece(Us, Pawn)) return 0;
  const Square above = relative_square(Us, rel + 16 + toward_centre);  // b3 or g3
  const Square beside = relative_square(Us, rel + 16 + 2 * toward_centre);  // c3 or f3
  // A piece of either colour in front of the pawn costs S(200, 200), an own pawn diagonally ahead
  // of it S(100, 100), and anything else S(50, 50). The first match wins, so the cases never add
  // up.
  if (!pos.is_empty(above)) return -2 * CorneredBishopPenalty;
  if (pos.piece_on(beside) == make_piece(Us, Pawn)) return -CorneredBishopPenalty;
  return -S(mg(CorneredBishopPenalty) / 2, eg(CorneredBishopPenalty) / 2);
}

// A rook on a file with an own pawn that its own king shuts in towards the corner.
template <Color Us>
bool rook_is_trapped(const Position& pos, const EvalContext& ctx, Square s, int mobility_count) {
  if (mobility_count > 6) return false;
  const Square k = pos.king_square(Us);
  const File kf = file_of(k);
  const File rf = file_of(s);
  const bool queen_side = kf <= 3;
  // The rook must be on a file strictly nearer the edge than the king: a king on g1 (file 6) shuts
  // in a rook on h1 but not one on f1.
  if (queen_side ? rf >= kf : rf <= kf) return false;
  // A king that has left its first rank still shuts the rook in when both share a rank.
  if (relative_rank(Us, k) != 0 && rank_of(k) != rank_of(s)) return false;
  // Files between the king and the board edge on the rook's side.
  const int beyond = queen_side ? (1 << kf) - 1 : 0xFF & ~((2 << kf) - 1);
  // A king on file 6 gives the mask 0x80, one on file 2 gives 0x03. The rook's own file is part of
  // the mask, and a single file there without an own pawn counts as a way out.
  return (ctx.pawns.half_open_files[Us] & beyond) == 0;
}

// What score_pieces gathers over all piece types of one colour. Kept in locals rather than in the
// EvalContext or the caller's out-parameter: a store through those may alias the position's counts and
// lists, which would make the compiler reload them after every piece.
struct PieceTally {
  PhaseScore mobility = 0;
  int king_attackers_count = 0;
  int king_attackers_weight = 0;
  int king_adjacent_attacks = 0;
};

// One piece type of Us, with the type known at compile time so that each type runs only its own tests.
// Returns the type's sum; sets attacked_by[Us][Pt]. Always inlined: both forms of score_pieces call it,
// and out of line its calls and its by-reference tally cost more than the work of a typical piece type.
template <Color Us, PieceType Pt>
[[gnu::always_inline]] inline PhaseScore score_piece_type(const Position& pos, EvalContext& ctx, PieceTally& tally) {
  constexpr Color Them = Us ^ 1;
  const Bitboard occupied = pos.pieces();
  const Bitboard area = ~(pos.pieces(Us) | ctx.attacked_by[Them][Pawn]);
  const Bitboard ring = ctx.king_ring[Them];
  const Square their_king = pos.king_square(Them);
  const Bitboard their_pawns = pos.pieces(Them, Pawn);
  const Bitboard ours = pos.pieces(Us, Pt);
  // A missing type is common (queens, and most types in endgames); it then skips the per-type tests.
  if (!ours) {
    ctx.attacked_by[Us][Pt] = 0;
    return 0;
  }

  // Bishops see through their own queens, rooks through their own rooks and queens, so that batteries
  // count as one line of attack.
  const Bitboard xray_occupied = Pt == Bishop ? occupied ^ pos.pieces(Us, Queen)
                                 : Pt == Rook ? occupied ^ pos.pieces(Us, Rook, Queen)
                                              : occupied;
  Bitboard type_attacks = 0;
  PhaseScore sum = 0;

  // Every piece's sum is a plain addition, so the pieces may come in any order: square order from the
  // bitboard saves reading the piece list.
  for (Bitboard b = ours; b;) {
    const Square s = pop_lsb(b);
    const Bitboard here = SquareBits[s];

    Bitboard a;
    if constexpr (Pt == Knight)
      a = StepTargets[make_piece(Us, Knight)][s];
    else if constexpr (Pt == Bishop)
      a = bishop_attacks(s, xray_occupied);
    else if constexpr (Pt == Rook)
      a = rook_attacks(s, xray_occupied);
    else
      a = queen_attacks(s, occupied);
    type_attacks |= a;

    if (a & ring) {
      tally.king_attackers_count += 1;
      tally.king_attackers_weight += KingRingAttackWeight[Pt];
      tally.king_adjacent_attacks += popcount(a & ctx.attacked_by[Them][King]);
    }

    const int mobility_count = popcount(a & area);
    tally.mobility += MobilityScore[Pt - Knight][mobility_count];

    if constexpr (Pt == Knight || Pt == Bishop) {
      if (!(their_pawns & PawnAttackSpan[Us][s])) {
        int v = OutpostValue[Pt - Knight][relative_square(Us, s)];
        if (v && (ctx.attacked_by[Us][Pawn] & here)) {
          const Bitboard same_colour = (DarkSquares & here) ? DarkSquares : ~DarkSquares;
          const bool no_minor_to_challenge =
              !pos.pieces(Them, Knight) && !(pos.pieces(Them, Bishop) & same_colour);
          v = no_minor_to_challenge ? v / 2 + 2 * v : v + v / 2;
        }
        sum += S(v, v);
      }
    }

    if constexpr (Pt == Rook || Pt == Queen) {
      if (relative_rank(Us, s) >= 4) {
        if (relative_rank(Us, s) == 6 && relative_rank(Us, their_king) == 7)
          sum += Pt == Rook ? RookSeventhBonus : QueenSeventhBonus;
        sum += (Pt == Rook ? RookPawnRankBonus : QueenPawnRankBonus) * popcount(their_pawns & RankMask[rank_of(s)]);
      }
    }

    if constexpr (Pt == Rook) {
      const int file_bit = 1 << file_of(s);
      if (ctx.pawns.half_open_files[Us] & file_bit)
        sum += (ctx.pawns.half_open_files[Them] & file_bit) ? RookOnOpenFile : RookOnSemiOpenFile;
      else if (rook_is_trapped<Us>(pos, ctx, s, mobility_count)) {
        int penalty = 180 - 16 * mobility_count;
        if (pos.st->castling_rights & castling_rights_of(Us)) penalty /= 2;
        sum -= S(penalty, 0);
      }
    }
  }

  // The terms that need no attack set are taken for the whole type at once: a penalty per piece that an
  // enemy pawn attacks (most often none is), and pins only by the pieces on a line through the enemy king.
  if (const Bitboard pawn_hits = ours & ctx.attacked_by[Them][Pawn])
    sum -= PawnAttackedPenalty[Pt] * popcount(pawn_hits);

  if constexpr (Pt != Knight) {
    for (Bitboard b = ours & EmptyBoardAttacks[Pt][their_king]; b;) {
      const Square s = pop_lsb(b);
      const Bitboard between = BetweenSquares[s][their_king] & occupied;
      if (between && !more_than_one(between) && (between & pos.pieces(Them)))
        sum += AttackerVictimBonus[Pt][type_of(pos.piece_on(lsb(between)))];
    }
  }

  if constexpr (Pt == Bishop) {
    if (pos.chess960)
      for (Bitboard b = ours; b;) sum += cornered_bishop<Us>(pos, pop_lsb(b));
  }

  ctx.attacked_by[Us][Pt] = type_attacks;
  return sum;
}

}  // namespace

template <Color Us, bool Trace>
PhaseScore score_pieces(const Position& pos, EvalContext& ctx, PhaseScore& mobility) {
  PieceTally tally;
  const PhaseScore knights = score_piece_type<Us, Knight>(pos, ctx, tally);
  const PhaseScore bishops = score_piece_type<Us, Bishop>(pos, ctx, tally);
  const PhaseScore rooks = score_piece_type<Us, Rook>(pos, ctx, tally);
  const PhaseScore queens = score_piece_type<Us, Queen>(pos, ctx, tally);

  mobility = tally.mobility;
  ctx.king_attackers_count[Us] += tally.king_attackers_count;
  ctx.king_attackers_weight[Us] += tally.king_attackers_weight;
  ctx.king_adjacent_attacks[Us] += tally.king_adjacent_attacks;
  ctx.attacked_by[Us][0] = ctx.attacked_by[Us][Pawn] | ctx.attacked_by[Us][King] | ctx.attacked_by[Us][Knight] |
                           ctx.attacked_by[Us][Bishop] | ctx.attacked_by[Us][Rook] | ctx.attacked_by[Us][Queen];

  if constexpr (Trace) {
    EvalReportTerms[Us][Knight] = knights;
    EvalReportTerms[Us][Bishop] = bishops;
    EvalReportTerms[Us][Rook] = rooks;
    EvalReportTerms[Us][Queen] = queens;
  }
  return knights + bishops + rooks + queens;
}

template <Color Us>
PhaseScore score_threats(const Position& pos, const EvalContext& ctx) {
  constexpr Color Them = Us ^ 1;

  // Undefended minors are scored whether or not Us attacks them.
  const Bitboard loose = pos.pieces(Them, Knight, Bishop) & ~ctx.attacked_by[Them][0];
  // One penalty for one loose minor, two for more; counted rather than tested, which branches less.
  PhaseScore bonus = LooseMinorPenalty * std::min(popcount(loose), 2);

  const Bitboard weak = pos.pieces(Them) & ctx.attacked_by[Us][0] & ~ctx.attacked_by[Them][Pawn];
  if (!weak) return bonus;

  // Once per attacker type and victim type; pawn and king attacks only make a piece weak.
  for (PieceType attacker = Knight; attacker <= Queen; ++attacker) {
    const Bitboard hit = weak & ctx.attacked_by[Us][attacker];
    if (!hit) continue;
    for (PieceType victim = Pawn; victim <= Queen; ++victim)
      if (hit & pos.pieces_of_type(victim)) bonus += AttackerVictimBonus[attacker][victim];
  }
  return bonus;
}

// The header only declares these templates, so other source files link against the instantiations
// listed here. A new combination of arguments needs its own line.
template PhaseScore score_pieces<White, false>(const Position&, EvalContext&, PhaseScore&);
template PhaseScore score_pieces<White, true>(const Position&, EvalContext&, PhaseScore&);
template PhaseScore score_pieces<Black, false>(const Position&, EvalContext&, PhaseScore&);
template PhaseScore score_pieces<Black, true>(const Position&, EvalContext&, PhaseScore&);
template PhaseScore score_threats<White>(const Position&, const EvalContext&);
template PhaseScore score_threats<Black>(const Position&, const EvalContext&);
