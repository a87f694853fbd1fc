/*
 * Builds the hash keys and piece-square scores, reads and writes FEN text, and copies or
 * colour-swaps positions. init_position_tables has to run before compute_from_scratch, which reads
 * the tables it fills. Reading text fills a scratch position first with pieces, then with castling
 * rights and the en passant square, and derives hashes, scores and checkers last because they
 * depend on all of these. The pointer st selects the current record; clearing or copying a
 * position aims it at that object's own start_state.
 */
#include "board/position.h"

#include <algorithm>
#include <cstring>

#include "board/random.h"

// Indexed by colour, type and square. The material key reuses the last index as a piece count, see
// compute_from_scratch.
HashKey PieceSquareKeys[2][8][64];
// The file is enough, since the side to move settles the rank.
HashKey EnPassantKeys[8];
// Entry 0 stays zero, so a position without rights leaves the key unchanged.
HashKey CastlingKeys[16];
HashKey SideToMoveKey;
HashKey ExclusionKey;

// White entries; init_position_tables copies them to the black codes.
int MaterialWorth[2][18] = {
    {0, PawnValueMg, KnightValueMg, BishopValueMg, RookValueMg, QueenValueMg, 0},
    {0, PawnValueEg, KnightValueEg, BishopValueEg, RookValueEg, QueenValueEg, 0},
};

// Indexed by piece code and square, with material included. White entries are added as they are
// and Black entries are already negated, so a plain sum over the board is the score from White's
// side.
PhaseScore SquareBonusTable[16][64];

// The offset of a letter is its piece code: White has 1 to 6 and Black 9 to 14, the same type plus
// 8. The blanks hold the codes that are no piece, so the layout must not shift.
const char PieceLetters[] = " PNBRQK  pnbrqk";

