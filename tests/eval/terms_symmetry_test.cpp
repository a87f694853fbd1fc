// Colour flip and a-h mirror over the benchmark positions: every term is one routine per colour, so
// the twins must score alike.
#include <gtest/gtest.h>

#include "interface/benchmark.h"
#include "terms_test_support.h"

namespace {

TEST(TermSymmetry, BenchPositions) {
  for (const char* fen : BenchFens) expect_symmetric(fen);
}

}  // namespace
