// The single-line edit as a desktop box: the keys in reading order both
// ways (typing leftward stores a right-to-left text in display order),
// copy, cut and paste through the clipboard in reading order, the owner's
// filter, and the primary selection.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/clipboard.h"
#include "platform/widgets/controls.h"
#include "window_test_util.h"

namespace {

using namespace plat;
using namespace wintest;

// Notes keeps the parent's MsgCommand messages whose low word is this id and returns their high
// words as notification codes.
constexpr uint32_t kEditId = 1013;
constexpr uint32_t kShift = KeyStateShift;
constexpr uint32_t kCtrl = KeyStateControl;

// Sent as a key down and then a key up, both with the same modifier state.
struct Press {
  uint32_t key, state;
};

// Reads the Unicode text format up to the first zero unit or the end of the block. Returns
// "(busy)" if the clipboard cannot be opened, and empty text if it holds no such format.
std::u16string ClipboardText() {
  std::u16string text;
  if (!ClipOpen(nullptr)) return u"(busy)";
  if (MemBlock* b = ClipGet(ClipFormatUnicodeText)) {
    const auto* p = static_cast<const char16_t*>(BlockLock(b));
    // BlockSize is in bytes; each unit takes two.
    for (std::size_t i = 0; i < BlockSize(b) / 2 && p[i]; ++i) text += p[i];
    BlockUnlock(b);
  }
  ClipClose();
  return text;
}

// Always empties the clipboard first; empty text leaves no text format at all, which the "empty
// clipboard" paste case relies on.
void SetClipboardText(const std::u16string& text) {
  ASSERT_TRUE(ClipOpen(nullptr));
  ClipEmpty();
  if (!text.empty()) {
    // One extra unit for the terminating zero, two bytes per unit.
    MemBlock* b = BlockAlloc(BlockMovable, (text.size() + 1) * 2);
    auto* p = static_cast<char16_t*>(BlockLock(b));
    text.copy(p, text.size());
    p[text.size()] = 0;
    BlockUnlock(b);
    ClipSet(ClipFormatUnicodeText, b);
  }
  ClipClose();
}

// Each test gets a full-screen parent with the control classes registered; edits are made as its
// children.
class EditTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(EnsureControlClasses());
    parent_ = OpenFull();
    ASSERT_NE(parent_, nullptr);
    ShareDesktopTextWithEdits();
  }
  void TearDown() override {
    // Resetting the hooks keeps the fake desktop and the counting beep from carrying into later
    // tests.
    SetEditDesktop(EditDesktop{});
    SetClipboardText(u"");  // the clipboard's blocks are not counted as leaked
    ScreenTest::TearDown();
  }

  // A focused single-line edit holding `text`, the selection from `anchor`
  // to `caret`.
  Window Make(bool leftward, const std::u16string& text, int32_t anchor, int32_t caret, int32_t limit = 0) {
    WindowDescription desc{};
    desc.className = kEditClass;
    desc.title = text.c_str();
    // The text is right-aligned, which the middle-button test relies on when it clicks near the
    // right edge to reach the text's end.
    desc.style = WinStyleChild | WinStyleVisible | EditRight | EditAutoHScroll;
    desc.x = 10;
    desc.y = 10;
    desc.width = 200;
    desc.height = 24;
    desc.parent = parent_;
    desc.id = kEditId;
    Window e = OpenWindow(&desc);
    if (!e) return nullptr;
    // Typing direction is set before the selection so anchor and caret refer to the final storage
    // order.
    SendToWindow(e, MsgEditSetTypingLeftward, leftward ? 1 : 0, 0);
    if (limit) SendToWindow(e, MsgEditSetLimit, static_cast<uintptr_t>(limit), 0);
    // Anchor goes in wParam, caret in lParam.
    SendToWindow(e, MsgEditSetSelection, static_cast<uintptr_t>(anchor), caret);
    SetFocusWindow(e);
    Pump();
    // Clearing the log leaves only the notifications caused by the test's own input for Notes.
    Log().clear();
    return e;
  }

  static std::u16string Text(Window w) {
    char16_t buffer[256];
    // The reply is the number of units written, which gives the string length.
    const intptr_t n = SendToWindow(w, MsgGetText, 256, reinterpret_cast<intptr_t>(buffer));
    return std::u16string(buffer, static_cast<std::size_t>(n));
  }
  static std::pair<int32_t, int32_t> Selection(Window w) {
    // -7 is left in place if the message does not write, so a failed query shows up.
    int32_t a = -7, b = -7;
    SendToWindow(w, MsgEditGetSelection, reinterpret_cast<uintptr_t>(&a), reinterpret_cast<intptr_t>(&b));
    return {a, b};
  }
  static void Keys(const std::vector<Press>& keys) {
    for (const Press& p : keys) {
      InputKey(p.key, true, p.state, false);
      InputKey(p.key, false, p.state, false);
    }
    // One pump after all the presses, so the messages they post are handled before the text is
    // checked.
    Pump();
  }
  std::vector<uint16_t> Notes() {
    std::vector<uint16_t> out;
    for (const Seen& s : Messages(parent_, MsgCommand))
      if (LowWord(s.wParam) == kEditId) out.push_back(HighWord(s.wParam));
    return out;
  }

  Window parent_ = nullptr;
};

