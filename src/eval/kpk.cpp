#include "eval/kpk.h"

#include <memory>
#include <vector>

#include "eval/endgame.h"

uint32_t KpkWinBits[6144];

namespace {

constexpr uint32_t KpkIndexCount = 196608;

// Classes combine by bitwise or over the successors of a position.
constexpr uint8_t ClassInvalid = 0;
constexpr uint8_t ClassUndecided = 1;
constexpr uint8_t ClassDraw = 2;
constexpr uint8_t ClassWin = 4;

constexpr Piece WhitePawnCode = make_piece(White, Pawn);
constexpr Piece KingCode = make_piece(White, King);

bool steps_to(Square from, Square to) { return (StepTargets[KingCode][from] & SquareBits[to]) != 0; }

uint8_t classify_leaf(uint32_t idx) {
  const int lone_to_move = idx & 1;
  const Square k = (idx >> 1) & 63;
  const Square K = (idx >> 7) & 63;
  const Square p = static_cast<Square>((idx >> 13) & 3) + 8 * (static_cast<Square>(idx >> 15) + 1);
  const Square front = p + 8;
  const Bitboard pawn_attacks = StepTargets[WhitePawnCode][p];
  const Bitboard K_attacks = StepTargets[KingCode][K];

  if (K == p || K == k || k == p) return ClassInvalid;
  if (steps_to(K, k)) return ClassInvalid;
  if (!lone_to_move && (pawn_attacks & SquareBits[k])) return ClassInvalid;
  if (!lone_to_move && rank_of(p) == 6 && K != front &&
      (ChebyshevDistance[k][front] > 1 || (K_attacks & SquareBits[front])))
    return ClassWin;
  if (lone_to_move && (StepTargets[KingCode][k] & ~(K_attacks | pawn_attacks)) == 0) return ClassDraw;
  if (lone_to_move && steps_to(k, p) && !(K_attacks & SquareBits[p])) return ClassDraw;
  if (k == front && rank_of(p) < 6) return ClassDraw;
  if (!lone_to_move && K == front && k == K + 16 && rank_of(p) <= 3) return ClassDraw;
  if (k == make_square(0, 7) && file_of(p) == 0) return ClassDraw;
  if (file_of(K) == 0 && file_of(p) == 0 && rank_of(K) > rank_of(p) && k == K + 2) return ClassDraw;
  return ClassUndecided;
}

// One retrograde step for an undecided index, reading the current classes (in place).
uint8_t classify_by_successors(const uint8_t* classes, uint32_t idx) {
  const Square k = (idx >> 1) & 63;
  const Square K = (idx >> 7) & 63;
  const Square p = static_cast<Square>((idx >> 13) & 3) + 8 * (static_cast<Square>(idx >> 15) + 1);
  uint8_t seen = 0;
  if ((idx & 1) == 0) {
    for (Bitboard b = StepTargets[KingCode][K]; b && !(seen & ClassWin);)
      seen |= classes[kpk_index(1, k, pop_lsb(b), p)];
    if (rank_of(p) < 6 && !(seen & ClassWin)) {
      seen |= classes[kpk_index(1, k, K, p + 8)];
      if (rank_of(p + 8) == 2 && K != p + 8 && k != p + 8) seen |= classes[kpk_index(1, k, K, p + 16)];
    }
    return (seen & ClassWin) ? ClassWin : (seen & ClassUndecided) ? ClassUndecided : ClassDraw;
  }
  for (Bitboard b = StepTargets[KingCode][k]; b && !(seen & ClassDraw);)
    seen |= classes[kpk_index(0, pop_lsb(b), K, p)];
  return (seen & ClassDraw) ? ClassDraw : (seen & ClassUndecided) ? ClassUndecided : ClassWin;
}

// The three squares seen from the pawn side (pawn moving up on files a-d) and that side's flag
// for the mover; false when the pawn stands where the table has no room (its first or last rank).
bool normalise_kpk(const Position& pos, Color strong, Square& K, Square& k, Square& p, int& lone_to_move) {
  K = pos.king_square(strong);
  k = pos.king_square(strong ^ 1);
  p = pos.piece_list[strong][Pawn][0];
  if (K < 0 || K > 63 || k < 0 || k > 63 || p < 0 || p > 63) return false;
  if (strong == Black) {
    K ^= 56;
    k ^= 56;
    p ^= 56;
  }
  if (file_of(p) >= 4) {
    K ^= 7;
    k ^= 7;
    p ^= 7;
  }
  lone_to_move = pos.side_to_move == strong ? 0 : 1;
  return rank_of(p) >= 1 && rank_of(p) <= 6;
}

}  // namespace

