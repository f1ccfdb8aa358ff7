// The resource compiler: what a source compiles to, read back through the
// platform's own readers, and where it says a source is wrong.
#include "tools/rc/resource_source.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/dialog_records.h"
#include "platform/base/resources.h"
#include "platform/graphics/graphics.h"
#include "platform/widgets/menu.h"
#include "platform/window/window.h"
#include "tests/tools/bitmap_pixels.h"
#include "tests/tools/dialog_fields.h"
#include "tests/tools/resource_bytes.h"
#include "tools/rc/pixel_art.h"

namespace fs = std::filesystem;

namespace {

// A source that should fail, the art file it names, and part of the message.
struct ErrorCase {
  // Tests the resource compiler. Sources are written into a fresh temporary folder and compiled.
  // Failing sources must give the expected file, line and message, and must leave the caller's
  // output vector untouched. Good sources are read back through the platform's own decoders for
  // menus, dialogs, bitmaps and string blocks, or compared byte for byte. RcFolder holds the
  // folder and the helpers: Write and Path, two Compile overloads, ExpectErrors and Find. The last
  // test runs the built tovanel-rc program through the shell and checks it writes all of its
  // outputs or none.
  const char* what;
  std::string source;
  std::string art;        // written as a.art when not empty
  std::string expected;   // part of the message; "@" stands for the folder
};

// A fresh folder for the source and its art files.
class RcFolder : public ::testing::Test {
 protected:
  // The folder name combines gtest's random seed and the test's name. Any leftover folder of that
  // name is removed first.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tovanel-rc-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // No parent folders are created here, so names must be plain file names in the folder.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Compiles `source` as test.rsrc; the error message, empty on success.
  std::string Compile(const std::string& source, CompiledSource* out) {
    // Every call overwrites test.rsrc, so each compile sees only its own source. The error is
    // empty on success.
    Write("test.rsrc", source);
    std::string error;
    return CompileResourceFile(Path("test.rsrc"), out, &error) ? "" : error;
  }
  std::string Compile(const std::string& source, std::vector<CompiledResource>* out) {
    // The CompiledSource is seeded with the caller's vector. When a failing compile leaves its
    // output alone, the same contents are moved back. ExpectErrors relies on this.
    CompiledSource compiled{*out, {}};
    const std::string error = Compile(source, &compiled);
    *out = std::move(compiled.resources);
    return error;
  }

  // Each case fails with its message and leaves the output alone.
  void ExpectErrors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
      SCOPED_TRACE(c.what);
      // Once written, a.art stays for later cases whose art is empty. Those cases either name no
      // art file or name another one.
      if (!c.art.empty()) Write("a.art", c.art);
      // One placeholder resource. If it is still the only entry afterwards, the failed compile did
      // not touch the output.
      std::vector<CompiledResource> out = {{1, 1, 0, {}}};
      const std::string error = Compile(c.source, &out);
      std::string expected = c.expected;
      // Each '@' becomes the folder path, so "@/a.art:6" expects the folder path followed by
      // "/a.art:6".
      for (std::size_t at; (at = expected.find('@')) != std::string::npos;)
        expected.replace(at, 1, dir_.string());
      // This is a substring match, so a case may give only the start of a longer message, as the
      // Search_Again case does.
      EXPECT_NE(error.find(expected), std::string::npos) << error;
      EXPECT_EQ(out.size(), 1u) << "output left alone";
    }
  }

  // Returns the first resource with this type and id. A missing one adds a non-fatal failure and
  // returns null, so callers assert the pointer before use.
  const CompiledResource* Find(const std::vector<CompiledResource>& all, uint16_t type, uint16_t id) {
    for (const CompiledResource& r : all) {
      if (r.type == type && r.id == id) return &r;
    }
    ADD_FAILURE() << "no resource " << type << ":" << id;
    return nullptr;
  }

  fs::path dir_;
};