// Display order: stored left to right, so "dcba" typed leftward reads abcd.
TEST_F(EditTest, KeysActInReadingOrder) {
  struct Case {
    const char* what;
    bool leftward;
    std::u16string text;
    int32_t anchor, caret;
    std::vector<Press> keys;
    std::u16string expected;
    std::pair<int32_t, int32_t> selection;
  } const cases[] = {
      {"Backspace", false, u"abcd", 2, 2, {{KeyBackspace, 0}}, u"acd", {1, 1}},
      {"Delete", false, u"abcd", 2, 2, {{KeyDelete, 0}}, u"abd", {2, 2}},
      {"Home", false, u"abcd", 2, 2, {{KeyHome, 0}}, u"abcd", {0, 0}},
      {"End", false, u"abcd", 2, 2, {{KeyEnd, 0}}, u"abcd", {4, 4}},
      {"Left", false, u"abcd", 2, 2, {{KeyLeft, 0}}, u"abcd", {1, 1}},
      {"Right", false, u"abcd", 2, 2, {{KeyRight, 0}}, u"abcd", {3, 3}},
      {"Left ends a selection at its left", false, u"abcd", 3, 1, {{KeyLeft, 0}}, u"abcd", {1, 1}},
      {"Right ends it at its right", false, u"abcd", 1, 3, {{KeyRight, 0}}, u"abcd", {3, 3}},
      {"Shift+Left twice", false, u"abcd", 2, 2, {{KeyLeft, kShift}, {KeyLeft, kShift}}, u"abcd", {0, 2}},
      {"Shift+Left, Shift+Right twice: past the anchor", false, u"abcd", 2, 2,
       {{KeyLeft, kShift}, {KeyRight, kShift}, {KeyRight, kShift}}, u"abcd", {2, 3}},
      {"Shift+Home", false, u"abcd", 2, 2, {{KeyHome, kShift}}, u"abcd", {0, 2}},
      {"Shift+End", false, u"abcd", 2, 2, {{KeyEnd, kShift}}, u"abcd", {2, 4}},
      {"Backspace takes the selection", false, u"abcd", 1, 3, {{KeyBackspace, 0}}, u"ad", {1, 1}},
      {"Delete takes the selection", false, u"abcd", 3, 1, {{KeyDelete, 0}}, u"ad", {1, 1}},
      {"Ctrl+A", false, u"abcd", 2, 2, {{'A', kCtrl}}, u"abcd", {0, 4}},
      {"Backspace takes a pair whole", false, u"a\xD83D\xDE00" u"b", 3, 3, {{KeyBackspace, 0}}, u"ab", {1, 1}},

      {"leftward Backspace: the unit right of the caret", true, u"dcba", 2, 2, {{KeyBackspace, 0}}, u"dca", {2, 2}},
      {"leftward Delete: the unit left of it", true, u"dcba", 2, 2, {{KeyDelete, 0}}, u"dba", {1, 1}},
      {"leftward Home: the right end", true, u"dcba", 2, 2, {{KeyHome, 0}}, u"dcba", {4, 4}},
      {"leftward End: the left end", true, u"dcba", 2, 2, {{KeyEnd, 0}}, u"dcba", {0, 0}},
      {"leftward Left", true, u"dcba", 2, 2, {{KeyLeft, 0}}, u"dcba", {1, 1}},
      {"leftward Right", true, u"dcba", 2, 2, {{KeyRight, 0}}, u"dcba", {3, 3}},
      {"leftward Shift+Home", true, u"dcba", 2, 2, {{KeyHome, kShift}}, u"dcba", {2, 4}},
      {"leftward Shift+End", true, u"dcba", 2, 2, {{KeyEnd, kShift}}, u"dcba", {0, 2}},
      {"leftward Shift+Right, Shift+Left twice", true, u"dcba", 2, 2,
       {{KeyRight, kShift}, {KeyLeft, kShift}, {KeyLeft, kShift}}, u"dcba", {1, 2}},
      {"leftward Backspace takes the selection", true, u"dcba", 1, 3, {{KeyBackspace, 0}}, u"da", {1, 1}},
      {"leftward Ctrl+A", true, u"dcba", 0, 0, {{'A', kCtrl}}, u"dcba", {0, 4}},
      {"leftward Backspace takes a pair whole", true, u"b\xD83D\xDE00" u"a", 1, 1, {{KeyBackspace, 0}}, u"ba",
       {1, 1}},
      {"leftward, typed then Backspace: the last letter typed", true, u"", 0, 0,
       {{'A', 0}, {'B', 0}, {'C', 0}, {KeyBackspace, 0}}, u"ba", {0, 0}},
      {"leftward, typed then Delete: nothing left of the caret", true, u"", 0, 0,
       {{'A', 0}, {'B', 0}, {KeyDelete, 0}}, u"ba", {0, 0}},
  };
  // Each case gets a new edit, so no case sees another's text, selection or log.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window e = Make(c.leftward, c.text, c.anchor, c.caret);
    ASSERT_NE(e, nullptr);
    Keys(c.keys);
    EXPECT_EQ(Text(e), c.expected);
    EXPECT_EQ(Selection(e), c.selection);
    DisposeWindow(e);
  }
}

