// Coordinate and standard algebraic move text, and UCI score text.
#include "board/notation.h"

#include <cctype>

#include "board/movegen.h"

std::string square_to_text(Square s) {
  return {static_cast<char>('a' + file_of(s)), static_cast<char>('1' + rank_of(s))};
}

// A castling move from e1 to h1 prints as e1g1 in standard chess and as e1h1 when chess960 is set,
// because only the first form has its destination replaced.
std::string move_to_text(Move m, bool chess960) {
  if (m == NoMove) return "(none)";
  if (m == NullMove) return "0000";
  const Square from = move_from(m);
  Square to = move_to(m);
  // Standard castling is written as the king's own step to the g- or c-file.
  if (move_kind(m) == MoveCastling && !chess960) to = make_square(from < to ? 6 : 2, rank_of(from));
  std::string text = square_to_text(from) + square_to_text(to);
  // The Black code is used for either side because it selects the lower-case letter, as in e7e8q.
  if (move_kind(m) == MovePromotion) text += PieceLetters[make_piece(Black, promotion_type(m))];
  return text;
}

// Each legal move is printed with move_to_text and compared, so castling has to be spelled in the
// form that the position's chess960 flag selects.
Move move_from_text(const Position& pos, std::string& word) {
  if (word.size() == 5) word[4] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[4])));
  const LegalMoveList legal(pos);
  for (const ScoredMove* p = legal.moves; p != legal.end; ++p)
    if (move_to_text(p->move, pos.chess960) == word) return p->move;
  return NoMove;
}

std::string move_to_algebraic(Position& root, Move m) {
  if (m == NoMove) return "(none)";
  if (m == NullMove) return "(null)";
  const Square from = move_from(m), to = move_to(m);
  std::string text;

  if (move_kind(m) == MoveCastling) {
    text = from < to ? "O-O" : "O-O-O";
  } else {
    const Piece pc = root.piece_on(from);
    // En passant lands on an empty square, so occupancy alone would miss that capture.
    const bool capture = !root.is_empty(to) || move_kind(m) == MoveEnPassant;
    if (type_of(pc) == Pawn) {
      if (capture) text += static_cast<char>('a' + file_of(from));
    } else {
      text += PieceLetters[type_of(pc)];
      // Twins that can legally reach the same square make the move ambiguous; a pinned twin cannot.
      Bitboard twins = root.pieces(root.side_to_move, type_of(pc)) & attacks_by_piece(pc, to, root.pieces()) &
                       ~SquareBits[from];
      if (twins) {
        const Bitboard pinned = root.pinned_mask();
        bool ambiguous = false, same_file = false, same_rank = false;
        while (twins) {
          const Square twin = pop_lsb(twins);
          if (!root.is_legal(make_move_code(twin, to), pinned)) continue;
          ambiguous = true;
          same_file |= file_of(twin) == file_of(from);
          same_rank |= rank_of(twin) == rank_of(from);
        }
        if (ambiguous) {
          // The file is preferred, then the rank, then both. Knights on b1 and f3 give Nbd2, while
          // rooks on a1 and a5 meeting on a3 share a file and give R1a3.
          if (!same_file)
            text += static_cast<char>('a' + file_of(from));
          else if (same_rank)
            text += square_to_text(from);
          else
            text += static_cast<char>('1' + rank_of(from));
        }
      }
    }
    if (capture) text += 'x';
    text += square_to_text(to);
    if (move_kind(m) == MovePromotion) {
      text += '=';
      text += PieceLetters[promotion_type(m)];
    }
  }

  const CheckContext ci(root);
  if (root.move_checks(m, ci)) {
    StateRecord record;
    root.make_move(m, record, ci, true);
    // The side to move is in check here, so an empty list means mate and cannot be stalemate.
    text += LegalMoveList(root).size() == 0 ? '#' : '+';
    root.take_back_move(m);
  }
  return text;
}

std::string score_to_text(Value v, Value alpha, Value beta) {
  std::string text;
  // Halving turns a distance in plies into moves, and a losing score keeps its minus sign: v =
  // -ValueMate + 4 gives -4 / 2, written as mate -2.
  if (v <= -ValueMateThreshold || v >= ValueMateThreshold)
    text = "mate " + std::to_string(v > 0 ? (ValueInfinite - v) / 2 : (-ValueMate - v) / 2);
  else
    text = "cp " + std::to_string(v * 100 / PawnValueMg);
  if (v >= beta)
    text += " lowerbound";
  else if (v <= alpha)
    text += " upperbound";
  return text;
}
