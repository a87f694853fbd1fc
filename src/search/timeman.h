// The time budget of a search: how much of the side's clock it may spend.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "interface/uci.h"
#include "search/relaxed.h"

// The timing options, as a search launch read them.
struct TimingSettings {
  int emergency_move_horizon = 40;  // moves over which the emergency reserve is counted
  int emergency_base_time = 200;    // ms
  int emergency_move_time = 70;     // ms per move
  int minimum_thinking_time = 20;   // ms, added to every candidate
  int slow_mover = 100;             // percentage weight of the current move
  bool ponder = true;               // the "Ponder" option: the optimum grows by a quarter
};

// Weight of the move played at each game ply; plies beyond 511 use entry 511.
extern const int MoveWeightByPly[512];

// Milliseconds. The timer reads optimum, maximum and extra while iterative deepening rewrites extra.
struct TimeBudget {
  RelaxedAtomic<int> optimum{0};  // stop at a calm moment after this
  RelaxedAtomic<int> maximum{0};  // stop after this whatever happens
  RelaxedAtomic<int> extra{0};    // added to optimum while the best move is unstable

  // Fills the budget from the side's clock, increment and moves to go at the given game ply.
  void allot(const GoLimits& limits, Color us, int game_ply, const TimingSettings& settings);
};

extern TimeBudget CurrentBudget;
