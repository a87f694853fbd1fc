// The node searches. One template serves the non-PV, PV and root searches so that their shared steps
// cannot drift apart; the quiescence search is one template over PV and non-PV nodes.
#include "search/search.h"

#include <algorithm>
#include <cstdlib>

#include "board/movegen.h"
#include "board/notation.h"
#include "eval/evaluate.h"
#include "interface/console.h"
#include "search/info.h"
#include "search/ordering.h"
#include "search/root_lines.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {

// --- tuning constants (values in internal units, depths in half plies) ---
constexpr Value QsFutilityMargin = 128;
constexpr Value EnPassantBonus = 258;           // a pawn's endgame value
constexpr int QsFutilityMaterial = 1270;        // more non-pawn material than this allows qs futility
constexpr Value QuietCheckMargin = 49;
constexpr Depth QsChecksDepth = -2;             // quiescence depths from here up also try quiet checks
constexpr Value RazorBase = 512;
constexpr Value RazorPerDepth = 16;
constexpr Value NoFutility = 60002;             // above every evaluation: nothing is pruned
constexpr Depth FutilityTableDepth = 13;        // deepest row of the futility margins that is read
constexpr Depth QsChecksTableDepth = -2;        // table depth of quiescence nodes that try checks or evade
constexpr Depth QsCapturesTableDepth = -4;      // and of the deeper ones
constexpr Depth NullReductionBase = 6;          // the null move searches depth - 6 - depth / 4
constexpr Depth PvInnerDeepeningReduction = 4;
constexpr Depth NullVerificationDepth = 12;
constexpr Value NullExtraReductionMargin = 198;
constexpr Value ProbCutMargin = 200;
constexpr Depth ProbCutReduction = 8;
constexpr Value InnerDeepeningMargin = 256;
constexpr Depth SingularTableDepthMargin = 6;
constexpr Depth ReducibleDepth = 6;             // late-move reductions above this depth
constexpr Depth ExchangePruningDepth = 3;
constexpr int QuietListSize = 64;
constexpr int64_t CurrmoveAfterMs = 2000;

// Prefetches the table cluster of the position after m as soon as the move is picked: the prefetch in
// make_move comes too late to hide the miss before the child probes. The key is an estimate (castling,
// promotions, en passant and lost castling rights are left out); a wrong one only fetches a cluster
// that nobody reads. Always inlined: the compiler drops a call whose only effect is a prefetch.
[[gnu::always_inline]] inline void prefetch_entry_after(const Position& pos, Move m) {
  const Square from = move_from(m), to = move_to(m);
  const Color us = pos.side_to_move;
  const PieceType mover = type_of(pos.piece_on(from)), victim = type_of(pos.piece_on(to));
  HashKey key = pos.key() ^ SideToMoveKey ^ PieceSquareKeys[us][mover][from] ^ PieceSquareKeys[us][mover][to];
  if (victim != NoPieceType) key ^= PieceSquareKeys[us ^ 1][victim][to];
  if (pos.st->ep_square != NoSquare) key ^= EnPassantKeys[file_of(pos.st->ep_square)];
  prefetch_hash_cluster(key);
}

inline bool is_mate_score(Value v) { return v >= ValueMateThreshold || v <= -ValueMateThreshold; }

// Quiet as the killers and history keep it: a normal move onto an empty square, or castling.
inline bool is_quiet_for_killers(const Position& pos, Move m) {
  return (move_kind(m) == MoveNormal && pos.is_empty(move_to(m))) || move_kind(m) == MoveCastling;
}

inline bool is_passed_pawn_push(const Position& pos, Move m) {
  const Color us = pos.side_to_move;
  return type_of(pos.piece_on(move_from(m))) == Pawn && !(PassedPawnSpan[us][move_to(m)] & pos.pieces(us ^ 1, Pawn));
}

// A normal capture that leaves only kings and pawns: its victim is all the non-pawn material left.
inline bool is_pawn_ending_capture(const Position& pos, Move m) {
  const Piece victim = pos.piece_on(move_to(m));
  return move_kind(m) == MoveNormal && victim != NoPiece && type_of(victim) != Pawn &&
         MaterialWorth[0][victim] == pos.st->non_pawn_material[White] + pos.st->non_pawn_material[Black];
}

void make_first_killer(PlyRecord* ss, Move m) {
  if (ss->killers[0] == m) return;
  ss->killers[1] = ss->killers[0];
  ss->killers[0] = m;
}

inline void raise_max_ply(SearchThread& thread, int ply) {
  if (ply > thread.max_ply.load()) thread.max_ply.store(ply);
}

inline bool stop_signalled() { return CurrentSignals.stop.load(); }