// Every row is symmetric by file, so each rank is given as files a-d and mirrored onto e-h.
#define RANK_ROW(a, b, c, d) a, b, c, d, d, c, b, a
// The first index is the type minus one, the second the square counted from a1, seen from White's
// side. Each entry pairs a middlegame with an endgame bonus and leaves material out.
const PhaseScore PieceSquareBase[6][64] = {
    {
        // pawn, rank 1 first
        RANK_ROW(S(0, 0), S(0, 0), S(0, 0), S(0, 0)),
        RANK_ROW(S(-28, -8), S(-6, -8), S(4, -8), S(14, -8)),
        RANK_ROW(S(-28, -8), S(-6, -8), S(9, -8), S(36, -8)),
        RANK_ROW(S(-28, -8), S(-6, -8), S(17, -8), S(58, -8)),
        RANK_ROW(S(-28, -8), S(-6, -8), S(17, -8), S(36, -8)),
        RANK_ROW(S(-28, -8), S(-6, -8), S(9, -8), S(14, -8)),
        RANK_ROW(S(-28, -8), S(-6, -8), S(4, -8), S(14, -8)),
        RANK_ROW(S(0, 0), S(0, 0), S(0, 0), S(0, 0)),
    },
    {
        // knight
        RANK_ROW(S(-135, -104), S(-107, -79), S(-80, -55), S(-67, -42)),
        RANK_ROW(S(-93, -79), S(-67, -55), S(-39, -30), S(-25, -17)),
        RANK_ROW(S(-53, -55), S(-25, -30), S(1, -6), S(13, 5)),
        RANK_ROW(S(-25, -42), S(1, -17), S(27, 5), S(41, 18)),
        RANK_ROW(S(-11, -42), S(13, -17), S(41, 5), S(55, 18)),
        RANK_ROW(S(-11, -55), S(13, -30), S(41, -6), S(55, 5)),
        RANK_ROW(S(-53, -79), S(-25, -55), S(1, -30), S(13, -17)),
        RANK_ROW(S(-193, -104), S(-67, -79), S(-39, -55), S(-25, -42)),
    },
    {
        // bishop
        RANK_ROW(S(-40, -59), S(-40, -42), S(-35, -35), S(-30, -26)),
        RANK_ROW(S(-17, -42), S(0, -26), S(-4, -18), S(0, -11)),
        RANK_ROW(S(-13, -35), S(-4, -18), S(8, -11), S(4, -4)),
        RANK_ROW(S(-8, -26), S(0, -11), S(4, -4), S(17, 4)),
        RANK_ROW(S(-8, -26), S(0, -11), S(4, -4), S(17, 4)),
        RANK_ROW(S(-13, -35), S(-4, -18), S(8, -11), S(4, -4)),
        RANK_ROW(S(-17, -42), S(0, -26), S(-4, -18), S(0, -11)),
        RANK_ROW(S(-17, -59), S(-17, -42), S(-13, -35), S(-8, -26)),
    },
    {
        // rook
        RANK_ROW(S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)),
        RANK_ROW(S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)),
        RANK_ROW(S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)),
        RANK_ROW(S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)),
        RANK_ROW(S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)),
        RANK_ROW(S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)),
        RANK_ROW(S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)),
        RANK_ROW(S(-12, 3), S(-7, 3), S(-2, 3), S(2, 3)),
    },
    {
        // queen
        RANK_ROW(S(8, -80), S(8, -54), S(8, -42), S(8, -30)),
        RANK_ROW(S(8, -54), S(8, -30), S(8, -18), S(8, -6)),
        RANK_ROW(S(8, -42), S(8, -18), S(8, -6), S(8, 6)),
        RANK_ROW(S(8, -30), S(8, -6), S(8, 6), S(8, 18)),
        RANK_ROW(S(8, -30), S(8, -6), S(8, 6), S(8, 18)),
        RANK_ROW(S(8, -42), S(8, -18), S(8, -6), S(8, 6)),
        RANK_ROW(S(8, -54), S(8, -30), S(8, -18), S(8, -6)),
        RANK_ROW(S(8, -80), S(8, -54), S(8, -42), S(8, -30)),
    },
    {
        // king
        RANK_ROW(S(287, 18), S(311, 77), S(262, 105), S(214, 135)),
        RANK_ROW(S(262, 77), S(287, 135), S(238, 165), S(190, 193)),
        RANK_ROW(S(214, 105), S(238, 165), S(190, 193), S(142, 222)),
        RANK_ROW(S(190, 135), S(214, 193), S(167, 222), S(119, 251)),
        RANK_ROW(S(167, 135), S(190, 193), S(142, 222), S(94, 251)),
        RANK_ROW(S(142, 105), S(167, 165), S(119, 193), S(69, 222)),
        RANK_ROW(S(119, 77), S(142, 135), S(94, 165), S(46, 193)),
        RANK_ROW(S(94, 18), S(119, 77), S(69, 105), S(21, 135)),
    },
};
#undef RANK_ROW

