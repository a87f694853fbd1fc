// The engine's one pseudo-random generator: every user constructs its own and so sees the same sequence.
#pragma once

#include <bit>
#include <cstdint>

class RandomGenerator {
 public:
  RandomGenerator();
  // Inline: the magic search at start-up draws some five million values in its innermost loop.
  uint64_t next() {
    const uint64_t e = a - std::rotl(b, 7);
    a = b ^ std::rotl(c, 13);
    b = c + std::rotl(d, 37);
    c = d + e;
    d = e + a;
    return d;
  }

 private:
  uint64_t a, b, c, d;
};