// The node limit, compared in signed 64 bits so that a negative limit stops at once.
inline void check_node_limit(const Position& pos) {
  if (CurrentLimits.nodes != 0 && static_cast<int64_t>(pos.nodes) >= CurrentLimits.nodes)
    CurrentSignals.stop.store(true);
}

inline Bound bound_for(Value best, Value given_alpha, Value beta) {
  return best > given_alpha ? (best < beta ? BoundExact : BoundLower) : BoundUpper;
}

// The static evaluation of a node not in check: the entry's when there is one, else evaluated now.
// An entry written for a position in check has no evaluation; a colliding key can bring one here.
inline bool entry_has_evaluation(const HashEntry* slot, const HashEntry& entry) {
  return slot && entry.static_eval != ValueNone;
}

// After a quiet cutoff: the move becomes the first killer; history rewards it and punishes every other
// quiet move searched before it.
void reward_quiet_cutoff(const Position& pos, PlyRecord* ss, Move best, Depth depth, const Move* quiets,
                         int quiet_count) {
  make_first_killer(ss, best);
  const int bonus = depth * depth;
  SearchHistory.update(pos.piece_on(move_from(best)), move_to(best), bonus);
  for (int i = 0; i < quiet_count; ++i)
    if (quiets[i] != best) SearchHistory.update(pos.piece_on(move_from(quiets[i])), move_to(quiets[i]), -bonus);
}

// The evaluation swing of the previous quiet move, for futility pruning.
void update_gain(const Position& pos, const PlyRecord* ss) {
  const Move previous = (ss - 1)->current_move;
  if (previous == NullMove || (ss - 1)->static_eval == ValueNone || ss->static_eval == ValueNone ||
      pos.st->captured_type != NoPieceType || move_kind(previous) != MoveNormal)
    return;
  const Square to = move_to(previous);
  SearchHistory.update_gain(pos.piece_on(to), to, -(ss - 1)->static_eval - ss->static_eval);
}

// Whether a quiet check in quiescence deserves a search: the king has few escapes, a queen contacts
// it, or the check uncovers an attack on a piece worth enough.
bool quiet_check_is_searched(const Position& pos, Move m, const PlyRecord* ss, Value beta, Value futility_base) {
  if (ss->static_eval + QuietCheckMargin >= beta) return true;
  const Color them = pos.side_to_move ^ 1;
  const Square from = move_from(m), to = move_to(m), ksq = pos.king_square(them);
  const Piece pc = pos.piece_on(from);
  const Bitboard occupancy = pos.pieces() & ~SquareBits[ksq] & ~SquareBits[from];
  const Bitboard new_attacks = attacks_by_piece(pc, to, occupancy);
  const Bitboard old_attacks = attacks_by_piece(pc, from, occupancy);
  const Bitboard king_ring = StepTargets[make_piece(them, King)][ksq];
  const Bitboard escapes = king_ring & ~pos.pieces(them) & ~SquareBits[to] & ~new_attacks;
  if (!more_than_one(escapes)) return true;
  if (type_of(pc) == Queen && (king_ring & SquareBits[to])) return true;
  Bitboard uncovered = pos.pieces(them) & ~pos.pieces(them, King) & new_attacks & ~old_attacks;
  while (uncovered) {
    const Square s = pop_lsb(uncovered);
    if (futility_base + MaterialWorth[1][pos.piece_on(s)] >= beta) return true;
  }
  return false;
}

// Sliders of colour c that reach `target` through `occupancy` along the matching lines.
Bitboard sliders_reaching(const Position& pos, Color c, Square target, Bitboard occupancy) {
  return (bishop_attacks(target, occupancy) & pos.pieces(c, Bishop, Queen)) |
         (rook_attacks(target, occupancy) & pos.pieces(c, Rook, Queen));
}

// --------------------------------------------------------------------------- quiescence

