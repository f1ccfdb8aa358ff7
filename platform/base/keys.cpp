/*
 * Maps key names, as accelerator resources and scripts write them, to key codes: the fixed table
 * of named keys is tried first, then F1 to F12 are parsed from their digits.
 */
#include "platform/base/keys.h"

#include "platform/base/text_utf.h"

namespace plat {

namespace {

struct KeyName {
  std::string_view name;
  uint32_t code;
};

constexpr KeyName kKeyNames[] = {
    {"PageDown", KeyPageDown}, {"PageUp", KeyPageUp},     {"Home", KeyHome},
    {"End", KeyEnd},           {"Up", KeyUp},             {"Down", KeyDown},
    {"Left", KeyLeft},         {"Right", KeyRight},       {"Enter", KeyEnter},
    {"Escape", KeyEscape},     {"Esc", KeyEscape},        {"Tab", KeyTab},
    {"Backspace", KeyBackspace}, {"Delete", KeyDelete},   {"Space", KeySpace},
    {"Plus", KeyPlus},         {"Minus", KeyMinus},       {"Insert", KeyInsert},
};

// Names of different lengths never match; with anyCase each byte pair is compared after FoldAscii.
bool SameName(std::string_view a, std::string_view b, bool anyCase) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (anyCase ? FoldAscii(static_cast<unsigned char>(a[i])) != FoldAscii(static_cast<unsigned char>(b[i]))
                : a[i] != b[i])
      return false;
  }
  return true;
}

}  // namespace

uint32_t KeyCodeByName(std::string_view name, bool anyCase) {
  for (const KeyName& k : kKeyNames) {
    if (SameName(name, k.name, anyCase)) return k.code;
  }
  // F1..F12, without leading zeros.
  if (name.size() < 2 || name.size() > 3 || !(name[0] == 'F' || (anyCase && name[0] == 'f'))) return 0;
  int n = 0;
  for (std::size_t i = 1; i < name.size(); ++i) {
    // A leading zero is refused, so F0 and F01 give 0; F12 accumulates 1, then 12.
    if (name[i] < '0' || name[i] > '9' || (i == 1 && name[i] == '0')) return 0;
    n = n * 10 + (name[i] - '0');
  }
  // F13 to F99 give 0; F5 gives KeyF1 + 4 = 116.
  return n >= 1 && n <= 12 ? KeyF1 + static_cast<uint32_t>(n - 1) : 0;
}

}  // namespace plat
