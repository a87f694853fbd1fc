// Per-thread cache of everything that depends on the material alone: phase, imbalance, endgame rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "board/position.h"
#include "eval/endgame.h"

// What one material configuration gives the evaluation.
struct MaterialRecord {
  HashKey key;
  int16_t imbalance;  // White's view, added to both halves
  uint8_t factor[2];  // default scale factor of the endgame half for the side it favours
  const EndgameBase<Value>* value_evaluator;           // when set, decides the whole evaluation
  const EndgameBase<ScaleFactor>* scaling_evaluator[2];
  int space_weight;   // 0: no space term
  int phase;          // 0 pure endgame ... 128 pure middle game

  // The scale factor of side c: the scaling rule's answer, or the default factor when it has none.
  ScaleFactor scale_factor(const Position& pos, Color c) const {
    if (scaling_evaluator[c]) {
      const ScaleFactor sf = scaling_evaluator[c]->evaluate(pos);
      if (sf != ScaleNone) return sf;
    }
    return factor[c];
  }
};

// A heap table of 8192 records indexed by the low 13 bits of the material key, with the thread's registry.
struct MaterialCache {
  static constexpr std::size_t Size = 8192;

  MaterialCache();
  MaterialCache(const MaterialCache&) = delete;
  MaterialCache& operator=(const MaterialCache&) = delete;

  // The record of the position's material, computed when its entry holds another configuration. The
  // pointer stays valid until a later lookup overwrites the entry. The test for a hit, which almost every
  // evaluation takes, is inline.
  MaterialRecord* lookup(const Position& pos) {
    MaterialRecord* e = &table[pos.material_key() & (Size - 1)];
    return e->key == pos.material_key() ? e : fill(pos, e);
  }
  // Computes the record of the position's material into its entry e.
  MaterialRecord* fill(const Position& pos, MaterialRecord* e);
  const MaterialRecord* entry_for(HashKey material_key) const { return &table[material_key & (Size - 1)]; }

  // From calloc, whose large blocks are zeroed pages that nothing touches until the evaluation uses
  // them: a thread's cache costs neither start-up time nor memory that the thread does not use.
  std::unique_ptr<MaterialRecord[], void (*)(void*)> table;
  EndgameRegistry registry;
};

// 0 (pure endgame) to 128 (pure middle game) from both sides' non-pawn material.
int game_phase(int non_pawn_material);
// One side's imbalance value before the final division, from the piece counts (by piece type) of the
// side and of its opponent.
int imbalance_side_value(const int own_counts[8], const int their_counts[8]);