template <bool IsPv>
Value quiesce(Position& pos, PlyRecord* ss, Value alpha, Value beta, Depth depth) {
  const Value given_alpha = alpha;

  // 1. Entry.
  ss->current_move = NoMove;
  ss->ply = (ss - 1)->ply + 1;

  // 2. Draws by rule (repetitions are not tested here) and the ply limit.
  if (pos.is_rule_draw(true) || ss->ply > MaxSearchPly) return ValueDraw;

  const bool in_check = pos.in_check();
  const Depth table_depth = in_check || depth >= QsChecksDepth ? QsChecksTableDepth : QsCapturesTableDepth;
  const HashKey key = pos.key();

  // 3. Table probe; the non-PV form may cut off.
  HashEntry entry;
  HashEntry* const slot = TranspositionTable.probe(key, entry);
  const Move table_move = slot ? entry.move : NoMove;
  if (!IsPv && slot) {
    const Value table_value = value_from_table(entry.value, ss->ply);
    const bool deep_enough = entry.depth >= table_depth || table_value >= std::max(beta, ValueMateThreshold) ||
                             table_value < std::min(beta, -ValueMateThreshold);
    if (deep_enough && (((entry.bound & BoundLower) && table_value >= beta) ||
                        ((entry.bound & BoundUpper) && table_value < beta))) {
      ss->current_move = table_move;
      return table_value;
    }
  }

  // 4. Stand pat.
  Value best_value, futility_base = -ValueInfinite;
  bool futility_material = false;
  if (in_check) {
    ss->static_eval = ss->eval_margin = ValueNone;
    best_value = -ValueInfinite;
  } else {
    int margin;
    if (entry_has_evaluation(slot, entry)) {
      ss->static_eval = entry.static_eval;
      margin = entry.eval_margin;
      if (ss->static_eval >= beta) return ss->static_eval;
    } else {
      ss->static_eval = evaluate_position(pos, margin);
      if (ss->static_eval >= beta) {
        if (!slot)
          TranspositionTable.put(key, value_to_table(ss->static_eval, ss->ply), BoundLower, DepthNone, NoMove,
                                 ss->static_eval, margin);
        return ss->static_eval;
      }
    }
    ss->eval_margin = margin;
    best_value = ss->static_eval;
    alpha = std::max(alpha, best_value);
    if (!IsPv) {
      futility_base = ss->static_eval + margin + QsFutilityMargin;
      futility_material = pos.st->non_pawn_material[pos.side_to_move] > QsFutilityMaterial;
    }
  }

  // 5. Move generation.
  MoveOrderer orderer(pos, table_move, depth, SearchHistory, move_to((ss - 1)->current_move));
  const CheckContext ci(pos);
  const Color us = pos.side_to_move;
  Move best_move = NoMove;

  // 6. Move loop.
  Move m;
  while (best_value < beta && (m = orderer.pick_next()) != NoMove) {
    prefetch_entry_after(pos, m);
    const bool gives_check = pos.move_checks(m, ci);

    if (!IsPv) {
      // Futility: captures that cannot lift the value to beta.
      if (!gives_check && !in_check && m != table_move && futility_material && move_kind(m) != MovePromotion &&
          !is_passed_pawn_push(pos, m)) {
        const Value futility_value = futility_base + MaterialWorth[1][pos.piece_on(move_to(m))] +
                                     (move_kind(m) == MoveEnPassant ? EnPassantBonus : 0);
        if (futility_value < beta) {
          best_value = std::max(best_value, futility_value);
          continue;
        }
        if (depth < 0 && futility_base < beta && pos.exchange_value(m) <= 0) continue;
      }

      // Evasions that do not capture may be dropped once an evasion has been found that escapes mate.
      const bool prunable_evasion = in_check && best_value > -ValueMateThreshold && !is_capture(pos, m) &&
                                    !(pos.st->castling_rights & castling_rights_of(us));
      if ((!in_check || prunable_evasion) && m != table_move && move_kind(m) != MovePromotion) {
        if (!passes_exchange_test(pos, m)) continue;
        if (!in_check && gives_check && is_quiet_for_killers(pos, m) &&
            !quiet_check_is_searched(pos, m, ss, beta, futility_base))
          continue;
      }
    }

    if (!pos.is_legal(m, ci.pinned)) continue;
    ss->current_move = m;
    StateRecord state;
    pos.make_move(m, state, ci, gives_check);
    const Value v = -quiesce<IsPv>(pos, ss + 1, -beta, -alpha, depth - 2);
    pos.take_back_move(m);

    if (v > best_value) {
      best_value = v;
      best_move = m;
      if (IsPv && v < beta && v > alpha) alpha = v;
    }
  }

  // 7. End: checkmate, or the store.
  if (in_check && best_value == -ValueInfinite) return ss->ply - ValueMate;
  TranspositionTable.put(key, value_to_table(best_value, ss->ply), bound_for(best_value, given_alpha, beta), table_depth,
                         best_value > given_alpha ? best_move : NoMove, ss->static_eval, ss->eval_margin);
  return best_value;
}

// --------------------------------------------------------------------------- full-width searches

template <NodeType NT>
Value search(Position& pos, PlyRecord* ss, Value alpha, Value beta, Depth depth);

// The first capture that still beats the raised beta at the reduced depth, or ValueNone. A frame of its
// own, so that its move list does not sit in every node's frame.
[[gnu::noinline]] Value probcut(Position& pos, PlyRecord* ss, Value probcut_beta, Depth depth, Move table_move) {
  MoveOrderer orderer(pos, table_move, SearchHistory, MaterialWorth[0][pos.st->captured_type]);
  const CheckContext ci(pos);
  Move m;
  while ((m = orderer.pick_next()) != NoMove) {
    if (!pos.is_legal(m, ci.pinned)) continue;
    ss->current_move = m;
    StateRecord state;
    pos.make_move(m, state, ci, pos.move_checks(m, ci));
    const Value v = -search<NonPvNode>(pos, ss + 1, -probcut_beta, -probcut_beta + 1, depth);
    pos.take_back_move(m);
    if (v >= probcut_beta) return v;
  }
  return ValueNone;
}

