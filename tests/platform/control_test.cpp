// Edits and list boxes: selection and replacement with the limit and undo,
// typing and the input method, sorting and selection by prefix, item text,
// taps, keys and the bar, notifications, and a dialog holding both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/widgets/controls.h"
#include "platform/widgets/dialog.h"
#include "window_test_util.h"

namespace {

using namespace plat;
using namespace wintest;

// Every control here is a visible child of the full-screen parent.
constexpr uint32_t kChild = WinStyleChild | WinStyleVisible;

// Registers the control classes and opens a full-screen parent before each test; controls are its
// children, and the parent's logged command messages give each control's notifications.
class ControlTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(EnsureControlClasses());
    parent_ = OpenFull();
    ASSERT_NE(parent_, nullptr);
  }

  // The title becomes the control's initial text, and the id is the one its notifications carry.
  Window Make(const char16_t* cls, uint32_t style, uint32_t id, const char16_t* text = u"", int32_t w = 120,
              int32_t h = 24) {
    WindowDescription desc{};
    desc.className = cls;
    desc.title = text;
    desc.style = kChild | style;
    desc.x = 10;
    desc.y = 10;
    desc.width = w;
    desc.height = h;
    desc.parent = parent_;
    desc.id = id;
    return OpenWindow(&desc);
  }

  // The notification codes the parent received from control `id`.
  std::vector<uint16_t> Notes(uint32_t id) {
    std::vector<uint16_t> out;
    // Each command packs the control id in the low word and the notification code in the high
    // word; the log holds everything since it was last cleared, so tests clear it to see only new
    // codes.
    for (const Seen& s : Messages(parent_, MsgCommand)) {
      if (LowWord(s.wParam) == id) out.push_back(HighWord(s.wParam));
    }
    return out;
  }

  static std::u16string Text(Window w) {
    char16_t buffer[kEditMaxText + 1];
    // Room for kEditMaxText units plus a terminator; the returned count sets the string's length.
    const intptr_t n = SendToWindow(w, MsgGetText, kEditMaxText + 1, reinterpret_cast<intptr_t>(buffer));
    return std::u16string(buffer, static_cast<std::size_t>(n));
  }
  static std::pair<int32_t, int32_t> Selection(Window w) {
    // -7 is never a valid position, so a handler that writes nothing shows as a mismatch.
    int32_t a = -7, b = -7;
    SendToWindow(w, MsgEditGetSelection, reinterpret_cast<uintptr_t>(&a), reinterpret_cast<intptr_t>(&b));
    return {a, b};
  }
  static void Select(Window w, intptr_t a, intptr_t b) {
    // An end of -1 selects to the end, and a start of -1 drops the selection but keeps the caret,
    // as the cases below show.
    SendToWindow(w, MsgEditSetSelection, static_cast<uintptr_t>(a), b);
  }

  void Tap(Window w, int32_t x, int32_t y) {
    // Converts client coordinates to screen ones, then presses and lifts the stylus there; pumping
    // lets the control handle both before returning.
    ASSERT_TRUE(ClientPointToScreen(w, &x, &y));
    InputStylusDown(x, y);
    InputStylusUp(x, y);
    Pump();
  }
  static void Key(uint32_t key, uint32_t state = 0) {
    // A press and a release with the same modifier state, then a pump so the focused control has
    // acted.
    InputKey(key, true, state, false);
    InputKey(key, false, state, false);
    Pump();
  }

  Window parent_ = nullptr;
};

// ---- Edit: selection and replacement -----------------------------------------------