// Keys come from one generator in sequence, so adding, removing or moving a draw changes the keys
// drawn after it.
void init_position_tables() {
  RandomGenerator rng;

  std::memset(PieceSquareKeys, 0, sizeof(PieceSquareKeys));
  for (Color c = White; c <= Black; ++c)
    for (PieceType pt = Pawn; pt <= King; ++pt)
      for (Square s = 0; s < 64; ++s) PieceSquareKeys[c][pt][s] = rng.next();

  for (File f = 0; f < 8; ++f) EnPassantKeys[f] = rng.next();

  // Four draws, one per single right in the order 1, 2, 4, 8; every set is the XOR of its rights.
  std::memset(CastlingKeys, 0, sizeof(CastlingKeys));
  // Counting upwards meets each single right before any larger set that contains it. Set 5, for
  // example, finds entries 1 and 4 already drawn and stores their XOR. A zero entry means not
  // drawn yet, which is why the table is cleared first.
  for (int set = 1; set < 16; ++set) {
    HashKey combined = 0;
    for (int right = 1; right < 16; right <<= 1) {
      if (!(set & right)) continue;
      if (CastlingKeys[right] == 0) CastlingKeys[right] = rng.next();
      combined ^= CastlingKeys[right];
    }
    CastlingKeys[set] = combined;
  }

  SideToMoveKey = rng.next();
  ExclusionKey = rng.next();

  std::memset(SquareBonusTable, 0, sizeof(SquareBonusTable));
  for (PieceType pt = Pawn; pt <= King; ++pt) {
    // A White piece code equals its type number, so the type can index the White entries directly.
    MaterialWorth[0][make_piece(Black, pt)] = MaterialWorth[0][pt];
    MaterialWorth[1][make_piece(Black, pt)] = MaterialWorth[1][pt];
    for (Square s = 0; s < 64; ++s) {
      const PhaseScore bonus = S(MaterialWorth[0][pt], MaterialWorth[1][pt]) + PieceSquareBase[pt - 1][s];
      SquareBonusTable[pt][s] = bonus;
      // XOR with 56 flips the rank and keeps the file: e2 is 12 and becomes 52, which is e7. A
      // black pawn on e7 therefore scores exactly the negative of a white pawn on e2.
      SquareBonusTable[make_piece(Black, pt)][s ^ 56] = -bonus;
    }
  }
}

namespace {

// The empty position with its first record current.
void clear_position(Position& p) {
  std::fill(std::begin(p.board), std::end(p.board), NoPiece);
  std::fill(std::begin(p.by_type), std::end(p.by_type), Bitboard(0));
  std::fill(std::begin(p.by_colour), std::end(p.by_colour), Bitboard(0));
  // The nested arrays are filled as one flat run from their first element, so the lengths here
  // must follow the declared dimensions.
  std::fill(&p.piece_count[0][0], &p.piece_count[0][0] + 2 * 8, 0);
  std::fill(&p.piece_list[0][0][0], &p.piece_list[0][0][0] + 2 * 8 * 16, NoSquare);
  std::fill(std::begin(p.list_slot), std::end(p.list_slot), 0);
  std::fill(std::begin(p.castling_mask), std::end(p.castling_mask), 0);
  std::fill(std::begin(p.castling_rook_square), std::end(p.castling_rook_square), 0);
  std::fill(std::begin(p.castling_path), std::end(p.castling_path), Bitboard(0));
  p.start_state = StateRecord{};
  // A zeroed field would name square 0, which is a1, so the absence of an en passant square has to
  // be set explicitly.
  p.start_state.ep_square = NoSquare;
  p.nodes = 0;
  p.start_ply = 0;
  p.side_to_move = White;
  p.thread = nullptr;
  p.st = &p.start_state;
  p.chess960 = 0;
}

// Both arguments must be different objects, because the block copies do not allow a source that
// overlaps its target; operator= handles self-assignment separately for that reason.
void copy_fields(Position& to, const Position& from) {
  std::copy(std::begin(from.board), std::end(from.board), to.board);
  std::copy(std::begin(from.by_type), std::end(from.by_type), to.by_type);
  std::copy(std::begin(from.by_colour), std::end(from.by_colour), to.by_colour);
  std::memcpy(to.piece_count, from.piece_count, sizeof(to.piece_count));
  std::memcpy(to.piece_list, from.piece_list, sizeof(to.piece_list));
  std::copy(std::begin(from.list_slot), std::end(from.list_slot), to.list_slot);
  std::copy(std::begin(from.castling_mask), std::end(from.castling_mask), to.castling_mask);
  std::copy(std::begin(from.castling_rook_square), std::end(from.castling_rook_square), to.castling_rook_square);
  std::copy(std::begin(from.castling_path), std::end(from.castling_path), to.castling_path);
  // The copy's history continues into the source's records through the current record's link.
  to.start_state = *from.st;
  to.nodes = 0;
  to.start_ply = from.start_ply;
  to.side_to_move = from.side_to_move;
  to.thread = from.thread;
  // The pointer is set to the copy's own record rather than copied, otherwise changes made through
  // one position would show up in the other.
  to.st = &to.start_state;
  to.chess960 = from.chess960;
}

// Counters are clamped while they are read, so that no later increment or doubling can overflow.
constexpr int CounterLimit = 1000000;

// Reads an optional sign and digits at `i`; false when no digits follow (the counter is missing).
bool read_counter(const std::string& text, size_t& i, int& value) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // A second index scans ahead, so a sign without digits is left unread and the value stays
  // untouched. Blanks before it have been skipped by then.
  size_t j = i;
  if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
  if (j >= text.size() || text[j] < '0' || text[j] > '9') return false;
  long long v = 0;
  // Clamping at each digit keeps the product small however long the number is, while the loop
  // still consumes all its digits: 99999999999 reads as 1000000.
  for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) v = std::min<long long>(v * 10 + (text[j] - '0'), CounterLimit);
  i = j;
  value = static_cast<int>(negative ? -v : v);
  return true;
}