// A move that is never pruned or reduced: a check, castling, a passed-pawn push or a capture that
// leaves a pawn ending.
inline bool is_dangerous(const Position& pos, Move m, bool gives_check) {
  return gives_check || move_kind(m) == MoveCastling || is_passed_pawn_push(pos, m) || is_pawn_ending_capture(pos, m);
}

// PV nodes extend every dangerous move by a ply; the others only a check that does not lose material,
// by half a ply.
template <bool IsPv>
Depth move_extension(const Position& pos, Move m, bool gives_check, bool dangerous) {
  if (IsPv) return dangerous ? DepthPerPly : 0;
  return gives_check && passes_exchange_test(pos, m) ? 1 : 0;
}

// The pruning of a quiet move at a zero-window node: too many moves already, too far below beta for
// its predicted depth, or a losing exchange near the leaves. Inlined into the move loops, which ask it
// about most of their quiet moves.
[[gnu::always_inline]] inline bool prunes_quiet_move(const Position& pos, const PlyRecord* ss, Move m, Depth depth,
                                                     Depth new_depth, int count, Value beta, Move threat_move) {
  if (count >= move_count_limit(depth) && !(threat_move != NoMove && move_answers_threat(pos, m, threat_move)))
    return true;
  const Depth predicted = new_depth - LateMoveReductions[0][std::min(depth / 2, 63)][std::min(count, 63)];
  const Value futility_margin =
      predicted > FutilityTableDepth ? NoFutility : FutilityMarginTable[std::max(predicted, 1)][std::min(count, 63)];
  if (ss->static_eval + ss->eval_margin + futility_margin + SearchHistory.gain(pos.piece_on(move_from(m)), move_to(m)) <
      beta)
    return true;
  return predicted <= ExchangePruningDepth && !passes_exchange_test(pos, m);
}

// The searches of one made move: the first move of a PV node with the full window; every other move
// with a zero window, reduced first when it is late and quiet, and again with the full window when a
// PV node finds it better. `current_alpha` gives the alpha for each child search, since a split node's
// may rise meanwhile.
template <NodeType NT, class AlphaSource>
Value search_made_move(Position& pos, PlyRecord* ss, Move m, Depth depth, Depth new_depth, int count, bool reducible,
                       Value beta, AlphaSource current_alpha) {
  constexpr bool IsPv = NT != NonPvNode;
  Value alpha = current_alpha();
  auto full_window = [&] {
    return new_depth < DepthPerPly ? -quiesce<true>(pos, ss + 1, -beta, -alpha, 0)
                                   : -search<PvNode>(pos, ss + 1, -beta, -alpha, new_depth);
  };
  if (IsPv && count == 1) return full_window();

  Value v = 0;
  bool full_depth = true;
  if (depth > ReducibleDepth && reducible && m != ss->killers[0] && m != ss->killers[1]) {
    const int r = LateMoveReductions[IsPv ? 1 : 0][std::min(depth / 2, 63)][std::min(count, 63)];
    ss->reduction = r;
    v = -search<NonPvNode>(pos, ss + 1, -(alpha + 1), -alpha, std::max(new_depth - r, DepthPerPly));
    full_depth = v > alpha && r != 0;
    ss->reduction = 0;
  }
  if (full_depth) {
    alpha = current_alpha();
    v = new_depth < DepthPerPly ? -quiesce<false>(pos, ss + 1, -(alpha + 1), -alpha, 0)
                                : -search<NonPvNode>(pos, ss + 1, -(alpha + 1), -alpha, new_depth);
  }
  if (IsPv && v > alpha && (NT == RootNode || v < beta)) {
    alpha = current_alpha();
    v = full_window();
  }
  return v;
}

// A root move about to be searched: the timer learns whether it is the iteration's first, and after two
// seconds the main search thread names it in a currmove line.
void announce_root_move(const SearchThread& thread, Depth depth, Move m, int count) {
  CurrentSignals.first_root_move.store(count == 1);
  if (thread.index == 0 && search_elapsed_ms() > CurrmoveAfterMs)
    write_currmove_line(depth, m, count + static_cast<int>(LineIndex));
}

// After a root move's search: its line takes the value and the table's continuation when it is the
// first move or beats alpha; otherwise it is marked as no better than alpha.
void update_root_line(Position& pos, Move m, Value v, Value alpha, int count) {
  RootLine& line = *std::find(RootLines.begin(), RootLines.end(), m);
  if (count == 1 || v > alpha) {
    line.score = v;
    line.rebuild_from_table(pos);
    if (count > 1 && LinesToSearch == 1) ++BestMoveChangeCount;
  } else {
    line.score = -ValueInfinite;
  }
}