TEST_F(ControlTest, EditReplacesTheSelection) {
  // Each case makes a fresh edit with a limit (0 meaning the default), selects start to end,
  // replaces it and checks the count inserted, text, caret and notifications; "cut at the limit"
  // has room 5 - 3 = 2, so only "de" goes in and both Changed and Full are sent.
  struct Case {
    const char* what;
    const char16_t* text;
    int32_t limit;
    intptr_t start, end;
    const char16_t* with;
    const char16_t* expected;
    intptr_t inserted;
    std::pair<int32_t, int32_t> selection;  // afterwards
    std::vector<uint16_t> notes;
  } cases[] = {
      {"middle", u"abcdef", 0, 1, 3, u"XY", u"aXYdef", 2, {3, 3}, {NotifyEditChanged}},
      {"reversed range", u"abcdef", 0, 3, 1, u"XY", u"aXYdef", 2, {3, 3}, {NotifyEditChanged}},
      {"select all", u"abcdef", 0, 0, -1, u"z", u"z", 1, {1, 1}, {NotifyEditChanged}},
      {"past the end is clamped", u"abc", 0, 10, 20, u"d", u"abcd", 1, {4, 4}, {NotifyEditChanged}},
      {"no selection keeps the caret", u"abc", 0, -1, 2, u"d", u"dabc", 1, {1, 1}, {NotifyEditChanged}},
      {"null deletes", u"abcdef", 0, 2, 4, nullptr, u"abef", 0, {2, 2}, {NotifyEditChanged}},
      {"cut at the limit", u"abc", 5, 3, 3, u"defgh", u"abcde", 2, {5, 5}, {NotifyEditChanged, NotifyEditFull}},
      {"full", u"abcde", 5, 5, 5, u"f", u"abcde", 0, {5, 5}, {NotifyEditFull}},
      {"room counts the selection", u"abcde", 5, 0, 2, u"XYZ", u"XYcde", 2, {2, 2}, {NotifyEditChanged, NotifyEditFull}},
      {"a pair is not split", u"abc", 4, 3, 3, u"\xD83D\xDE00", u"abc", 0, {3, 3}, {NotifyEditFull}},
      {"nothing for nothing", u"abc", 0, 1, 1, u"", u"abc", 0, {1, 1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window e = Make(kEditClass, EditRight | EditAutoHScroll, 1013, c.text);
    ASSERT_NE(e, nullptr);
    SendToWindow(e, MsgEditSetLimit, static_cast<uintptr_t>(c.limit), 0);
    // Setting the caret to 0 first gives a case with start -1 a known caret.
    Select(e, 0, 0);
    Select(e, c.start, c.end);
    // Drops notifications from creation and setup.
    Log().clear();
    // The first argument 1 makes the replacement undoable; the undo test shows what 0 does.
    EXPECT_EQ(SendToWindow(e, MsgEditReplaceSelection, 1, reinterpret_cast<intptr_t>(c.with)), c.inserted);
    EXPECT_EQ(Text(e), c.expected);
    EXPECT_EQ(Selection(e), c.selection);
    EXPECT_EQ(Notes(1013), c.notes);
    DisposeWindow(e);
  }
}

TEST_F(ControlTest, EditSelectionReadsBack) {
  Window e = Make(kEditClass, EditRight, 7, u"abcdef");
  EXPECT_EQ(Selection(e), std::make_pair(0, 0)) << "new text: caret at the start";
  Select(e, 4, 1);
  EXPECT_EQ(Selection(e), std::make_pair(1, 4)) << "start is the lower end";
  EXPECT_EQ(SendToWindow(e, MsgEditGetSelection, 0, 0), PackWords(1, 4)) << "null pointers: the packed result";
  Select(e, 0, -1);
  EXPECT_EQ(Selection(e), std::make_pair(0, 6));
  SendToWindow(e, MsgSetText, 0, reinterpret_cast<intptr_t>(u"xy"));
  EXPECT_EQ(Selection(e), std::make_pair(0, 0));
  EXPECT_EQ(SendToWindow(e, MsgEditCanUndo, 0, 0), 0) << "new text forgets the change";
}

TEST_F(ControlTest, EditUndoesAReplacementAsOneChange) {
  Window e = Make(kEditClass, EditRight, 7, u"hello world");
  EXPECT_EQ(SendToWindow(e, MsgEditUndo, 0, 0), 0) << "nothing to undo yet";
  Select(e, 0, 5);
  SendToWindow(e, MsgEditReplaceSelection, 1, reinterpret_cast<intptr_t>(u"bye"));
  ASSERT_EQ(Text(e), u"bye world");
  EXPECT_EQ(SendToWindow(e, MsgEditCanUndo, 0, 0), 1);
  EXPECT_EQ(SendToWindow(e, MsgEditUndo, 0, 0), 1);
  EXPECT_EQ(Text(e), u"hello world");
  EXPECT_EQ(Selection(e), std::make_pair(0, 5)) << "the replaced text selected again";
  EXPECT_EQ(SendToWindow(e, MsgEditUndo, 0, 0), 1);
  EXPECT_EQ(Text(e), u"bye world") << "undo again redoes";
  // The redo leaves the caret at 3, just after "bye", which is where "!" is inserted.
  SendToWindow(e, MsgEditReplaceSelection, 0, reinterpret_cast<intptr_t>(u"!"));
  EXPECT_EQ(Text(e), u"bye! world");
  EXPECT_EQ(SendToWindow(e, MsgEditCanUndo, 0, 0), 0) << "a change not to undo ends the undo";
}

// The on-screen keyboard's way: each letter replaces the selection, then the
// caret goes back before it, so the word builds leftwards.
TEST_F(ControlTest, EditBuildsAWordLeftwards) {
  Window e = Make(kEditClass, EditRight | EditAutoHScroll, 1013);
  SendToWindow(e, MsgEditSetLimit, 33, 0);
  // After each letter the caret is at its end; stepping back one puts it before the letter, so the
  // next one lands to its left.
  for (const char16_t* letter : {u"\u05D0", u"\u05D1", u"\u05D2"}) {
    SendToWindow(e, MsgEditReplaceSelection, 1, reinterpret_cast<intptr_t>(letter));
    const int32_t s = Selection(e).first;
    Select(e, s - 1, s - 1);
  }
  EXPECT_EQ(Text(e), u"\u05D2\u05D1\u05D0");
  EXPECT_EQ(Selection(e), std::make_pair(0, 0));
}

// Typing leftward, as the search dialog types: each character replaces the
// selection and the caret goes back before it, so a word typed in reading
// order is stored reversed.
TEST_F(ControlTest, EditTypingLeftward) {
  struct Case {
    const char* what;
    uintptr_t leftward;
    bool inputMethod;  // through plat::InputText; otherwise MsgChar straight to the edit
    std::u16string typed, expected;
    int32_t caret;
  } const cases[] = {
      {"on, input method", 1, true, u"abc", u"cba", 0},
      {"on, MsgChar", 1, false, u"abc", u"cba", 0},
      {"off", 0, true, u"abc", u"abc", 3},
      {"on, a pair goes in whole", 1, true, u"a\xD83D\xDE00", u"\xD83D\xDE00" u"a", 0},
  };
  // Each edit gets its own id, 2001 onward.
  uint32_t id = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window e = Make(kEditClass, EditRight | EditAutoHScroll, ++id);
    SetFocusWindow(e);
    // 1 turns leftward typing on, 0 off.
    SendToWindow(e, MsgEditSetTypingLeftward, c.leftward, 0);
    if (c.inputMethod) {
      InputText(c.typed);
      Pump();
    } else {
      // Characters are sent straight to the edit rather than through the focus.
      for (char16_t u : c.typed) SendToWindow(e, MsgChar, u, 0);
    }
    EXPECT_EQ(Text(e), c.expected);
    EXPECT_EQ(Selection(e), std::make_pair(c.caret, c.caret));
  }

  // In the middle of a text, over a selection, with the keys, at the limit.
  Window e = Make(kEditClass, EditRight | EditAutoHScroll, 1013, u"xy");
  SetFocusWindow(e);
  SendToWindow(e, MsgEditSetTypingLeftward, 1, 0);
  // With the caret between x and y, "a" and then "b" are each inserted before the caret, which
  // steps back to 1 each time, giving "xbay".
  Select(e, 1, 1);
  InputText(u"ab");
  Pump();
  EXPECT_EQ(Text(e), u"xbay");
  EXPECT_EQ(Selection(e), std::make_pair(1, 1));
  Key(KeyBackspace);
  EXPECT_EQ(Text(e), u"xay") << "Backspace deletes the last letter typed, right of the caret";
  EXPECT_EQ(Selection(e), std::make_pair(1, 1));
  // Selecting 1 to 3 covers "ay"; "q" replaces it and the caret goes back before it.
  Select(e, 1, 3);
  InputText(u"q");
  Pump();
  EXPECT_EQ(Text(e), u"xq");
  EXPECT_EQ(Selection(e), std::make_pair(1, 1));
  // Limit 3 with "xq" leaves room for one unit: "r" goes in, and "s" only raises the full
  // notification.
  SendToWindow(e, MsgEditSetLimit, 3, 0);
  Log().clear();
  InputText(u"rs");
  Pump();
  EXPECT_EQ(Text(e), u"xrq") << "a full edit takes nothing more";
  EXPECT_EQ(Selection(e), std::make_pair(1, 1));
  EXPECT_EQ(Notes(1013), (std::vector<uint16_t>{NotifyEditChanged, NotifyEditFull}));
}

TEST_F(ControlTest, EditTypingKeysAndInputMethod) {
  Window e = Make(kEditClass, EditRight | EditAutoHScroll, 1013);
  SetFocusWindow(e);
  InputText(u"abc\u05D0");
  Pump();
  EXPECT_EQ(Text(e), u"abc\u05D0");
  // The script uses Ctrl+A to select all and Ctrl+Z to undo the typed Q, bringing back "b"
  // selected as before.
  struct Step {
    uint32_t key, state;
    const char16_t* expected;
    std::pair<int32_t, int32_t> selection;
  } steps[] = {
      {KeyLeft, 0, u"abc\u05D0", {3, 3}},
      {KeyBackspace, 0, u"ab\u05D0", {2, 2}},
      {KeyDelete, 0, u"ab", {2, 2}},
      {KeyHome, 0, u"ab", {0, 0}},
      {KeyDelete, 0, u"b", {0, 0}},
      {KeyBackspace, 0, u"b", {0, 0}},  // nothing before the caret
      {KeyEnd, 0, u"b", {1, 1}},
      {KeyRight, 0, u"b", {1, 1}},
      {'A', KeyStateControl, u"b", {0, 1}},
      {'Q', KeyStateShift, u"Q", {1, 1}},  // typing over the selection
      {'Z', KeyStateControl, u"b", {0, 1}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    Key(s.key, s.state);
    EXPECT_EQ(Text(e), s.expected);
    EXPECT_EQ(Selection(e), s.selection);
  }
  // A pair from the input method arrives unit by unit and goes in whole;
  // a lone second half does not.
  Select(e, 0, -1);
  // The pair goes in as two units, and the trailing lone second half is dropped.
  InputText(u"\xD83D\xDE00x\xDE00");
  Pump();
  EXPECT_EQ(Text(e), u"\xD83D\xDE00x");
  // Two presses from the end reach 0: one over x, one over both units of the pair.
  Key(KeyLeft);
  Key(KeyLeft);
  EXPECT_EQ(Selection(e), std::make_pair(0, 0)) << "the caret steps over a pair";
  // Delete at 0 removes both units of the pair.
  Key(KeyDelete);
  EXPECT_EQ(Text(e), u"x");
}

TEST_F(ControlTest, EditTypingStopsAtTheLimit) {
  Window e = Make(kEditClass, EditRight | EditAutoHScroll, 1013);
  SendToWindow(e, MsgEditSetLimit, 33, 0);
  EXPECT_EQ(SendToWindow(e, MsgEditGetLimit, 0, 0), 33);
  SetFocusWindow(e);
  Log().clear();
  // 40 letters against a limit of 33: the first 33 each send a change and the remaining 7 each
  // send a full notification.
  InputText(std::u16string(40, u'\u05E9'));
  Pump();
  EXPECT_EQ(Text(e), std::u16string(33, u'\u05E9'));
  const std::vector<uint16_t> notes = Notes(1013);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), NotifyEditChanged), 33);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), NotifyEditFull), 7);
  SendToWindow(e, MsgSetText, 0, reinterpret_cast<intptr_t>(std::u16string(50, u'x').c_str()));
  EXPECT_EQ(Text(e).size(), 33u) << "set text keeps to the limit";
  // Zero, one past kEditMaxText and the largest value each leave the limit at kEditMaxText.
  for (uintptr_t bad : {uintptr_t{0}, uintptr_t{kEditMaxText} + 1, ~uintptr_t{0}}) {
    SendToWindow(e, MsgEditSetLimit, bad, 0);
    EXPECT_EQ(SendToWindow(e, MsgEditGetLimit, 0, 0), kEditMaxText) << bad;
  }
  SendToWindow(e, MsgSetText, 0, 0);
  EXPECT_EQ(Text(e), u"") << "null text: empty";
}

