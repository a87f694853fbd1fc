#include "interface/options.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <mutex>

#include "eval/evaluate.h"
#include "interface/transcript.h"
#include "search/platform.h"
#include "search/threads.h"
#include "search/tt.h"

OptionCatalog OptionTable;

namespace {

// Guards the current texts against copies taken on other threads; only the command loop writes them.
Mutex OptionTextLock;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// Skips blanks, takes one optional sign and stops at the first non-digit, so " -12abc" gives -12
// and text without digits gives 0. Numbers beyond 64 bits saturate.
int64_t leading_integer(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Accumulate toward the sign so that INT64_MIN itself is reachable.
    if (negative) {
      // Division truncates toward zero, which makes this limit exact: with digit 8 it is
      // -922337203685477580, and that value still proceeds to INT64_MIN itself.
      if (value < (INT64_MIN + digit) / 10) return INT64_MIN;
      value = value * 10 - digit;
    } else {
      if (value > (INT64_MAX - digit) / 10) return INT64_MAX;
      value = value * 10 + digit;
    }
  }
  return value;
}

int32_t clamp_to_int32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Names that differ only in the case of their letters compare as equivalent, so "hash" and "Hash"
// mean the same option.
bool OptionNameLess::operator()(const std::string& a, const std::string& b) const {
  // tolower takes unsigned char values: names may hold bytes of 0x80 and above.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// Use contains first for names that come from outside: an inserted stray record also raises the
// table size from which later indexes are taken.
EngineOption& OptionCatalog::lookup_or_insert(const std::string& name) { return (*this)[name]; }

bool OptionCatalog::contains(const std::string& name) const { return find(name) != end(); }

EngineOption OptionCatalog::copy_of(const std::string& name) const {
  const std::lock_guard<Mutex> guard(OptionTextLock);
  const auto found = find(name);
  return found == end() ? EngineOption{} : found->second;
}

int EngineOption::as_int() const {
  // Any type other than spin yields 1 only for the exact text "true", otherwise 0.
  if (type_text == "spin") return clamp_to_int32(leading_integer(current_text));
  return current_text == "true" ? 1 : 0;
}

EngineOption& EngineOption::assign(const std::string& value) {
  if (type_text != "button" && value.empty()) return *this;
  if (type_text == "check" && value != "true" && value != "false") return *this;
  if (type_text == "spin") {
    // Compared in 64 bits: a number outside the int range is out of range, never wrapped into it.
    const int64_t number = leading_integer(value);
    if (number < min || number > max) return *this;
  }
  if (type_text != "button") {
    const std::lock_guard<Mutex> guard(OptionTextLock);
    current_text = value;
  }
  if (on_change) on_change(*this);
  return *this;
}

namespace {

// Every builder: the listing index is the table's size before the record joins it.
EngineOption make_option(const char* type, const std::string& text, int min, int max,
                         void (*on_change)(EngineOption&)) {
  EngineOption o;
  o.default_text = o.current_text = text;
  o.type_text = type;
  o.min = min;
  o.max = max;
  o.index = OptionTable.size();
  o.on_change = on_change;
  return o;
}

// The record is built first, so that its index is the count before it joins the table.
void add_option(const char* name, const EngineOption& record) { OptionTable.lookup_or_insert(name) = record; }

}  // namespace

EngineOption spin_option(int value, int min, int max, void (*on_change)(EngineOption&)) {
  return make_option("spin", std::to_string(value), min, max, on_change);
}

EngineOption check_option(bool value, void (*on_change)(EngineOption&)) {
  return make_option("check", value ? "true" : "false", 0, 0, on_change);
}

EngineOption string_option(const std::string& value, void (*on_change)(EngineOption&)) {
  return make_option("string", value, 0, 0, on_change);
}

EngineOption button_option(void (*on_change)(EngineOption&)) { return make_option("button", "", 0, 0, on_change); }

// Records are copied in without calling their callbacks, so defaults take effect only when
// start-up code applies them, as main does for the weights, threads and hash size. The order of
// these calls is the order of the printed list.
void register_options() {
  const int processors = processor_count();
  add_option("Use Debug Log", check_option(false, on_use_debug_log_change));
  add_option("Use Search Log", check_option(false));
  add_option("Search Log Filename", string_option("SearchLog.txt"));
  add_option("Book File", string_option("book.bin"));
  add_option("Best Book Move", check_option(false));
  add_option("Mobility (Middle Game)", spin_option(100, 0, 200, on_eval_weight_change));
  add_option("Mobility (Endgame)", spin_option(100, 0, 200, on_eval_weight_change));
  add_option("Passed Pawns (Middle Game)", spin_option(100, 0, 200, on_eval_weight_change));
  add_option("Passed Pawns (Endgame)", spin_option(100, 0, 200, on_eval_weight_change));
  add_option("Space", spin_option(100, 0, 200, on_eval_weight_change));
  add_option("Aggressiveness", spin_option(100, 0, 200, on_eval_weight_change));
  add_option("Cowardice", spin_option(100, 0, 200, on_eval_weight_change));
  add_option("Min Split Depth", spin_option(processors > 7 ? 7 : 4, 4, 7, on_thread_setting_change));
  add_option("Max Threads per Split Point", spin_option(5, 4, 8, on_thread_setting_change));
  // The default follows the machine but stays within the option's maximum: 64 processors give 32.
  add_option("Threads", spin_option(std::min(processors, 32), 1, 32, on_thread_setting_change));
  add_option("Use Sleeping Threads", check_option(false, on_thread_setting_change));
  add_option("Hash", spin_option(32, 4, 8192, on_hash_size_change));
  add_option("Clear Hash", button_option(on_clear_hash));
  add_option("Ponder", check_option(true));
  add_option("OwnBook", check_option(false));
  add_option("MultiPV", spin_option(1, 1, 500));
  add_option("Skill Level", spin_option(20, 0, 20));
  add_option("Emergency Move Horizon", spin_option(40, 0, 50));
  add_option("Emergency Base Time", spin_option(200, 0, 30000));
  add_option("Emergency Move Time", spin_option(70, 0, 5000));
  add_option("Minimum Thinking Time", spin_option(20, 0, 5000));
  add_option("Slow Mover", spin_option(100, 10, 1000));
  add_option("UCI_Chess960", check_option(false));
  add_option("UCI_AnalyseMode", check_option(false, on_eval_weight_change));
}

void write_option_list(std::ostream& out) {
  // The table iterates in its own order, not that of registration, so each pass looks for the
  // record with the next index. Indexes must be unique and run from 0 without gaps, or a record
  // would be left out.
  for (size_t i = 0; i < OptionTable.size(); ++i)
    for (const auto& [name, o] : OptionTable)
      if (o.index == i) {
        out << "option name " << name << " type " << o.type_text;
        if (o.type_text != "button") out << " default " << o.default_text;
        if (o.type_text == "spin") out << " min " << o.min << " max " << o.max;
        out << "\n";
        break;
      }
}
