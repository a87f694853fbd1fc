// The per-ply record of a search thread's stack, the depth thresholds of the searches and the
// reduction, futility and move-count tables built at start-up.
#pragma once

#include <cstdint>

#include "board/types.h"

struct SplitNode;

// Depth thresholds, in half plies.
constexpr Depth ShallowPruningDepth = 8;        // razoring and static null-move pruning below it
constexpr Depth ThreatReplyDepth = 10;          // a related null-move threat fails low below it
constexpr Depth InnerDeepeningDepthNonPv = 16;  // internal iterative deepening from here on
constexpr Depth InnerDeepeningDepthPv = 10;
constexpr Depth SingularDepthNonPv = 16;        // the singular extension test from here on
constexpr Depth SingularDepthPv = 12;

// Deepest ply any search enters; a node beyond it returns at once.
constexpr int MaxSearchPly = 100;
// Records of one thread's stack: the record before the root, the root (ply 1) and every ply up to 103,
// since a node at ply 101 still clears the two records after its own.
constexpr int PlyStackSize = 104;

// One ply of a search thread's stack. A node owns its own record, reads the one before it and clears
// parts of the two after it, so that a child never sees stale values.
struct PlyRecord {
  SplitNode* split_node;  // set only in a thread's copy of a split node's master record
  int ply;                // distance from the root, which is ply 1
  Move current_move;      // NoMove at entry, NullMove during the null-move search
  Move excluded_move;     // the move a singular test leaves out while it re-searches the node
  Move killers[2];        // the latest quiet moves that cut off at this ply, newest first
  int reduction;          // late-move reduction of the move being searched, half plies
  Value static_eval;      // ValueNone when the side to move is in check
  Value eval_margin;      // king-danger margin of the evaluation; ValueNone in check
  int skip_null_move;     // 1: no null move, static null-move pruning or ProbCut at this node
};

// Late-move reductions in half plies by [0 non-PV / 1 PV][depth in plies, capped at 63][move count, capped at 63].
extern int8_t LateMoveReductions[2][64][64];
// Futility margins by [depth in half plies, 1-13 are read][move count, capped at 63].
extern int FutilityMarginTable[16][64];
// Moves searched before move-count pruning starts, by depth in half plies below 32.
extern int MoveCountLimits[32];
// The move-count limit of any depth: from 32 half plies on it is 192.
inline int move_count_limit(Depth depth) { return depth < 32 ? MoveCountLimits[depth] : 192; }

// Fills the three tables; once at start-up, before any search thread exists.
void init_search_tables();