TEST_F(ControlTest, EditTapPlacesTheCaretAndScrollsALongLine) {
  // A 60-by-20 right-aligned edit, so "abc" sits against the right edge.
  Window e = Make(kEditClass, EditRight | EditAutoHScroll, 1013, u"", 60, 20);
  SendToWindow(e, MsgSetText, 0, reinterpret_cast<intptr_t>(u"abc"));
  Tap(e, 58, 10);
  EXPECT_EQ(FocusWindow(), e);
  EXPECT_EQ(Selection(e), std::make_pair(3, 3)) << "right-aligned: the right edge is the end";
  Tap(e, 1, 10);
  EXPECT_EQ(Selection(e), std::make_pair(0, 0)) << "left of a short right-aligned text: its start";
  int32_t x0 = 1, x1 = 58, y = 10;
  ASSERT_TRUE(ClientPointToScreen(e, &x0, &y));
  // Moves x1 by the offset ClientPointToScreen added to x0, so the drag runs from client x=58 to
  // x=1.
  x1 += x0 - 1;
  InputStylusDown(x1, y);
  InputStylusMove(x0, y);
  InputStylusUp(x0, y);
  Pump();
  EXPECT_EQ(Selection(e), std::make_pair(0, 3)) << "a drag selects";
  const std::u16string longText(60, u'm');
  SendToWindow(e, MsgSetText, 0, reinterpret_cast<intptr_t>(longText.c_str()));
  // With the caret at the end the long line is scrolled there, so a tap near the right edge lands
  // near index 60.
  Select(e, 60, 60);
  Tap(e, 58, 10);
  EXPECT_GT(Selection(e).first, 50) << "scrolled to the end, the right edge is near it";
  Select(e, 0, 0);
  Tap(e, 1, 10);
  EXPECT_EQ(Selection(e).first, 0) << "scrolled back to the start";
}