TEST_F(RcFolder, ReportsFileLineAndWhatIsWrong) {
  const std::string kArt = "size 4 2\ncolour . 192 192 192\ncolour k 0 0 0\npicture\n";
  // Lines count from 1 and include comment lines. A block missing its 'end' is reported at its
  // opening line. Faults inside an art file name that file and line, while an icon's size is
  // reported on the source line. Numbers above 65535 are out of range for resource ids.
  ExpectErrors({
      {"unknown keyword", "# menus\nmenus 1\n", "", "@/test.rsrc:2: unknown keyword 'menus'"},
      {"bad number", "menu 1\n  popup \"A\"\n    item \"x\" 12a\n", "", "@/test.rsrc:3: bad number '12a'"},
      {"number too large", "accelerators 65536\n", "", "@/test.rsrc:1: number '65536' is out of range"},
      {"string for a number", "strings\n  \"1\" \"x\"\nend\n", "", "@/test.rsrc:2: expected a number"},
      {"unterminated popup", "menu 1\n  popup \"&File\"\n    item \"a\" 1\n", "",
       "@/test.rsrc:2: popup \"&File\" has no 'end'"},
      {"unterminated menu", "menu 7\n  item \"a\" 1\n", "", "@/test.rsrc:1: menu 7 has no 'end'"},
      {"empty popup", "menu 1\n  popup \"A\"\n  end\nend\n", "", "@/test.rsrc:2: popup \"A\" has no items"},
      {"end outside a block", "end\n", "", "@/test.rsrc:1: 'end' outside a block"},
      {"unclosed string", "menu 1\n  item \"a 1\n", "", "@/test.rsrc:2: string has no closing quote"},
      {"unknown escape", "strings\n  1 \"a\\n\"\nend\n", "", "@/test.rsrc:2: unknown escape '\\n'"},
      {"item without command", "menu 1\n  item \"a\"\nend\n", "", "@/test.rsrc:2: expected: item"},
      {"empty item", "menu 1\n  item \"\" 0\nend\n", "", "@/test.rsrc:2: an item without text or command"},
      {"item with a stray word", "menu 1\n  item \"a\" 1 bold\nend\n", "", "@/test.rsrc:2: unexpected 'bold'"},
      {"menu twice", "menu 1\n  item \"a\" 1\nend\nmenu 1\n  item \"b\" 2\nend\n", "",
       "@/test.rsrc:4: menu 1 is defined twice (first on line 1)"},
      {"string twice", "strings\n  5 \"a\"\n  5 \"b\"\nend\n", "",
       "@/test.rsrc:3: string 5 is defined twice (first on line 2)"},
      {"lower-case key", "accelerators 1\n  Ctrl+d 119\nend\n", "", "@/test.rsrc:2: unknown key 'd'"},
      {"unknown modifier", "accelerators 1\n  Win+D 119\nend\n", "", "@/test.rsrc:2: unknown modifier 'Win'"},
      {"key bound twice", "accelerators 1\n  Alt+F3 1\n  Alt+F3 2\nend\n", "",
       "@/test.rsrc:3: Alt+F3 is bound twice (first on line 2)"},
      {"empty accelerators", "accelerators 1\nend\n", "", "@/test.rsrc:1: accelerators 1 has no entries"},
      {"menu bar without its menu", "strings\n 1 \"a\"\nend\nmenubar 9 menu 8\nend\n", "",
       "@/test.rsrc:4: menu 8 is not defined"},
      {"menu-bar button on a plain item",
       "menu 8\n  item \"a\" 1\nend\nstrings\n 1 \"a\"\nend\n"
       "menubar 9 menu 8\n  button command 5 text 1 popup 0 state 4 style 0x18\nend\n",
       "", "@/test.rsrc:8: item 0 of menu 8 is not a pop-up"},
      {"menu-bar button without its string",
       "menu 8\n  popup \"A\"\n    item \"a\" 1\n  end\nend\n"
       "menubar 9 menu 8\n  button command 5 text 1 popup 0 state 4 style 0x18\nend\n",
       "", "@/test.rsrc:7: string 1 is not defined"},
      {"menu-bar button missing a field", "menubar 9 menu 8\n  button command 5 text 1 popup 0 state 4\nend\n",
       "", "@/test.rsrc:2: button needs 'style'"},
      {"missing art file", "bitmap 1 \"none.art\"\n", "", "@/test.rsrc:1: cannot read '@/none.art'"},
      {"bitmap naming a folder", "bitmap 114 \".\"\n", "", "@/test.rsrc:1: cannot read '@/.'"},
      {"icon naming a folder", "strings\n  1 \"a\"\nend\nicon 101 \"..\"\n", "",
       "@/test.rsrc:4: cannot read '@/..'"},
      {"colour not in the palette", "bitmap 1 \"a.art\"\n", "size 1 1\ncolour x 200 10 10\npicture\nx\n",
       "@/a.art:2: colour 'x' (200, 10, 10) is not one of the 16 standard colours"},
      {"row too narrow", "bitmap 1 \"a.art\"\n", kArt + "....\n.k.\n", "@/a.art:6: row is 3 pixels wide, expected 4"},
      {"row too wide", "bitmap 1 \"a.art\"\n", kArt + ".....\n", "@/a.art:5: row is 5 pixels wide, expected 4"},
      {"too few rows", "bitmap 1 \"a.art\"\n", kArt + "....\n", "@/a.art:4: picture has 1 rows, expected 2"},
      {"too many rows", "bitmap 1 \"a.art\"\n", kArt + "....\n....\n....\n",
       "@/a.art:7: picture has more than 2 rows"},
      {"character not in the palette", "bitmap 1 \"a.art\"\n", kArt + "....\n..z.\n",
       "@/a.art:6: 'z' is not a colour of the palette"},
      {"no picture", "bitmap 1 \"a.art\"\n", "size 1 1\n", "@/a.art:1: no picture"},
      {"icon of another size", "icon 1 \"a.art\"\n", kArt + "....\n....\n",
       "@/test.rsrc:1: an icon is one picture of 32 x 32"},
      {"grey in a monochrome bitmap", "bitmap 1 \"a.art\" mono\n", kArt + "....\n.k..\n",
       "@/a.art:2: colour '.' (192, 192, 192) is neither black nor white"},
      {"unknown word after a bitmap", "bitmap 1 \"a.art\" grey\n", kArt + "....\n....\n",
       "@/test.rsrc:1: expected: bitmap ID \"FILE\" [mono]"},
      {"monochrome icon", "icon 1 \"a.art\" mono\n", kArt + "....\n....\n",
       "@/test.rsrc:1: expected: icon ID \"FILE\""},
  });
}

