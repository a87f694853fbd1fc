// Endgame evaluators: rules that value a known material outright or scale the endgame half, and the
// per-thread registry that finds them by material key.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "board/position.h"

// Kinds of evaluator; below ScalingTypesBegin they give a Value, above it a ScaleFactor.
enum EndgameType {
  LoneKing,
  KBNK,
  KPK,
  KRKP,
  KRKB,
  KRKN,
  KQKR,
  KBBKN,
  KNNK,
  MinorsOnly,
  ScalingTypesBegin,  // divider only
  BishopRookPawns,
  QueenVsRookPawns,
  KRPKR,
  KRPPKRP,
  PawnsVsLoneKing,
  KBPKB,
  KBPPKB,
  KBPKN,
  KNPK,
  OnePawnEach
};

// Value and ScaleFactor are both int, so the two families share one base type; the type of an
// evaluator still follows its kind.
template <EndgameType E>
using EndgameResult = std::conditional_t<(E < ScalingTypesBegin), Value, ScaleFactor>;

// Abstract base of every evaluator of one result type. Evaluators are immutable and thread-safe.
template <typename T>
struct EndgameBase {
  virtual ~EndgameBase() = default;
  virtual Color strong_side() const = 0;
  // Value rules answer from the side to move's view; scaling rules in 64ths for the strong side
  // (ScaleNone: no opinion). Reads only the position and constant tables; the owner thread may be null.
  virtual T evaluate(const Position& pos) const = 0;
};

// The rule of one kind for one strong colour.
template <EndgameType E, typename T = EndgameResult<E>>
struct Endgame final : EndgameBase<T> {
  static_assert(E != ScalingTypesBegin);
  explicit constexpr Endgame(Color strong) : strong_colour(strong), weak_colour(strong ^ 1) {}
  Color strong_side() const override { return strong_colour; }
  T evaluate(const Position& pos) const override;

  Color strong_colour;
  Color weak_colour;
};

// The rules themselves (endgame_values.cpp, endgame_scaling.cpp, kpk.cpp).
template <> Value Endgame<LoneKing, Value>::evaluate(const Position& pos) const;
template <> Value Endgame<KBNK, Value>::evaluate(const Position& pos) const;
template <> Value Endgame<KPK, Value>::evaluate(const Position& pos) const;
template <> Value Endgame<KRKP, Value>::evaluate(const Position& pos) const;
template <> Value Endgame<KRKB, Value>::evaluate(const Position& pos) const;
template <> Value Endgame<KRKN, Value>::evaluate(const Position& pos) const;
template <> Value Endgame<KQKR, Value>::evaluate(const Position& pos) const;
template <> Value Endgame<KBBKN, Value>::evaluate(const Position& pos) const;
template <> Value Endgame<KNNK, Value>::evaluate(const Position& pos) const;
template <> Value Endgame<MinorsOnly, Value>::evaluate(const Position& pos) const;
template <> ScaleFactor Endgame<BishopRookPawns, ScaleFactor>::evaluate(const Position& pos) const;
template <> ScaleFactor Endgame<QueenVsRookPawns, ScaleFactor>::evaluate(const Position& pos) const;
template <> ScaleFactor Endgame<KRPKR, ScaleFactor>::evaluate(const Position& pos) const;
template <> ScaleFactor Endgame<KRPPKRP, ScaleFactor>::evaluate(const Position& pos) const;
template <> ScaleFactor Endgame<PawnsVsLoneKing, ScaleFactor>::evaluate(const Position& pos) const;
template <> ScaleFactor Endgame<KBPKB, ScaleFactor>::evaluate(const Position& pos) const;
template <> ScaleFactor Endgame<KBPPKB, ScaleFactor>::evaluate(const Position& pos) const;
template <> ScaleFactor Endgame<KBPKN, ScaleFactor>::evaluate(const Position& pos) const;
template <> ScaleFactor Endgame<KNPK, ScaleFactor>::evaluate(const Position& pos) const;
template <> ScaleFactor Endgame<OnePawnEach, ScaleFactor>::evaluate(const Position& pos) const;

// Largest value LoneKing answers: far below the mate band, whatever material promotions pile up.
constexpr Value LoneKingValueCap = 29000;

// The material key of a position holding exactly the pieces of a code such as "KBPKN", the strong
// side's pieces (those before the second 'K') being of colour c. Built from the piece counts, so it
// needs init_position_tables but no board. A text without a second 'K' gives the key of its letters
// as all strong pieces.
HashKey material_key_from_code(const std::string& code, Color c);

// Per-thread index of the evaluators that match one material key per colour; it owns them.
class EndgameRegistry {
 public:
  // Needs init_position_tables to have run (the keys come from the piece-square key table).
  EndgameRegistry();
  ~EndgameRegistry();
  EndgameRegistry(const EndgameRegistry&) = delete;
  EndgameRegistry& operator=(const EndgameRegistry&) = delete;

  const EndgameBase<Value>* find_value_function(HashKey key) const;
  // Also stores the result (or null) in out.
  const EndgameBase<ScaleFactor>* find_scaling_function(HashKey key, const EndgameBase<ScaleFactor>*& out) const;

  int value_function_count() const { return static_cast<int>(value_functions.size()); }
  int scaling_function_count() const { return static_cast<int>(scaling_functions.size()); }

 private:
  std::map<HashKey, std::unique_ptr<EndgameBase<Value>>> value_functions;
  std::map<HashKey, std::unique_ptr<EndgameBase<ScaleFactor>>> scaling_functions;
};

// The evaluators that serve whole families of material keys, once for the program; index 0 has
// strong side White, index 1 Black. Shared by every thread, never deleted by a registry.
struct StaticEndgameSet {
  Endgame<MinorsOnly> minors_only[2]{Endgame<MinorsOnly>(White), Endgame<MinorsOnly>(Black)};
  Endgame<LoneKing> lone_king[2]{Endgame<LoneKing>(White), Endgame<LoneKing>(Black)};
  Endgame<BishopRookPawns> bishop_rook_pawns[2]{Endgame<BishopRookPawns>(White), Endgame<BishopRookPawns>(Black)};
  Endgame<QueenVsRookPawns> queen_vs_rook_pawns[2]{Endgame<QueenVsRookPawns>(White),
                                                   Endgame<QueenVsRookPawns>(Black)};
  Endgame<PawnsVsLoneKing> pawns_vs_lone_king[2]{Endgame<PawnsVsLoneKing>(White), Endgame<PawnsVsLoneKing>(Black)};
  Endgame<OnePawnEach> one_pawn_each[2]{Endgame<OnePawnEach>(White), Endgame<OnePawnEach>(Black)};
};

extern const StaticEndgameSet StaticEndgames;