TEST_F(ControlTest, ControlsSetAndGetTheFont) {
  FontDescription desc{};
  desc.height = 20;
  Font* font = CreateFontFromDescription(&desc);
  ASSERT_NE(font, nullptr);
  for (const char16_t* cls : {kEditClass, kListBoxClass}) {
    Window c = Make(cls, 0, 5);
    // Both classes start with the stock system font and fall back to it when the font is set to
    // null.
    EXPECT_EQ(reinterpret_cast<Font*>(SendToWindow(c, MsgGetFont, 0, 0)), GetStockFont(StockSystemFont));
    SendToWindow(c, MsgSetFont, reinterpret_cast<uintptr_t>(font), 1);
    EXPECT_EQ(reinterpret_cast<Font*>(SendToWindow(c, MsgGetFont, 0, 0)), font);
    Pump();
    SendToWindow(c, MsgSetFont, 0, 0);
    EXPECT_EQ(reinterpret_cast<Font*>(SendToWindow(c, MsgGetFont, 0, 0)), GetStockFont(StockSystemFont));
    DisposeWindow(c);
  }
  // Deleted only after every control using it has been disposed.
  DeleteFont(font);
}

TEST_F(ControlTest, ControlDestroyedAsATapFocusesItIsLeftAlone) {
  for (const char16_t* cls : {kButtonClass, kEditClass, kListBoxClass}) {
    SCOPED_TRACE(cls == kButtonClass ? "button" : cls == kEditClass ? "edit" : "list");
    Window victim = nullptr;
    // The focus is here; losing it destroys the control being tapped.
    Window holder = Open(kChild, 0, 50, 20, 20, parent_, [&](Window, uint32_t msg, uintptr_t, intptr_t, intptr_t*) {
      if (msg == MsgFocusLost && victim) DisposeWindow(victim);
      return false;
    });
    victim = Make(cls, 0, 9, u"x");
    ASSERT_NE(victim, nullptr);
    SetFocusWindow(holder);
    ASSERT_EQ(FocusWindow(), holder);
    // Sent directly, so the focus leaves holder during this call, and holder's handler disposes
    // the victim while the victim is still handling the tap.
    SendToWindow(victim, MsgStylusDown, StylusButtonDown, PackWords(2, 2));
    EXPECT_FALSE(IsLiveWindow(victim));
    EXPECT_NE(FocusWindow(), victim);
    DisposeWindow(holder);
    Pump();
  }
}