// A command is named once, by a name the header can carry, and only a
// declared name stands for a number.
TEST_F(RcFolder, CommandNamesAreDeclaredOnceAndBeforeUse) {
  // Names must be a capital letter followed by letters and digits. Each name and each number may
  // be declared once. A name must be declared on an earlier line than any menu item, shortcut or
  // menu-bar button that uses it.
  ExpectErrors({
      {"lower-case name", "command search = 116\n", "",
       "@/test.rsrc:1: command name 'search' is not a capital letter followed by letters and digits"},
      {"name with an underscore", "command Search_Again = 117\n", "",
       "@/test.rsrc:1: command name 'Search_Again'"},
      {"no equals sign", "command Search 116\n", "", "@/test.rsrc:1: expected: command NAME = NUMBER"},
      {"number 0", "command Search = 0\n", "", "@/test.rsrc:1: command Search = 0: a command is 1..65535"},
      {"name twice", "command Search = 116\ncommand Search = 117\n", "",
       "@/test.rsrc:2: command Search is declared twice (first on line 1)"},
      {"number twice", "command ChooseArticle = 119\n# the same\ncommand Index = 119\n", "",
       "@/test.rsrc:3: command Index: 119 is already command ChooseArticle (line 1)"},
      {"used before it is declared", "menu 1\n  item \"a\" Search\nend\ncommand Search = 116\n", "",
       "@/test.rsrc:2: command Search is not declared"},
      {"misspelt in a shortcut", "command Search = 116\naccelerators 1\n  F3 Serch\nend\n", "",
       "@/test.rsrc:3: command Serch is not declared"},
      {"misspelt on a button",
       "command FileMenu = 40001\nmenubar 9 menu 8\n  button command FileMneu text 1\nend\n", "",
       "@/test.rsrc:3: command FileMneu is not declared"},
  });
}

// Names compile to the very bytes their numbers do, wherever a command
// goes; the header has each declared name once, in the source's order.
TEST_F(RcFolder, CommandNamesCompileAsTheirNumbersAndFillTheHeader) {
  // The same source is built twice, once with numbers and once with names. search appears three
  // times (a menu item, F3 and Alt+F3) and menu twice (the button and F10).
  const auto source = [](const std::string& search, const std::string& menu) {
    return "menu 8\n  popup \"A\"\n    item \"a\" \"F3\" " + search + "\n  end\nend\n" +
           "strings\n  1 \"a\"\nend\n" + "menubar 9 menu 8\n  button command " + menu +
           " text 1 popup 0 state 4 style 0x18\nend\n" + "accelerators 3\n  F3 " + search + "\n  Alt+F3 " +
           search + "\n  F10 " + menu + "\nend\n";
  };
  std::vector<CompiledResource> numbered;
  ASSERT_EQ(Compile(source("116", "40001"), &numbered), "");
  CompiledSource named;
  // 0x9C41 is 40001, so a hex declaration must match the decimal number it replaces.
  const std::string declared = "command Search = 116\ncommand FileMenu = 0x9C41\n";
  ASSERT_EQ(Compile(declared + source("Search", "FileMenu"), &named), "");
  // Named and numbered sources must give the same resources in the same order, with identical
  // bytes.
  ASSERT_EQ(named.resources.size(), numbered.size());
  for (std::size_t i = 0; i < numbered.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(named.resources[i].type, numbered[i].type);
    EXPECT_EQ(named.resources[i].id, numbered[i].id);
    EXPECT_EQ(named.resources[i].bytes, numbered[i].bytes);
  }

  ASSERT_EQ(named.commands.size(), 2u);
  EXPECT_EQ(named.commands[0].name, "Search");
  EXPECT_EQ(named.commands[0].id, 116);
  EXPECT_EQ(named.commands[1].name, "FileMenu");
  // FileMenu is declared on the source's second line, and lines are recorded from 1.
  EXPECT_EQ(named.commands[1].line, 2);
  const std::string header = CommandIdsHeader(named.commands, "test.rsrc");
  const std::string search = "constexpr uint16_t kCommandSearch = 116;\n";
  const std::string menu = "constexpr uint16_t kCommandFileMenu = 40001;\n";
  const std::size_t searchAt = header.find(search), menuAt = header.find(menu);
  ASSERT_NE(searchAt, std::string::npos) << header;
  ASSERT_NE(menuAt, std::string::npos) << header;
  // A second search starting just past the first match finds nothing. Search is defined once in
  // the header though the source uses it three times.
  EXPECT_EQ(header.find(search, searchAt + 1), std::string::npos) << "once, though used thrice";
  // Header entries follow the order of declaration.
  EXPECT_LT(searchAt, menuAt) << header;
  EXPECT_NE(header.find("#include <cstdint>"), std::string::npos) << header;
}

