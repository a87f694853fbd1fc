// Basic types shared by every part of the engine: squares, pieces, moves, values.
#pragma once

#include <cstdint>

using Bitboard = uint64_t;
using HashKey = uint64_t;

// Squares a1 = 0 ... h8 = 63; files and ranks 0-7.
using Square = int;
using File = int;
using Rank = int;
constexpr Square NoSquare = 64;

constexpr File file_of(Square s) { return s & 7; }
constexpr Rank rank_of(Square s) { return s >> 3; }
constexpr Square make_square(File f, Rank r) { return r * 8 + f; }

using Color = int;
constexpr Color White = 0;
constexpr Color Black = 1;

using PieceType = int;
constexpr PieceType NoPieceType = 0;
constexpr PieceType Pawn = 1;
constexpr PieceType Knight = 2;
constexpr PieceType Bishop = 3;
constexpr PieceType Rook = 4;
constexpr PieceType Queen = 5;
constexpr PieceType King = 6;

// A piece code is colour * 8 + type; 16 marks an empty square.
using Piece = int;
constexpr Piece NoPiece = 16;
constexpr Piece make_piece(Color c, PieceType pt) { return c * 8 + pt; }
constexpr PieceType type_of(Piece p) { return p & 7; }
constexpr Color colour_of(Piece p) { return p >> 3; }

// Relative rank of a square seen from colour c (0 = own back rank).
constexpr Rank relative_rank(Color c, Square s) { return c == White ? rank_of(s) : 7 - rank_of(s); }
// The square seen from colour c: Black's squares are mirrored vertically.
constexpr Square relative_square(Color c, Square s) { return s ^ (c * 56); }

// Move: target in bits 0-5, origin in bits 6-11, promotion type - 2 in bits 12-13, kind in bits 14-15.
using Move = int;
constexpr Move NoMove = 0;
constexpr Move NullMove = 65;

constexpr int MoveNormal = 0;
constexpr int MovePromotion = 1;
constexpr int MoveEnPassant = 2;
constexpr int MoveCastling = 3;

constexpr Square move_to(Move m) { return m & 63; }
constexpr Square move_from(Move m) { return (m >> 6) & 63; }
constexpr int move_kind(Move m) { return (m >> 14) & 3; }
constexpr PieceType promotion_type(Move m) { return ((m >> 12) & 3) + 2; }
constexpr Move make_move_code(Square from, Square to) { return to | (from << 6); }
constexpr Move make_promotion_code(Square from, Square to, PieceType pt) {
  return to | (from << 6) | (MovePromotion << 14) | ((pt - 2) << 12);
}
constexpr Move make_en_passant_code(Square from, Square to) { return to | (from << 6) | (MoveEnPassant << 14); }
// The square of the pawn an en-passant capture takes: on the target's file, beside the origin.
constexpr Square en_passant_capture_square(Move m) { return make_square(file_of(move_to(m)), rank_of(move_from(m))); }
// Castling is stored as the king moving onto its own rook's square.
constexpr Move make_castling_code(Square king, Square rook) { return rook | (king << 6) | (MoveCastling << 14); }

struct ScoredMove {
  Move move;
  int score;
};

// Capacity of every move array. A legal position can have 218 legal moves and the FEN reader's
// piece limits allow at most a few hundred pseudo-legal ones, so 512 can never overflow.
constexpr int MaxMoves = 512;

// Castling rights as a 4-bit set; right index i = 2 * colour + side (king side 0) is bit 1 << i.
constexpr int WhiteKingSide = 1;
constexpr int WhiteQueenSide = 2;
constexpr int BlackKingSide = 4;
constexpr int BlackQueenSide = 8;
// Both rights of one colour.
constexpr int castling_rights_of(Color c) {
  return c == White ? WhiteKingSide | WhiteQueenSide : BlackKingSide | BlackQueenSide;
}

// Values in internal units.
using Value = int;
// What each piece is worth in the middle game and the endgame (MaterialWorth holds them by piece code).
// Scores shown to the user count in hundredths of the middle-game pawn.
constexpr Value PawnValueMg = 198, KnightValueMg = 817, BishopValueMg = 836, RookValueMg = 1270, QueenValueMg = 2521;
constexpr Value PawnValueEg = 258, KnightValueEg = 846, BishopValueEg = 857, RookValueEg = 1278, QueenValueEg = 2558;
constexpr Value ValueDraw = 0;
constexpr Value ValueKnownWin = 15000;
constexpr Value ValueMate = 30000;
constexpr Value ValueInfinite = 30001;
constexpr Value ValueNone = 30002;
constexpr Value ValueMateThreshold = 29900;  // values this large in magnitude are mate scores

// Scaling of the endgame half of an evaluation, in 64ths.
using ScaleFactor = int;
constexpr ScaleFactor ScaleDraw = 0;
constexpr ScaleFactor ScaleNormal = 64;
constexpr ScaleFactor ScaleMax = 128;
constexpr ScaleFactor ScaleNone = 255;

// A middle-game and an endgame value in one int: (mg << 16) + eg, the low half read as signed 16 bits.
using PhaseScore = int;
constexpr PhaseScore S(int mg, int eg) { return mg * 65536 + eg; }
constexpr int mg(PhaseScore v) { return (v + 32768) >> 16; }
constexpr int eg(PhaseScore v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu)); }

// Search depth in half plies.
using Depth = int;
constexpr Depth DepthPerPly = 2;
