/*
 * Compiles a line-oriented resource source into binary resources and a list of named commands.
 * Compile tokenizes each line and passes it to Statement, which dispatches on the innermost open
 * block. Top-level keywords open menu, menubar, strings, accelerators and dialog blocks, or emit
 * bitmaps and icons at once, and 'end' closes the innermost block. Menus, accelerator tables and
 * dialogs are encoded and emitted as they close. Menu bars, dialog bitmap references and string
 * tables wait until the whole source is read, so they may refer to definitions further down. Every
 * (type, id) is claimed in one map to catch duplicates, and the first error stops compilation with
 * a "path:line: reason" message.
 */
#include "tools/rc/resource_source.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>

#include "platform/base/bytes.h"
#include "platform/base/dialog_records.h"
#include "platform/base/keys.h"
#include "platform/base/menu_records.h"
#include "platform/base/resources.h"
#include "platform/base/text_utf.h"
#include "tools/common/files.h"
#include "tools/rc/pixel_art.h"

namespace {

constexpr uint16_t kNoImage = 0xFFFE;  // a menu-bar button without a picture
constexpr int32_t kIconSide = 32;
// Appended between an item's text and its label, so "&Open" with label "Ctrl+O" becomes "&Open",
// unit 8, "Ctrl+O".
constexpr char16_t kLabelSeparator = 8;  // the shortcut label follows it in an item's text

// quoted keeps a string such as "end" from being taken as a keyword; Is, Integer and Text all
// check it.
struct Token {
  std::string text;
  bool quoted;
};

enum class Block { Menu, Popup, MenuBar, Strings, Accelerators, Dialog };

// One entry of the stack of blocks not yet closed; statements only ever fill the top entry.
struct OpenBlock {
  Block kind;
  int line;
  std::string name;  // for messages: `menu 102`, `popup "&File"`
  plat::Menu* menu;  // Menu and Popup: the level being filled
};

struct MenuDef {
  uint16_t id;
  int line;
  plat::Menu menu;
};

// Fields in the order the resource holds them.
enum ButtonField { FieldImage, FieldCommand, FieldState, FieldStyle, FieldText, FieldZero, FieldPopup };
// The fields are indexed by ButtonField and written in that order. FieldZero has no keyword, so it
// stays 0.
struct ButtonDef {
  int line;
  uint16_t fields[7];
};

// menuId is resolved only in FinishMenuBar, after the whole source has been read.
struct MenuBarDef {
  uint16_t id;
  int line;
  uint16_t menuId;
  std::vector<ButtonDef> buttons;
};

struct StringDef {
  int line;
  std::u16string text;
};

struct AccelDef {
  int line;
  uint16_t flags;
  uint16_t key;
  uint16_t command;
  std::string keys;  // as written, for messages
};

struct AccelTableDef {
  uint16_t id;
  int line;
  std::vector<AccelDef> entries;
};

// A static control showing bitmap `id`, written on `line`.
struct BitmapUse {
  int line;
  uint16_t id;
};

struct DialogDef {
  uint16_t id;
  int line;
  plat::DialogTemplate tmpl;
  // given also supplies the line of 'style' when the font bit is rejected in CloseDialog.
  std::map<std::string, int> given;  // keyword -> its line; each at most once
  std::vector<BitmapUse> bitmaps;    // checked once the whole source is read
};

// '\r' counts as space, so files with CRLF line ends tokenize the same as LF files.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

// A capital first, so that no name reads as a number or as one of the
// source's own words, which are all lower case.
bool IsCommandName(const std::string& s) {
  return !s.empty() && IsCapital(s[0]) && std::all_of(s.begin(), s.end(), [](char c) {
    return IsCapital(c) || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// The bytes are copied unchanged; each quoted string is checked for valid UTF-8 only later, in
// Text.
bool ReadWholeFile(const std::string& path, std::string* text) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, &bytes)) return false;
  text->assign(bytes.begin(), bytes.end());
  return true;
}

// Words, and strings in double quotes (escapes \" and \\); '#' outside a
// string starts a comment.
bool Tokenize(const std::string& line, std::vector<Token>* out, std::string* what) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (IsSpace(c)) {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::string s;
      ++i;
      for (;;) {
        if (i >= line.size()) {
          *what = "string has no closing quote";
          return false;
        }
        const char d = line[i++];
        if (d == '"') break;
        if (d != '\\') {
          s += d;
          continue;
        }
        // A backslash at the end of the line reads as '\0' and fails as an unknown escape.
        const char e = i < line.size() ? line[i++] : '\0';
        if (e != '"' && e != '\\') {
          *what = std::string("unknown escape '\\") + e + "' (only \\\" and \\\\)";
          return false;
        }
        s += e;
      }
      // A closing quote must be followed by a space, a '#' or the end of the line, so "a"b is
      // rejected rather than split into two tokens.
      if (i < line.size() && !IsSpace(line[i]) && line[i] != '#') {
        *what = "expected a space after the string";
        return false;
      }
      out->push_back({s, true});
    } else {
      std::size_t j = i;
      while (j < line.size() && !IsSpace(line[j]) && line[j] != '#' && line[j] != '"') ++j;
      // A quote inside a word, as in ab"c, is rejected rather than ending the word.
      if (j < line.size() && line[j] == '"') {
        *what = "a quote inside '" + line.substr(i, j - i + 1) + "'";
        return false;
      }
      out->push_back({line.substr(i, j - i), false});
      i = j;
    }
  }
  return true;
}