// Every dialog fault names its own line: the keyword, the field or the
// block's first line when something is missing.
TEST_F(RcFolder, DialogErrorsNameTheirLine) {
  const std::string head = "dialog 5\n  caption \"A\"\n  position 0 0 10 10\n";  // lines 1..3
  const std::string button = "  control button 1 \"b\" 0 0 10 10 style 0x50000000\n";
  std::string crowded = head;
  for (int32_t i = 0; i <= plat::kMaxDialogItems; ++i) crowded += button;
  crowded += "end\n";
  // One unit longer than kMaxDialogString, which the expected message shows as 1024.
  const std::string longText(static_cast<std::size_t>(plat::kMaxDialogString) + 1, 'x');
  ExpectErrors({
      {"unknown keyword", head + "  colour 3\nend\n", "", "@/test.rsrc:4: unknown keyword 'colour' in dialog 5"},
      {"no caption", "dialog 5\n  position 0 0 10 10\nend\n", "", "@/test.rsrc:1: dialog 5 needs a 'caption'"},
      {"no position", "\ndialog 5\n  caption \"A\"\nend\n", "", "@/test.rsrc:2: dialog 5 needs a 'position'"},
      {"no end", head + button, "", "@/test.rsrc:1: dialog 5 has no 'end'"},
      {"caption twice", head + "  caption \"B\"\nend\n", "",
       "@/test.rsrc:4: 'caption' is given twice (first on line 2)"},
      {"dialog id twice", head + "end\n" + head + "end\n", "",
       "@/test.rsrc:5: dialog 5 is defined twice (first on line 1)"},
      {"position beyond 16 bits", "dialog 5\n  caption \"A\"\n  position 0 32768 10 10\nend\n", "",
       "@/test.rsrc:3: number '32768' is out of range (-32768..32767)"},
      {"position below 16 bits", "dialog 5\n  caption \"A\"\n  position -32769 0 10 10\nend\n", "",
       "@/test.rsrc:3: number '-32769' is out of range (-32768..32767)"},
      {"negative width", "dialog 5\n  caption \"A\"\n  position 0 0 -1 10\nend\n", "",
       "@/test.rsrc:3: width and height may not be negative, found -1"},
      {"negative control height", head + "  control edit 1 \"\" 0 0 10 -2 style 0\nend\n", "",
       "@/test.rsrc:4: width and height may not be negative, found -2"},
      {"style beyond 32 bits", head + "  style 0x100000000\nend\n", "",
       "@/test.rsrc:4: number '0x100000000' is out of range (0..4294967295)"},
      {"control id beyond 16 bits", head + "  control button 65536 \"b\" 0 0 1 1 style 0\nend\n", "",
       "@/test.rsrc:4: number '65536' is out of range (-1..65535)"},
      {"control id below -1", head + "  control button -2 \"b\" 0 0 1 1 style 0\nend\n", "",
       "@/test.rsrc:4: number '-2' is out of range (-1..65535)"},
      {"point size beyond 16 bits", head + "  font 70000 \"System\"\nend\n", "",
       "@/test.rsrc:4: number '70000' is out of range (0..65535)"},
      {"unknown class", head + "  control slider 1 \"b\" 0 0 1 1 style 0\nend\n", "",
       "@/test.rsrc:4: unknown control class 'slider'"},
      {"empty class name", head + "  control \"\" 1 \"b\" 0 0 1 1 style 0\nend\n", "",
       "@/test.rsrc:4: a class name may not be empty"},
      {"control without style", head + "  control button 1 \"b\" 0 0 1 1 exstyle 4\nend\n", "",
       "@/test.rsrc:4: control needs 'style'"},
      {"control without text", head + "  control button 1 0 0 1 1 style 0\nend\n", "",
       "@/test.rsrc:4: expected: control CLASS ID"},
      {"unknown control field", head + "  control button 1 \"b\" 0 0 1 1 style 0 colour 3\nend\n", "",
       "@/test.rsrc:4: unknown control field 'colour'"},
      {"too many controls", crowded, "",
       "@/test.rsrc:" + std::to_string(4 + plat::kMaxDialogItems) + ": more than 255 controls in dialog 5"},
      {"caption too long", "dialog 5\n  caption \"" + longText + "\"\nend\n", "",
       "@/test.rsrc:2: string longer than 1024 UTF-16 units"},
      {"control text too long", head + "  control static 1 \"" + longText + "\" 0 0 1 1 style 0\nend\n", "",
       "@/test.rsrc:4: string longer than 1024 UTF-16 units"},
      {"picture not defined", head + "  control static -1 bitmap 9 0 0 1 1 style 0\nend\n", "",
       "@/test.rsrc:4: bitmap 9 is not defined"},
      {"picture 0", head + "  control static -1 bitmap 0 0 0 1 1 style 0\nend\n", "",
       "@/test.rsrc:4: a control's bitmap is 1..65535"},
      {"font bit without a font", head + "  style 0x40\nend\n", "",
       "@/test.rsrc:4: the style has the font bit (0x40) but dialog 5 names no 'font'"},
  });
}

