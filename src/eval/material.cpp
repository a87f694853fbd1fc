#include "eval/material.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int FullPhaseMaterial = 15581;
constexpr int ZeroPhaseMaterial = 3998;
constexpr int PhaseSpan = FullPhaseMaterial - ZeroPhaseMaterial;
constexpr int LoneKingMaterial = 1269;  // a side needs more than this against a bare king
constexpr int SpaceMaterial = 11755;  // the space term is weighted above this
constexpr int RedundantRook = 554;
constexpr int RedundantQueen = 320;
constexpr uint8_t PawnlessScale[3] = {6, 12, 32};

// Piece classes: bishop pair, pawn, knight, bishop, rook, queen.
constexpr int ImbalanceLinear[6] = {1617, -162, -1172, -190, 105, 26};
// [class][class], only the lower triangle is read; the fillers above it are never used.
constexpr int ImbalanceOwn[6][8] = {{7, 7, 7, 7, 7, 7, 7, 7},         {39, 2, 7, 7, 7, 7, 7, 7},
                                    {35, 271, -4, 7, 7, 7, 7, 7},     {7, 25, 4, 7, 7, 7, 7, 7},
                                    {-27, -2, 46, 100, 56, 7, 7, 7},  {58, 29, 83, 148, -3, -25, 7, 7}};
// The diagonal multiplies own[i] * theirs[i], which is equal from both sides, so it cancels in
// lookup's White-minus-Black difference.
constexpr int ImbalanceTheirs[6][8] = {{41, 41, 41, 41, 41, 41, 41, 41}, {37, 41, 41, 41, 41, 41, 41, 41},
                                       {10, 62, 41, 41, 41, 41, 41, 41}, {57, 64, 39, 41, 41, 41, 41, 41},
                                       {50, 40, 23, -22, 41, 41, 41, 41}, {106, 101, 3, 151, 171, 41, 41, 41}};

}  // namespace

int game_phase(int non_pawn_material) {
  if (non_pawn_material >= FullPhaseMaterial) return 128;
  if (non_pawn_material <= ZeroPhaseMaterial) return 0;
  // Multiplying before dividing keeps the fraction: 9790 gives 5792 * 128 / 11583 = 64.
  return (non_pawn_material - ZeroPhaseMaterial) * 128 / PhaseSpan;
}

int imbalance_side_value(const int own_counts[8], const int their_counts[8]) {
  const int own[6] = {own_counts[Bishop] > 1 ? 1 : 0, own_counts[Pawn], own_counts[Knight],
                      own_counts[Bishop], own_counts[Rook], own_counts[Queen]};
  const int theirs[6] = {their_counts[Bishop] > 1 ? 1 : 0, their_counts[Pawn], their_counts[Knight],
                         their_counts[Bishop], their_counts[Rook], their_counts[Queen]};

  int value = 0;
  // Queens count as redundant only beside a rook: two rooks and a queen cost 554 + 320 = 874, a
  // queen without rooks nothing.
  if (own_counts[Rook] > 0) value = -RedundantRook * (own_counts[Rook] - 1) - RedundantQueen * own_counts[Queen];
  for (int i = 0; i < 6; ++i) {
    if (!own[i]) continue;
    int v = ImbalanceLinear[i];
    // Stopping at j == i counts each pair of classes once. Two bishops against a bare king give 1
    // * (1617 + 7) + 2 * (-190 + 7 + 14) = 1286.
    for (int j = 0; j <= i; ++j) v += ImbalanceOwn[i][j] * own[j] + ImbalanceTheirs[i][j] * theirs[j];
    value += own[i] * v;
  }
  return value;
}

// Zero-filled. An entry is only asked for keys whose low bits are its index, so the zero key of an
// unused entry can match none, except in entry 0, which holds key 1 instead; the bare-kings key 0 is
// then computed like any other. Without the memory the table stays null, and the owning thread
// reports that it cannot be made.
MaterialCache::MaterialCache()
    : table(static_cast<MaterialRecord*>(std::calloc(Size, sizeof(MaterialRecord))), std::free) {
  if (table) table[0].key = 1;
}

