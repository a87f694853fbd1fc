// Start-up cost of the board's tables: the geometry and magic search, then the keys and score tables.
#include <benchmark/benchmark.h>

#include "board/bitboard.h"
#include "board/position.h"

static void BM_BuildBitboardTables(benchmark::State& state) {
  for (auto _ : state) {
    build_bitboard_tables();
    benchmark::DoNotOptimize(RookMagics[0]);
  }
}
BENCHMARK(BM_BuildBitboardTables)->Unit(benchmark::kMillisecond);

static void BM_InitPositionTables(benchmark::State& state) {
  build_bitboard_tables();
  for (auto _ : state) {
    init_position_tables();
    benchmark::DoNotOptimize(SideToMoveKey);
  }
}
BENCHMARK(BM_InitPositionTables)->Unit(benchmark::kMicrosecond);

static void BM_BoardStartUp(benchmark::State& state) {
  for (auto _ : state) {
    build_bitboard_tables();
    init_position_tables();
    benchmark::DoNotOptimize(SideToMoveKey);
  }
}
BENCHMARK(BM_BoardStartUp)->Unit(benchmark::kMillisecond);
