// Books written byte by byte for the book tests: records in the Polyglot layout and moves in its
// move field.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/position.h"

namespace book_test {

struct RawEntry {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
};

// "e2e4" in the book's move field, with the promotion field (1 knight ... 4 queen) in bits 12-14.
inline uint16_t book_move(const std::string& text, int promotion = 0) {
  const int from = (text[0] - 'a') + 8 * (text[1] - '1'), to = (text[2] - 'a') + 8 * (text[3] - '1');
  return static_cast<uint16_t>(to | (from << 6) | (promotion << 12));
}

// One 16-byte record, most significant byte first.
inline std::string record_bytes(const RawEntry& e) {
  std::string bytes;
  for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>(e.key >> shift);
  bytes += static_cast<char>(e.move >> 8);
  bytes += static_cast<char>(e.move);
  bytes += static_cast<char>(e.weight >> 8);
  bytes += static_cast<char>(e.weight);
  bytes += std::string(4, '\x2A');  // the learn field, which the probe ignores
  return bytes;
}

// Writes the records in the order given (a book must be sorted by key) and returns the path.
inline std::string write_book_file(const std::string& path, const std::vector<RawEntry>& entries) {
  std::string bytes;
  for (const RawEntry& e : entries) bytes += record_bytes(e);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Debian's gnuchess-book; the tests that need it skip when it is not installed.
inline const char* const RealBookPath = "/usr/share/games/gnuchess/book.bin";

// The book's moves for a key, read with a plain scan of the whole file, as coordinate text (the king
// onto its rook as the two-square king move), with their weights.
inline std::map<std::string, int> scanned_moves(const std::string& bytes, uint64_t key, const Position& pos) {
  std::map<std::string, int> moves;
  for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
    uint64_t k = 0;
    for (int i = 0; i < 8; ++i) k = (k << 8) | static_cast<unsigned char>(bytes[at + i]);
    if (k != key) continue;
    const int move = (static_cast<unsigned char>(bytes[at + 8]) << 8) | static_cast<unsigned char>(bytes[at + 9]);
    const int weight = (static_cast<unsigned char>(bytes[at + 10]) << 8) | static_cast<unsigned char>(bytes[at + 11]);
    const Square to = move & 63, from = (move >> 6) & 63;
    std::string text = square_to_text(from) + square_to_text(to);
    if (type_of(pos.piece_on(from)) == King && pos.piece_on(to) == make_piece(pos.side_to_move, Rook))
      text = square_to_text(from) + square_to_text(to > from ? from + 2 : from - 2);
    if ((move >> 12) & 7) text += "nbrq"[((move >> 12) & 7) - 1];
    moves[text] = weight;
  }
  return moves;
}

}  // namespace book_test
