#include "search/book.h"

#include <filesystem>
#include <system_error>

#include "board/movegen.h"
#include "interface/console.h"

namespace {

constexpr int EntryBytes = 16;
constexpr Move SquareAndPromotionBits = 0x3FFF;  // target, origin and promotion piece; not the kind

// Bits 12-14 of a book move name the promotion piece (1 knight ... 4 queen); the engine's move keeps
// the piece in bits 12-13 and marks the kind.
Move from_book_move(uint16_t book_move) {
  const int promotion = (book_move >> 12) & 7;
  if (promotion == 0) return book_move;
  return (book_move & 0xFFF) | (((promotion - 1) & 3) << 12) | (MovePromotion << 14);
}

// The legal move with the book move's squares and promotion piece: a normal book move thus also
// names an en-passant capture or a castling move, which the book stores as the king onto its rook.
Move matching_legal_move(const Position& pos, Move book_move) {
  const LegalMoveList legal(pos);
  for (const ScoredMove* m = legal.moves; m != legal.end; ++m)
    if ((m->move & SquareAndPromotionBits) == (book_move & SquareAndPromotionBits)) return m->move;
  return NoMove;
}

}  // namespace

PolyglotBook::PolyglotBook() {
  for (int64_t skip = current_time_ms() % 10000; skip > 0; --skip) random.next();
}

PolyglotBook::~PolyglotBook() {
  if (is_open()) close();
}

PolyglotBook& static_book() {
  static PolyglotBook book;
  return book;
}

Move PolyglotBook::probe(const Position& pos, const std::string& name, bool pick_best) {
  if (name != file_name) open_file(name);
  if (file_name.empty()) return NoMove;
  clear();  // a probe that read past the last record left the stream failed

  const uint64_t key = book_key(pos);
  find_first(key);

  uint16_t best = 0;
  uint32_t sum = 0;
  uint16_t move = 0;
  for (;;) {
    const BookEntry e = read_entry();
    if (!good() || e.key != key) break;  // a short last record fails the stream and is no entry
    if (best < e.weight) best = e.weight;
    sum += e.weight;
    // One draw per entry while the sum allows it; a later pick replaces an earlier one.
    const bool drawn = sum != 0 && static_cast<uint32_t>(random.next()) % sum < e.weight;
    if (drawn || (pick_best && e.weight == best)) move = e.move;
  }
  if (move == 0) return NoMove;
  return matching_legal_move(pos, from_book_move(move));
}

void PolyglotBook::open_file(const std::string& name) {
  if (is_open()) close();
  // Only a regular file: opening a FIFO would block the search, and a directory holds no book.
  std::error_code error;
  if (std::filesystem::is_regular_file(name, error)) open(name, std::ios::in | std::ios::binary);
  file_name = is_open() ? name : std::string();
  clear();
}

uint64_t PolyglotBook::book_key(const Position& pos) {
  uint64_t key = 0;
  for (Bitboard b = pos.pieces(); b;) {
    const Square s = pop_lsb(b);
    const Piece pc = pos.piece_on(s);
    // Black pieces come first in the table's order of kinds: black pawn 0, white pawn 1, ...
    const int kind = 2 * (type_of(pc) - 1) + (colour_of(pc) == White ? 1 : 0);
    key ^= PolyglotRandoms[64 * kind + s];
  }
  for (int right = 0; right < 4; ++right)
    if (pos.st->castling_rights & (1 << right)) key ^= PolyglotRandoms[768 + right];
  // The position keeps an en-passant square only where a pawn can take, which is when the format counts it.
  if (pos.st->ep_square != NoSquare) key ^= PolyglotRandoms[772 + file_of(pos.st->ep_square)];
  if (pos.side_to_move == White) key ^= PolyglotRandoms[780];
  return key;
}

// Leaves the stream at the first record whose key is not below `key`, or at the last record when all
// are below it. Only whole records count; a file without one leaves the stream at its start, where the
// first read fails.
void PolyglotBook::find_first(uint64_t key) {
  seekg(0, std::ios::end);
  const std::streamoff size = tellg();
  const uint64_t records = size > 0 ? static_cast<uint64_t>(size) / EntryBytes : 0;
  uint64_t low = 0, high = records > 0 ? records - 1 : 0;
  while (low < high && good()) {
    const uint64_t mid = (low + high) / 2;
    seekg(static_cast<std::streamoff>(mid * EntryBytes));
    if (key <= read_entry().key)
      high = mid;
    else
      low = mid + 1;
  }
  seekg(static_cast<std::streamoff>(low * EntryBytes));
}

// Reads the record at the stream's position; a short read fails the stream (and the fields are 0).
BookEntry PolyglotBook::read_entry() {
  unsigned char bytes[EntryBytes] = {};
  read(reinterpret_cast<char*>(bytes), EntryBytes);
  if (!good()) return BookEntry{0, 0, 0, 0};
  uint64_t key = 0;
  for (int i = 0; i < 8; ++i) key = (key << 8) | bytes[i];
  BookEntry e;
  e.key = key;
  e.move = static_cast<uint16_t>((bytes[8] << 8) | bytes[9]);
  e.weight = static_cast<uint16_t>((bytes[10] << 8) | bytes[11]);
  e.learn = (uint32_t{bytes[12]} << 24) | (uint32_t{bytes[13]} << 16) | (uint32_t{bytes[14]} << 8) | bytes[15];
  return e;
}
