// Checksums of the tables that start-up computes, against the values they have always had: however
// they come to be built, they must hold the same bits. The magic search of the 32-bit build has its own
// seed row and index form, so the multipliers and the block layout have one value per word size.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "board/bitboard.h"
#include "endgame_test_support.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "interface/options.h"

namespace {

// FNV-1a over the bytes of each word, lowest byte first: every bit and the order of the words count.
struct Checksum {
  uint64_t value = 0xCBF29CE484222325ull;

  void add(uint64_t word) {
    for (int i = 0; i < 8; ++i) {
      value ^= (word >> (8 * i)) & 0xFF;
      value *= 0x100000001B3ull;
    }
  }
  template <class T, size_t N>
  void add(const T (&table)[N]) {
    for (const T& entry : table) add(static_cast<uint64_t>(entry));
  }
  template <class T, size_t N, size_t M>
  void add(const T (&table)[N][M]) {
    for (const auto& row : table) add(row);
  }
};

template <class... Tables>
uint64_t checksum_of(const Tables&... tables) {
  Checksum sum;
  (sum.add(tables), ...);
  return sum.value;
}

// The masks, the shifts, where each square's block starts, and every entry of the blocks.
template <size_t Entries>
uint64_t slider_tables(const Bitboard (&masks)[64], const unsigned (&shifts)[64], Bitboard* const (&blocks)[64],
                       const Bitboard (&table)[Entries]) {
  Checksum sum;
  sum.add(masks);
  sum.add(shifts);
  for (Bitboard* block : blocks) sum.add(static_cast<uint64_t>(block - table));
  sum.add(table);
  return sum.value;
}

uint64_t rook_attacks() { return slider_tables(RookMasks, RookShifts, RookAttackIndex, RookAttackTable); }
uint64_t bishop_attacks() { return slider_tables(BishopMasks, BishopShifts, BishopAttackIndex, BishopAttackTable); }

// The weights and the king-danger rows as every option at its default gives them; the options as they
// were are put back afterwards.
uint64_t default_eval_weights() {
  if (!OptionTable.contains("Cowardice")) register_options();
  std::map<std::string, std::string> texts;
  for (auto& [name, option] : OptionTable) {
    texts[name] = option.current_text;
    option.current_text = option.default_text;
  }
  load_eval_weights();
  Checksum sum;
  for (const auto& w : EvalWeights) sum.add(static_cast<uint32_t>(w.load()));
  for (const auto& row : KingDangerScore)
    for (const auto& w : row) sum.add(static_cast<uint32_t>(w.load()));
  for (auto& [name, option] : OptionTable) option.current_text = texts[name];
  load_eval_weights();
  return sum.value;
}

struct TableCase {
  const char* name;
  uint64_t (*checksum)();
  uint64_t expected_64bit;
  uint64_t expected_32bit;
};

TEST(StartUpTables, HoldTheirKnownChecksums) {
  prepare_endgame_tables();
  const TableCase cases[] = {
      {"rook magics", [] { return checksum_of(RookMagics); }, 0x772994BCA5064F08ull, 0x75AF1A5F9845827Eull},
      {"bishop magics", [] { return checksum_of(BishopMagics); }, 0xE0EDC9A748121E37ull, 0x1930D9B2EB0C083Cull},
      {"rook attack tables", rook_attacks, 0x986AC14F1FAA242Aull, 0x7489D4F2DDFF771Eull},
      {"bishop attack tables", bishop_attacks, 0xC8D75FC35C2599E4ull, 0x6C617D2127798454ull},
      {"step and line tables", [] { return checksum_of(StepTargets, EmptyBoardAttacks, BetweenSquares); },
       0x64E4A347C011E6EFull, 0x64E4A347C011E6EFull},
      {"KPK bitbase", [] { return checksum_of(KpkWinBits); }, 0xC857DAC5B53BA473ull, 0xC857DAC5B53BA473ull},
      {"default evaluation weights", default_eval_weights, 0x3746CB8A5975E8AEull, 0x3746CB8A5975E8AEull},
  };
  for (const TableCase& c : cases) {
    const uint64_t expected = VANTOREL_64BIT ? c.expected_64bit : c.expected_32bit;
    const uint64_t found = c.checksum();
    EXPECT_EQ(found, expected) << c.name << ": 0x" << std::hex << found;
  }
}

}  // namespace
