// Option values and names that the "uci" listing and the black-box replies cannot show.
#include <gtest/gtest.h>

#include <climits>

#include "interface/options.h"

namespace {

// Shared by every option built with count_call. The assign loop zeroes it before each case, so a
// count never carries over from the row before.
int handler_calls = 0;
void count_call(EngineOption&) { ++handler_calls; }

}  // namespace

// Parsing stops at the first character that is not a digit, and text without digits reads as 0.
// The long rows sit on both sides of the 64-bit limits: 9223372036854775807 still fits, one more
// saturates.
TEST(OptionValues, LeadingIntegerSaturates) {
  const std::vector<std::pair<std::string, int64_t>> cases = {
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"12abc", 12},
      {"64 MB", 64},
      {" \t\n-7", -7},
      {"+5", 5},
      {"4294967328", 4294967328LL},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", INT64_MAX},
      {"99999999999999999999999", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"-99999999999999999999999", INT64_MIN},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(leading_integer(text), value) << '"' << text << '"';
  // 4294967328 is 2^32 + 32, so keeping only the low 32 bits would give 32; INT64_MIN would
  // likewise become 0.
  EXPECT_EQ(clamp_to_int32(4294967328LL), INT32_MAX);
  EXPECT_EQ(clamp_to_int32(INT64_MIN), INT32_MIN);
}

TEST(OptionValues, AssignAcceptsOnlyValuesInRange) {
  struct Case {
    EngineOption option;
    std::string value;
    std::string text_after;  // current text afterwards
    int calls;               // handler calls
  };
  const EngineOption hash = spin_option(32, 4, 8192, count_call);
  const EngineOption skill = spin_option(20, 0, 20, count_call);
  const EngineOption check = check_option(true, count_call);
  const EngineOption text = string_option("book.bin", count_call);
  const EngineOption button = button_option(count_call);
  // An accepted value is stored as typed and runs the handler once; a refused one leaves the text
  // alone and runs nothing. The range is tested on the leading integer, so "abc" reads 0 and fails
  // the minimum of 4. -4294967264 is -2^32 + 32, which would also wrap to 32. A button runs its
  // handler for any text but stores none.
  const std::vector<Case> cases = {
      {hash, "64", "64", 1},
      {hash, "32", "32", 1},  // an equal value still runs the handler
      {hash, "64 MB", "64 MB", 1},
      {hash, "8192", "8192", 1},
      {hash, "8193", "32", 0},
      {hash, "3", "32", 0},
      {hash, "abc", "32", 0},
      {hash, "", "32", 0},
      {hash, "4294967328", "32", 0},  // not 32 after wrapping
      {hash, "-4294967264", "32", 0},
      {hash, "99999999999999999999", "32", 0},
      {skill, "abc", "abc", 1},  // reads 0, which the range allows
      {skill, "21", "20", 0},
      {check, "false", "false", 1},
      {check, "TRUE", "true", 0},
      {check, "", "true", 0},
      {text, "my book.bin", "my book.bin", 1},
      {text, "", "book.bin", 0},
      {button, "", "", 1},
      {button, "anything", "", 1},
  };
  // A copy, because assign changes the option and the table is const. Each row therefore starts
  // from its default: "8193" must leave 32, not the 8192 accepted one row earlier.
  for (Case c : cases) {
    handler_calls = 0;
    c.option.assign(c.value);
    EXPECT_EQ(c.option.current_text, c.text_after) << c.option.type_text << " <- \"" << c.value << '"';
    EXPECT_EQ(handler_calls, c.calls) << c.option.type_text << " <- \"" << c.value << '"';
  }
}

TEST(OptionValues, AsIntReadsSpinsAndChecks) {
  EngineOption spin = spin_option(32, 4, 8192);
  // Written directly, past the range check in assign, so that as_int also meets a number above the
  // option's maximum.
  spin.current_text = "64 MB";
  EXPECT_EQ(spin.as_int(), 64);
  spin.current_text = "99999999999";
  EXPECT_EQ(spin.as_int(), INT32_MAX);
  EngineOption check = check_option(false);
  EXPECT_EQ(check.as_int(), 0);
  check.current_text = "true";
  EXPECT_EQ(check.as_int(), 1);
}

TEST(OptionNames, CompareWithoutCaseByUnsignedBytes) {
  const OptionNameLess less;
  struct Case {
    std::string a, b;
    // The order is asked both ways; false twice means that the two names are one key.
    bool a_less, b_less;
  };
  const std::vector<Case> cases = {
      {"Hash", "hash", false, false},  // the same key
      {"abc", "ABD", true, false},
      {"Hash", "Hash Value", true, false},
      {"a", "\xFF", true, false},  // bytes from 0x80 up sort after ASCII, whatever char's signedness
      {"\xC3\x84rger", "\xC3\xA4rger", true, false},  // only ASCII letters fold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(less(c.a, c.b), c.a_less) << c.a << " < " << c.b;
    EXPECT_EQ(less(c.b, c.a), c.b_less) << c.b << " < " << c.a;
  }
}

TEST(OptionNames, CatalogFindsNamesWithoutCaseAndInsertsOnlyOnLookup) {
  OptionCatalog catalog;
  catalog.lookup_or_insert("Clear Hash") = button_option(nullptr);
  EXPECT_TRUE(catalog.contains("CLEAR hash"));
  EXPECT_FALSE(catalog.contains("Clear Hash "));
  // Neither contains call above added an entry, not even the one that missed.
  EXPECT_EQ(catalog.size(), 1u);
  // Comparing addresses shows that the other spelling reaches the stored entry itself, not an
  // equal copy.
  EXPECT_EQ(&catalog.lookup_or_insert("clear HASH"), &catalog.begin()->second);
  EngineOption& added = catalog.lookup_or_insert("New");
  EXPECT_EQ(catalog.size(), 2u);
  EXPECT_EQ(added.type_text, "button");
  EXPECT_TRUE(added.current_text.empty());
}
