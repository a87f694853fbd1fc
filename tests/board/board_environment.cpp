// Builds the board's start-up tables once before any test of the executable runs.
#include <gtest/gtest.h>

#include "board/bitboard.h"
#include "board/position.h"

namespace {

struct BoardTablesEnvironment : testing::Environment {
  void SetUp() override {
    build_bitboard_tables();
    init_position_tables();
  }
};

[[maybe_unused]] testing::Environment* const board_tables = testing::AddGlobalTestEnvironment(new BoardTablesEnvironment);

}  // namespace
