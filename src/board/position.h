// The board state: pieces, bitboards, lists, castling data and the chain of state records.
#pragma once

#include <string>

#include "board/bitboard.h"
#include "board/types.h"

struct SearchThread;  // the owning search thread; the board only stores it and prefetches from its caches
class Position;

extern HashKey PieceSquareKeys[2][8][64];
extern HashKey EnPassantKeys[8];
extern HashKey CastlingKeys[16];
extern HashKey SideToMoveKey;
extern HashKey ExclusionKey;

extern int MaterialWorth[2][18];          // [0] middle game, [1] endgame, by piece code
extern const PhaseScore PieceSquareBase[6][64];
extern PhaseScore SquareBonusTable[16][64];
extern const char PieceLetters[];          // " PNBRQK  pnbrqk"

// Draws the hash keys and builds the score tables; once at start-up, after build_bitboard_tables.
void init_position_tables();

// The transposition table's cluster array, as far as make_move needs it: the table, which the board does
// not know, is built on this record and binds TableClusters to itself.
struct HashCluster;
constexpr int HashClusterBytes = 64;
struct ClusterArray {
  uint64_t cluster_count = 0;  // a power of two once sized
  HashCluster* clusters = nullptr;

  // The low half of the key picks the cluster.
  uint64_t index_of(HashKey key) const { return (cluster_count - 1) & static_cast<uint32_t>(key); }
};
extern ClusterArray& TableClusters;

// Prefetch hooks for make_move: the hash cluster of a key, and the owner's material and pawn cache
// entries. The cluster's is inline: make_move calls it at every node, and a call of its own cost more
// than the prefetch. Always inlined, since the compiler drops a call whose only effect is a prefetch.
#if defined(__GNUC__) || defined(__clang__)
[[gnu::always_inline]]
#endif
inline void prefetch_hash_cluster(HashKey key) {
#if VANTOREL_64BIT && (defined(__GNUC__) || defined(__clang__))
  const ClusterArray& table = TableClusters;
  if (!table.clusters) return;
  __builtin_prefetch(reinterpret_cast<const char*>(table.clusters) + table.index_of(key) * HashClusterBytes);
#else
  (void)key;
#endif
}
void prefetch_thread_caches(const SearchThread* owner, HashKey material_key, HashKey pawn_key);

// Per-move state. The fields from pawn_key to ep_square are copied into the next record by make_move.
struct StateRecord {
  HashKey pawn_key;
  HashKey material_key;
  int non_pawn_material[2];
  int castling_rights;
  int fifty_move_counter;
  int plies_since_null;
  PhaseScore psq_score;
  int ep_square;
  // computed anew for every move
  HashKey key;
  Bitboard checkers;
  int captured_type;
  StateRecord* previous;
};

// Check data for the side to move, built before making moves to tell cheaply whether a move checks.
struct CheckContext {
  explicit CheckContext(const Position& pos);
  Bitboard discovered_candidates;
  Bitboard pinned;
  Bitboard check_squares[8];
  int enemy_king_square;
};

struct NullMoveBackup {
  HashKey key;
  int ep_square;
  int fifty_move_counter;
  int plies_since_null;
};

class Position {
 public:
  Position() = default;
  // Copying gives the copy its own first record (a copy of the source's current one, still linking
  // into the source's history) and a node count of 0; the source's records must outlive the copy.
  Position(const Position& other);
  Position& operator=(const Position& other);
  // The split-node copy: as above, owned by the given thread.
  Position(const Position& other, SearchThread* owner);

  // Replaces the whole position. Returns false, leaving the position as it was, when the text cannot
  // describe a position the board can hold: a placement that is not eight ranks of eight squares or holds
  // an unknown character, not exactly one king a side, more than 16 pieces or 8 pawns a side, or more
  // promoted pieces than missing pawns. Castling letters without an own rook on that side of a king on
  // its back rank, and an en-passant square that no double step can have made, are dropped; the
  // counters are clamped. Pawns on the back ranks and a capturable king are accepted (internal use).
  bool set_from_fen(const std::string& fen, bool chess960, SearchThread* owner);
  // The extra checks for positions from outside: no pawn on rank 1 or 8, the side not to move not in check.
  bool is_sound_for_play() const;
  std::string write_fen() const;
  void add_castling_right(Color c, Square rook_square);
  Bitboard attackers_of(Square s, Bitboard occupancy) const;
  void mirror_colours();
  // Key, pawn key, material key, piece-square score, non-pawn material and checkers computed from the
  // pieces, the side to move and the current record's castling rights and en-passant square, into the
  // given record (its other fields are left alone).
  void compute_from_scratch(StateRecord& out) const;