template <NodeType NT>
Value search(Position& pos, PlyRecord* ss, Value alpha, Value beta, Depth depth) {

  constexpr bool IsPv = NT != NonPvNode;
  constexpr bool IsRoot = NT == RootNode;
  SearchThread& thread = *pos.thread;
  const Value given_alpha = alpha;

  // 1. Entry: the records of the next two plies start clean.
  (ss + 1)->excluded_move = NoMove;
  (ss + 1)->skip_null_move = 0;
  (ss + 1)->reduction = 0;
  (ss + 2)->killers[0] = (ss + 2)->killers[1] = NoMove;
  ss->current_move = NoMove;
  ss->ply = (ss - 1)->ply + 1;
  if (IsPv) raise_max_ply(thread, ss->ply);

  // 2. Node limit.
  check_node_limit(pos);

  if (!IsRoot) {
    // 3. Stop, draws by rule or repetition, the ply limit.
    if (stop_signalled() || pos.is_rule_draw(false) || ss->ply > MaxSearchPly) return ValueDraw;

    // 4. Mate distance: no line from here can beat a mate already found nearer the root.
    alpha = std::max(ss->ply - ValueMate, alpha);
    beta = std::min(ValueMate - 1 - ss->ply, beta);
    if (beta <= alpha) return alpha;
  }

  // 5. Table probe.
  const Move excluded = ss->excluded_move;
  const HashKey key = excluded ? pos.key() ^ ExclusionKey : pos.key();
  const bool in_check = pos.in_check();
  const Color us = pos.side_to_move;
  HashEntry entry{};  // read only behind a found slot, which the compiler cannot always tell
  HashEntry* slot = TranspositionTable.probe(key, entry);
  Move table_move = slot ? entry.move : NoMove;
  const Value table_value = slot ? value_from_table(entry.value, ss->ply) : 0;
  if (IsRoot) table_move = RootLines[LineIndex].moves[0];

  if (!IsRoot && slot) {
    const bool cuts = IsPv ? entry.depth >= depth && entry.bound == BoundExact
                           : (entry.depth >= depth || table_value >= std::max(beta, ValueMateThreshold) ||
                              table_value < std::min(beta, -ValueMateThreshold)) &&
                                 (((entry.bound & BoundLower) && table_value >= beta) ||
                                  ((entry.bound & BoundUpper) && table_value < beta));
    if (cuts) {
      TranspositionTable.refresh(slot);
      ss->current_move = table_move;
      if (table_value >= beta && table_move != NoMove && is_quiet_for_killers(pos, table_move))
        make_first_killer(ss, table_move);
      return table_value;
    }
  }

  Value refined = -ValueInfinite;  // the static evaluation sharpened by the entry's bound
  if (in_check) {
    ss->static_eval = ss->eval_margin = ValueNone;
  } else {
    if (entry_has_evaluation(slot, entry)) {
      ss->static_eval = entry.static_eval;
      ss->eval_margin = entry.eval_margin;
    } else {
      int margin;
      ss->static_eval = evaluate_position(pos, margin);
      ss->eval_margin = margin;
      // Stored at once, so that transpositions find the evaluation.
      if (!slot) TranspositionTable.put(key, ValueNone, BoundNone, DepthNone, NoMove, ss->static_eval, margin);
    }
    refined = ss->static_eval;
    if (slot && entry.bound == BoundExact)
      refined = table_value;
    else if (slot && entry.bound == BoundLower)
      refined = std::max(refined, table_value);
    else if (slot && entry.bound == BoundUpper)
      refined = std::min(refined, table_value);
  }

  // 6. Gain of the previous move.
  update_gain(pos, ss);

  Move threat_move = NoMove;
  if (NT == NonPvNode) {
    // 7. Shallow pruning.
    if (depth < ShallowPruningDepth && !in_check) {
      const Bitboard seventh_rank = RankMask[us == White ? 6 : 1];
      const Value razor_margin = RazorPerDepth * depth + RazorBase;
      if (refined + razor_margin < beta && table_move == NoMove && std::abs(beta) < ValueMateThreshold &&
          !(pos.pieces(us, Pawn) & seventh_rank)) {
        const Value razor_beta = beta - razor_margin;
        const Value v = quiesce<false>(pos, ss, razor_beta - 1, razor_beta, 0);
        if (v < razor_beta) return v;
      }
      if (!ss->skip_null_move) {
        const Value s = depth > FutilityTableDepth ? NoFutility : FutilityMarginTable[std::max(depth, 1)][0];
        if (refined - s >= beta && std::abs(beta) < ValueMateThreshold && pos.st->non_pawn_material[us])
          return refined - s;
      }
    }

    // 8. Null move.
    if (!ss->skip_null_move && depth > 2 && !in_check && refined >= beta && std::abs(beta) < ValueMateThreshold &&
        pos.st->non_pawn_material[us]) {
      ss->current_move = NullMove;
      const Depth reduction =
          NullReductionBase + (depth >> 2) + (refined - NullExtraReductionMargin > beta ? DepthPerPly : 0);
      const Depth null_depth = depth - reduction;
      NullMoveBackup backup;
      pos.make_null_move(backup);
      (ss + 1)->skip_null_move = 1;
      Value v = null_depth <= 1 ? -quiesce<false>(pos, ss + 1, -beta, -alpha, 0)
                                : -search<NonPvNode>(pos, ss + 1, -beta, -alpha, null_depth);
      pos.take_back_null_move(backup);
      (ss + 1)->skip_null_move = 0;

      if (v >= beta) {
        if (v >= ValueMateThreshold) v = beta;  // an unproven mate
        if (depth < NullVerificationDepth) return v;
        ss->skip_null_move = 1;
        const Value verified = search<NonPvNode>(pos, ss, alpha, beta, null_depth);
        ss->skip_null_move = 0;
        if (verified >= beta) return v;
      } else {
        threat_move = (ss + 1)->current_move;
        if (depth < ThreatReplyDepth && (ss - 1)->reduction != 0 && threat_move != NoMove &&
            moves_are_related(pos, (ss - 1)->current_move, threat_move))
          return beta - 1;
      }
    }

    // 9. ProbCut: a good capture that beats beta by a margin at reduced depth.
    if (depth >= ShallowPruningDepth + 2 && !in_check && !ss->skip_null_move && excluded == NoMove &&
        std::abs(beta) < ValueMateThreshold) {
      const Value v = probcut(pos, ss, beta + ProbCutMargin, depth - ProbCutReduction, table_move);
      if (v != ValueNone) return v;
    }
  }

  // 10. Internal iterative deepening: find a move to search first. The table value stays the first probe's.
  const bool deepen = IsRoot    ? false
                      : IsPv    ? depth >= InnerDeepeningDepthPv && table_move == NoMove
                                : depth >= InnerDeepeningDepthNonPv && table_move == NoMove && !in_check &&
                                   ss->static_eval + InnerDeepeningMargin >= beta;
  if (deepen) {
    ss->skip_null_move = 1;
    if (IsPv)
      search<PvNode>(pos, ss, alpha, beta, depth - PvInnerDeepeningReduction);
    else
      search<NonPvNode>(pos, ss, alpha, beta, depth / 2);
    ss->skip_null_move = 0;
    slot = TranspositionTable.probe(key, entry);
    table_move = slot ? entry.move : NoMove;
  }

  // 11. Move loop set-up.
  MoveOrderer orderer(pos, table_move, depth, ss, IsPv ? -ValueInfinite : beta);
  const CheckContext ci(pos);
  const bool singular_armed = !IsRoot && depth >= (IsPv ? SingularDepthPv : SingularDepthNonPv) &&
                              table_move != NoMove && excluded == NoMove && slot && (entry.bound & BoundLower) &&
                              entry.depth >= depth - SingularTableDepthMargin;
  Value best_value = -ValueInfinite;
  Move best_move = NoMove;
  int move_count = 0;
  Move quiets[QuietListSize];
  int quiet_count = 0;

  // 12. Move loop.
  Move m;
  while (best_value < beta && (m = orderer.pick_next()) != NoMove) {
    if (thread.cutoff_in_chain() || stop_signalled()) break;
    if (m == excluded) continue;
    prefetch_entry_after(pos, m);
    if (IsRoot && std::find(RootLines.begin() + LineIndex, RootLines.end(), m) == RootLines.end()) continue;
    if (IsPv && !pos.is_legal(m, ci.pinned)) continue;

    const int new_count = move_count + 1;
    const bool capture_or_promotion = is_capture_or_promotion(pos, m);
    const bool gives_check = pos.move_checks(m, ci);

    if (IsRoot) announce_root_move(thread, depth, m, new_count);

    // A zero-window node asks only of its quiet moves whether they are dangerous (for pruning and
    // reductions), so it spares its captures the test.
    const bool dangerous = (IsPv || !capture_or_promotion) && is_dangerous(pos, m, gives_check);
    Depth extension = move_extension<IsPv>(pos, m, gives_check, dangerous);
    if (singular_armed && extension == 0 && m == table_move && std::abs(table_value) < ValueKnownWin &&
        (IsPv || pos.is_legal(m, ci.pinned))) {
      const Value singular_beta = table_value - depth;
      ss->skip_null_move = 1;
      ss->excluded_move = m;
      const Value v = search<NonPvNode>(pos, ss, singular_beta - 1, singular_beta, depth / 2);
      ss->skip_null_move = 0;
      ss->excluded_move = NoMove;
      if (v < singular_beta) extension = DepthPerPly;
    }
    const Depth new_depth = depth - DepthPerPly + extension;

    if (NT == NonPvNode) {
      // A pruned quiet move counts but is never searched, nor tested for legality.
      if (!capture_or_promotion && !in_check && !dangerous && m != table_move &&
          (best_value > -ValueMateThreshold || best_value == -ValueInfinite) &&
          prunes_quiet_move(pos, ss, m, depth, new_depth, new_count, beta, threat_move)) {
        move_count = new_count;
        continue;
      }
      if (!pos.is_legal(m, ci.pinned)) continue;
    }

    ss->current_move = m;
    move_count = new_count;
    if (!capture_or_promotion && quiet_count < QuietListSize) quiets[quiet_count++] = m;
    StateRecord state;
    pos.make_move(m, state, ci, gives_check);

    const Value v = search_made_move<NT>(pos, ss, m, depth, new_depth, move_count, !capture_or_promotion && !dangerous,
                                         beta, [&] { return alpha; });
    pos.take_back_move(m);

    if (IsRoot && !stop_signalled()) update_root_line(pos, m, v, alpha, move_count);

    if (v > best_value) {
      best_value = v;
      best_move = m;
      if (IsPv && v > alpha && v < beta) alpha = v;
    }

    // Share the rest of the node with idle threads.
    if (depth >= SearchPool.min_split_depth && best_value < beta && SearchPool.has_available_worker(thread) &&
        !stop_signalled() && !thread.cutoff_in_chain())
      best_value = thread.open_split_node(pos, ss, alpha, beta, best_value, best_move, depth, threat_move, move_count,
                                          orderer, NT);
  }

  // 13. End of the node.
  if (move_count == 0) return excluded ? given_alpha : in_check ? ss->ply - ValueMate : ValueDraw;
  if (best_value == -ValueInfinite) best_value = given_alpha;
  if (stop_signalled() || thread.cutoff_in_chain()) return best_value;

  TranspositionTable.put(key, value_to_table(best_value, ss->ply), bound_for(best_value, given_alpha, beta), depth,
                         best_value > given_alpha ? best_move : NoMove, ss->static_eval, ss->eval_margin);
  if (best_value >= beta && is_quiet_for_killers(pos, best_move) && !in_check)
    reward_quiet_cutoff(pos, ss, best_move, depth, quiets, quiet_count);
  return best_value;
}