void build_kpk_bitbase() {
  // One byte per index holds every class; 192 KB is still too much for a small thread stack, so heap.
  std::unique_ptr<uint8_t[]> classes(new uint8_t[KpkIndexCount]);
  for (uint32_t idx = 0; idx < KpkIndexCount; ++idx) classes[idx] = classify_leaf(idx);

  // A position's successors keep its pawn square or push the pawn further up. So the positions of one
  // pawn square are iterated on their own until they settle, the pawn squares taken from the 7th rank
  // down, when every pushed successor is already final. Each pass visits only the positions still
  // undecided, from a list that it shortens. Every order gives the same classes, since each decision
  // follows from decided successors; this one needs less than half the visits of whole-table passes.
  constexpr uint32_t PositionsPerPawnSquare = 8192;
  std::vector<uint32_t> undecided;
  for (uint32_t first = KpkIndexCount; first > 0;) {
    first -= PositionsPerPawnSquare;
    undecided.clear();
    for (uint32_t idx = first + PositionsPerPawnSquare; idx-- > first;)
      if (classes[idx] == ClassUndecided) undecided.push_back(idx);
    for (size_t before = 0; before != undecided.size();) {
      before = undecided.size();
      size_t kept = 0;
      for (const uint32_t idx : undecided) {
        const uint8_t c = classify_by_successors(classes.get(), idx);
        if (c == ClassUndecided)
          undecided[kept++] = idx;
        else
          classes[idx] = c;
      }
      undecided.resize(kept);
    }
  }

  for (uint32_t& word : KpkWinBits) word = 0;
  for (uint32_t idx = 0; idx < KpkIndexCount; ++idx)
    if (classes[idx] == ClassWin) KpkWinBits[idx >> 5] |= 1u << (idx & 31);
}

bool kpk_bitbase_lookup(uint32_t index) {
  return index < KpkIndexCount && ((KpkWinBits[index >> 5] >> (index & 31)) & 1u) != 0;
}

template <>
Value Endgame<KPK, Value>::evaluate(const Position& pos) const {
  Square K, k, p;
  int lone_to_move;
  // A pawn on its first or last rank has no entry; such a position is never known to be won.
  if (!normalise_kpk(pos, strong_colour, K, k, p, lone_to_move)) return ValueDraw;
  if (!kpk_bitbase_lookup(kpk_index(lone_to_move, k, K, p))) return ValueDraw;
  Value v = ValueKnownWin + PawnValueEg + rank_of(p);
  return pos.side_to_move == strong_colour ? v : -v;
}

template <>
ScaleFactor Endgame<OnePawnEach, ScaleFactor>::evaluate(const Position& pos) const {
  Square K, k, p;
  int lone_to_move;
  // Without a table entry (pawn on its first or last rank) the general evaluation stands.
  if (!normalise_kpk(pos, strong_colour, K, k, p, lone_to_move)) return ScaleNone;
  if (rank_of(p) >= 4 && file_of(p) != 0) return ScaleNone;
  return kpk_bitbase_lookup(kpk_index(lone_to_move, k, K, p)) ? ScaleNone : ScaleDraw;
}
