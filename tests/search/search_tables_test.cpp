// The reduction, futility and move-count tables: every entry against the formulas recomputed in long
// double, the listed values, and the distance of every floating-point entry from its rounding edge,
// which is what makes the tables the same on every build.
#include <gtest/gtest.h>

#include <cmath>

#include "search/search_stack.h"

TEST(SearchTables, LateMoveReductions) {
  init_search_tables();
  long double closest_edge = 1;
  for (int d = 0; d < 64; ++d)
    for (int m = 0; m < 64; ++m) {
      int expected[2] = {0, 0};
      if (d > 0 && m > 0) {
        const long double product = std::log(static_cast<long double>(d)) * std::log(static_cast<long double>(m));
        const long double x[2] = {product / 2.25L + 0.33L, product / 3.0L};
        for (int t = 0; t < 2; ++t) {
          if (x[t] >= 1.0L) expected[t] = static_cast<int>(std::floor(2 * x[t]));
          if (product > 0)  // ln 1 is exactly 0 on every build
            closest_edge = std::min({closest_edge, std::fabs(x[t] - 1.0L),
                                     std::fabs(2 * x[t] - std::nearbyint(2 * x[t]))});
        }
      }
      ASSERT_EQ(LateMoveReductions[0][d][m], expected[0]) << d << " " << m;
      ASSERT_EQ(LateMoveReductions[1][d][m], expected[1]) << d << " " << m;
    }
  EXPECT_GT(closest_edge, 1e-5L);

  for (int d = 1; d < 64; ++d) {
    EXPECT_EQ(LateMoveReductions[0][d][1], 0) << d;  // the first move is never reduced
    EXPECT_EQ(LateMoveReductions[1][d][2], 0) << d;  // nor the first two at PV nodes
  }
  struct Spot {
    int table, d, m, value;
  } spots[] = {{0, 4, 3, 2},  {0, 16, 4, 4}, {0, 63, 63, 15}, {1, 4, 10, 2},  {1, 63, 63, 11}, {0, 3, 4, 2},
               {0, 8, 8, 4},  {0, 10, 20, 6}, {1, 8, 8, 2},    {1, 10, 20, 4}, {0, 2, 8, 0}};
  for (const Spot& s : spots) EXPECT_EQ(LateMoveReductions[s.table][s.d][s.m], s.value) << s.table << " " << s.d << " " << s.m;
}

TEST(SearchTables, FutilityMarginsAndMoveCounts) {
  init_search_tables();
  const int column0[16] = {0, 45, 269, 381, 493, 493, 605, 605, 717, 717, 717, 717, 829, 829, 829, 829};
  long double closest_edge = 1;
  for (int d = 0; d < 16; ++d) {
    if (d > 0) {
      const long double k = std::log(static_cast<long double>(d * d) * 0.5L) / std::log(2.0L) + 1.001L;
      closest_edge = std::min(closest_edge, std::fabs(k - std::nearbyint(k)));
    }
    for (int m = 0; m < 64; ++m)
      ASSERT_EQ(FutilityMarginTable[d][m], d == 0 ? 0 : column0[d] - 8 * m) << d << " " << m;
  }
  EXPECT_GT(closest_edge, 1e-5L);

  const int limits[32] = {3,  3,  4,  5,  7,  9,  12,  15,  19,  23,  28,  33,  39,  45,  52,  59,
                          67, 75, 84, 93, 103, 113, 124, 135, 147, 159, 172, 185, 199, 213, 228, 243};
  for (Depth d = 0; d < 32; ++d) EXPECT_EQ(move_count_limit(d), limits[d]) << d;
  for (Depth d : {32, 33, 100}) EXPECT_EQ(move_count_limit(d), 192) << d;
}