// ---- List boxes --------------------------------------------------------------------

std::vector<std::u16string> Items(Window list) {
  // Reads each item through a 64-unit buffer, taking the returned length rather than looking for a
  // terminator.
  std::vector<std::u16string> out;
  const intptr_t n = SendToWindow(list, MsgListGetCount, 0, 0);
  for (intptr_t i = 0; i < n; ++i) {
    char16_t buffer[64];
    ListItemText t{buffer, 64};
    const intptr_t len = SendToWindow(list, MsgListGetItemText, static_cast<uintptr_t>(i), reinterpret_cast<intptr_t>(&t));
    out.emplace_back(buffer, static_cast<std::size_t>(len));
  }
  return out;
}

// Sorted adds return the insertion index: Tahoma 0, arial 0, Courier 1, Arial 0, the Hebrew word
// 4, Bitstream 2, 10 at 0; letters compare regardless of case, with "Arial" before "arial", digits
// first and the Hebrew word last.
TEST_F(ControlTest, ListKeepsItemsSortedWhenAsked) {
  const std::vector<const char16_t*> adds = {u"Tahoma", u"arial", u"Courier", u"Arial", u"\u05D3\u05D5\u05D3", u"Bitstream", u"10"};
  struct Case {
    uint32_t style;
    std::vector<intptr_t> indexes;
    std::vector<std::u16string> order;
  } cases[] = {
      {ListSorted, {0, 0, 1, 0, 4, 2, 0},
       {u"10", u"Arial", u"arial", u"Bitstream", u"Courier", u"Tahoma", u"\u05D3\u05D5\u05D3"}},
      {0, {0, 1, 2, 3, 4, 5, 6},
       {u"Tahoma", u"arial", u"Courier", u"Arial", u"\u05D3\u05D5\u05D3", u"Bitstream", u"10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    Window l = Make(kListBoxClass, c.style | WinStyleVScroll | WinStyleBorder, 1001, u"", 100, 60);
    std::vector<intptr_t> got;
    for (const char16_t* s : adds) got.push_back(SendToWindow(l, MsgListAddString, 0, reinterpret_cast<intptr_t>(s)));
    EXPECT_EQ(got, c.indexes);
    EXPECT_EQ(Items(l), c.order);
    DisposeWindow(l);
  }
}

TEST_F(ControlTest, ListSelectsByPrefix) {
  Window l = Make(kListBoxClass, ListSorted | ListNotify, 1001);
  for (const char16_t* s : {u"Arial", u"Arial Black", u"Courier New", u"courier", u"Tahoma"})
    SendToWindow(l, MsgListAddString, 0, reinterpret_cast<intptr_t>(s));
  ASSERT_EQ(Items(l), (std::vector<std::u16string>{u"Arial", u"Arial Black", u"courier", u"Courier New", u"Tahoma"}));
  EXPECT_EQ(SendToWindow(l, MsgListGetCurrent, 0, 0), kListNone);
  // The search starts after `after`, wraps to the top, and starts from the top when `after` is at
  // or past the last index; with after 1 and "ar" only items 0 and 1 match, so it wraps to 0.
  struct Case {
    const char* what;
    intptr_t after;
    const char16_t* prefix;
    intptr_t result, current;
  } cases[] = {
      {"exact case", kListNone, u"Tahoma", 4, 4},
      {"other case", kListNone, u"COURIER", 2, 2},
      {"prefix", kListNone, u"arial b", 1, 1},
      {"the first of several", kListNone, u"ar", 0, 0},
      {"after an index", 0, u"ar", 1, 1},
      {"wraps round", 1, u"ar", 0, 0},
      {"after the last: from the top", 4, u"t", 4, 4},
      {"out of range: from the top", 99, u"c", 2, 2},
      {"no match keeps the selection", kListNone, u"Verdana", kListNone, 2},
      {"longer than every item", kListNone, u"Arial Black Extra", kListNone, 2},
      {"empty matches the first", kListNone, u"", 0, 0},
      {"null", kListNone, nullptr, kListNone, 0},
  };
  Log().clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SendToWindow(l, MsgListSelectPrefix, static_cast<uintptr_t>(c.after), reinterpret_cast<intptr_t>(c.prefix)),
              c.result);
    EXPECT_EQ(SendToWindow(l, MsgListGetCurrent, 0, 0), c.current);
  }
  EXPECT_TRUE(Notes(1001).empty()) << "the program's own selection is not reported";
  SendToWindow(l, MsgListReset, 0, 0);
  EXPECT_EQ(SendToWindow(l, MsgListGetCount, 0, 0), 0);
  EXPECT_EQ(SendToWindow(l, MsgListGetCurrent, 0, 0), kListNone);
  // An empty list matches nothing, not even the empty prefix.
  EXPECT_EQ(SendToWindow(l, MsgListSelectPrefix, kListNone, reinterpret_cast<intptr_t>(u"")), kListNone);
}

