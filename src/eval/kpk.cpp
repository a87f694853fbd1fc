#include "eval/kpk.h"

#include <memory>

#include "eval/endgame.h"

uint32_t KpkWinBits[6144];

namespace {

constexpr uint32_t KpkIndexCount = 196608;

// The classes of the leaf rules.
constexpr uint8_t ClassInvalid = 0;
constexpr uint8_t ClassUndecided = 1;
constexpr uint8_t ClassDraw = 2;
constexpr uint8_t ClassWin = 4;

constexpr Piece WhitePawnCode = make_piece(White, Pawn);
constexpr Piece KingCode = make_piece(White, King);

// The pawn's squares a2-d7 as slots 0 to 23, the index's bits 13 to 17: a push adds 4.
constexpr int PawnSlotCount = 24;
constexpr int PushStep = 4;
constexpr Square pawn_square_of(int slot) { return (slot & 3) + 8 * (slot / 4 + 1); }

bool steps_to(Square from, Square to) { return (StepTargets[KingCode][from] & SquareBits[to]) != 0; }

uint8_t classify_leaf(uint32_t idx) {
  const int lone_to_move = idx & 1;
  const Square k = (idx >> 1) & 63;
  const Square K = (idx >> 7) & 63;
  const Square p = pawn_square_of(static_cast<int>(idx >> 13));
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

// The positions of one pawn square, pawn-side king square and side to move, as three sets of lone-king
// squares, one per class (a square in none of them is an invalid position). The retrograde steps then
// decide the positions of all 64 lone-king squares at once with a few bitboard operations.
struct KpkRow {
  Bitboard undecided = 0, draw = 0, win = 0;
};

// Every row, by side to move (0: the pawn side), pawn slot and pawn-side king square.
struct KpkRows {
  KpkRow rows[2][PawnSlotCount][64];
};

// The squares one king step away from some square of the set.
Bitboard king_steps_from(Bitboard set) {
  const Bitboard east = (set << 1) & ~FileABits, west = (set >> 1) & ~FileHBits;
  const Bitboard rank = set | east | west;
  return east | west | (rank << 8) | (rank >> 8);
}

// Decides what it can of one row of each side: the retrograde step of every undecided position in it,
// with the classes of its successors as they stand. True when a position was decided.
bool decide_from_successors(KpkRows& all, int slot, Square K) {
  auto& rows = all.rows;
  const Square p = pawn_square_of(slot);
  bool changed = false;

  // The pawn side moves: won after some move to a won position, drawn when every move leads to a
  // drawn (or invalid) one. The lone king stays on its square.
  KpkRow& pawn_side = rows[0][slot][K];
  if (pawn_side.undecided) {
    Bitboard won = 0, open = 0;  // lone-king squares with a successor that is won, or undecided
    for (Bitboard b = StepTargets[KingCode][K]; b;) {
      const KpkRow& after = rows[1][slot][pop_lsb(b)];
      won |= after.win;
      open |= after.undecided;
    }
    if (rank_of(p) < 6) {
      const KpkRow& pushed = rows[1][slot + PushStep][K];
      won |= pushed.win;
      open |= pushed.undecided;
      if (rank_of(p + 8) == 2 && K != p + 8) {
        const KpkRow& double_pushed = rows[1][slot + 2 * PushStep][K];
        won |= double_pushed.win & ~SquareBits[p + 8];
        open |= double_pushed.undecided & ~SquareBits[p + 8];
      }
    }
    const Bitboard now_won = pawn_side.undecided & won, now_drawn = pawn_side.undecided & ~won & ~open;
    pawn_side.win |= now_won;
    pawn_side.draw |= now_drawn;
    pawn_side.undecided &= ~(now_won | now_drawn);
    changed |= (now_won | now_drawn) != 0;
  }

  // The lone king moves: drawn after some step to a drawn position, won when every step leads to a
  // won (or invalid) one. The pawn and the other king stay.
  KpkRow& lone_side = rows[1][slot][K];
  if (lone_side.undecided) {
    const KpkRow& after = rows[0][slot][K];
    const Bitboard drawn = king_steps_from(after.draw), open = king_steps_from(after.undecided);
    const Bitboard now_drawn = lone_side.undecided & drawn, now_won = lone_side.undecided & ~drawn & ~open;
    lone_side.win |= now_won;
    lone_side.draw |= now_drawn;
    lone_side.undecided &= ~(now_won | now_drawn);
    changed |= (now_won | now_drawn) != 0;
  }
  return changed;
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
  // 72 KB, too much for a small thread stack, so heap.
  const std::unique_ptr<KpkRows> all = std::make_unique<KpkRows>();
  auto& rows = all->rows;
  // Index bits: 0 side to move, 1-6 lone king, 7-12 pawn-side king, 13-17 pawn slot.
  for (uint32_t idx = 0; idx < KpkIndexCount; ++idx) {
    KpkRow& row = rows[idx & 1][idx >> 13][(idx >> 7) & 63];
    const Bitboard lone_king = SquareBits[(idx >> 1) & 63];
    switch (classify_leaf(idx)) {
      case ClassUndecided:
        row.undecided |= lone_king;
        break;
      case ClassDraw:
        row.draw |= lone_king;
        break;
      case ClassWin:
        row.win |= lone_king;
        break;
    }
  }

  // A position's successors keep its pawn square or push the pawn further up. So the positions of one
  // pawn square are iterated on their own until they settle, the pawn squares taken from the 7th rank
  // down, when every pushed successor is already final. Every order of the steps gives the same
  // classes, since each decision follows from decided successors.
  for (int slot = PawnSlotCount - 1; slot >= 0; --slot)
    for (bool changed = true; changed;) {
      changed = false;
      for (Square K = 0; K < 64; ++K) changed |= decide_from_successors(*all, slot, K);
    }

  for (uint32_t& word : KpkWinBits) word = 0;
  for (int side = 0; side < 2; ++side)
    for (int slot = 0; slot < PawnSlotCount; ++slot)
      for (Square K = 0; K < 64; ++K)
        for (Bitboard b = rows[side][slot][K].win; b;) {
          const uint32_t idx = kpk_index(side, pop_lsb(b), K, pawn_square_of(slot));
          KpkWinBits[idx >> 5] |= 1u << (idx & 31);
        }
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
