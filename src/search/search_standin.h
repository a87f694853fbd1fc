// Stand-ins for the search's side of "go", "stop", "ponderhit", "bench" and the thread options, until
// the search lands: launching hands over the state stack and the limits but starts no search.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "board/position.h"
#include "interface/uci.h"

struct EngineOption;

// Flags that searching threads poll without a lock.
struct SearchSignals {
  std::atomic<bool> stop_on_ponderhit{false};
  std::atomic<bool> first_root_move{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> failed_low_at_root{false};
};

extern SearchSignals CurrentSignals;
extern GoLimits CurrentLimits;        // the running search's limits; "ponderhit" clears ponder
extern Position RootBoard;            // the copy of the launching position
extern int64_t SearchStartTime;       // milliseconds
extern StateStackHandle SearchStateStack;  // the stack that the search holds

// The thread options as last applied.
struct ThreadSettings {
  int threads = 0;
  int min_split_depth = 0;  // half plies
  int max_threads_per_split_node = 0;
  bool use_sleeping_threads = false;
};
extern ThreadSettings PoolSettings;

// Reads the four thread options into PoolSettings.
void apply_thread_settings();
void on_thread_setting_change(EngineOption& option);

// Records the launch: start time, cleared signals, root copy, limits, and the state stack taken over
// when the handle holds one (a launch without one keeps the held stack, which the caller's position
// may still link into). The handle is empty afterwards.
void launch_search(const Position& pos, const GoLimits& limits, const std::vector<Move>& root_moves,
                   StateStackHandle& stack);
// Returns once the main search thread is idle; nothing runs yet, so at once.
void await_main_idle();
// Wakes the main search thread so that it re-tests its stop flag.
void wake_main_search_thread();
