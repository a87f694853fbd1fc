// The program's entry: start-up in a fixed order, the command loop, then tear-down.
#include <iostream>
#include <string>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "interface/options.h"
#include "interface/uci.h"
#include "search/platform.h"
#include "search/search_stack.h"
#include "search/threads.h"
#include "search/tt.h"

int main(int argc, char* argv[]) {
  // No other thread exists yet, so the line needs no console lock.
  std::cout << identification_text(false) << std::endl;

  register_options();
  build_square_tables();
  {
    // The rook magic search is the longest job of start-up: it runs on a thread of its own (or here,
    // when the system gives no thread) while this one builds the other tables, none of which reads
    // the rook tables. The search threads come after the join, so that the address space that
    // start-up takes does not depend on when the rook thread ends.
    NativeThread rook_search;
    if (!rook_search.start([](void*) { find_rook_magics(); }, nullptr)) find_rook_magics();
    find_bishop_magics();
    init_position_tables();
    build_kpk_bitbase();
    init_search_tables();
    load_eval_weights();
    rook_search.join();
  }
  build_line_tables();

  SearchPool.start();

  const int megabytes = OptionTable.lookup_or_insert("Hash").as_int();
  if (!TranspositionTable.resize(megabytes)) report_hash_allocation_failure(megabytes);

  std::string text;
  for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + " ";
  run_command_loop(text);

  SearchPool.stop_all();
  return 0;
}