TEST_F(RcFolder, CompiledBytesReadBackThroughThePlatform) {
  // Two pictures of 3 x 2: odd widths, so rows end in a half byte and padding.
  Write("two.art",
        "size 3 2\n"
        "colour . 192 192 192\ncolour r 255 0 0\ncolour n 0 0 128\ncolour w 255 255 255\n"
        "picture\n"
        "r..\n"
        "..n\n"
        "# the second picture\n"
        "picture\n"
        "w.r\n"
        "nnn\n");
  // The source covers menus with escaped quotes and backslashes, a Hebrew item with a vowel point,
  // a menu bar, strings spread over two blocks, accelerators with modifiers and a two-picture
  // bitmap.
  const std::string source =
      "# everything once\n"
      "menu 40\n"
      "  popup \"&Top\"\n"
      "    item \"&One\" \"Ctrl+1\" 1 checked\n"
      "    separator\n"
      "    popup \"&Inner\" grayed\n"
      "      item \"\\\"Two\\\" \\\\ \" 2 grayed\n"
      "    end\n"
      "  end\n"
      "  item \"עִברית\" 0x10\n"
      "end\n"
      "menubar 41 menu 40\n"
      "  button image 3 command 500 state 4 style 0x18 text 17 popup 0\n"
      "end\n"
      "strings\n"
      "  17 \"Top\"\n"
      "  0 \"zero\"\n"
      "  31 \"last of block 2\"\n"
      "end\n"
      "accelerators 42\n"
      "  Shift+Ctrl+Left 7\n"
      "  Alt+F12 8\n"
      "  Delete 9\n"
      "end\n"
      "bitmap 43 \"two.art\"\n";
  std::vector<CompiledResource> out;
  ASSERT_EQ(Compile(source, &out), "");
  // The menu bar's bytes come out twice, as raw data and as a menu bar, both with id 41.
  ASSERT_EQ(out.size(), 7u) << "menu, menu bar twice, two string blocks, accelerators, bitmap";

  const CompiledResource* menuRes = Find(out, plat::ResTypeMenu, 40);
  ASSERT_TRUE(menuRes);
  plat::Menu menu;
  ASSERT_EQ(plat::DecodeMenu(menuRes->bytes.data(), menuRes->bytes.size(), &menu), plat::MenuOk);
  ASSERT_EQ(menu.items.size(), 2u);
  const plat::MenuItem& top = menu.items[0];
  EXPECT_TRUE(top.popup);
  EXPECT_EQ(top.text, u"&Top");
  ASSERT_EQ(top.submenu.items.size(), 3u);
  // A shortcut string is joined to the item text by a backspace character.
  EXPECT_EQ(top.submenu.items[0].text, u"&One\bCtrl+1");
  EXPECT_EQ(top.submenu.items[0].id, 1);
  EXPECT_EQ(top.submenu.items[0].state, plat::MenuStateChecked);
  EXPECT_TRUE(top.submenu.items[1].separator);
  const plat::MenuItem& inner = top.submenu.items[2];
  EXPECT_TRUE(inner.popup);
  EXPECT_EQ(inner.state, plat::MenuStateGrayed);
  ASSERT_EQ(inner.submenu.items.size(), 1u);
  EXPECT_EQ(inner.submenu.items[0].text, u"\"Two\" \\ ");
  EXPECT_EQ(inner.submenu.items[0].state, plat::MenuStateGrayed);
  // The Hebrew text passes through as UTF-16 unchanged, including the combining point U+05B4.
  EXPECT_EQ(menu.items[1].text, u"\u05E2\u05B4\u05D1\u05E8\u05D9\u05EA");
  EXPECT_EQ(menu.items[1].id, 0x10);

  const CompiledResource* raw = Find(out, plat::ResTypeRawData, 41);
  const CompiledResource* bar = Find(out, plat::ResTypeMenuBar, 41);
  ASSERT_TRUE(raw && bar);
  // These are little-endian 16-bit words: menu 40, then 1, then the button's image 3, command 500
  // (0xF4, 0x01), state 4, style 0x18, text 17 and popup 0, then a final 0.
  const std::vector<uint8_t> expectedBar = {40, 0, 1, 0, 3, 0, 0xF4, 1, 4, 0, 0x18, 0, 17, 0, 0, 0, 0, 0};
  EXPECT_EQ(raw->bytes, expectedBar);
  EXPECT_EQ(bar->bytes, expectedBar);

  const CompiledResource* block1 = Find(out, plat::ResTypeString, 1);
  const CompiledResource* block2 = Find(out, plat::ResTypeString, 2);
  ASSERT_TRUE(block1 && block2);
  // Strings are grouped sixteen to a block, with block id / 16 + 1. So 0 is entry 0 of block 1, 17
  // is entry 1 of block 2 and 31 is entry 15 of block 2. Unused entries read back empty.
  std::vector<std::u16string> first(16), second(16);
  first[0] = u"zero";
  second[1] = u"Top";
  second[15] = u"last of block 2";
  EXPECT_EQ(StringBlockEntries(block1->bytes), first);
  EXPECT_EQ(StringBlockEntries(block2->bytes), second);

  const CompiledResource* accel = Find(out, plat::ResTypeAccelerator, 42);
  ASSERT_TRUE(accel);
  // Each accelerator takes eight bytes: flags, a zero, the key, a zero, the command as a 16-bit
  // word and two zero bytes. Only the last entry carries AccelLast.
  const std::vector<uint8_t> expectedAccel = {
      plat::AccelVirtualKey | plat::AccelShift | plat::AccelControl, 0, plat::KeyLeft, 0, 7, 0, 0, 0,
      plat::AccelVirtualKey | plat::AccelAlt, 0, plat::KeyF12, 0, 8, 0, 0, 0,
      plat::AccelVirtualKey | plat::AccelLast, 0, plat::KeyDelete, 0, 9, 0, 0, 0};
  EXPECT_EQ(accel->bytes, expectedAccel);

  const CompiledResource* bitmapRes = Find(out, plat::ResTypeBitmap, 43);
  ASSERT_TRUE(bitmapRes);
  // The two 3 x 2 pictures load side by side as one 6 x 2 bitmap. Row 0 is "r.." then "w.r" and
  // row 1 is "..n" then "nnn".
  plat::Bitmap* bitmap = plat::CreateBitmapFromDib(bitmapRes->bytes.data(), bitmapRes->bytes.size());
  ASSERT_TRUE(bitmap);
  const plat::Size size = plat::BitmapSize(bitmap);
  EXPECT_EQ(size.cx, 6);
  EXPECT_EQ(size.cy, 2);
  // BitmapPixels gives 0xRRGGBB values, top row first. G is the art's 192, 192, 192 grey.
  constexpr uint32_t G = 0xC0C0C0, R = 0xFF0000, N = 0x000080, W = 0xFFFFFF;
  const std::vector<uint32_t> expectedPixels = {R, G, G, W, G, R,  //
                                                G, G, N, N, N, N};
  EXPECT_EQ(BitmapPixels(bitmap), expectedPixels);
  plat::DeleteBitmap(bitmap);
}