MaterialRecord* MaterialCache::fill(const Position& pos, MaterialRecord* e) {
  const HashKey key = pos.material_key();
  *e = MaterialRecord{};
  e->key = key;
  e->factor[White] = e->factor[Black] = ScaleNormal;

  const int npm_w = pos.st->non_pawn_material[White];
  const int npm_b = pos.st->non_pawn_material[Black];
  const int npm = npm_w + npm_b;
  const int(&count)[2][8] = pos.piece_count;

  e->phase = game_phase(npm);

  if ((e->value_evaluator = registry.find_value_function(key))) return e;

  if (npm_b == 0 && count[Black][Pawn] == 0 && npm_w > LoneKingMaterial) {
    e->value_evaluator = &StaticEndgames.lone_king[White];
    return e;
  }
  if (npm_w == 0 && count[White][Pawn] == 0 && npm_b > LoneKingMaterial) {
    e->value_evaluator = &StaticEndgames.lone_king[Black];
    return e;
  }

  const int minors_w = count[White][Knight] + count[White][Bishop];
  const int minors_b = count[Black][Knight] + count[Black][Bishop];
  if (!pos.pieces_of_type(Pawn) && !pos.pieces_of_type(Rook) && !pos.pieces_of_type(Queen) && minors_w <= 2 &&
      minors_b <= 2) {
    // Its value is a draw whoever is named strong, so caching the side to move's object is harmless.
    e->value_evaluator = &StaticEndgames.minors_only[pos.side_to_move];
    return e;
  }

  const EndgameBase<ScaleFactor>* scaling = nullptr;
  if (registry.find_scaling_function(key, scaling)) {
    e->scaling_evaluator[scaling->strong_side()] = scaling;
    return e;
  }

  for (Color c : {White, Black})
    if (pos.st->non_pawn_material[c] == BishopValueMg && count[c][Bishop] == 1 && count[c][Pawn] >= 1)
      e->scaling_evaluator[c] = &StaticEndgames.bishop_rook_pawns[c];

  if (count[White][Pawn] == 0 && npm_w == QueenValueMg && count[White][Queen] == 1 && count[Black][Rook] == 1 &&
      count[Black][Pawn] >= 1)
    e->scaling_evaluator[White] = &StaticEndgames.queen_vs_rook_pawns[White];
  else if (count[Black][Pawn] == 0 && npm_b == QueenValueMg && count[Black][Queen] == 1 &&
           count[White][Rook] == 1 && count[White][Pawn] >= 1)
    e->scaling_evaluator[Black] = &StaticEndgames.queen_vs_rook_pawns[Black];

  if (npm == 0) {
    if (count[Black][Pawn] == 0) e->scaling_evaluator[White] = &StaticEndgames.pawns_vs_lone_king[White];
    if (count[White][Pawn] == 0) e->scaling_evaluator[Black] = &StaticEndgames.pawns_vs_lone_king[Black];
    if (count[White][Pawn] == 1 && count[Black][Pawn] == 1) {
      e->scaling_evaluator[White] = &StaticEndgames.one_pawn_each[White];
      e->scaling_evaluator[Black] = &StaticEndgames.one_pawn_each[Black];
      return e;
    }
  }

  for (Color c : {White, Black}) {
    const int own = pos.st->non_pawn_material[c];
    const int other = pos.st->non_pawn_material[c ^ 1];
    if (count[c][Pawn] == 0 && own - other <= BishopValueMg)
      e->factor[c] = (own == other || own < RookValueMg) ? 0 : PawnlessScale[std::min(count[c][Bishop], 2)];
  }

  if (npm > SpaceMaterial) e->space_weight = (minors_w + minors_b) * (minors_w + minors_b);

  e->imbalance = static_cast<int16_t>(
      (imbalance_side_value(count[White], count[Black]) - imbalance_side_value(count[Black], count[White])) / 16);
  return e;
}
