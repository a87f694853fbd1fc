// The option table: every setting of the engine as a named UCI option.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

// One option: texts, range, listing position and change handler.
struct EngineOption {
  std::string default_text, current_text, type_text = "button";
  int min = 0, max = 0;
  size_t index = 0;  // position in the "uci" listing
  void (*on_change)(EngineOption&) = nullptr;

  // Stores the value when the option accepts it, then runs the handler; returns the record.
  EngineOption& assign(const std::string& value);
  // A spin's leading integer (0 when there is none); 1 for any other type whose text is "true", else 0.
  int as_int() const;
};

// Option names compared without regard to letter case, byte by byte.
struct OptionNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// The map from option name to record.
struct OptionCatalog : std::map<std::string, EngineOption, OptionNameLess> {
  // The record stored under the name; an empty record is stored first when there is none.
  EngineOption& lookup_or_insert(const std::string& name);
  bool contains(const std::string& name) const;
  // A copy of the named record (the empty record when there is none), taken under the lock under which
  // `assign` stores a text: for a search thread, while the command loop may be assigning.
  EngineOption copy_of(const std::string& name) const;
};

extern OptionCatalog OptionTable;

// Record builders; each takes the current size of OptionTable as its listing index.
EngineOption spin_option(int value, int min, int max, void (*on_change)(EngineOption&) = nullptr);
EngineOption check_option(bool value, void (*on_change)(EngineOption&) = nullptr);
EngineOption string_option(const std::string& value, void (*on_change)(EngineOption&) = nullptr);
EngineOption button_option(void (*on_change)(EngineOption&));

// Fills OptionTable with the engine's options; once at start-up. Runs no handler.
void register_options();
// One "option name ..." line per option in listing order, with registration defaults.
void write_option_list(std::ostream& out);

// The leading decimal integer of a text as atoi reads it (leading white space, an optional sign; 0
// when there are no digits), saturated at the 64-bit bounds instead of overflowing.
int64_t leading_integer(std::string_view text);
// The value clamped into the 32-bit signed range.
int32_t clamp_to_int32(int64_t value);