// An own rook for the castling letter, on the side of the king the letter implies; NoSquare when none.
Square castling_rook_for(const Position& p, Color c, char letter) {
  // The king must already be on the board, and the letter must be upper case for either colour. A
  // king off its back rank can hold no right.
  const Rank back = c == White ? 0 : 7;
  const Square k = p.king_square(c);
  if (rank_of(k) != back) return NoSquare;
  const Piece rook = make_piece(c, Rook);
  if (letter == 'K') {
    // The scan runs from the edge towards the king, so K picks the outermost rook: with rooks on
    // f1 and h1 and the king on e1 it returns h1. A file letter A to H can name the inner one.
    for (File f = 7; f > file_of(k); --f)
      if (p.board[make_square(f, back)] == rook) return make_square(f, back);
  } else if (letter == 'Q') {
    for (File f = 0; f < file_of(k); ++f)
      if (p.board[make_square(f, back)] == rook) return make_square(f, back);
  } else if (letter >= 'A' && letter <= 'H') {
    const Square r = make_square(letter - 'A', back);
    if (p.board[r] == rook && file_of(r) != file_of(k)) return r;
  }
  return NoSquare;
}

// Every piece beyond the starting set must be paid for by a missing pawn. Three queens make two
// extras, which fit beside six pawns (8 - 6 = 2) but not beside seven.
bool material_fits(const Position& p) {
  for (Color c = White; c <= Black; ++c) {
    const int* n = p.piece_count[c];
    if (n[King] != 1 || n[Pawn] > 8) return false;
    const int extras = std::max(n[Queen] - 1, 0) + std::max(n[Rook] - 2, 0) + std::max(n[Bishop] - 2, 0) +
                       std::max(n[Knight] - 2, 0);
    if (extras > 8 - n[Pawn]) return false;
  }
  return true;
}

}  // namespace

Position::Position(const Position& other) { copy_fields(*this, other); }

// Self-assignment is not a no-op: it pulls the current record into start_state and resets the node
// count, so the object ends in the same state as after a copy from elsewhere.
Position& Position::operator=(const Position& other) {
  if (this != &other) {
    copy_fields(*this, other);
  } else {
    start_state = *st;
    nodes = 0;
    st = &start_state;
  }
  return *this;
}

Position::Position(const Position& other, SearchThread* owner) {
  copy_fields(*this, other);
  thread = owner;
}