// Holds all state for one source. Blocks are filled while lines are read, and the deferred checks
// run once the last line is in. out collects the resources in the order they were emitted.
struct Compiler {
  std::string path;
  std::filesystem::path dir;
  std::string* error;
  int line = 0;

  std::vector<OpenBlock> open;
  std::deque<MenuDef> menus;  // a deque: open blocks point into its menus
  std::vector<MenuBarDef> menuBars;
  std::map<uint16_t, StringDef> strings;
  std::vector<AccelTableDef> accelerators;
  std::vector<DialogDef> dialogs;
  std::vector<CompiledResource> out;
  // Shared by every resource type, so a bitmap and a dialog may have the same id, but two dialogs
  // may not.
  std::map<std::pair<uint16_t, uint16_t>, int> defined;  // (type, id) -> line
  std::vector<CommandName> commands;
  std::map<std::string, std::size_t> commandByName;  // -> index in commands
  std::map<uint16_t, std::size_t> commandByNumber;

  bool Fail(const std::string& what) {
    *error = path + ":" + std::to_string(line) + ": " + what;
    return false;
  }
  bool FailAt(int at, const std::string& what) {
    line = at;
    return Fail(what);
  }

  // Claims (type, id) for the statement on `at`; a second claim is an error.
  bool Claim(uint16_t type, uint16_t id, const char* kind, int at) {
    // emplace keeps the first claim: a second 'dialog 7' fails and names the line of the first.
    auto [it, fresh] = defined.emplace(std::make_pair(type, id), at);
    if (!fresh)
      return FailAt(at, std::string(kind) + " " + std::to_string(id) + " is defined twice (first on line " +
                            std::to_string(it->second) + ")");
    return true;
  }

  void Emit(uint16_t type, uint16_t id, int at, std::vector<uint8_t> bytes) {
    // The order of out is the order of emission: pictures and closed blocks as they close, then
    // menu bars, then string tables.
    out.push_back({type, id, at, std::move(bytes)});
  }