// --------------------------------------------------------------------------- split nodes

template <NodeType NT>
void split_move_loop(SearchThread& thread, Position& pos, PlyRecord* ss) {
  constexpr bool IsPv = NT != NonPvNode;
  constexpr bool IsRoot = NT == RootNode;
  SplitNode& sp = *ss->split_node;
  const Depth depth = sp.depth;
  const Value beta = sp.beta;
  Value best_value = sp.best_value;
  ss->ply = (ss - 1)->ply + 1;
  if (IsPv) raise_max_ply(thread, ss->ply);
  const CheckContext ci(pos);
  const bool in_check = pos.in_check();

  while (best_value < beta) {
    const Move m = sp.orderer->pick_next();
    if (m == NoMove) break;
    if (thread.cutoff_in_chain() || stop_signalled()) break;
    if (IsRoot && std::find(RootLines.begin() + LineIndex, RootLines.end(), m) == RootLines.end()) continue;
    if (!pos.is_legal(m, ci.pinned)) continue;
    const int move_count = ++sp.move_count;
    sp.lock.unlock();

    const bool capture_or_promotion = is_capture_or_promotion(pos, m);
    const bool gives_check = pos.move_checks(m, ci);
    if (IsRoot) announce_root_move(thread, depth, m, move_count);
    const bool dangerous = is_dangerous(pos, m, gives_check);
    const Depth new_depth = depth - DepthPerPly + move_extension<IsPv>(pos, m, gives_check, dangerous);

    // Pruned after the count, and with no table move exempt.
    if (NT == NonPvNode && !capture_or_promotion && !in_check && !dangerous &&
        (best_value > -ValueMateThreshold || best_value == -ValueInfinite) &&
        prunes_quiet_move(pos, ss, m, depth, new_depth, move_count, beta, sp.threat_move)) {
      sp.lock.lock();
      continue;
    }

    ss->current_move = m;
    StateRecord state;
    pos.make_move(m, state, ci, gives_check);

    const Value v = search_made_move<NT>(pos, ss, m, depth, new_depth, move_count, !capture_or_promotion && !dangerous,
                                         beta, [&] { return sp.alpha.load(); });
    pos.take_back_move(m);

    sp.lock.lock();
    best_value = sp.best_value;
    Value alpha = sp.alpha.load();
    if (IsRoot && !stop_signalled()) update_root_line(pos, m, v, alpha, move_count);

    if (v > best_value) {
      if (IsPv && v > alpha && v < beta) alpha = v;
      if (thread.cutoff_in_chain()) {
        best_value = v;  // a cutoff above: this result is not merged
      } else {
        sp.best_value = best_value = v;
        sp.best_move = m;
        sp.alpha.store(alpha);
        if (v >= beta) sp.cutoff.store(true);
      }
    }
  }
}

}  // namespace