// Only a bad placement or impossible material returns false. Later fields fall back instead:
// unusable castling letters and en passant squares are dropped, and missing counters count as
// zero.
bool Position::set_from_fen(const std::string& fen, bool is_chess960, SearchThread* owner) {
  // Read into a scratch position so that refused text leaves this one untouched.
  Position p;
  clear_position(p);
  const size_t n = fen.size();
  size_t i = 0;

  // Placement: eight ranks of exactly eight squares, '/' between them, nothing else.
  int file = 0, rank = 7;
  int pieces_of[2] = {0, 0};
  for (; i < n && fen[i] != ' '; ++i) {
    const char ch = fen[i];
    if (ch >= '1' && ch <= '8') {
      file += ch - '0';
      // A digit may fill the rank exactly but not pass it: 44 is accepted, while ppp6 reaches 9
      // and is refused.
      if (file > 8) return false;
    } else if (ch == '/') {
      // A slash is valid only after a full rank and never after rank 1, which keeps the rank from
      // going below zero.
      if (file != 8 || rank == 0) return false;
      --rank;
      file = 0;
    } else {
      // strchr also matches the terminating zero, so a zero character has to be turned away
      // beforehand. Blanks end the loop, so a match is always a real piece code.
      const char* letter = ch == '\0' ? nullptr : std::strchr(PieceLetters, ch);
      if (!letter || file > 7) return false;
      const Piece pc = static_cast<Piece>(letter - PieceLetters);
      // Refusing the 17th piece of a side keeps every piece list within its 16 entries.
      if (pieces_of[colour_of(pc)]++ == 16) return false;
      p.put_piece(pc, make_square(file, rank));
      ++file;
    }
  }
  // The material test also guarantees one king per side, which the castling and check code below
  // relies on when it asks for the king's square.
  if (rank != 0 || file != 8 || !material_fits(p)) return false;
  if (i < n) ++i;  // the blank after the placement

  // Side to move: "w" is White, anything else (or nothing) Black; then the separating character.
  p.side_to_move = i < n && fen[i] == 'w' ? White : Black;
  if (i < n) ++i;
  if (i < n) ++i;

  // Castling: a letter grants a right only for an own rook on the side of the king it names.
  for (; i < n && fen[i] != ' '; ++i) {
    char ch = fen[i];
    const Color c = ch >= 'a' && ch <= 'z' ? Black : White;
    if (c == Black) ch = static_cast<char>(ch - 'a' + 'A');
    const Square r = castling_rook_for(p, c, ch);
    // This also skips the dash that stands for no rights.
    if (r == NoSquare) continue;
    const int side = r < p.king_square(c) ? 1 : 0;
    // The bit layout is that of add_castling_right: 1 and 2 for White's king and queen side, 4 and
    // 8 for Black's.
    if (p.st->castling_rights & (1 << (2 * c + side))) continue;  // the first letter for a side holds
    p.add_castling_right(c, r);
  }
  if (i < n) ++i;

  // En passant: kept only where the last move can have been a double step that a pawn can answer.
  if (i < n) {
    const char col = fen[i++];
    if (col >= 'a' && col <= 'h' && i < n) {
      const char row = fen[i++];
      const Color us = p.side_to_move;
      if (row == (us == White ? '6' : '3')) {
        const Square ep = make_square(col - 'a', row - '1');
        // This is the direction in which the side to move advances. With White to move and e6
        // given, e7 and e6 must be empty, a black pawn must stand on e5, and a white pawn must
        // attack e6. Pins are not considered. Since the file enters the key, dropping an unusable
        // square gives the same key as a dash.
        const int up = us == White ? 8 : -8;
        const Color them = us ^ 1;
        if (p.board[ep] == NoPiece && p.board[ep + up] == NoPiece && p.board[ep - up] == make_piece(them, Pawn) &&
            (p.attackers_of(ep, p.pieces()) & p.pieces(us, Pawn)))
          p.st->ep_square = ep;
      }
    }
  }

  int fifty = 0, fullmove = 0;
  // The move number is tried only when the fifty-move count was present, so a single number is
  // taken as that count.
  if (read_counter(fen, i, fifty)) read_counter(fen, i, fullmove);
  p.st->fifty_move_counter = std::clamp(fifty, 0, CounterLimit);
  fullmove = std::clamp(fullmove, 0, CounterLimit);
  // Plies count from zero at White's first move: move 3 with Black to move gives 2 * 2 + 1 = 5.
  // Move number 0 is treated like 1.
  p.start_ply = std::max(2 * (fullmove - 1), 0) + (p.side_to_move == Black ? 1 : 0);

  p.compute_from_scratch(p.start_state);
  p.thread = owner;
  p.chess960 = is_chess960 ? 1 : 0;
  *this = p;
  return true;
}

