// The engine's one pseudo-random generator: every user constructs its own and so sees the same sequence.
#pragma once

#include <cstdint>

class RandomGenerator {
 public:
  RandomGenerator();
  uint64_t next();

 private:
  uint64_t a, b, c, d;
};