Value quiesce_pv_node(Position& pos, PlyRecord* ss, Value alpha, Value beta, Depth depth) {
  return quiesce<true>(pos, ss, alpha, beta, depth);
}

Value quiesce_non_pv_node(Position& pos, PlyRecord* ss, Value alpha, Value beta, Depth depth) {
  return quiesce<false>(pos, ss, alpha, beta, depth);
}

Value search_non_pv_node(Position& pos, PlyRecord* ss, Value alpha, Value beta, Depth depth) {
  return search<NonPvNode>(pos, ss, alpha, beta, depth);
}

Value search_pv_node(Position& pos, PlyRecord* ss, Value alpha, Value beta, Depth depth) {
  return search<PvNode>(pos, ss, alpha, beta, depth);
}

Value search_root_node(PlyRecord* ss, Value alpha, Value beta, Depth depth) {
  return search<RootNode>(RootBoard, ss, alpha, beta, depth);
}

void search_split_node(SearchThread& thread, Position& pos, PlyRecord* ss, int node_type) {
  switch (node_type) {
    case RootNode:
      split_move_loop<RootNode>(thread, pos, ss);
      break;
    case PvNode:
      split_move_loop<PvNode>(thread, pos, ss);
      break;
    case NonPvNode:
      split_move_loop<NonPvNode>(thread, pos, ss);
      break;
    default:
      break;
  }
}

