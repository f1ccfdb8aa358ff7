// Keys as the reader's code, accelerator resources and scripts name them:
// the key codes, the accelerator entry, and the names of the keys that have
// one, shared by the resource compiler and the script runner.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

enum KeyCode : uint32_t {
  KeyBackspace = 8,
  KeyTab = 9,
  KeyEnter = 13,
  KeyShift = 16,
  KeyControl = 17,
  KeyAlt = 18,
  KeyEscape = 27,
  KeySpace = 32,
  KeyPageUp = 33,
  KeyPageDown = 34,
  KeyEnd = 35,
  KeyHome = 36,
  KeyLeft = 37,
  KeyUp = 38,
  KeyRight = 39,
  KeyDown = 40,
  KeyInsert = 45,
  KeyDelete = 46,
  KeyPlus = 187,   // the '+' ('=') key of the main block or the keypad
  KeyMinus = 189,
  // '0'..'9' and 'A'..'Z' are their own codes.
  KeyF1 = 112,  // F1..F12: 112..123
  KeyF12 = 123,
};

// ---- Accelerator entries ----------------------------------------------------------

enum AcceleratorFlags : uint16_t {
  AccelVirtualKey = 0x01,  // key is a key code; otherwise a character
  AccelShift = 0x04,
  AccelControl = 0x08,
  AccelAlt = 0x10,
  AccelLast = 0x80,  // in a resource: the table's last entry
};
struct AcceleratorEntry {
  uint16_t flags;
  uint16_t key;
  uint16_t command;
};

// ---- Key names --------------------------------------------------------------------

// The code of a named key (PageDown, Enter, Escape or Esc, ...) or of F1..F12;
// 0 for any other name. `anyCase` also takes "pagedown" and "f3".
uint32_t KeyCodeByName(std::string_view name, bool anyCase);

}  // namespace plat