// These conditions are separate from set_from_fen, which accepts such positions: no pawn on the
// first or last rank, and the side that has just moved must not have left its king in check.
bool Position::is_sound_for_play() const {
  if (pieces_of_type(Pawn) & (RankMask[0] | RankMask[7])) return false;
  const Color them = side_to_move ^ 1;
  return !(attackers_of(king_square(them), pieces()) & pieces(side_to_move));
}

// Writes only the derived fields. Rights and the en passant square are read from the current
// record, so they must be set beforehand; `out` may be that same record because neither is
// overwritten.
void Position::compute_from_scratch(StateRecord& out) const {
  out.key = 0;
  out.pawn_key = 0;
  out.material_key = 0;
  out.psq_score = 0;
  for (Bitboard b = pieces(); b;) {
    const Square s = pop_lsb(b);
    const Piece pc = board[s];
    out.key ^= PieceSquareKeys[colour_of(pc)][type_of(pc)][s];
    if (type_of(pc) == Pawn) out.pawn_key ^= PieceSquareKeys[colour_of(pc)][Pawn][s];
    out.psq_score += SquareBonusTable[pc][s];
  }
  for (Color c = White; c <= Black; ++c) {
    // The key depends on counts alone. Two white knights contribute their entries 0 and 1 wherever
    // they stand, so gaining or losing one toggles a single entry. Kings are left out, as each
    // side has one.
    for (PieceType pt = Pawn; pt <= Queen; ++pt)
      for (int i = 0; i < piece_count[c][pt]; ++i) out.material_key ^= PieceSquareKeys[c][pt][i];
    out.non_pawn_material[c] = 0;
    for (PieceType pt = Knight; pt <= Queen; ++pt) out.non_pawn_material[c] += piece_count[c][pt] * MaterialWorth[0][pt];
  }
  out.key ^= CastlingKeys[st->castling_rights];
  if (st->ep_square != NoSquare) out.key ^= EnPassantKeys[file_of(st->ep_square)];
  if (side_to_move == Black) out.key ^= SideToMoveKey;
  out.checkers = attackers_of(king_square(side_to_move), pieces()) & pieces(side_to_move ^ 1);
}

// Needs the king on its square already, because the side is worked out from whether the rook
// stands left or right of it.
void Position::add_castling_right(Color c, Square rook_square) {
  const Square k = king_square(c);
  const int side = k >= rook_square ? 1 : 0;
  const int index = 2 * c + side;
  const int bit = 1 << index;
  st->castling_rights |= bit;
  // The king's square gathers the bits of both sides. With both White rights in standard chess, e1
  // holds 3, h1 holds 1 and a1 holds 2.
  castling_mask[k] |= bit;
  castling_mask[rook_square] |= bit;
  castling_rook_square[index] = rook_square;

  const Rank back = c == White ? 0 : 7;
  const Square king_target = make_square(side == 0 ? 6 : 2, back);
  const Square rook_target = make_square(side == 0 ? 5 : 3, back);
  Bitboard path = 0;
  // The path joins the rook's and the king's routes, ends included, and then drops their own
  // starting squares. For a king on e1 and a rook on a1 this leaves b1, c1 and d1; b1 counts
  // because the rook crosses it.
  for (Square s = std::min(rook_square, rook_target); s <= std::max(rook_square, rook_target); ++s) path |= SquareBits[s];
  for (Square s = std::min(k, king_target); s <= std::max(k, king_target); ++s) path |= SquareBits[s];
  castling_path[index] = path & ~(SquareBits[k] | SquareBits[rook_square]);
}