  // --- queries ---
  Bitboard pieces() const { return by_type[0]; }
  Bitboard pieces(Color c) const { return by_colour[c]; }
  Bitboard pieces_of_type(PieceType pt) const { return by_type[pt]; }
  Bitboard pieces_of_type(PieceType a, PieceType b) const { return by_type[a] | by_type[b]; }
  Bitboard pieces(Color c, PieceType pt) const { return by_colour[c] & by_type[pt]; }
  Bitboard pieces(Color c, PieceType a, PieceType b) const { return by_colour[c] & (by_type[a] | by_type[b]); }
  Piece piece_on(Square s) const { return board[s]; }
  bool is_empty(Square s) const { return board[s] == NoPiece; }
  Square king_square(Color c) const { return piece_list[c][King][0]; }
  bool in_check() const { return st->checkers != 0; }
  HashKey key() const { return st->key; }
  HashKey pawn_key() const { return st->pawn_key; }
  HashKey material_key() const { return st->material_key; }
  int game_ply() const { return start_ply + st->plies_since_null; }

  // --- placing pieces: board, bitboards, lists and slots together ---
  // A piece joins the end of its list; leaving moves the list's last entry into the vacated slot.
  void put_piece(Piece pc, Square s) {
    const Color c = colour_of(pc);
    const PieceType pt = type_of(pc);
    board[s] = pc;
    by_type[0] |= SquareBits[s];
    by_type[pt] |= SquareBits[s];
    by_colour[c] |= SquareBits[s];
    list_slot[s] = piece_count[c][pt]++;
    piece_list[c][pt][list_slot[s]] = s;
  }
  void remove_piece(Square s) {
    const Piece pc = board[s];
    const Color c = colour_of(pc);
    const PieceType pt = type_of(pc);
    board[s] = NoPiece;
    by_type[0] ^= SquareBits[s];
    by_type[pt] ^= SquareBits[s];
    by_colour[c] ^= SquareBits[s];
    const Square last = piece_list[c][pt][--piece_count[c][pt]];
    list_slot[last] = list_slot[s];
    piece_list[c][pt][list_slot[last]] = last;
    piece_list[c][pt][piece_count[c][pt]] = NoSquare;
  }
  void move_piece(Square from, Square to) {
    const Piece pc = board[from];
    const Bitboard both = SquareBits[from] | SquareBits[to];
    by_type[0] ^= both;
    by_type[type_of(pc)] ^= both;
    by_colour[colour_of(pc)] ^= both;
    board[to] = pc;
    board[from] = NoPiece;
    list_slot[to] = list_slot[from];
    piece_list[colour_of(pc)][type_of(pc)][list_slot[to]] = to;
  }

  // --- making and taking back moves ---
  Bitboard pinned_mask() const;
  // Inline because the searches ask it of nearly every move and most answers are a plain "no": a
  // normal move of a piece that stands on no check square and uncovers no line.
  bool move_checks(Move m, const CheckContext& ci) const {
    const Square from = move_from(m);
    if (has_square(ci.check_squares[type_of(board[from])], move_to(m))) return true;
    if (move_kind(m) == MoveNormal && !has_square(ci.discovered_candidates, from)) return false;
    return move_checks_otherwise(m, ci);
  }
  // The rest of move_checks: discovered checks and the special move kinds, for a move that gives no
  // direct check.
  bool move_checks_otherwise(Move m, const CheckContext& ci) const;
  void make_move(Move m, StateRecord& ns, const CheckContext& ci, bool gives_check);
  void make_move(Move m, StateRecord& ns);
  // Inline for normal moves, which are nearly all that the searches take back.
  void take_back_move(Move m) {
    side_to_move ^= 1;
    if (move_kind(m) == MoveNormal) {
      move_piece(move_to(m), move_from(m));
      if (st->captured_type) put_piece(make_piece(side_to_move ^ 1, st->captured_type), move_to(m));
    } else {
      take_back_special_move(m);
    }
    st = st->previous;
  }
  // The pieces of a castling, promotion or en-passant capture put back; take_back_move has already
  // restored the side to move and steps back the record afterwards.
  void take_back_special_move(Move m);
  void make_null_move(NullMoveBackup& backup);
  void take_back_null_move(const NullMoveBackup& backup);

