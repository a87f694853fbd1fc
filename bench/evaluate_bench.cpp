// Cost of one static evaluation over the bench positions: with the caches warm (the search's usual
// case) and with both cache entries taken by other keys before every call.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "interface/benchmark.h"
#include "interface/options.h"
#include "search/threads.h"

namespace {

// One shared fixture, created by the first call to bench() and reused by both benchmarks, so table
// building and FEN parsing stay outside the timed loops.
struct EvalBench {
  std::unique_ptr<SearchThread> thread;
  std::vector<Position> positions;

  EvalBench() {
    build_bitboard_tables();
    init_position_tables();
    build_kpk_bitbase();
    // A single name is looked up as the sign that the options are registered, so an already filled
    // table is left alone.
    if (!OptionTable.contains("Cowardice")) register_options();
    load_eval_weights();
    // Created before the positions because each is handed this raw pointer; since `positions` is
    // declared after `thread`, it is also destroyed first.
    thread = std::make_unique<SearchThread>(&SearchThread::worker_loop);
    positions.resize(std::size(BenchFens));
    for (size_t i = 0; i < positions.size(); ++i) positions[i].set_from_fen(BenchFens[i], false, thread.get());
  }
};

EvalBench& bench() {
  static EvalBench instance;
  return instance;
}

void BM_EvaluateWarm(benchmark::State& state) {
  EvalBench& b = bench();
  size_t i = 0;
  for (auto _ : state) {
    int margin;
    benchmark::DoNotOptimize(evaluate_position(b.positions[i], margin));
    benchmark::DoNotOptimize(margin);
    if (++i == b.positions.size()) i = 0;
  }
}
BENCHMARK(BM_EvaluateWarm);

void BM_EvaluateCacheMiss(benchmark::State& state) {
  EvalBench& b = bench();
  SearchThread& t = *b.thread;
  size_t i = 0;
  for (auto _ : state) {
    const Position& pos = b.positions[i];
    // The complement differs from the key in every bit, so the entry in this position's slot
    // cannot match it. Both writes run inside the timed loop and count toward the result.
    t.material_cache.table[pos.material_key() & (MaterialCache::Size - 1)].key = ~pos.material_key();
    t.pawn_cache.table[pos.pawn_key() & (PawnCache::Size - 1)].key = ~pos.pawn_key();
    int margin;
    benchmark::DoNotOptimize(evaluate_position(pos, margin));
    benchmark::DoNotOptimize(margin);
    if (++i == b.positions.size()) i = 0;
  }
}
BENCHMARK(BM_EvaluateCacheMiss);

}  // namespace