// A dialog with every kind of field, decoded by the platform's own reader.
TEST_F(RcFolder, DialogDecodesToEveryFieldWritten) {
  Write("dot.art", "size 1 1\ncolour k 0 0 0\npicture\nk\n");
  // The caption's escaped quotes and trailing '#' comment are handled, and 0x10 as a position
  // reads as 16. The style lacks 0x40, which the 'font' line adds.
  const std::string source =
      "bitmap 113 \"dot.art\" mono\n"
      "dialog 118\n"
      "  caption \"בחר \\\"פרק\\\"\"      # the caption, with quotes\n"
      "  position -5 0x10 160 0\n"
      "  exstyle 0x80000000\n"
      "  style 0x90C80800                 # the font bit comes from 'font'\n"
      "  font 9 \"DejaVu Serif\"\n"
      "  control button 1003 \"97\" 10 20 30 14 style 0x50010000\n"
      "  control static -1 bitmap 113 4 4 29 33 style 0x5000000E\n"
      "  control edit 0 \"\" -3 -4 0 0 exstyle 0x200 style 0xFFFFFFFF\n"
      "  control list 65535 \"x\" 32767 -32768 32767 1 style 0\n"
      "  control \"plat.Custom\" 7 \"c\" 1 2 3 4 style 0x1\n"
      "end\n";
  std::vector<CompiledResource> out;
  ASSERT_EQ(Compile(source, &out), "");
  const CompiledResource* res = Find(out, plat::ResTypeDialog, 118);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->line, 2);
  plat::DialogTemplate t;
  ASSERT_EQ(plat::DecodeDialogTemplate(res->bytes.data(), res->bytes.size(), &t), plat::DlgTemplateOk);
  // 0x90C80800 with the font bit 0x40 gives 0x90C80840.
  plat::DialogTemplate want{0x90C80840, plat::DlgExCaptionOk, -5, 16, 160, 0,
                            u"\u05D1\u05D7\u05E8 \"\u05E4\u05E8\u05E7\"", 9, u"DejaVu Serif", {}};
  // Id -1 decodes as kNoControlId and 65535 as 0xFFFF. Coordinates at both 16-bit extremes
  // survive. A quoted class name gives class code 0 with the name kept. The bitmap control has
  // empty text and textResource 113.
  want.items = {
      {0x50010000, 0, 10, 20, 30, 14, 1003, plat::DlgClassButton, u"", 0, u"97"},
      {0x5000000E, 0, 4, 4, 29, 33, plat::kNoControlId, plat::DlgClassStatic, u"", 113, u""},
      {0xFFFFFFFF, 0x200, -3, -4, 0, 0, 0, plat::DlgClassEdit, u"", 0, u""},
      {0, 0, 32767, -32768, 32767, 1, 0xFFFF, plat::DlgClassList, u"", 0, u"x"},
      {0x1, 0, 1, 2, 3, 4, 7, 0, u"plat.Custom", 0, u"c"},
  };
  ExpectSameDialog(t, want);
}