// The clipboard holds text in reading order, whatever order the edit
// stores; pasted text is cleaned and kept to the limit as typing is.
TEST_F(EditTest, CopyCutAndPasteGoThroughTheClipboardInReadingOrder) {
  // A surrogate pair: two units that must be kept or removed together.
  const std::u16string kPair = u"\xD83D\xDE00";
  struct Case {
    const char* what;
    bool leftward;
    int32_t limit;  // 0: none
    std::u16string text;
    int32_t anchor, caret;
    std::u16string clipboard;
    Press key;
    std::u16string expected;
    std::pair<int32_t, int32_t> selection;
    std::u16string clipboardAfter;
    std::vector<uint16_t> notes;
  } const cases[] = {
      {"Ctrl+C", false, 0, u"abcd", 1, 3, u"old", {'C', kCtrl}, u"abcd", {1, 3}, u"bc", {}},
      {"Ctrl+Insert", false, 0, u"abcd", 1, 3, u"old", {KeyInsert, kCtrl}, u"abcd", {1, 3}, u"bc", {}},
      {"Ctrl+C without a selection keeps the clipboard", false, 0, u"abcd", 2, 2, u"old", {'C', kCtrl}, u"abcd",
       {2, 2}, u"old", {}},
      {"leftward Ctrl+C: reading order", true, 0, u"dc" + kPair + u"a", 0, 4, u"old", {'C', kCtrl},
       u"dc" + kPair + u"a", {0, 4}, kPair + u"cd", {}},
      {"Ctrl+X", false, 0, u"abcd", 1, 3, u"old", {'X', kCtrl}, u"ad", {1, 1}, u"bc", {NotifyEditChanged}},
      {"leftward Shift+Delete", true, 0, u"dcba", 0, 2, u"old", {KeyDelete, kShift}, u"ba", {0, 0}, u"cd",
       {NotifyEditChanged}},
      {"Ctrl+V", false, 0, u"ad", 1, 1, u"bc", {'V', kCtrl}, u"abcd", {3, 3}, u"bc", {NotifyEditChanged}},
      {"Shift+Insert over a selection", false, 0, u"axyd", 1, 3, u"bc", {KeyInsert, kShift}, u"abcd", {3, 3},
       u"bc", {NotifyEditChanged}},
      {"leftward Ctrl+V: reversed, the caret left of it", true, 0, u"yx", 1, 1, u"ab" + kPair, {'V', kCtrl},
       u"y" + kPair + u"bax", {1, 1}, u"ab" + kPair, {NotifyEditChanged}},
      {"line breaks and tabs are spaces, the last break none", false, 0, u"", 0, 0, u"a\r\nb\tc\nd\x01\r\n",
       {'V', kCtrl}, u"a b c d", {7, 7}, u"a\r\nb\tc\nd\x01\r\n", {NotifyEditChanged}},
      {"cut at the limit", false, 5, u"ab", 2, 2, u"cdefg", {'V', kCtrl}, u"abcde", {5, 5}, u"cdefg",
       {NotifyEditChanged, NotifyEditFull}},
      {"leftward, the reading start kept at the limit", true, 4, u"", 0, 0, u"abcdef", {'V', kCtrl}, u"dcba",
       {0, 0}, u"abcdef", {NotifyEditChanged, NotifyEditFull}},
      {"a pair at the limit is not split", false, 3, u"a", 1, 1, u"b" + kPair, {'V', kCtrl}, u"ab", {2, 2},
       u"b" + kPair, {NotifyEditChanged, NotifyEditFull}},
      {"leftward, a pair at the limit", true, 3, u"a", 0, 0, u"b" + kPair, {'V', kCtrl}, u"ba", {0, 0},
       u"b" + kPair, {NotifyEditChanged, NotifyEditFull}},
      {"an empty clipboard pastes nothing", false, 0, u"abcd", 1, 3, u"", {'V', kCtrl}, u"abcd", {1, 3}, u"", {}},
  };
  // The clipboard is set before the edit exists, so the paste key reads exactly the case's text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetClipboardText(c.clipboard);
    Window e = Make(c.leftward, c.text, c.anchor, c.caret, c.limit);
    ASSERT_NE(e, nullptr);
    Keys({c.key});
    EXPECT_EQ(Text(e), c.expected);
    EXPECT_EQ(Selection(e), c.selection);
    EXPECT_EQ(ClipboardText(), c.clipboardAfter);
    EXPECT_EQ(Notes(), c.notes);
    DisposeWindow(e);
  }
  // Pasting is one change to undo.
  SetClipboardText(u"xyz");
  // Leftward, "xyz" is stored reversed as "zyx" at the caret, giving "azyxb"; one Ctrl+Z must
  // restore "ab".
  Window e = Make(true, u"ab", 1, 1);
  Keys({{'V', kCtrl}});
  EXPECT_EQ(Text(e), u"azyxb");
  Keys({{'Z', kCtrl}});
  EXPECT_EQ(Text(e), u"ab");
}

