// Perft speed in leaf nodes per second: generation, legality and making moves together.
#include <benchmark/benchmark.h>

#include <string>

#include "board/bitboard.h"
#include "board/movegen.h"
#include "board/position.h"

namespace {

// Tables and position are set up before timing. Each run takes back the moves it makes, so all
// iterations count from the same position.
void perft(benchmark::State& state, const std::string& fen) {
  build_bitboard_tables();
  init_position_tables();
  Position pos;
  // With a null thread, make_move skips its prefetch of the per-thread caches.
  if (!pos.set_from_fen(fen, false, nullptr)) {
    state.SkipWithError("FEN refused");
    return;
  }
  // The argument is in whole plies: 6 becomes a depth of 12 half plies.
  const Depth depth = static_cast<Depth>(state.range(0)) * DepthPerPly;
  uint64_t leaves = 0;
  for (auto _ : state) {
    leaves = pos.count_perft_leaves(depth);
    benchmark::DoNotOptimize(leaves);
  }
  state.counters["leaves"] = static_cast<double>(leaves);
  // The flag multiplies one run's leaves by the iteration count before dividing by time: 1000
  // leaves over 10 runs in 2 seconds give 5000.
  state.counters["leaves_per_second"] =
      benchmark::Counter(static_cast<double>(leaves), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PerftStartPosition(benchmark::State& state) {
  perft(state, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}
BENCHMARK(BM_PerftStartPosition)->Arg(6)->Unit(benchmark::kMillisecond);

// Castling, promotions, pins and en passant in one middle-game position.
void BM_PerftMiddleGame(benchmark::State& state) {
  perft(state, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
}
BENCHMARK(BM_PerftMiddleGame)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