TEST_F(ControlTest, ListItemTextAndBadRequests) {
  Window l = Make(kListBoxClass, ListSorted, 1006);
  EXPECT_EQ(SendToWindow(l, MsgListAddString, 0, 0), kListNone) << "null string";
  SendToWindow(l, MsgListAddString, 0, reinterpret_cast<intptr_t>(u"12"));
  SendToWindow(l, MsgListAddString, 0, reinterpret_cast<intptr_t>(u"10"));
  EXPECT_EQ(SendToWindow(l, MsgListSetCurrent, 1, 0), 1);
  // "11" sorts between 10 and 12, moving the selected "12" from 1 to 2.
  EXPECT_EQ(SendToWindow(l, MsgListAddString, 0, reinterpret_cast<intptr_t>(u"11")), 1);
  EXPECT_EQ(SendToWindow(l, MsgListGetCurrent, 0, 0), 2) << "the selected item stays selected";
  char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
  // Room for two units, one character and the terminator, so "11" is cut to "1" and the third unit
  // keeps its '#'.
  ListItemText two{buffer, 2};
  EXPECT_EQ(SendToWindow(l, MsgListGetItemText, 2, reinterpret_cast<intptr_t>(&two)), 1) << "cut to fit";
  EXPECT_EQ(std::u16string(buffer, 3), std::u16string(u"1\0#", 3));
  EXPECT_EQ(SendToWindow(l, MsgListGetItemLength, 2, 0), 2);
  ListItemText none{nullptr, 10}, empty{buffer, 0};
  // Each request returns kListNone: an index past the end or negative, a null descriptor, a null
  // buffer or a zero-size buffer.
  struct Bad {
    uint32_t message;
    intptr_t index;
    const ListItemText* text;
  } bads[] = {
      {MsgListGetItemText, 3, &two}, {MsgListGetItemText, -1, &two}, {MsgListGetItemText, 0, nullptr},
      {MsgListGetItemText, 0, &none}, {MsgListGetItemText, 0, &empty}, {MsgListGetItemLength, 3, nullptr},
      {MsgListGetItemLength, -5, nullptr}, {MsgListSetCurrent, 3, nullptr},
  };
  for (const Bad& b : bads) {
    EXPECT_EQ(SendToWindow(l, b.message, static_cast<uintptr_t>(b.index), reinterpret_cast<intptr_t>(b.text)), kListNone)
        << b.message << " " << b.index;
  }
  EXPECT_EQ(SendToWindow(l, MsgListGetCurrent, 0, 0), kListNone) << "an index out of range clears the selection";
}

