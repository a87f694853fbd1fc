// The opening book: moves from a file in the Polyglot format.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "board/position.h"
#include "board/random.h"

// The published random table of the Polyglot key: pieces (0-767), castling rights (768-771), the
// en-passant file (772-779) and White to move (780).
extern const uint64_t PolyglotRandoms[781];

// One record of a book file: 16 bytes, most significant byte first.
struct BookEntry {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
  uint32_t learn;
};

class PolyglotBook : private std::ifstream {
 public:
  // No file open; the pick generator is advanced by the clock, so that runs pick differently.
  PolyglotBook();
  ~PolyglotBook() override;

  // A legal move of the position from the named book, or NoMove. With pick_best the best-weighted entry
  // wins; otherwise one is drawn in proportion to the weights.
  Move probe(const Position& pos, const std::string& file_name, bool pick_best);

  // The position's Polyglot key.
  static uint64_t book_key(const Position& pos);

 private:
  void open_file(const std::string& name);
  void find_first(uint64_t key);
  BookEntry read_entry();

  RandomGenerator random;
  std::string file_name;
};

// The engine's one book, built at the first search; the object lives until exit.
PolyglotBook& static_book();