bool moves_are_related(const Position& pos, Move first, Move second) {
  const Square f1 = move_from(first), t1 = move_to(first);
  const Square f2 = move_from(second), t2 = move_to(second);
  // The piece that just moved moves again, or the threat lands where it came from.
  if (f2 == t1 || t2 == f1) return true;
  // The threat passes through the square the first move vacated.
  const PieceType threat_type = type_of(pos.piece_on(f2));
  const bool threat_slides = threat_type == Bishop || threat_type == Rook || threat_type == Queen;
  if (threat_slides && (BetweenSquares[f2][t2] & SquareBits[f1])) return true;
  // The moved piece attacks the threat's target, or uncovers a check by the threat's departure.
  const Piece moved = pos.piece_on(t1);
  if (moved == NoPiece) return false;
  if (attacks_by_piece(moved, t1, pos.pieces()) & SquareBits[t2]) return true;
  const PieceType moved_type = type_of(moved);
  if (moved_type == Bishop || moved_type == Rook || moved_type == Queen) {
    const Square ksq = pos.king_square(pos.side_to_move);
    if ((BetweenSquares[t1][ksq] & SquareBits[f2]) &&
        (attacks_by_piece(moved, t1, pos.pieces() & ~SquareBits[f2]) & SquareBits[ksq]))
      return true;
  }
  return false;
}

bool move_answers_threat(const Position& pos, Move m, Move threat) {
  const Square mfrom = move_from(m), mto = move_to(m);
  const Square tfrom = move_from(threat), tto = move_to(threat);
  // The threatened piece moves away.
  if (mfrom == tto) return true;

  // A threat to win material: the move defends the target, directly or by uncovering a line.
  const Piece attacker = pos.piece_on(tfrom);
  if (is_capture(pos, threat) &&
      (MaterialWorth[0][attacker] >= MaterialWorth[0][pos.piece_on(tto)] || type_of(attacker) == King)) {
    const Bitboard occupancy = (pos.pieces() & ~SquareBits[mfrom]) | SquareBits[mto];
    const Piece mover = pos.piece_on(mfrom);
    if (mover != NoPiece && (attacks_by_piece(mover, mto, occupancy) & SquareBits[tto])) return true;
    const Color us = pos.side_to_move;
    const Bitboard defenders_after = sliders_reaching(pos, us, tto, occupancy);
    const Bitboard on_open_line = sliders_reaching(pos, us, tto, pos.pieces());
    if (defenders_after & ~on_open_line) return true;
  }

  // The move blocks a sliding threat, without losing the blocker.
  const PieceType threat_type = type_of(attacker);
  if ((threat_type == Bishop || threat_type == Rook || threat_type == Queen) &&
      (BetweenSquares[tfrom][tto] & SquareBits[mto]) && passes_exchange_test(pos, m))
    return true;
  return false;
}