  // A decimal or 0x-hexadecimal number in min..max, after a minus sign when
  // negative.
  bool Integer(const Token& t, int64_t min, int64_t max, int64_t* v) {
    if (t.quoted) return Fail("expected a number, found the string \"" + t.text + "\"");
    const std::string& s = t.text;
    const bool negative = !s.empty() && s[0] == '-';
    const std::size_t sign = negative ? 1 : 0;
    // Hex needs a digit after "0x". The text "0x" alone is read as decimal and fails on the 'x'.
    const bool hex = s.size() > sign + 2 && s[sign] == '0' && (s[sign + 1] == 'x' || s[sign + 1] == 'X');
    const std::size_t start = sign + (hex ? 2 : 0);
    if (s.size() <= start) return Fail("bad number '" + s + "'");
    // For a negative number the limit is -min: with min -32768, "-32768" is accepted. With min 0
    // the limit is 0, so "-0" gives 0 and "-5" is out of range.
    const uint64_t limit = static_cast<uint64_t>(negative ? -min : max);
    uint64_t n = 0;
    bool outOfRange = false;
    for (std::size_t i = start; i < s.size(); ++i) {
      const char c = s[i];
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (hex && c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (hex && c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return Fail("bad number '" + s + "'");
      }
      n = n * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
      if (n > limit) {
        outOfRange = true;
        n = limit;  // keeps the sum from overflowing; the digits are still checked
      }
    }
    if (outOfRange)
      return Fail("number '" + s + "' is out of range (" + std::to_string(min) + ".." + std::to_string(max) + ")");
    *v = negative ? -static_cast<int64_t>(n) : static_cast<int64_t>(n);
    return true;
  }

  // A number up to 65535.
  bool Number(const Token& t, uint16_t* v) {
    int64_t n = 0;
    if (!Integer(t, 0, 0xFFFF, &n)) return false;
    *v = static_cast<uint16_t>(n);
    return true;
  }

  // A command: its number, or its name declared above.
  bool Command(const Token& t, uint16_t* v) {
    // A token starting with a capital is a command name. Anything else, strings included, goes to
    // Number, which rejects strings. A name must be declared on an earlier line, because lookups
    // happen as each line is read.
    if (t.quoted || t.text.empty() || !IsCapital(t.text[0])) return Number(t, v);
    const auto it = commandByName.find(t.text);
    if (it == commandByName.end())
      return Fail("command " + t.text + " is not declared (command " + t.text + " = NUMBER, above its first use)");
    *v = commands[it->second].id;
    return true;
  }

  bool Text(const Token& t, std::u16string* v) {
    if (!t.quoted) return Fail("expected a string in double quotes, found '" + t.text + "'");
    std::u16string units = plat::Utf8ToUtf16(t.text);
    // Bytes that are not valid UTF-8 do not survive the conversion to UTF-16 and back unchanged,
    // so the round trip detects them.
    if (plat::Utf16ToUtf8(units) != t.text) return Fail("string \"" + t.text + "\" is not valid UTF-8");
    *v = std::move(units);
    return true;
  }

  static bool Is(const Token& t, const char* word) { return !t.quoted && t.text == word; }

  // ---- Statements at the top level ----------------------------------------------------------

  bool TopLevel(const std::vector<Token>& t) {
    const Token& k = t[0];
    if (k.quoted) return Fail("expected a keyword, found the string \"" + k.text + "\"");
    uint16_t id = 0;
    if (k.text == "menu") {
      if (t.size() != 2) return Fail("expected: menu ID");
      if (!Number(t[1], &id) || !Claim(plat::ResTypeMenu, id, "menu", line)) return false;
      // push_back on a deque keeps references to earlier elements valid, so pointers held by open
      // blocks stay usable.
      menus.push_back({id, line, {}});
      open.push_back({Block::Menu, line, "menu " + std::to_string(id), &menus.back().menu});
      return true;
    }
    if (k.text == "menubar") {
      uint16_t menuId = 0;
      if (t.size() != 4 || !Is(t[2], "menu")) return Fail("expected: menubar ID menu MENU-ID");
      if (!Number(t[1], &id) || !Number(t[3], &menuId)) return false;
      // The program asks for it as raw data; the platform's bar as its own type.
      if (!Claim(plat::ResTypeRawData, id, "menubar", line) ||
          !Claim(plat::ResTypeMenuBar, id, "menubar", line))
        return false;
      menuBars.push_back({id, line, menuId, {}});
      open.push_back({Block::MenuBar, line, "menubar " + std::to_string(id), nullptr});
      return true;
    }
    if (k.text == "strings") {
      if (t.size() != 1) return Fail("expected: strings");
      open.push_back({Block::Strings, line, "strings", nullptr});
      return true;
    }
    if (k.text == "accelerators") {
      if (t.size() != 2) return Fail("expected: accelerators ID");
      if (!Number(t[1], &id) || !Claim(plat::ResTypeAccelerator, id, "accelerators", line)) return false;
      accelerators.push_back({id, line, {}});
      open.push_back({Block::Accelerators, line, "accelerators " + std::to_string(id), nullptr});
      return true;
    }
    if (k.text == "dialog") {
      if (t.size() != 2) return Fail("expected: dialog ID");
      if (!Number(t[1], &id) || !Claim(plat::ResTypeDialog, id, "dialog", line)) return false;
      dialogs.push_back({id, line, {}, {}, {}});
      open.push_back({Block::Dialog, line, "dialog " + std::to_string(id), nullptr});
      return true;
    }
    if (k.text == "bitmap" || k.text == "icon") return Picture(t);
    if (k.text == "command") return DeclareCommand(t);
    if (k.text == "end") return Fail("'end' outside a block");
    return Fail("unknown keyword '" + k.text + "'");
  }

  bool DeclareCommand(const std::vector<Token>& t) {
    if (t.size() != 4 || t[1].quoted || !Is(t[2], "=")) return Fail("expected: command NAME = NUMBER");
    const std::string& name = t[1].text;
    if (!IsCommandName(name))
      return Fail("command name '" + name + "' is not a capital letter followed by letters and digits");
    uint16_t id = 0;
    if (!Number(t[3], &id)) return false;
    // 0 is refused because a command number of 0 stands for none.
    if (id == 0) return Fail("command " + name + " = 0: a command is 1..65535, as 0 stands for none");
    if (const auto it = commandByName.find(name); it != commandByName.end())
      return Fail("command " + name + " is declared twice (first on line " +
                  std::to_string(commands[it->second].line) + ")");
    if (const auto it = commandByNumber.find(id); it != commandByNumber.end()) {
      const CommandName& first = commands[it->second];
      return Fail("command " + name + ": " + std::to_string(id) + " is already command " + first.name +
                  " (line " + std::to_string(first.line) + ")");
    }
    // commands.size() before the push_back is the index the new entry will have.
    commandByName.emplace(name, commands.size());
    commandByNumber.emplace(id, commands.size());
    commands.push_back({name, id, line});
    return true;
  }

  bool Picture(const std::vector<Token>& t) {
    const bool icon = t[0].text == "icon";
    // 'mono' is recognised only for bitmaps; an icon with a fourth word fails the size check.
    const bool mono = !icon && t.size() == 4 && Is(t[3], "mono");
    if (t.size() != (mono ? 4u : 3u) || !t[2].quoted)
      return Fail(icon ? "expected: icon ID \"FILE\"" : "expected: bitmap ID \"FILE\" [mono]");
    uint16_t id = 0;
    if (!Number(t[1], &id)) return false;
    const uint16_t type = icon ? plat::ResTypeIcon : plat::ResTypeBitmap;
    if (!Claim(type, id, t[0].text.c_str(), line)) return false;
    // The art file is found relative to the directory of the source file.
    const std::string artPath = (dir / t[2].text).string();
    std::string text;
    if (!ReadWholeFile(artPath, &text)) return Fail("cannot read '" + artPath + "'");
    PixelArt art;
    // ParsePixelArt writes its own message naming the art file and its line, so this returns
    // without calling Fail.
    if (!ParsePixelArt(text, artPath, &art, error, mono ? ArtColours::BlackAndWhite : ArtColours::Standard))
      return false;
    if (icon && (art.pictures != 1 || art.width != kIconSide || art.height != kIconSide))
      return Fail("an icon is one picture of 32 x 32; '" + t[2].text + "' is " +
                  std::to_string(art.pictures) + " of " + std::to_string(art.pictureWidth) + " x " +
                  std::to_string(art.height));
    Emit(type, id, line, mono ? EncodeDib1(art) : EncodeDib4(art));
    return true;
  }

  // ---- Menus -----------------------------------------------------------------------------------

  bool AddItem(plat::MenuItem item) {
    // Items go to the innermost open menu or popup. The limits apply to each level separately.
    std::vector<plat::MenuItem>& items = open.back().menu->items;
    if (static_cast<int32_t>(items.size()) >= plat::kMaxMenuItems)
      return Fail("more than " + std::to_string(plat::kMaxMenuItems) + " items in " + open.back().name);
    if (static_cast<int32_t>(item.text.size()) > plat::kMaxMenuText)
      return Fail("text longer than " + std::to_string(plat::kMaxMenuText) + " characters");
    items.push_back(std::move(item));
    return true;
  }

  // Trailing `grayed` and `checked` words, from t[from] on.
  bool States(const std::vector<Token>& t, std::size_t from, bool allowChecked, uint32_t* state) {
    // Each word sets one bit, and repeating a word sets the same bit again. Popups pass
    // allowChecked false, so only 'grayed' is accepted for them.
    for (std::size_t i = from; i < t.size(); ++i) {
      uint32_t bit = 0;
      if (Is(t[i], "grayed")) bit = plat::MenuStateGrayed;
      if (allowChecked && Is(t[i], "checked")) bit = plat::MenuStateChecked;
      if (!bit) return Fail("unexpected '" + t[i].text + "'");
      *state |= bit;
    }
    return true;
  }

  bool MenuStatement(const std::vector<Token>& t) {
    const Token& k = t[0];
    if (Is(k, "separator")) {
      if (t.size() != 1) return Fail("expected: separator");
      plat::MenuItem item{};
      item.separator = true;
      return AddItem(std::move(item));
    }
    if (Is(k, "popup")) {
      plat::MenuItem item{};
      item.popup = true;
      if (t.size() < 2) return Fail("expected: popup \"TEXT\" [grayed]");
      if (!Text(t[1], &item.text) || !States(t, 2, false, &item.state)) return false;
      // open holds the menu block and each open popup. With the menu and one popup open, size is
      // 2, and the new popup would make 3 levels.
      if (static_cast<int32_t>(open.size()) + 1 > plat::kMaxMenuDepth)
        return Fail("pop-ups nested more than " + std::to_string(plat::kMaxMenuDepth) + " levels deep");
      // The name is built before item is moved into the menu.
      const std::string name = "popup \"" + t[1].text + "\"";
      if (!AddItem(std::move(item))) return false;
      // This pointer into the parent's last item stays valid because only the top block gains
      // items until this popup closes.
      open.push_back({Block::Popup, line, name, &open.back().menu->items.back().submenu});
      return true;
    }
    if (Is(k, "item")) {
      // item "TEXT" ["LABEL"] COMMAND [grayed] [checked]
      plat::MenuItem item{};
      // A quoted third token marks a shortcut label, which moves the command to t[3].
      const bool labelled = t.size() >= 3 && t[2].quoted;
      const std::size_t commandAt = labelled ? 3 : 2;
      if (t.size() <= commandAt) return Fail("expected: item \"TEXT\" [\"SHORTCUT\"] COMMAND [grayed] [checked]");
      if (!Text(t[1], &item.text)) return false;
      if (labelled) {
        std::u16string label;
        if (!Text(t[2], &label)) return false;
        item.text += kLabelSeparator;
        item.text += label;
      }
      if (!Command(t[commandAt], &item.id) || !States(t, commandAt + 1, true, &item.state)) return false;
      if (item.id == 0 && item.text.empty()) return Fail("an item without text or command; write 'separator'");
      return AddItem(std::move(item));
    }
    return Fail(k.quoted ? "expected a keyword, found the string \"" + k.text + "\""
                         : "unknown keyword '" + k.text + "' in " + open.back().name);
  }

  // b is copied because pop_back would destroy the entry it reads. Closing a popup only pops it.
  // Closing a menu encodes the whole tree from menus.back(), which is this menu, because menus
  // open only at the top level.
  bool CloseMenu() {
    const OpenBlock b = open.back();
    if (b.menu->items.empty()) return FailAt(b.line, b.name + " has no items");
    open.pop_back();
    if (b.kind == Block::Popup) return true;
    const MenuDef& def = menus.back();
    std::vector<uint8_t> bytes;
    if (!plat::EncodeMenu(def.menu, &bytes)) return FailAt(def.line, b.name + " cannot be encoded");
    Emit(plat::ResTypeMenu, def.id, def.line, std::move(bytes));
    return true;
  }

  // ---- Menu bars ------------------------------------------------------------------------------

  bool Button(const std::vector<Token>& t) {
    if (!Is(t[0], "button"))
      return Fail("expected: button command N text STRING-ID popup INDEX state N style N [image N|none]");
    struct Field {
      const char* name;
      ButtonField at;
      bool required;
    };
    static const Field kFields[] = {
        {"image", FieldImage, false}, {"command", FieldCommand, true}, {"state", FieldState, true},
        {"style", FieldStyle, true},  {"text", FieldText, true},       {"popup", FieldPopup, true},
    };
    // Every field starts at 0, except the image, which starts as kNoImage.
    ButtonDef b{line, {kNoImage, 0, 0, 0, 0, 0, 0}};
    bool given[7] = {};
    // The keyword plus name-value pairs makes an odd count, so an even count means a name without
    // a value.
    if (t.size() % 2 == 0) return Fail("every button field needs a value");
    for (std::size_t i = 1; i < t.size(); i += 2) {
      const Field* f = nullptr;
      for (const Field& candidate : kFields) {
        if (Is(t[i], candidate.name)) f = &candidate;
      }
      if (!f) return Fail("unknown button field '" + t[i].text + "'");
      if (given[f->at]) return Fail("button field '" + t[i].text + "' is given twice");
      given[f->at] = true;
      // 'image none' marks the field as given but keeps kNoImage.
      if (f->at == FieldImage && Is(t[i + 1], "none")) continue;
      const bool read = f->at == FieldCommand ? Command(t[i + 1], &b.fields[f->at])
                                              : Number(t[i + 1], &b.fields[f->at]);
      if (!read) return false;
    }
    for (const Field& f : kFields) {
      if (f.required && !given[f.at]) return Fail(std::string("button needs '") + f.name + "'");
    }
    menuBars.back().buttons.push_back(b);
    return true;
  }

  // References to menus and strings are checked once the whole source is read.
  bool FinishMenuBar(const MenuBarDef& bar) {
    // Any menu of the source may be named, including one defined below the bar.
    const MenuDef* menu = nullptr;
    for (const MenuDef& m : menus) {
      if (m.id == bar.menuId) menu = &m;
    }
    if (!menu) return FailAt(bar.line, "menu " + std::to_string(bar.menuId) + " is not defined");
    std::vector<uint8_t> bytes;
    plat::AppendLe16(&bytes, bar.menuId);
    // Layout: the menu id, the button count, then seven 16-bit fields per button. Two buttons take
    // 4 + 2 * 14 = 32 bytes.
    plat::AppendLe16(&bytes, static_cast<uint32_t>(bar.buttons.size()));
    for (const ButtonDef& b : bar.buttons) {
      const uint16_t popup = b.fields[FieldPopup];
      // popup indexes the top level of the named menu, and that item must itself be a popup.
      if (popup >= menu->menu.items.size() || !menu->menu.items[popup].popup)
        return FailAt(b.line, "item " + std::to_string(popup) + " of menu " + std::to_string(bar.menuId) +
                                  " is not a pop-up");
      if (!strings.count(b.fields[FieldText]))
        return FailAt(b.line, "string " + std::to_string(b.fields[FieldText]) + " is not defined");
      for (uint16_t v : b.fields) plat::AppendLe16(&bytes, v);
    }
    // The same bytes go out under both claimed types.
    Emit(plat::ResTypeRawData, bar.id, bar.line, bytes);
    Emit(plat::ResTypeMenuBar, bar.id, bar.line, std::move(bytes));
    return true;
  }

  // ---- Strings -----------------------------------------------------------------------------------

  bool String(const std::vector<Token>& t) {
    if (t.size() != 2) return Fail("expected: ID \"TEXT\"");
    uint16_t id = 0;
    StringDef s{line, {}};
    if (!Number(t[0], &id) || !Text(t[1], &s.text)) return false;
    // Lengths are written as 16-bit values, so a longer string could not be stored.
    if (s.text.size() > 0xFFFF) return Fail("string longer than 65535 units");
    auto [it, fresh] = strings.emplace(id, s);
    if (!fresh)
      return Fail("string " + std::to_string(id) + " is defined twice (first on line " +
                  std::to_string(it->second.line) + ")");
    return true;
  }

  // Blocks of 16: string n is entry n % 16 of block n / 16 + 1.
  void FinishStrings() {
    std::map<uint32_t, int> blocks;  // block -> line of its first string
    // String 35 lands in block 35 / 16 + 1 = 3 as entry 3. The map iterates ids in order, so the
    // line kept for each block is that of its lowest string.
    for (const auto& [id, s] : strings) blocks.emplace(id / 16u + 1u, s.line);
    const std::u16string missing;
    for (const auto& [block, firstLine] : blocks) {
      std::vector<uint8_t> bytes;
      for (uint32_t entry = 0; entry < 16; ++entry) {
        const auto it = strings.find(static_cast<uint16_t>((block - 1) * 16 + entry));
        // Entries that no string defines are written as length 0.
        const std::u16string& text = it == strings.end() ? missing : it->second.text;
        plat::AppendLe16(&bytes, static_cast<uint32_t>(text.size()));
        for (char16_t u : text) plat::AppendLe16(&bytes, u);
      }
      Emit(plat::ResTypeString, static_cast<uint16_t>(block), firstLine, std::move(bytes));
    }
  }

  // ---- Accelerators -------------------------------------------------------------------------------

  // Ctrl+, Alt+ and Shift+ before a key: A..Z, 0..9, F1..F12 or a named key.
  bool Keys(const Token& t, uint16_t* flags, uint16_t* key) {
    if (t.quoted) return Fail("expected keys such as Ctrl+D, found the string \"" + t.text + "\"");
    *flags = plat::AccelVirtualKey;
    std::string rest = t.text;
    // Everything before each '+' is a modifier. "Ctrl+" leaves an empty key, which fails as
    // unknown.
    for (std::size_t plus; (plus = rest.find('+')) != std::string::npos;) {
      const std::string mod = rest.substr(0, plus);
      const uint16_t bit = mod == "Ctrl" ? plat::AccelControl
                           : mod == "Alt" ? plat::AccelAlt
                           : mod == "Shift" ? plat::AccelShift
                                            : 0;
      if (!bit) return Fail("unknown modifier '" + mod + "' (Ctrl, Alt or Shift)");
      if (*flags & bit) return Fail("modifier '" + mod + "' is given twice");
      *flags |= bit;
      rest = rest.substr(plus + 1);
    }
    // A single capital or digit is its own key code: 'D' gives 0x44.
    if (rest.size() == 1 && ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= '0' && rest[0] <= '9'))) {
      *key = static_cast<uint16_t>(rest[0]);
      return true;
    }
    // A result of 0 means there is no key of that name.
    if (const uint32_t code = plat::KeyCodeByName(rest, false)) {
      *key = static_cast<uint16_t>(code);
      return true;
    }
    return Fail("unknown key '" + rest + "' (letters in capitals, digits, F1..F12 or a named key)");
  }

  bool Accelerator(const std::vector<Token>& t) {
    if (t.size() != 2) return Fail("expected: KEYS COMMAND, such as Ctrl+D 119");
    AccelDef a{line, 0, 0, 0, t[0].text};
    if (!Keys(t[0], &a.flags, &a.key) || !Command(t[1], &a.command)) return false;
    // Only the same modifiers with the same key clash, so Ctrl+D and Ctrl+Shift+D may both be
    // bound.
    for (const AccelDef& other : accelerators.back().entries) {
      if (other.flags == a.flags && other.key == a.key)
        return Fail(a.keys + " is bound twice (first on line " + std::to_string(other.line) + ")");
    }
    accelerators.back().entries.push_back(a);
    return true;
  }

  bool CloseAccelerators() {
    const AccelTableDef& table = accelerators.back();
    // An empty table is refused, so every table has an entry that carries AccelLast.
    if (table.entries.empty()) return FailAt(table.line, open.back().name + " has no entries");
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
      const AccelDef& a = table.entries[i];
      const bool last = i + 1 == table.entries.size();
      // Each entry takes 8 bytes: flags, key, command and a zero. Only the last entry's flags
      // carry AccelLast.
      plat::AppendLe16(&bytes, a.flags | (last ? plat::AccelLast : 0));
      plat::AppendLe16(&bytes, a.key);
      plat::AppendLe16(&bytes, a.command);
      plat::AppendLe16(&bytes, 0);
    }
    Emit(plat::ResTypeAccelerator, table.id, table.line, std::move(bytes));
    open.pop_back();
    return true;
  }

  // ---- Dialogs -------------------------------------------------------------------------------------

  bool Style(const Token& t, uint32_t* v) {
    int64_t n = 0;
    if (!Integer(t, 0, 0xFFFFFFFF, &n)) return false;
    *v = static_cast<uint32_t>(n);
    return true;
  }

  bool DialogText(const Token& t, std::u16string* v) {
    if (!Text(t, v)) return false;
    if (static_cast<int32_t>(v->size()) > plat::kMaxDialogString)
      return Fail("string longer than " + std::to_string(plat::kMaxDialogString) + " UTF-16 units");
    return true;
  }

  // X Y CX CY from t[at] on, in dialog units; the size may not be negative.
  bool Box(const std::vector<Token>& t, std::size_t at, int16_t* x, int16_t* y, int16_t* cx, int16_t* cy) {
    int16_t* const fields[] = {x, y, cx, cy};
    for (std::size_t i = 0; i < 4; ++i) {
      int64_t n = 0;
      if (!Integer(t[at + i], -32768, 32767, &n)) return false;
      if (i >= 2 && n < 0) return Fail("width and height may not be negative, found " + t[at + i].text);
      *fields[i] = static_cast<int16_t>(n);
    }
    return true;
  }

  bool DialogStatement(const std::vector<Token>& t) {
    DialogDef& d = dialogs.back();
    const Token& k = t[0];
    if (k.quoted) return Fail("expected a keyword, found the string \"" + k.text + "\"");
    if (k.text == "control") return Control(t);
    struct Keyword {
      const char* name;
      std::size_t words;
      const char* usage;
    };
    static const Keyword kKeywords[] = {
        {"caption", 2, "caption \"TEXT\""},  {"position", 5, "position X Y CX CY"},
        {"font", 3, "font POINTS \"FACE\""}, {"style", 2, "style N"},
        {"exstyle", 2, "exstyle N"},
    };
    const Keyword* kw = nullptr;
    for (const Keyword& candidate : kKeywords) {
      if (k.text == candidate.name) kw = &candidate;
    }
    // Each word count includes the keyword itself: 'position X Y CX CY' is 5 words.
    if (!kw) return Fail("unknown keyword '" + k.text + "' in " + open.back().name);
    if (t.size() != kw->words) return Fail(std::string("expected: ") + kw->usage);
    // The keyword is recorded before its values are read. A bad value stops compilation, so a
    // half-recorded keyword is never used.
    const auto [first, fresh] = d.given.emplace(k.text, line);
    if (!fresh) return Fail("'" + k.text + "' is given twice (first on line " + std::to_string(first->second) + ")");
    plat::DialogTemplate& tmpl = d.tmpl;
    if (k.text == "caption") return DialogText(t[1], &tmpl.caption);
    if (k.text == "position") return Box(t, 1, &tmpl.x, &tmpl.y, &tmpl.cx, &tmpl.cy);
    if (k.text == "font") return Number(t[1], &tmpl.pointSize) && DialogText(t[2], &tmpl.fontName);
    if (k.text == "style") return Style(t[1], &tmpl.style);
    return Style(t[1], &tmpl.exStyle);
  }

  // control CLASS ID TEXT X Y CX CY style N [exstyle N], where TEXT is a
  // string or `bitmap N`.
  bool Control(const std::vector<Token>& t) {
    static const char kUsage[] =
        "expected: control CLASS ID \"TEXT\"|bitmap N X Y CX CY style N [exstyle N]";
    DialogDef& d = dialogs.back();
    // Nine tokens make sure t[3] and, for 'bitmap N', t[4] exist before they are read. The full
    // count is checked field by field below.
    if (t.size() < 9) return Fail(kUsage);
    if (static_cast<int32_t>(d.tmpl.items.size()) >= plat::kMaxDialogItems)
      return Fail("more than " + std::to_string(plat::kMaxDialogItems) + " controls in " + open.back().name);
    plat::DialogItemTemplate item{};
    static const std::pair<const char*, plat::DialogClassCode> kClasses[] = {
        {"button", plat::DlgClassButton}, {"edit", plat::DlgClassEdit},
        {"static", plat::DlgClassStatic}, {"list", plat::DlgClassList},
    };
    if (t[1].quoted) {
      if (!DialogText(t[1], &item.className)) return false;
      if (item.className.empty()) return Fail("a class name may not be empty");
    } else {
      for (const auto& [name, code] : kClasses) {
        if (t[1].text == name) item.classCode = code;
      }
      // item starts zeroed, so classCode stays 0 when no predefined name matches.
      if (!item.classCode)
        return Fail("unknown control class '" + t[1].text +
                    "' (button, edit, static, list or a class name in double quotes)");
    }
    int64_t id = 0;
    if (!Integer(t[2], -1, 0xFFFF, &id)) return false;
    // An id of -1 means the control has no id and is stored as kNoControlId.
    item.id = id < 0 ? plat::kNoControlId : static_cast<uint16_t>(id);
    std::size_t at = 3;
    if (t[at].quoted) {
      if (!DialogText(t[at++], &item.text)) return false;
    } else if (Is(t[at], "bitmap")) {
      if (!Number(t[at + 1], &item.textResource)) return false;
      if (!item.textResource) return Fail("a control's bitmap is 1..65535 (0 reads back as no bitmap)");
      // The bitmap is checked only after the whole source is read, so it may be defined further
      // down.
      d.bitmaps.push_back({line, item.textResource});
      at += 2;
    } else {
      return Fail(kUsage);
    }
    if (t.size() < at + 4) return Fail(kUsage);
    if (!Box(t, at, &item.x, &item.y, &item.cx, &item.cy)) return false;
    at += 4;
    // After the box only name-value pairs may follow, so an odd count means a name without a
    // value.
    if ((t.size() - at) % 2) return Fail("every control field needs a value");
    bool style = false, exStyle = false;
    for (; at < t.size(); at += 2) {
      bool* seen = Is(t[at], "style") ? &style : Is(t[at], "exstyle") ? &exStyle : nullptr;
      if (!seen) return Fail("unknown control field '" + t[at].text + "'");
      if (*seen) return Fail("control field '" + t[at].text + "' is given twice");
      *seen = true;
      if (!Style(t[at + 1], seen == &style ? &item.style : &item.exStyle)) return false;
    }
    if (!style) return Fail("control needs 'style'");
    d.tmpl.items.push_back(std::move(item));
    return true;
  }

  bool CloseDialog() {
    DialogDef& d = dialogs.back();
    const std::string& name = open.back().name;
    for (const char* needed : {"caption", "position"}) {
      if (!d.given.count(needed)) return FailAt(d.line, name + " needs a '" + needed + "'");
    }
    // Naming a font sets the font bit. A bit set through 'style' without a 'font' is rejected at
    // the line of 'style', the only place the bit can come from.
    if (d.given.count("font")) {
      d.tmpl.style |= plat::DlgStyleSetFont;
    } else if (d.tmpl.style & plat::DlgStyleSetFont) {
      return FailAt(d.given.at("style"), "the style has the font bit (0x40) but " + name + " names no 'font'");
    }
    std::vector<uint8_t> bytes;
    if (!plat::EncodeDialogTemplate(d.tmpl, &bytes)) return FailAt(d.line, name + " cannot be encoded");
    Emit(plat::ResTypeDialog, d.id, d.line, std::move(bytes));
    open.pop_back();
    return true;
  }

  // A static's picture must be a bitmap of the same source.
  bool CheckDialogBitmaps(const DialogDef& d) {
    // Runs after every line has been read, so a bitmap defined below the dialog is found.
    for (const BitmapUse& use : d.bitmaps) {
      if (!defined.count({plat::ResTypeBitmap, use.id}))
        return FailAt(use.line, "bitmap " + std::to_string(use.id) + " is not defined");
    }
    return true;
  }

  // ---- The whole source ----------------------------------------------------------------------------

  bool Statement(const std::vector<Token>& t) {
    if (open.empty()) return TopLevel(t);
    const bool end = Is(t[0], "end");
    if (end && t.size() != 1) return Fail("nothing may follow 'end'");
    switch (open.back().kind) {
      case Block::Menu:
      case Block::Popup:
        return end ? CloseMenu() : MenuStatement(t);
      case Block::MenuBar:
        // Menu bars and string blocks need no work at 'end'; their checks and output wait until
        // the end of the source.
        if (end) open.pop_back();
        return end || Button(t);
      case Block::Strings:
        if (end) open.pop_back();
        return end || String(t);
      case Block::Accelerators:
        return end ? CloseAccelerators() : Accelerator(t);
      case Block::Dialog:
        return end ? CloseDialog() : DialogStatement(t);
    }
    // Reached only if kind held a value outside the enum.
    return false;
  }

  bool Compile(const std::string& text) {
    // Cleared first, so a successful compile leaves *error empty.
    error->clear();
    std::istringstream in(text);
    for (std::string raw; std::getline(in, raw);) {
      ++line;
      std::vector<Token> tokens;
      std::string what;
      if (!Tokenize(raw, &tokens, &what)) return Fail(what);
      if (tokens.empty()) continue;
      if (!Statement(tokens)) return false;
    }
    if (!open.empty()) return FailAt(open.back().line, open.back().name + " has no 'end'");
    // Runs after the last line, so forward references work. String tables are emitted last.
    for (const MenuBarDef& bar : menuBars) {
      if (!FinishMenuBar(bar)) return false;
    }
    for (const DialogDef& d : dialogs) {
      if (!CheckDialogBitmaps(d)) return false;
    }
    FinishStrings();
    return true;
  }
};

}  // namespace

bool CompileResourceText(const std::string& text, const std::string& path, CompiledSource* out,
                         std::string* error) {
  Compiler c;
  c.path = path;
  // Picture file names are resolved relative to this directory. On failure *out is left untouched.
  c.dir = std::filesystem::path(path).parent_path();
  c.error = error;
  if (!c.Compile(text)) return false;
  out->resources = std::move(c.out);
  out->commands = std::move(c.commands);
  return true;
}

bool CompileResourceFile(const std::string& path, CompiledSource* out, std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    *error = path + ": cannot be read";
    return false;
  }
  return CompileResourceText(text, path, out, error);
}

std::string CommandIdsHeader(const std::vector<CommandName>& commands, const std::string& sourceName) {
  std::string text = "// The program's commands, written by tovanel-rc from " + sourceName +
                     ": name and number them there.\n#pragma once\n\n#include <cstdint>\n\n";
  // Lines follow the order of declaration: 'command Open = 101' becomes "constexpr uint16_t
  // kCommandOpen = 101;".
  for (const CommandName& c : commands)
    text += "constexpr uint16_t kCommand" + c.name + " = " + std::to_string(c.id) + ";\n";
  return text;
}