TEST_F(ControlTest, ListTapsKeysAndTheBar) {
  Window l = Make(kListBoxClass, uint32_t{ListNotify} | WinStyleVScroll, 1001, u"", 100, 60);
  for (int i = 0; i < 20; ++i) {
    const std::u16string s = u"item " + std::u16string(1, static_cast<char16_t>(u'A' + i));
    SendToWindow(l, MsgListAddString, 0, reinterpret_cast<intptr_t>(s.c_str()));
  }
  Rect client{};
  ASSERT_TRUE(WindowClientRect(l, &client));
  EXPECT_LT(client.right, 100) << "the bar takes room";
  Log().clear();
  Tap(l, 10, 1);
  EXPECT_EQ(FocusWindow(), l);
  EXPECT_EQ(SendToWindow(l, MsgListGetCurrent, 0, 0), 0);
  Tap(l, 10, 1);
  EXPECT_EQ(Notes(1001), std::vector<uint16_t>{NotifyListSelectionChanged}) << "a tap on the selected row: no news";
  // Down moves one row, End goes to 19, Down there stays, Up and Home move back, and Up at the top
  // stays; page down depends on the row height, so it is checked only as moving on.
  struct Step {
    uint32_t key;
    intptr_t current;
  } steps[] = {{KeyDown, 1}, {KeyEnd, 19}, {KeyDown, 19}, {KeyUp, 18}, {KeyHome, 0}, {KeyUp, 0}, {KeyPageDown, -1}};
  for (const Step& s : steps) {
    Key(s.key);
    if (s.current >= 0) {
      EXPECT_EQ(SendToWindow(l, MsgListGetCurrent, 0, 0), s.current) << s.key;
    }
  }
  EXPECT_GT(SendToWindow(l, MsgListGetCurrent, 0, 0), 0) << "page down moves on";
  Key(KeyEnd);
  const intptr_t top = SendToWindow(l, MsgListGetTopIndex, 0, 0);
  EXPECT_GT(top, 0) << "the selection is scrolled into view";
  // All fields are asked for; pos must equal the top index and max the last item's index.
  ScrollInfo si{sizeof(ScrollInfo), ScrollMaskAll, 0, 0, 0, 0, 0};
  ASSERT_TRUE(ReadScrollBar(l, ScrollBarVertical, &si));
  EXPECT_EQ(si.pos, top);
  EXPECT_EQ(si.max, 19);
  SendToWindow(l, MsgVScroll, ScrollTop, 0);
  EXPECT_EQ(SendToWindow(l, MsgListGetTopIndex, 0, 0), 0);
  SendToWindow(l, MsgVScroll, ScrollLineDown, 0);
  EXPECT_EQ(SendToWindow(l, MsgListGetTopIndex, 0, 0), 1);
  ASSERT_TRUE(ReadScrollBar(l, ScrollBarVertical, &si));
  EXPECT_EQ(si.pos, 1);
  SendToWindow(l, MsgVScroll, ScrollLineUp, 0);
  SendToWindow(l, MsgVScroll, ScrollLineUp, 0);
  EXPECT_EQ(SendToWindow(l, MsgListGetTopIndex, 0, 0), 0) << "not above the first";
  Log().clear();
  // After scrolling to the top, a tap at mid-height picks a row below the first and sends one
  // change; tapping it again sends nothing new.
  Tap(l, 10, client.bottom / 2);
  EXPECT_GE(SendToWindow(l, MsgListGetCurrent, 0, 0), 1) << "a tap lower down picks a row lower down";
  EXPECT_EQ(Notes(1001).size(), 1u);
  Tap(l, 10, client.bottom / 2);
  EXPECT_EQ(Notes(1001).size(), 1u);
  DisposeWindow(l);

  // Without ListNotify the list still selects on taps and keys but sends no notifications.
  Window quiet = Make(kListBoxClass, 0, 1006);
  SendToWindow(quiet, MsgListAddString, 0, reinterpret_cast<intptr_t>(u"one"));
  SendToWindow(quiet, MsgListAddString, 0, reinterpret_cast<intptr_t>(u"two"));
  Log().clear();
  Tap(quiet, 10, 1);
  Key(KeyDown);
  EXPECT_EQ(SendToWindow(quiet, MsgListGetCurrent, 0, 0), 1);
  EXPECT_TRUE(Notes(1006).empty()) << "without the notify style";
  DisposeWindow(quiet);
  // An empty list keeps no selection after a tap and a key.
  Window empty = Make(kListBoxClass, ListNotify, 1007);
  Tap(empty, 10, 1);
  Key(KeyDown);
  EXPECT_EQ(SendToWindow(empty, MsgListGetCurrent, 0, 0), kListNone);
  EXPECT_TRUE(Notes(1007).empty());
}

