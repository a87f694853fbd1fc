// The time budget: optimum and maximum from the clock, the increment, the moves to go and the timing
// settings, in single precision, and sound for clocks and settings at the ends of their ranges.
#include <gtest/gtest.h>

#include <climits>
#include <numeric>

#include "search/timeman.h"

namespace {

struct Budget {
  int optimum;
  int maximum;
};

Budget allot(const GoLimits& limits, Color us, int game_ply, const TimingSettings& settings = {}) {
  TimeBudget budget;
  budget.extra = 123;  // a stale value from the last search
  budget.allot(limits, us, game_ply, settings);
  EXPECT_EQ(budget.extra.load(), 0);
  return {budget.optimum.load(), budget.maximum.load()};
}

GoLimits white_clock(int time, int increment = 0, int movestogo = 0) {
  GoLimits limits;
  limits.time[White] = limits.time[Black] = time;
  limits.increment[White] = limits.increment[Black] = increment;
  limits.movestogo = movestogo;
  return limits;
}

struct BudgetCase {
  const char* name;
  GoLimits limits;
  int game_ply;
  TimingSettings settings;
  Budget expected;
};

// White to move in every case.
template <size_t N>
void expect_budgets(const BudgetCase (&cases)[N]) {
  for (const auto& c : cases) {
    const Budget b = allot(c.limits, White, c.game_ply, c.settings);
    EXPECT_EQ(b.optimum, c.expected.optimum) << c.name;
    EXPECT_EQ(b.maximum, c.expected.maximum) << c.name;
  }
}

TEST(MoveWeights, FallFromTheOpeningToOneInTheLateEndgame) {
  for (int p = 0; p < 20; ++p) EXPECT_EQ(MoveWeightByPly[p], 7780) << p;
  for (int p = 505; p < 512; ++p) EXPECT_EQ(MoveWeightByPly[p], 1) << p;
  for (int p = 1; p < 512; ++p) EXPECT_LE(MoveWeightByPly[p], MoveWeightByPly[p - 1]) << p;
  // Sums over stretches of the table catch a mistyped weight.
  EXPECT_EQ(std::accumulate(MoveWeightByPly, MoveWeightByPly + 512, 0), 872240);
  EXPECT_EQ(std::accumulate(MoveWeightByPly, MoveWeightByPly + 50, 0), 385447);
  EXPECT_EQ(std::accumulate(MoveWeightByPly + 100, MoveWeightByPly + 200, 0), 167204);
}

TEST(TimeBudget, SplitsTheClockOverTheMovesToPlay) {
  TimingSettings no_ponder;
  no_ponder.ponder = false;
  TimingSettings slow;
  slow.slow_mover = 50;
  const BudgetCase cases[] = {
      {"wtime 60000", white_clock(60000), 0, {}, {1670, 3795}},
      {"wtime 60000, Ponder off", white_clock(60000), 0, no_ponder, {1336, 3795}},
      // From k = 12 on the reserve exceeds the clock: only the minimum thinking time remains.
      {"wtime 1000", white_clock(1000), 0, {}, {20, 20}},
      {"movestogo 1: one round, clock less reserve plus minimum", white_clock(10000, 0, 1), 0, {}, {9750, 9750}},
      {"wtime 300000 winc 3000", white_clock(300000, 3000), 0, {}, {12843, 29427}},
      {"wtime 60000 winc 1000", white_clock(60000, 1000), 0, {}, {3085, 7040}},
      {"movestogo 40", white_clock(60000, 0, 40), 0, {}, {1931, 4364}},
      {"movestogo 10", white_clock(60000, 0, 10), 0, {}, {7412, 14795}},
      {"movestogo 2", white_clock(60000, 0, 2), 0, {}, {37312, 39693}},
      {"movestogo above 50 counts as 50", white_clock(60000, 0, 80), 0, {}, {1670, 3795}},
      // Double precision would give 3676: the ratios are single precision.
      {"ply 2, wtime 128000", white_clock(128000), 2, {}, {3677, 8394}},
      {"ply 511", white_clock(60000), 511, {}, {1450, 3308}},
      {"a ply beyond 511 weighs as 511", white_clock(60000), 600, {}, {1450, 3308}},
      {"the largest ply", white_clock(60000), INT_MAX, {}, {1450, 3308}},
      {"slow mover 50 at ply 505: weight 0 against 49 moves", white_clock(60000), 505, slow, {20, 20}},
  };
  expect_budgets(cases);
}

TEST(TimeBudget, ReadsTheClockOfTheSideToMove) {
  GoLimits limits;
  limits.time[White] = 60000;
  limits.time[Black] = 1000;
  limits.increment[White] = 5000;
  const Budget b = allot(limits, Black, 1);
  EXPECT_EQ(b.optimum, 20);
  EXPECT_EQ(b.maximum, 20);
}

TEST(TimeBudget, StaysWithinTheClockAtTheEndsOfTheRanges) {
  TimingSettings no_reserve;
  no_reserve.emergency_base_time = no_reserve.emergency_move_time = 0;
  TimingSettings slow;
  slow.slow_mover = 10;
  const BudgetCase cases[] = {
      // The largest clock must give a normal budget, not a wrapped one that moves at once.
      {"wtime 2147483647", white_clock(INT_MAX), 0, {}, {62001450, 142233028}},
      // The clock plus 49 increments passes the int range.
      {"wtime and winc 2147483647", white_clock(INT_MAX, INT_MAX), 0, {}, {2147483412, 2147483412}},
      // The whole clock in single precision is 2^31, beyond int: the candidate stops at the clock, and
      // Ponder's quarter on top of it does not wrap.
      {"the whole largest clock for one move", white_clock(INT_MAX, 0, 1), 0, no_reserve, {INT_MAX, INT_MAX}},
      // The current move's weight is 1 * 10 / 100 = 0 and no move follows: 0 / 0 takes the whole share.
      {"0 / 0 at ply 505 with movestogo 1", white_clock(60000, 0, 1), 505, slow, {59750, 59750}},
      {"0 / 0 only in the first round", white_clock(60000, 0, 3), 505, slow, {20, 20}},
      // A negative count would skip every round and leave the whole clock as the budget.
      {"movestogo -5 counts as none", white_clock(60000, 0, -5), 0, {}, {1670, 3795}},
      {"no clock", white_clock(0), 0, {}, {0, 0}},
  };
  expect_budgets(cases);
}

}  // namespace