// Upper case for lower, digits refused, 'x' and the second half of a pair
// dropped.
char16_t TestFilter(char16_t unit, void* context) {
  // Counts every call through the context pointer, so the test can check each unit is asked
  // exactly once.
  ++*static_cast<int*>(context);
  // kEditRefusedUnit refuses the unit and makes the edit notify the parent; returning 0 drops it
  // silently.
  if (unit >= u'0' && unit <= u'9') return kEditRefusedUnit;
  if (unit == u'x' || unit == 0xDE00) return 0;
  // Subtracting 32 turns an ASCII lower-case letter into its upper-case form.
  if (unit >= u'a' && unit <= u'z') return static_cast<char16_t>(unit - 32);
  return unit;
}

int g_beeps = 0;
// Returning true counts as the bell having rung; the case below then sees no NotifyEditRefused.
bool CountingBeep() {
  ++g_beeps;
  return true;
}

TEST_F(EditTest, TheFilterTakesEveryUnitTypedOrPasted) {
  int asked = 0;
  // The context points at `asked`, the counter TestFilter increments.
  const EditFilter filter{TestFilter, &asked};
  struct Case {
    const char* what;
    bool leftward, paste;
    std::u16string input;
    std::u16string expected;
    std::pair<int32_t, int32_t> selection;
    std::vector<uint16_t> notes;
  } const cases[] = {
      {"typed, replaced", false, false, u"ab", u"qAB", {3, 3}, {NotifyEditChanged, NotifyEditChanged}},
      {"typed, dropped: the selection stays", false, false, u"x", u"qrs", {1, 3}, {}},
      {"typed, refused: nothing, the parent told", false, false, u"7", u"qrs", {1, 3}, {NotifyEditRefused}},
      {"a typed pair with a half dropped", false, false, u"\xD83D\xDE00", u"qrs", {1, 3}, {}},
      {"pasted: one notice for two refusals", false, true, u"a1x2b", u"qAB", {3, 3},
       {NotifyEditChanged, NotifyEditRefused}},
      {"pasted leftward", true, true, u"ab9", u"qBA", {1, 1}, {NotifyEditChanged, NotifyEditRefused}},
      {"pasted, all refused", false, true, u"12", u"qrs", {1, 3}, {NotifyEditRefused}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from "qrs" with "rs" selected, so accepted input replaces it and input that
    // yields nothing leaves the selection.
    Window e = Make(c.leftward, u"qrs", 1, 3);
    ASSERT_NE(e, nullptr);
    SendToWindow(e, MsgEditSetFilter, 0, reinterpret_cast<intptr_t>(&filter));
    // Reset after Make, so only the input under test is counted.
    asked = 0;
    if (c.paste) {
      SetClipboardText(c.input);
      Keys({{'V', kCtrl}});
    } else {
      InputText(c.input);
      Pump();
    }
    EXPECT_EQ(Text(e), c.expected);
    EXPECT_EQ(Selection(e), c.selection);
    EXPECT_EQ(Notes(), c.notes);
    EXPECT_EQ(asked, static_cast<int>(c.input.size())) << "every unit asked once";
    DisposeWindow(e);
  }

  // Where the desktop has a bell, a refusal rings it instead, once.
  EditDesktop desktop{};
  desktop.beep = CountingBeep;
  SetEditDesktop(desktop);
  g_beeps = 0;
  Window e = Make(false, u"", 0, 0);
  SendToWindow(e, MsgEditSetFilter, 0, reinterpret_cast<intptr_t>(&filter));
  InputText(u"a5");
  Pump();
  EXPECT_EQ(Text(e), u"A");
  EXPECT_EQ(g_beeps, 1);
  EXPECT_EQ(Notes(), (std::vector<uint16_t>{NotifyEditChanged}));
  // Without a filter every unit goes in.
  SendToWindow(e, MsgEditSetFilter, 0, 0);
  InputText(u"x5");
  Pump();
  // Once the null filter is set, 'x' and '5', which the filter would drop and refuse, both go in.
  EXPECT_EQ(Text(e), u"Ax5");
}

// A desktop with a primary selection: what the user selects is offered as
// it, and the middle button pastes it where it is pressed.
struct FakeDesktop {
  std::u16string primary;
  std::vector<std::u16string> offered;
};
FakeDesktop g_fake;
// Any place other than the primary selection reads as "clip". Empty text returns false, and the
// last check shows the edit then pastes from "clip".
bool FakeRead(EditTextPlace from, std::u16string* text) {
  *text = from == EditPrimarySelection ? g_fake.primary : u"clip";
  return !text->empty();
}
// Only writes to the primary selection are recorded.
bool FakeWrite(EditTextPlace to, const std::u16string& text) {
  if (to == EditPrimarySelection) g_fake.offered.push_back(text);
  return true;
}

TEST_F(EditTest, TheMiddleButtonPastesThePrimarySelectionWhereItIsPressed) {
  // Headless there is no primary selection: the clipboard's text.
  SetClipboardText(u"\u05D0\u05D1");
  Window e = Make(true, u"xy", 0, 0);
  // Focus is moved away first, so the check further down shows the middle click gives the edit
  // focus.
  SetFocusWindow(parent_);
  int32_t x = 198, y = 12;  // right of the right-aligned text: its end
  ASSERT_TRUE(ClientPointToScreen(e, &x, &y));
  InputMiddleClick(x, y);
  Pump();
  // The edit types leftward, so the pasted letters are stored in reverse at the text's end.
  EXPECT_EQ(Text(e), u"xy\u05D1\u05D0") << "pasted leftward where pressed";
  EXPECT_EQ(Selection(e), std::make_pair(2, 2));
  EXPECT_EQ(FocusWindow(), e);
  DisposeWindow(e);

  g_fake = FakeDesktop{u"pq", {}};
  // The third field, the bell, is left null.
  SetEditDesktop(EditDesktop{FakeRead, FakeWrite, nullptr});
  e = Make(false, u"abcd", 4, 4);
  // Shift+Left twice offers "d" and then "cd", the plain Left collapses the selection and offers
  // nothing, and Ctrl+A offers "abcd".
  Keys({{KeyLeft, kShift}, {KeyLeft, kShift}, {KeyLeft, 0}, {'A', kCtrl}});
  EXPECT_EQ(g_fake.offered, (std::vector<std::u16string>{u"d", u"cd", u"abcd"}))
      << "each selection the user makes, nothing when it goes";
  // The same screen point still lands right of this edit's text, since it opens at the same place.
  InputMiddleClick(x, y);
  Pump();
  EXPECT_EQ(Text(e), u"abcdpq") << "the primary selection where pressed, not over the selection";
  // With primary empty, FakeRead fails for it, and the paste falls back to the other place's
  // "clip".
  g_fake.primary.clear();
  InputMiddleClick(x, y);
  Pump();
  EXPECT_EQ(Text(e), u"abcdpqclip") << "no primary selection: the clipboard";
}

}  // namespace