// ---- The picture ---------------------------------------------------------------------

TEST_F(ControlTest, PictureOfADialogWithAnEditAndAList) {
  // The dialog writes its screenshot to this path itself; once it ends, the file is compared with
  // the golden picture.
  const std::string actual = TempDir() + "/controls.actual.png";
  auto item = [](uint16_t code, uint16_t id, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy,
                 std::u16string text = u"") {
    // Each item is a visible child with the given style, class code and id.
    return DialogItemTemplate{kChild | style, 0, x, y, cx, cy, id, code, u"", 0, std::move(text)};
  };
  const DialogTemplate t{0x90C80840, DlgExCaptionOk, 0, 0, 126, 160, u"Choose Font", 8, u"System", {
      item(DlgClassList, 1001, 0x00A30103, 7, 7, 107, 60),
      item(DlgClassEdit, 1013, 0x00810082, 7, 72, 112, 14),
      item(DlgClassEdit, 1002, 0x00810046, 7, 92, 112, 40),
  }};
  // A lambda without captures, so it converts to the plain dialog procedure pointer; it therefore
  // cannot use `actual` and builds the path again.
  static intptr_t (*proc)(Window, uint32_t, uintptr_t, intptr_t) = [](Window w, uint32_t m, uintptr_t,
                                                                      intptr_t) -> intptr_t {
    if (m == MsgInitDialog) {
      for (const char16_t* s : {u"Tahoma", u"Arial", u"Courier", u"Georgia", u"Verdana", u"Bitstream", u"Impact",
                                u"Lucida", u"Times", u"Book"})
        SendItemMessage(w, 1001, MsgListAddString, 0, reinterpret_cast<intptr_t>(s));
      SendItemMessage(w, 1001, MsgListSelectPrefix, kListNone, reinterpret_cast<intptr_t>(u"cour"));
      SendItemMessage(w, 1013, MsgEditSetLimit, 33, 0);
      SetItemText(w, 1013, u"\u05DD\u05D5\u05DC\u05E9 abc");
      // Selects from 4 to 7, the space and "ab" after the four Hebrew letters.
      SendItemMessage(w, 1013, MsgEditSetSelection, 4, 7);
      std::u16string letters;
      // 27 letters from U+05EA down to U+05D0, set in reverse code order.
      for (int i = 26; i >= 0; --i) letters.push_back(static_cast<char16_t>(0x5D0 + i));
      SetItemText(w, 1002, letters.c_str());
      // Posting defers the screenshot until the dialog's message loop runs, after initialisation
      // returns.
      PostToWindow(w, MsgUser, 0, 0);
      return 0;
    }
    if (m == MsgUser) {
      Pump();
      EXPECT_TRUE(WriteScreenshot((TempDir() + "/controls.actual.png").c_str()));
      // The 1 passed here becomes RunDialog's result checked below.
      EndDialog(w, 1);
    }
    return 0;
  };
  EXPECT_EQ(RunDialog(&t, parent_, proc, 0), 1);

  ExpectMatchesGolden(actual, "controls.png");
}

}  // namespace
