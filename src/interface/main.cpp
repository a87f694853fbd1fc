// The program's entry: start-up in a fixed order, the command loop, then tear-down.
#include <iostream>
#include <memory>
#include <string>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "interface/options.h"
#include "interface/uci.h"
#include "search/search_stack.h"
#include "search/search_standin.h"
#include "search/thread.h"
#include "search/tt.h"

int main(int argc, char* argv[]) {
  // No other thread exists yet, so the line needs no console lock.
  std::cout << identification_text(false) << std::endl;

  register_options();
  build_bitboard_tables();
  init_position_tables();
  build_kpk_bitbase();
  init_search_tables();
  load_eval_weights();

  // Thread 0, the main search thread, owns the command loop's position and its caches.
  SearchPool.threads.push_back(std::make_unique<SearchThread>());
  apply_thread_settings();

  const int megabytes = OptionTable.lookup_or_insert("Hash").as_int();
  if (!TranspositionTable.resize(megabytes)) report_hash_allocation_failure(megabytes);

  std::string text;
  for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + " ";
  run_command_loop(text);

  // Main search thread first, then the workers, in list order.
  for (auto& thread : SearchPool.threads) thread.reset();
  SearchPool.threads.clear();
  return 0;
}