// The limits are the format's own: as many controls and as long a string
// as it holds compile; one more fails (DialogErrorsNameTheirLine).
TEST_F(RcFolder, DialogAtTheFormatsLimitsCompiles) {
  const std::string longest(static_cast<std::size_t>(plat::kMaxDialogString), 'x');
  std::string source = "dialog 1\n  caption \"" + longest + "\"\n  position 0 0 1 1\n";
  // Exactly kMaxDialogItems controls with ids 0 up to the limit minus one. Only the first carries
  // the longest text, beside the longest caption.
  for (int32_t i = 0; i < plat::kMaxDialogItems; ++i)
    source += "  control static " + std::to_string(i) + " \"" + (i ? "" : longest) + "\" 0 0 1 1 style 0\n";
  source += "end\n";
  std::vector<CompiledResource> out;
  ASSERT_EQ(Compile(source, &out), "");
  ASSERT_EQ(out.size(), 1u);
  plat::DialogTemplate t;
  ASSERT_EQ(plat::DecodeDialogTemplate(out[0].bytes.data(), out[0].bytes.size(), &t), plat::DlgTemplateOk);
  EXPECT_EQ(t.caption, std::u16string(longest.begin(), longest.end()));
  ASSERT_EQ(t.items.size(), static_cast<std::size_t>(plat::kMaxDialogItems));
  EXPECT_EQ(t.items[0].text.size(), longest.size());
  EXPECT_EQ(t.items.back().id, plat::kMaxDialogItems - 1);
}

// A monochrome bitmap nine pixels wide: each row crosses a byte and is
// padded, and the loader must see black and white where the art put them.
TEST_F(RcFolder, MonochromeBitmapIsOneBitAndLoadsAsDrawn) {
  const char* const rows[] = {"k.......k", ".kkkkkkk.", "kk.k..k.."};
  std::string art = "size 9 3\ncolour k 0 0 0\ncolour w 255 255 255\npicture\n";
  for (const char* row : rows) {
    std::string r = row;
    // The art declares only k and w, so each '.' of the readable rows becomes white.
    std::replace(r.begin(), r.end(), '.', 'w');
    art += r + "\n";
  }
  Write("m.art", art);
  std::vector<CompiledResource> out;
  ASSERT_EQ(Compile("bitmap 7 \"m.art\" mono\n", &out), "");
  const CompiledResource* res = Find(out, plat::ResTypeBitmap, 7);
  ASSERT_TRUE(res);
  const std::vector<uint8_t>& b = res->bytes;
  // Nine pixels at one bit each need two bytes, and each row is padded to a multiple of four
  // bytes.
  ASSERT_EQ(b.size(), 40u + 2 * 4 + 3 * 4) << "header, two colours, three rows of 4 bytes";
  // At offset 0 the 40-byte info header holds its own size, at 14 the bits per pixel and at 32 the
  // number of colours used.
  EXPECT_EQ(Word(b, 0), 40);
  EXPECT_EQ(Word(b, 14), 1) << "bits a pixel";
  EXPECT_EQ(Word(b, 32), 2) << "colours used";
  const std::vector<uint8_t> palette(b.begin() + 40, b.begin() + 48);
  // Palette entries are blue, green, red, then a zero byte. Index 0 is black and index 1 is white.
  EXPECT_EQ(palette, (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 0})) << "black, then white";
  const std::vector<uint8_t> bottomRow(b.begin() + 48, b.begin() + 52);
  // Rows are stored bottom-up, so the bottom row "kk.k..k.." comes first. With white as 1 its bits
  // are 00101101 then 1 = 0x2D 0x80, padded with two zero bytes.
  EXPECT_EQ(bottomRow, (std::vector<uint8_t>{0x2D, 0x80, 0, 0})) << "kk.k..k.. then padding";

  plat::Bitmap* bitmap = plat::CreateBitmapFromDib(b.data(), b.size());
  ASSERT_TRUE(bitmap);
  const plat::Size size = plat::BitmapSize(bitmap);
  EXPECT_EQ(size.cx, 9);
  EXPECT_EQ(size.cy, 3);
  std::vector<uint32_t> expected;
  for (const char* row : rows) {
    // The loader reports rows top first, so the expectation follows the art's order.
    for (const char* c = row; *c; ++c) expected.push_back(*c == 'k' ? 0x000000u : 0xFFFFFFu);
  }
  EXPECT_EQ(BitmapPixels(bitmap), expected);
  plat::DeleteBitmap(bitmap);
}

