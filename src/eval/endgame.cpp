#include "eval/endgame.h"

namespace {

PieceType type_of_letter(char letter) {
  switch (letter) {
    case 'P': return Pawn;
    case 'N': return Knight;
    case 'B': return Bishop;
    case 'R': return Rook;
    case 'Q': return Queen;
    default: return NoPieceType;  // the kings and anything else add nothing to a material key
  }
}

// Both strong colours of one rule, White first.
template <EndgameType E, typename T>
void add_rule(std::map<HashKey, std::unique_ptr<EndgameBase<T>>>& map, const char* code) {
  map[material_key_from_code(code, White)] = std::make_unique<Endgame<E>>(White);
  map[material_key_from_code(code, Black)] = std::make_unique<Endgame<E>>(Black);
}

}  // namespace

const StaticEndgameSet StaticEndgames;

// The material key is the XOR of PieceSquareKeys[colour][type][n] over the n-th piece of each kind, so
// counting the letters gives the same key a board with these pieces would have.
HashKey material_key_from_code(const std::string& code, Color c) {
  std::size_t second_king = code.find('K', 1);
  if (second_king == std::string::npos) second_king = code.size();
  int counts[2][8] = {};
  for (std::size_t i = 0; i < code.size(); ++i) {
    Color owner = i < second_king ? c : (c ^ 1);
    PieceType pt = type_of_letter(code[i]);
    if (pt != NoPieceType) ++counts[owner][pt];
  }
  HashKey key = 0;
  for (Color colour : {White, Black})
    for (PieceType pt = Pawn; pt <= Queen; ++pt)
      for (int n = 0; n < counts[colour][pt] && n < 64; ++n) key ^= PieceSquareKeys[colour][pt][n];
  return key;
}

EndgameRegistry::EndgameRegistry() {
  add_rule<KPK>(value_functions, "KPK");
  add_rule<KNNK>(value_functions, "KNNK");
  add_rule<KBNK>(value_functions, "KBNK");
  add_rule<KRKP>(value_functions, "KRKP");
  add_rule<KRKB>(value_functions, "KRKB");
  add_rule<KRKN>(value_functions, "KRKN");
  add_rule<KQKR>(value_functions, "KQKR");
  add_rule<KBBKN>(value_functions, "KBBKN");

  add_rule<KNPK>(scaling_functions, "KNPK");
  add_rule<KRPKR>(scaling_functions, "KRPKR");
  add_rule<KBPKB>(scaling_functions, "KBPKB");
  add_rule<KBPKN>(scaling_functions, "KBPKN");
  add_rule<KBPPKB>(scaling_functions, "KBPPKB");
  add_rule<KRPPKRP>(scaling_functions, "KRPPKRP");
}

EndgameRegistry::~EndgameRegistry() {
  value_functions.clear();
  scaling_functions.clear();
}

const EndgameBase<Value>* EndgameRegistry::find_value_function(HashKey key) const {
  auto it = value_functions.find(key);
  return it == value_functions.end() ? nullptr : it->second.get();
}

const EndgameBase<ScaleFactor>* EndgameRegistry::find_scaling_function(HashKey key,
                                                                      const EndgameBase<ScaleFactor>*& out) const {
  auto it = scaling_functions.find(key);
  out = it == scaling_functions.end() ? nullptr : it->second.get();
  return out;
}