  // --- legality and perft ---
  // Inline for the common answer: a move that cannot expose its own king is legal.
  bool is_legal(Move m, Bitboard pinned) const;
  // The rest of is_legal: en passant, king moves and pinned pieces.
  bool is_legal_otherwise(Move m, Bitboard pinned) const;
  // Leaf count of the legal-move tree, depth in half plies. An odd depth counts as the next whole ply
  // (1 as 2, 3 as 4); a depth of 0 or less is the position itself, 1 leaf. Every depth ends.
  uint64_t count_perft_leaves(Depth depth);

  // --- validation, exchange value, draw rules ---
  bool is_plausible(Move m) const;
  bool legal_list_contains(Move m) const;
  Value exchange_value(Move m) const;
  // Inline for the common answer: with pawns on the board, the fifty-move count below 100 and fewer
  // than four reversible plies (or no repetition asked for), there is no draw.
  bool is_rule_draw(bool skip_repetition) const {
    if (by_type[Pawn] && st->fifty_move_counter < 100 &&
        (skip_repetition || st->fifty_move_counter < 4 || st->plies_since_null < 4))
      return false;
    return is_rule_draw_otherwise(skip_repetition);
  }
  // The whole draw test, for the positions the inline part leaves open.
  bool is_rule_draw_otherwise(bool skip_repetition) const;

  // Fields, in this order; read directly by the rest of the engine.
  int board[64];
  Bitboard by_type[8];
  Bitboard by_colour[2];
  int piece_count[2][8];
  int piece_list[2][8][16];
  int list_slot[64];
  int castling_mask[64];
  int castling_rook_square[4];
  Bitboard castling_path[4];
  StateRecord start_state;
  uint64_t nodes = 0;
  int start_ply = 0;
  int side_to_move = White;
  SearchThread* thread = nullptr;
  StateRecord* st = &start_state;
  int chess960 = 0;
};

// Pieces of `blockers_colour` that stand alone between a slider of `sliders_colour` and the square.
inline Bitboard lone_blockers(const Position& pos, Square target, Color sliders_colour, Color blockers_colour) {
  Bitboard sliders = (pos.pieces(sliders_colour, Rook, Queen) & EmptyBoardAttacks[Rook][target]) |
                     (pos.pieces(sliders_colour, Bishop, Queen) & EmptyBoardAttacks[Bishop][target]);
  Bitboard result = 0;
  while (sliders) {
    const Bitboard between = BetweenSquares[target][pop_lsb(sliders)] & pos.pieces();
    if (between && !more_than_one(between) && (between & pos.pieces(blockers_colour))) result |= between;
  }
  return result;
}

// Only a king move, an en-passant capture or a move of a pinned piece can leave its own king attacked.
inline bool may_expose_king(Move m, Square king, Bitboard pinned) {
  const Square from = move_from(m);
  return from == king || move_kind(m) == MoveEnPassant || has_square(pinned, from);
}

inline bool Position::is_legal(Move m, Bitboard pinned) const {
  return !may_expose_king(m, king_square(side_to_move), pinned) || is_legal_otherwise(m, pinned);
}

// Inline, as the searches build one at every node and a call cost about a fifth of the work.
inline CheckContext::CheckContext(const Position& pos) {
  const Color us = pos.side_to_move;
  const Color them = us ^ 1;
  enemy_king_square = pos.king_square(them);
  pinned = lone_blockers(pos, pos.king_square(us), them, us);
  discovered_candidates = lone_blockers(pos, enemy_king_square, us, us);
  check_squares[NoPieceType] = 0;
  check_squares[Pawn] = StepTargets[make_piece(them, Pawn)][enemy_king_square];
  check_squares[Knight] = StepTargets[Knight][enemy_king_square];
  check_squares[Bishop] = bishop_attacks(enemy_king_square, pos.pieces());
  check_squares[Rook] = rook_attacks(enemy_king_square, pos.pieces());
  check_squares[Queen] = check_squares[Bishop] | check_squares[Rook];
  check_squares[King] = 0;
  check_squares[7] = 0;
}