// Sixteen colours, one a pixel, of a 16 x 1 picture: each comes back as
// itself, so every entry of the palette and both halves of a byte are right.
TEST(PixelArtTest, EveryStandardColourKeepsItsValue) {
  // Colour letters 'a' to 'p' are given the standard palette's sixteen values in order, and the
  // single row uses each once.
  std::string art = "size 16 1\n";
  std::string row;
  for (int i = 0; i < 16; ++i) {
    const char c = static_cast<char>('a' + i);
    art += std::string("colour ") + c + " " + std::to_string(kStandardPalette[i][0]) + " " +
           std::to_string(kStandardPalette[i][1]) + " " + std::to_string(kStandardPalette[i][2]) + "\n";
    row += c;
  }
  art += "picture\n" + row + "\n";
  PixelArt parsed;
  std::string error;
  ASSERT_TRUE(ParsePixelArt(art, "all.art", &parsed, &error)) << error;
  const std::vector<uint8_t> dib = EncodeDib4(parsed);
  plat::Bitmap* bitmap = plat::CreateBitmapFromDib(dib.data(), dib.size());
  ASSERT_TRUE(bitmap);
  const std::vector<uint32_t> pixels = BitmapPixels(bitmap);
  plat::DeleteBitmap(bitmap);
  ASSERT_EQ(pixels.size(), 16u);
  // The same sixteen colours as 0xRRGGBB, in palette order.
  const std::vector<uint32_t> expected = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                          0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                          0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  EXPECT_EQ(pixels, expected);
}

// The tool itself: a failing source or a source that does not make what the
// build lists leaves no file behind; a good one writes TYPE_ID.bin files.
TEST_F(RcFolder, ToolWritesEverythingOrNothing) {
  Write("good.rsrc", "strings\n  1 \"a\"\nend\naccelerators 3\n  F3 117\nend\n");
  // bad.rsrc is good.rsrc with an unterminated "menu 1" at the end.
  Write("bad.rsrc", "strings\n  1 \"a\"\nend\naccelerators 3\n  F3 117\nend\nmenu 1\n");
  const std::string tool = TOVANEL_BINARY_DIR "/tovanel-rc";
  // Runs the tool on a source with a list of TYPE:ID pairs it must make, capturing its stderr in
  // stderr.txt. It returns the exit code, or -1 when the tool did not exit normally, and the
  // sorted names in the output folder.
  const auto run = [&](const std::string& source, const std::string& listed) {
    const std::string out = Path("out-" + source);
    const std::string command = "'" + tool + "' '" + Path(source) + "' '" + out + "' " + listed + " 2>" +
                                Path("stderr.txt");
    const int status = std::system(command.c_str());
    std::vector<std::string> files;
    if (fs::exists(out)) {
      for (const auto& e : fs::directory_iterator(out)) files.push_back(e.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, files);
  };
  auto [badStatus, badFiles] = run("bad.rsrc", "");
  EXPECT_EQ(badStatus, 1);
  EXPECT_TRUE(badFiles.empty());

  // The good source also makes accelerators 3 (type 9), which this list leaves out, so the tool
  // fails and writes nothing.
  auto [unlistedStatus, unlistedFiles] = run("good.rsrc", "6:1");
  EXPECT_EQ(unlistedStatus, 1) << "accelerators 3 is not listed";
  EXPECT_TRUE(unlistedFiles.empty());

  // Listing bitmap 5, which the source does not make, fails the same way.
  auto [missingStatus, missingFiles] = run("good.rsrc", "6:1 9:3 2:5");
  EXPECT_EQ(missingStatus, 1) << "bitmap 5 is listed but not made";
  EXPECT_TRUE(missingFiles.empty());

  // A picture that names a folder is an error of its line, not a crash.
  Write("folder.rsrc", "bitmap 114 \".\"\n");
  auto [folderStatus, folderFiles] = run("folder.rsrc", "2:114");
  EXPECT_EQ(folderStatus, 1);
  EXPECT_TRUE(folderFiles.empty());
  // stderr.txt is overwritten on each run, so it now holds only the folder source's messages.
  std::ifstream stderrFile(Path("stderr.txt"));
  const std::string said((std::istreambuf_iterator<char>(stderrFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find(Path("folder.rsrc") + ":1: cannot read"), std::string::npos) << said;

  // With exactly the right list, each resource is written as TYPE_ID.bin.
  auto [goodStatus, goodFiles] = run("good.rsrc", "6:1 9:3");
  EXPECT_EQ(goodStatus, 0);
  EXPECT_EQ(goodFiles, (std::vector<std::string>{"6_1.bin", "9_3.bin"}));

  // The command ids' header, likewise: whole from a good source, naming it
  // by its file name alone; nothing from a bad one.
  Write("named.rsrc", "command SearchAgain = 117\naccelerators 3\n  F3 SearchAgain\nend\n");
  // Runs the --command-ids mode. It returns the exit code and the header's text, or "(none)" when
  // no file was written.
  const auto header = [&](const std::string& source) {
    const std::string out = Path(source + ".h");
    const int status = std::system(("'" + tool + "' --command-ids '" + Path(source) + "' '" + out + "' 2>" +
                                    Path("stderr.txt")).c_str());
    std::ifstream in(out, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, in.is_open() ? text : "(none)");
  };
  EXPECT_EQ(header("named.rsrc"),
            std::make_pair(0, CommandIdsHeader({{"SearchAgain", 117, 1}}, "named.rsrc")));
  EXPECT_EQ(header("bad.rsrc"), std::make_pair(1, std::string("(none)")));
}

}  // namespace
