/*
 * Keeps the shared state that a launch fills in and the thread options as last read; launch_search
 * overwrites the globals in place and returns without waking a thread.
 */
#include "search/search_standin.h"

#include "interface/console.h"
#include "interface/options.h"

SearchSignals CurrentSignals;
GoLimits CurrentLimits;
Position RootBoard;
int64_t SearchStartTime = 0;
StateStackHandle SearchStateStack;
ThreadSettings PoolSettings;

void apply_thread_settings() {
  PoolSettings.max_threads_per_split_node = OptionTable.lookup_or_insert("Max Threads per Split Point").as_int();
  // The option counts whole plies and the setting half plies, so an option value of 4 is stored as
  // 8.
  PoolSettings.min_split_depth = 2 * OptionTable.lookup_or_insert("Min Split Depth").as_int();
  PoolSettings.use_sleeping_threads = OptionTable.lookup_or_insert("Use Sleeping Threads").as_int() != 0;
  PoolSettings.threads = OptionTable.lookup_or_insert("Threads").as_int();
}

void on_thread_setting_change(EngineOption& option) {
  (void)option;
  // Rereads all four options whichever one changed, so the argument is not needed.
  apply_thread_settings();
}

void launch_search(const Position& pos, const GoLimits& limits, const std::vector<Move>& root_moves,
                   StateStackHandle& stack) {
  (void)root_moves;
  // Comes before the first write, because the assignments below replace globals that a running
  // search would read.
  await_main_idle();
  SearchStartTime = current_time_ms();
  CurrentSignals.stop_on_ponderhit = false;
  CurrentSignals.first_root_move = false;
  CurrentSignals.stop = false;
  CurrentSignals.failed_low_at_root = false;
  RootBoard = pos;
  CurrentLimits = limits;
  if (stack) SearchStateStack = std::move(stack);  // frees the stack held before
}

void await_main_idle() {}

void wake_main_search_thread() {}
