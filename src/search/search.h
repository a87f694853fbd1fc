// The tree searches: quiescence, zero-window, PV, root and split-node searches, and iterative deepening.
#pragma once

#include "board/position.h"
#include "search/search_stack.h"

struct SearchThread;

// Fail-soft values from the side to move's view. `ss` is the node's record in the thread's ply stack;
// the position is the thread's own and is restored on return. Depths in half plies.
Value quiesce_pv_node(Position& pos, PlyRecord* ss, Value alpha, Value beta, Depth depth);
Value quiesce_non_pv_node(Position& pos, PlyRecord* ss, Value alpha, Value beta, Depth depth);
Value search_non_pv_node(Position& pos, PlyRecord* ss, Value alpha, Value beta, Depth depth);
Value search_pv_node(Position& pos, PlyRecord* ss, Value alpha, Value beta, Depth depth);
// Searches RootBoard on the main search thread, the moves of the root lines from LineIndex on.
Value search_root_node(PlyRecord* ss, Value alpha, Value beta, Depth depth);
// The move loop of a split node for a thread booked there, the master included; entered and left with
// the split node's lock held. `ss` is the thread's copy of the master's node record.
void search_split_node(SearchThread& thread, Position& pos, PlyRecord* ss, int node_type);

// Whether the threat found after a null move is connected with the move that led to the node.
bool moves_are_related(const Position& pos, Move first, Move second);
// Whether the quiet move meets the threat found by the null move.
bool move_answers_threat(const Position& pos, Move m, Move threat);

// Deepens the search of RootBoard until a limit or the stop signal; the answer is left in root line 0.
void iterative_deepening_loop();

// The skill level: "Skill Level" as read at the search start, and whether it weakens the play (below 20).
extern int SkillSetting;
extern bool SkillEnabled;
// The skill level's choice among the searched lines: the best one, weakened by a random amount.
Move pick_weakened_move();