std::string Position::write_fen() const {
  std::string fen;
  for (Rank r = 7; r >= 0; --r) {
    int empty = 0;
    for (File f = 0; f < 8; ++f) {
      const Piece pc = board[make_square(f, r)];
      if (pc == NoPiece) {
        ++empty;
        continue;
      }
      // A run of empty squares is written only once a piece or the end of the rank closes it.
      if (empty) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += PieceLetters[pc];
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (r > 0) fen += '/';
  }
  fen += side_to_move == White ? " w " : " b ";

  static const char StandardLetters[] = "KQkq";
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    if (!(st->castling_rights & (1 << i))) continue;
    any = true;
    // File letters name the rook itself, which K or Q could not do if two rooks stood on the same
    // side of the king.
    if (chess960)
      fen += static_cast<char>((i < 2 ? 'A' : 'a') + file_of(castling_rook_square[i]));
    else
      fen += StandardLetters[i];
  }
  if (!any) fen += '-';

  if (st->ep_square == NoSquare) {
    fen += " - ";
  } else {
    fen += ' ';
    fen += static_cast<char>('a' + file_of(st->ep_square));
    fen += static_cast<char>('1' + rank_of(st->ep_square));
    fen += ' ';
  }
  fen += std::to_string(st->fifty_move_counter);
  fen += ' ';
  // Reverses the sum in set_from_fen: a start_ply of 5 with Black to move gives 1 + (5 - 1) / 2 =
  // 3.
  fen += std::to_string(1 + (start_ply - (side_to_move == Black ? 1 : 0)) / 2);
  return fen;
}

// Looks outwards from the target: a piece on `s` reaches the squares from which its like attacks
// `s`. Pawns need the opposite colour's steps, so White's steps from e4, d5 and f5, find black
// pawns. Both colours are returned and callers mask the side they want. Sliders see the occupancy
// passed in, which may differ from the board.
Bitboard Position::attackers_of(Square s, Bitboard occupancy) const {
  return (StepTargets[make_piece(White, Pawn)][s] & pieces(Black, Pawn)) |
         (StepTargets[make_piece(Black, Pawn)][s] & pieces(White, Pawn)) |
         (StepTargets[Knight][s] & by_type[Knight]) | (StepTargets[King][s] & by_type[King]) |
         (rook_attacks(s, occupancy) & (by_type[Rook] | by_type[Queen])) |
         (bishop_attacks(s, occupancy) & (by_type[Bishop] | by_type[Queen]));
}

void Position::mirror_colours() {
  // Clearing zeroes the node count and copying does not carry it over, so it is saved separately.
  const uint64_t kept_nodes = nodes;
  const Position old(*this);  // its first record holds the current record's values
  clear_position(*this);

  side_to_move = old.side_to_move ^ 1;
  chess960 = old.chess960;
  thread = old.thread;
  nodes = kept_nodes;
  start_ply = old.start_ply + old.st->plies_since_null;

  for (Square s = 0; s < 64; ++s)
    if (old.board[s] != NoPiece) put_piece(old.board[s] ^ 8, s ^ 56);

  // The pieces stand before the rights are granted, since a right needs its king.
  for (int i = 0; i < 4; ++i)
    if (old.st->castling_rights & (1 << i)) add_castling_right((i >> 1) ^ 1, old.castling_rook_square[i] ^ 56);

  // NoSquare is kept out of the XOR, which would turn it into a different value.
  st->ep_square = old.st->ep_square == NoSquare ? NoSquare : old.st->ep_square ^ 56;
  compute_from_scratch(start_state);
}
