#include <gtest/gtest.h>

#include "platform/base/keys.h"

namespace {

using plat::KeyCodeByName;

// The resource compiler asks for exact spellings, scripts for any case; both
// read the same table.
TEST(KeyNames, NamedAndFunctionKeysInBothModes) {
  struct Case {
    const char* name;
    uint32_t exact;    // KeyCodeByName(name, false)
    uint32_t anyCase;  // KeyCodeByName(name, true)
  } const cases[] = {
      {"PageDown", plat::KeyPageDown, plat::KeyPageDown},
      {"pagedown", 0, plat::KeyPageDown},
      {"Esc", plat::KeyEscape, plat::KeyEscape},
      {"Escape", plat::KeyEscape, plat::KeyEscape},
      {"Insert", plat::KeyInsert, plat::KeyInsert},
      {"F1", plat::KeyF1, plat::KeyF1},
      {"F12", plat::KeyF12, plat::KeyF12},
      {"f3", 0, plat::KeyF1 + 2},
      {"F0", 0, 0},
      {"F13", 0, 0},
      {"F01", 0, 0},
      {"F-1", 0, 0},
      {"F", 0, 0},
      {"", 0, 0},
      {"PageDownX", 0, 0},
      {"A", 0, 0},  // letters and digits are their own codes, not names
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeyCodeByName(c.name, false), c.exact);
    EXPECT_EQ(KeyCodeByName(c.name, true), c.anyCase);
  }
}

}  // namespace
