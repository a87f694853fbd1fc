#include "board/random.h"

// A small fast generator; the fixed seed makes every instance produce the same sequence, which keeps
// the magic multipliers and the hash keys identical from run to run.
RandomGenerator::RandomGenerator() : a(0xF1EA5EEDull), b(0xD4E12C77ull), c(0xD4E12C77ull), d(0xD4E12C77ull) {
  for (int i = 0; i < 73; ++i) next();
}
