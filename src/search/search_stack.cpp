#include "search/search_stack.h"

#include <cmath>

int8_t LateMoveReductions[2][64][64];
int FutilityMarginTable[16][64];
int MoveCountLimits[32];

namespace {

// Reductions grow with the logarithms of depth and move count; non-PV nodes reduce more and sooner.
// A reduction under one ply is none at all, and every entry is rounded down to whole half plies.
int reduction_for(double x) { return x >= 1.0 ? static_cast<int>(std::floor(2.0 * x)) : 0; }

void fill_late_move_reductions() {
  for (int d = 1; d < 64; ++d)
    for (int m = 1; m < 64; ++m) {
      const double product = std::log(static_cast<double>(d)) * std::log(static_cast<double>(m));
      LateMoveReductions[0][d][m] = static_cast<int8_t>(reduction_for(product / 2.25 + 0.33));
      LateMoveReductions[1][d][m] = static_cast<int8_t>(reduction_for(product / 3.0));
    }
}

// The margin rises by 112 with each doubling of the squared depth and falls by 8 per move searched.
void fill_futility_margins() {
  constexpr double Ln2 = 0.6931471805599453;
  for (int d = 1; d < 16; ++d) {
    const int k = static_cast<int>(std::log((d * d) * 0.5) / Ln2 + 1.001);
    for (int m = 0; m < 64; ++m) FutilityMarginTable[d][m] = 112 * k - 8 * m + 45;
  }
}

}  // namespace

void init_search_tables() {
  fill_late_move_reductions();
  fill_futility_margins();
  for (int d = 0; d < 32; ++d) MoveCountLimits[d] = 3 + d * d / 4;
}
