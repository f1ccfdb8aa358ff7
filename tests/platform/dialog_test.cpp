// Dialogs from templates: template bytes in and out (and every malformed
// kind), the modal run over a disabled owner, nesting, the caption's OK
// button and Enter, items by id, radio groups, owner-drawn buttons, and the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/resources.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialog.h"
#include "window_test_util.h"

namespace {

using namespace plat;
using namespace wintest;

// The dialog procedure of the running test.
std::function<intptr_t(Window, uint32_t, uintptr_t, intptr_t)>& TestProc() {
  // Holds the running test's dialog procedure in one static, so that a plain function pointer
  // (Trampoline) can reach a capturing lambda; TearDown clears it after every test.
  static std::function<intptr_t(Window, uint32_t, uintptr_t, intptr_t)> f;
  return f;
}
// Passed to RunDialog in place of a procedure; with no lambda set it answers 0 to every message,
// as if nothing were handled.
intptr_t Trampoline(Window w, uint32_t m, uintptr_t wp, intptr_t lp) {
  return TestProc() ? TestProc()(w, m, wp, lp) : 0;
}

constexpr uint32_t kCaptioned = 0x90C80840;  // popup, visible, caption, system menu, centre, font
// Every item made by Item gets these two bits on top of its own style.
constexpr uint32_t kChild = WinStyleChild | WinStyleVisible;

// Builds an item with an empty class name and extended style 0, so the class comes only from the
// numeric code; the text is either a string or, when resource is non-zero, a resource number.
DialogItemTemplate Item(uint16_t code, uint16_t id, uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy,
                        std::u16string text = u"", uint16_t resource = 0) {
  return DialogItemTemplate{kChild | style, 0, x, y, cx, cy, id, code, u"", resource, std::move(text)};
}

// Every test dialog shares this style, 126 x 131 size, caption and System 8-point font; only the
// items and the extended style vary, and the default extended style asks for the OK button in the
// caption.
DialogTemplate Template(std::vector<DialogItemTemplate> items, uint32_t exStyle = DlgExCaptionOk) {
  return DialogTemplate{kCaptioned, exStyle, 0, 0, 126, 131, u"Tovanel (Vowels)", 8, u"System", std::move(items)};
}

// A 24 x 16 one-bit picture: a frame and a diagonal.
std::vector<uint8_t> Picture() {
  // Laid out as a 40-byte header, a two-entry palette of 4 bytes each, then 16 rows of 4 bytes,
  // since 24 one-bit pixels fill 3 bytes and rows are padded to 4.
  std::vector<uint8_t> b(40 + 8 + 16 * 4, 0);
  auto put32 = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // Header fields: header size 40, width 24, height 16, then planes and bit count of 1 at offsets
  // 12 and 14, and 2 colours used at offset 32.
  put32(0, 40);
  put32(4, 24);
  put32(8, 16);
  b[12] = 1;
  b[14] = 1;
  put32(32, 2);
  b[44] = b[45] = b[46] = 0xFF;  // colour 1: white; colour 0: black
  for (int32_t row = 0; row < 16; ++row) {
    for (int32_t x = 0; x < 24; ++x) {
      // Ink pixels are the border and the line x == row + 4, so row 5 inks x 9.
      const bool ink = row == 0 || row == 15 || x == 0 || x == 23 || x == row + 4;
      // Only non-ink pixels set their bit, making them colour 1 (white); ink stays 0 (black).
      // Pixel x = 10 on row 2 sets 0x80 >> 2 = 0x20 in byte 48 + 8 + 1 = 57.
      if (!ink) b[48 + row * 4 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return b;
}

class DialogTest : public ScreenTest {
 protected:
  // Clearing the procedure first keeps a later dialog from calling a lambda whose captured locals
  // are gone.
  void TearDown() override {
    TestProc() = nullptr;
    ScreenTest::TearDown();
  }
};

// ---- Template bytes ----------------------------------------------------------------

DialogTemplate EveryKind() {
  // Covers each way an item can name its class and text: numeric codes with plain text, an empty
  // text, a text given by resource number 119, and a class given by name (code 0, class "Custom",
  // text "named class").
  return Template({Item(DlgClassStatic, kNoControlId, StaticCenter | StaticNoPrefix, 7, 7, 112, 8, u"Search"),
                   Item(DlgClassEdit, 1013, 0x00810082, 7, 21, 112, 43),
                   Item(DlgClassStatic, kNoControlId, StaticBitmap, 7, 71, 154, 95, u"", 119),
                   DialogItemTemplate{kChild, 0, 1, 2, 3, 4, 77, 0, u"Custom", 0, u"named class"}});
}

// Encodes and decodes EveryKind and compares field by field; of the item geometry only cx is
// checked.
TEST(DialogTemplateBytes, RoundTrip) {
  const DialogTemplate t = EveryKind();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodeDialogTemplate(t, &bytes));
  DialogTemplate back;
  ASSERT_EQ(DecodeDialogTemplate(bytes.data(), bytes.size(), &back), DlgTemplateOk);
  EXPECT_EQ(back.style, t.style);
  EXPECT_EQ(back.exStyle, t.exStyle);
  EXPECT_EQ(back.caption, t.caption);
  EXPECT_EQ(back.fontName, u"System");
  EXPECT_EQ(back.pointSize, 8);
  ASSERT_EQ(back.items.size(), t.items.size());
  for (std::size_t i = 0; i < t.items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.items[i].id, t.items[i].id);
    EXPECT_EQ(back.items[i].classCode, t.items[i].classCode);
    EXPECT_EQ(back.items[i].className, t.items[i].className);
    EXPECT_EQ(back.items[i].text, t.items[i].text);
    EXPECT_EQ(back.items[i].textResource, t.items[i].textResource);
    EXPECT_EQ(back.items[i].style, t.items[i].style);
    EXPECT_EQ(back.items[i].cx, t.items[i].cx);
  }
}

// Every proper prefix, from zero bytes up to one short of the whole, must be reported as truncated
// and never as some other error.
TEST(DialogTemplateBytes, EveryShortenedTemplateIsTruncated) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodeDialogTemplate(EveryKind(), &bytes));
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    // A copy of exactly n bytes, so that the sanitiser sees any read past it.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    DialogTemplate t;
    // Seeded with a stale caption to show that a failed decode clears the output rather than
    // leaving earlier contents.
    t.caption = u"stale";
    EXPECT_EQ(DecodeDialogTemplate(cut.data(), cut.size(), &t), DlgTemplateTruncated) << n;
    EXPECT_TRUE(t.caption.empty() && t.items.empty()) << "a failed decode leaves an empty template";
  }
}

TEST(DialogTemplateBytes, MalformedKinds) {
  std::vector<uint8_t> good;
  ASSERT_TRUE(EncodeDialogTemplate(Template({Item(DlgClassButton, 1, 0, 0, 0, 10, 10, u"B")}), &good));
  // The one item is the last thing in the bytes, so its start is found by counting its 26 fixed
  // bytes back from the end; the item cases below patch offsets relative to it.
  const std::size_t itemAt = good.size() - (4 + 4 + 8 + 2 + 4 + 4);  // the one item's first byte
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>*)> spoil;
    DialogTemplateError expected;
  } cases[] = {
      {"trailing byte", [](auto* b) { b->push_back(0); }, DlgTemplateTrailingBytes},
      {"item count 256", [](auto* b) { (*b)[8] = 0; (*b)[9] = 1; }, DlgTemplateTooManyItems},
      {"item count 2 with one item", [](auto* b) { (*b)[8] = 2; }, DlgTemplateTruncated},
      {"negative width", [](auto* b) { (*b)[15] = 0x80; }, DlgTemplateBadSize},
      {"negative item height", [&](auto* b) { (*b)[itemAt + 15] = 0xFF; }, DlgTemplateBadSize},
      {"class code 0x84", [&](auto* b) { (*b)[itemAt + 20] = 0x84; }, DlgTemplateBadClass},
      {"caption without its end",
       [](auto* b) { b->resize(18); for (int i = 0; i < 8; ++i) { b->push_back('x'); b->push_back(0); } },
       DlgTemplateTruncated},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.spoil(&b);
    DialogTemplate t;
    EXPECT_EQ(DecodeDialogTemplate(b.data(), b.size(), &t), c.expected) << c.what;
  }
  // The loop runs kMaxDialogString + 1 times, one character more than allowed, before the two
  // terminating zero bytes, so length alone triggers the error.
  std::vector<uint8_t> longCaption(good.begin(), good.begin() + 18);
  for (int i = 0; i <= kMaxDialogString; ++i) {
    longCaption.push_back('x');
    longCaption.push_back(0);
  }
  longCaption.push_back(0);
  longCaption.push_back(0);
  DialogTemplate t;
  EXPECT_EQ(DecodeDialogTemplate(longCaption.data(), longCaption.size(), &t), DlgTemplateStringTooLong);
  // A null buffer with a non-zero size is reported as truncated, not read.
  EXPECT_EQ(DecodeDialogTemplate(nullptr, 10, &t), DlgTemplateTruncated);
}

// ---- Running -----------------------------------------------------------------------

TEST_F(DialogTest, InitGetsTheParameterOwnerIsDisabledAndEndReturnsTheValue) {
  // The owner is opened and pumped first so that it is a real, enabled window when the dialog
  // disables it.
  Window main = OpenFull();
  Pump();
  intptr_t seenParam = 0;
  bool ownerEnabledDuring = true, destroyed = false;
  TestProc() = [&](Window w, uint32_t m, uintptr_t, intptr_t lp) -> intptr_t {
    if (m == MsgInitDialog) {
      seenParam = lp;
      ownerEnabledDuring = WindowEnabled(main);
      // Ending the dialog from a posted message, rather than inside init, exercises EndDialog from
      // within the running modal loop.
      PostToWindow(w, MsgUser, 0, 0);
      return 1;
    }
    if (m == MsgUser) EndDialog(w, 42);
    if (m == MsgDestroy) destroyed = true;
    return 0;
  };
  const DialogTemplate t = Template({});
  // The value given to EndDialog comes back from RunDialog, and the last argument reaches init as
  // its lparam.
  EXPECT_EQ(RunDialog(&t, main, Trampoline, 1234), 42);
  EXPECT_EQ(seenParam, 1234);
  EXPECT_FALSE(ownerEnabledDuring);
  // The owner is disabled only while the dialog runs and is enabled again before RunDialog
  // returns.
  EXPECT_TRUE(WindowEnabled(main));
  EXPECT_TRUE(destroyed);
}

TEST_F(DialogTest, CaptionOkEscapeAndCloseSendTheirCommands) {
  Window main = OpenFull();
  Pump();
  struct Case {
    const char* what;
    std::function<void(Window)> act;
    intptr_t expected;
  } cases[] = {
      {"tap on the caption's OK",
       [](Window w) {
         Rect r{};
         WindowScreenRect(w, &r);
         // A point 10 pixels in from the right edge and 12 down from the top lands on the
         // caption's OK button.
         InputStylusDown(r.right - 10, r.top + 12);
         InputStylusUp(r.right - 10, r.top + 12);
       },
       CommandOk},
      {"Escape", [](Window) { InputKey(KeyEscape, true, 0, false); }, CommandCancel},
      {"close", [](Window w) { PostToWindow(w, MsgClose, 0, 0); }, CommandCancel},
  };
  for (const Case& c : cases) {
    // The lambda is replaced each pass and captures the current case by reference; it ends the
    // dialog with the command id from the low word, so RunDialog returns that id.
    TestProc() = [&](Window w, uint32_t m, uintptr_t wp, intptr_t) -> intptr_t {
      if (m == MsgInitDialog) PostToWindow(w, MsgUser, 0, 0);
      if (m == MsgUser) c.act(w);
      if (m == MsgCommand) EndDialog(w, LowWord(wp));
      return m == MsgCommand;
    };
    const DialogTemplate t = Template({});
    EXPECT_EQ(RunDialog(&t, main, Trampoline, 0), c.expected) << c.what;
  }
}

// Enter is the dialog's OK unless the focus is on a multi-line edit, which
// keeps it (and hands it on to the dialog as a key).
TEST_F(DialogTest, EnterIsOkUnlessAMultiLineEditHasTheFocus) {
  Window main = OpenFull();
  Pump();
  // Results that are not commands: one says the dialog saw Enter as a key, the other that Enter
  // produced nothing.
  constexpr intptr_t kEnterReachedTheEdit = 77, kNothing = 99;
  struct Case {
    const char* what;
    std::vector<DialogItemTemplate> items;
    intptr_t expected;
  } const cases[] = {
      {"no control", {}, CommandOk},
      {"single-line edit", {Item(DlgClassEdit, 1013, EditAutoHScroll | WinStyleTabStop, 7, 21, 112, 14)}, CommandOk},
      {"multi-line edit", {Item(DlgClassEdit, 1013, EditMultiLine | WinStyleTabStop, 7, 21, 112, 43)},
       kEnterReachedTheEdit},
  };
  for (const Case& c : cases) {
    TestProc() = [&](Window w, uint32_t m, uintptr_t wp, intptr_t) -> intptr_t {
      if (m == MsgInitDialog) {
        PostToWindow(w, MsgUser, 0, 0);
        return 1;
      }
      if (m == MsgUser) {
        // Both press and release are injected, as a real key stroke would be.
        InputKey(KeyEnter, true, 0, false);
        InputKey(KeyEnter, false, 0, false);
        PostToWindow(w, MsgUser + 1, 0, 0);
      }
      // Only reached when Enter is handed on as a key, which per the comment above happens with a
      // multi-line edit focused.
      if (m == MsgKeyDown && wp == KeyEnter) EndDialog(w, kEnterReachedTheEdit);
      // Nothing came of Enter: two messages on, after any command it posted.
      if (m == MsgUser + 1) PostToWindow(w, MsgUser + 2, 0, 0);
      if (m == MsgUser + 2) EndDialog(w, kNothing);
      if (m == MsgCommand) EndDialog(w, LowWord(wp));
      return m == MsgCommand;
    };
    const DialogTemplate t = Template(c.items);
    EXPECT_EQ(RunDialog(&t, main, Trampoline, 0), c.expected) << c.what;
  }
}

TEST_F(DialogTest, TapOnTheCaptionBesideOkSendsNothing) {
  Window main = OpenFull();
  Pump();
  TestProc() = [&](Window w, uint32_t m, uintptr_t wp, intptr_t) -> intptr_t {
    if (m == MsgInitDialog) PostToWindow(w, MsgUser, 0, 0);
    if (m == MsgUser) {
      Rect r{};
      WindowScreenRect(w, &r);
      // Twenty pixels in from the left edge stays on the caption but away from its OK button; 99
      // shows no command arrived before the posted message.
      InputStylusDown(r.left + 20, r.top + 12);
      InputStylusUp(r.left + 20, r.top + 12);
      PostToWindow(w, MsgUser + 1, 0, 0);
    }
    if (m == MsgUser + 1) EndDialog(w, 99);
    if (m == MsgCommand) EndDialog(w, LowWord(wp));
    return 0;
  };
  const DialogTemplate t = Template({});
  EXPECT_EQ(RunDialog(&t, main, Trampoline, 0), 99);
}

TEST_F(DialogTest, DialogsNest) {
  Window main = OpenFull();
  Pump();
  bool outerEnabledDuringInner = true;
  static Window outer = nullptr;
  TestProc() = [&](Window w, uint32_t m, uintptr_t, intptr_t lp) -> intptr_t {
    // The init parameter tells the two dialogs apart: 1 for the outer, 2 for the inner.
    if (m == MsgInitDialog && lp == 1) {
      outer = w;
      PostToWindow(w, MsgUser, 0, 0);
    } else if (m == MsgInitDialog && lp == 2) {
      outerEnabledDuringInner = WindowEnabled(outer);
      // The inner dialog ends during its own init with 5.
      EndDialog(w, 5);
    } else if (m == MsgUser) {
      const DialogTemplate inner = Template({});
      // A second modal run started from inside the outer's procedure, with the outer as owner; it
      // disables the outer until it returns.
      const intptr_t r = RunDialog(&inner, w, Trampoline, 2);
      EXPECT_TRUE(WindowEnabled(w));
      // The outer ends with the inner's result plus one, so 6 proves the inner returned 5.
      EndDialog(w, r + 1);
    }
    return 0;
  };
  const DialogTemplate t = Template({});
  EXPECT_EQ(RunDialog(&t, main, Trampoline, 1), 6);
  EXPECT_FALSE(outerEnabledDuringInner);
}

TEST_F(DialogTest, QuitEndsTheDialogWithZeroAndIsHandedOn) {
  Window main = OpenFull();
  Pump();
  bool destroyed = false;
  TestProc() = [&](Window, uint32_t m, uintptr_t, intptr_t) -> intptr_t {
    // A quit requested inside the dialog makes RunDialog return 0 and tear the dialog down.
    if (m == MsgInitDialog) RequestQuit(3);
    if (m == MsgDestroy) destroyed = true;
    return 0;
  };
  const DialogTemplate t = Template({});
  EXPECT_EQ(RunDialog(&t, main, Trampoline, 0), 0);
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(WindowEnabled(main));
  // The quit code 3 is not swallowed: it is posted again so the next loop outside sees it.
  EXPECT_EQ(RunLoop(), 3) << "the quit is handed on to the loop outside, with its code";
}

TEST_F(DialogTest, BadTemplatesAndMissingResourcesFail) {
  // 0x99 is not one of the class codes, so creation fails and RunDialog returns -1 without an
  // owner.
  DialogTemplate t = Template({Item(0x99, 1, 0, 0, 0, 5, 5)});
  EXPECT_EQ(RunDialog(&t, nullptr, Trampoline, 0), -1);
  EXPECT_EQ(RunDialog(nullptr, nullptr, Trampoline, 0), -1);
  const uint8_t junk[] = {1, 2, 3};
  EXPECT_EQ(RunDialogFromBytes(junk, sizeof junk, nullptr, Trampoline, 0), -1);
  // No resource table is registered here, so resource 60000 is not found.
  EXPECT_EQ(RunDialogResource(60000, nullptr, Trampoline, 0), -1);
}

TEST_F(DialogTest, ItemsByIdTextsAndUnits) {
  const uint32_t units = DialogBaseUnits();
  EXPECT_GT(LowWord(units), 3);
  // The high word, the vertical unit, is expected to exceed the low word, the horizontal one.
  EXPECT_GT(HighWord(units), LowWord(units));
  TestProc() = [&](Window w, uint32_t m, uintptr_t, intptr_t) -> intptr_t {
    if (m != MsgInitDialog) return 0;
    int32_t bx = 0, by = 0;
    EXPECT_TRUE(DialogUnits(w, &bx, &by));
    // With the System 8-point font the dialog's own units pack into the same value as the base
    // units.
    EXPECT_EQ(static_cast<uint32_t>(PackWords(bx, by)), units) << "System 8 point";
    Window item = DialogItem(w, 1004);
    EXPECT_NE(item, nullptr);
    EXPECT_EQ(DialogItemId(item), 1004u);
    Rect r{};
    WindowScreenRect(item, &r);
    // Widths scale by bx / 4 and heights by by / 8, with integer division: if bx were 6, 29 units
    // would give 174 / 4 = 43 pixels.
    EXPECT_EQ(r.right - r.left, 29 * bx / 4);
    EXPECT_EQ(r.bottom - r.top, 10 * by / 8);
    EXPECT_EQ(DialogItem(w, 4321), nullptr);
    char16_t buf[8];
    // Returns the number of characters copied, without the terminator.
    EXPECT_EQ(ItemText(w, 1004, buf, 8), 3);
    EXPECT_EQ(std::u16string(buf), u"224");
    EXPECT_TRUE(SetItemText(w, 1004, u"Unicode"));
    // A buffer of 4 takes 3 characters and the terminating zero.
    EXPECT_EQ(ItemText(w, 1004, buf, 4), 3) << "cut to the buffer";
    EXPECT_EQ(std::u16string(buf), u"Uni");
    // The control still holds all 7 characters; only the copy was cut.
    EXPECT_EQ(SendItemMessage(w, 1004, MsgGetTextLength, 0, 0), 7);
    // An unknown id returns 0 and still writes an empty string into the buffer.
    EXPECT_EQ(ItemText(w, 4321, buf, 8), 0);
    EXPECT_EQ(buf[0], 0);
    // Items are given the dialog's own font.
    EXPECT_EQ(SendItemMessage(w, 1004, MsgGetFont, 0, 0), reinterpret_cast<intptr_t>(DialogFont(w)));
    EndDialog(w, 1);
    return 0;
  };
  const DialogTemplate t = Template({Item(DlgClassButton, 1004, ButtonAutoRadio, 116, 19, 29, 10, u"224")});
  EXPECT_EQ(RunDialog(&t, nullptr, Trampoline, 0), 1);
  // A null window makes DialogUnits fail even with null outputs.
  EXPECT_FALSE(DialogUnits(nullptr, nullptr, nullptr));
}

// ---- Buttons ---------------------------------------------------------------------------

TEST_F(DialogTest, AutomaticRadioButtonsKeepOneCheckedPerGroup) {
  // Group A: 11, 12, 13; a static starts group B: 21, 22.
  const DialogTemplate t = Template({
      Item(DlgClassButton, 11, ButtonAutoRadio | WinStyleGroup, 7, 7, 60, 10, u"a1"),
      Item(DlgClassButton, 12, ButtonAutoRadio, 7, 19, 60, 10, u"a2"),
      Item(DlgClassButton, 13, ButtonAutoRadio, 7, 31, 60, 10, u"a3"),
      Item(DlgClassStatic, kNoControlId, WinStyleGroup, 7, 43, 60, 8, u"B"),
      Item(DlgClassButton, 21, ButtonAutoRadio | WinStyleGroup, 7, 55, 60, 10, u"b1"),
      Item(DlgClassButton, 22, ButtonAutoRadio, 7, 67, 60, 10, u"b2"),
  });
  struct Case {
    std::vector<uint16_t> clicks;
    // Ids are listed in the order 11, 12, 13, 21, 22, which is the order the check loop visits
    // them.
    std::vector<uint16_t> checked;  // of 11, 12, 13, 21, 22
  } cases[] = {
      {{}, {}},
      {{12}, {12}},
      {{12, 13}, {13}},
      {{11, 21}, {11, 21}},
      {{21, 13, 22, 11}, {11, 22}},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> notified;
    TestProc() = [&](Window w, uint32_t m, uintptr_t wp, intptr_t) -> intptr_t {
      // Notifications are recorded before the init filter so that every click's command is kept,
      // in click order.
      if (m == MsgCommand && HighWord(wp) == NotifyButtonClicked) notified.push_back(LowWord(wp));
      if (m != MsgInitDialog) return 0;
      // Each click is sent during init, so all checks are read after the last click and before the
      // dialog ends.
      for (uint16_t id : c.clicks) SendItemMessage(w, id, MsgButtonClick, 0, 0);
      std::vector<uint16_t> checked;
      for (uint16_t id : {11, 12, 13, 21, 22})
        if (SendItemMessage(w, id, MsgButtonGetCheck, 0, 0)) checked.push_back(id);
      EXPECT_EQ(checked, c.checked);
      EndDialog(w, 1);
      return 0;
    };
    RunDialog(&t, nullptr, Trampoline, 0);
    // Every click, including one on an already checked button, produces exactly one clicked
    // notification.
    EXPECT_EQ(notified, c.clicks);
  }
}

TEST_F(DialogTest, SetCheckLeavesTheGroupAloneAndPushButtonsHaveNoCheck) {
  const DialogTemplate t = Template({
      Item(DlgClassButton, 11, ButtonAutoRadio | WinStyleGroup, 7, 7, 60, 10, u"a1"),
      Item(DlgClassButton, 12, ButtonAutoRadio, 7, 19, 60, 10, u"a2"),
      Item(DlgClassButton, 30, ButtonPush, 7, 31, 60, 14, u"Push"),
  });
  TestProc() = [&](Window w, uint32_t m, uintptr_t, intptr_t) -> intptr_t {
    if (m != MsgInitDialog) return 0;
    // Setting the check directly does not uncheck the rest of the group, so both 11 and 12 end up
    // checked.
    SendItemMessage(w, 11, MsgButtonSetCheck, 1, 0);
    SendItemMessage(w, 12, MsgButtonSetCheck, 1, 0);
    EXPECT_EQ(SendItemMessage(w, 11, MsgButtonGetCheck, 0, 0), 1) << "setting is not clicking";
    EXPECT_EQ(SendItemMessage(w, 12, MsgButtonGetCheck, 0, 0), 1);
    SendItemMessage(w, 30, MsgButtonSetCheck, 1, 0);
    // A push button ignores the set-check and always reports 0.
    EXPECT_EQ(SendItemMessage(w, 30, MsgButtonGetCheck, 0, 0), 0);
    EndDialog(w, 1);
    return 0;
  };
  EXPECT_EQ(RunDialog(&t, nullptr, Trampoline, 0), 1);
}

TEST_F(DialogTest, OwnerDrawnButtonIsDrawnByTheDialogAndTapsNotify) {
  const DialogTemplate t = Template({Item(DlgClassButton, 1025, ButtonOwnerDraw | WinStyleTabStop, 7, 58, 100, 8, u"link")});
  std::vector<DrawItemInfo> drawn;
  std::vector<uintptr_t> commands;
  // The dialog procedure draws the owner-drawn button: wparam is the control id and lparam points
  // to the draw record, which is copied before the call returns.
  TestProc() = [&](Window w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
    if (m == MsgInitDialog) PostToWindow(w, MsgUser, 0, 0);
    if (m == MsgDrawItem) {
      EXPECT_EQ(wp, 1025u);
      drawn.push_back(*reinterpret_cast<DrawItemInfo*>(lp));
    }
    if (m == MsgUser) {
      // Painting first makes sure at least one draw request reaches the procedure before the tap.
      PaintNow(DialogItem(w, 1025));
      Rect r{};
      WindowScreenRect(DialogItem(w, 1025), &r);
      InputStylusDown(r.left + 2, r.top + 2);
      InputStylusUp(r.left + 2, r.top + 2);
    }
    if (m == MsgCommand) {
      commands.push_back(wp);
      EndDialog(w, 1);
    }
    // Answering nonzero to a draw request says the procedure drew the item.
    return m == MsgDrawItem;
  };
  EXPECT_EQ(RunDialog(&t, nullptr, Trampoline, 0), 1);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn[0].kind, DrawItemButton);
  EXPECT_EQ(drawn[0].controlId, 1025u);
  EXPECT_EQ(drawn[0].action, DrawItemEntire);
  EXPECT_NE(drawn[0].dc, nullptr);
  EXPECT_GT(drawn[0].rect.right, 0);
  EXPECT_EQ(commands, std::vector<uintptr_t>{1025u}) << "the click, notification 0";
}

TEST_F(DialogTest, ATapOnAStaticGoesToTheDialog) {
  const DialogTemplate t = Template({Item(DlgClassStatic, kNoControlId, StaticCenter, 7, 20, 100, 40, u"label")});
  int32_t screenX = 0, screenY = 0;
  std::vector<std::pair<int32_t, int32_t>> taps;  // where the dialog heard them, on the screen
  TestProc() = [&](Window w, uint32_t m, uintptr_t, intptr_t lp) -> intptr_t {
    if (m == MsgInitDialog) PostToWindow(w, MsgUser, 0, 0);
    if (m == MsgUser) {
      Rect label{};
      // The static's id is kNoControlId, and it is the only item with that id, so this finds the
      // label.
      EXPECT_TRUE(WindowScreenRect(DialogItem(w, kNoControlId), &label));
      screenX = label.left + 3;
      screenY = label.top + 4;
      InputStylusDown(screenX, screenY);
      InputStylusUp(screenX, screenY);
      PostToWindow(w, MsgUser + 1, 0, 0);
    }
    if (m == MsgStylusDown) {
      // The stylus message carries signed client coordinates packed in lparam; they are turned
      // back into screen coordinates to compare with where the tap was injected.
      int32_t x = SignedLowWord(static_cast<uintptr_t>(lp)), y = SignedHighWord(static_cast<uintptr_t>(lp));
      ClientPointToScreen(w, &x, &y);
      taps.emplace_back(x, y);
    }
    if (m == MsgUser + 1) EndDialog(w, 1);
    return 0;
  };
  EXPECT_EQ(RunDialog(&t, nullptr, Trampoline, 0), 1);
  // Exactly one stylus-down reaches the dialog, at the injected point, so the static passes the
  // tap through.
  EXPECT_EQ(taps, (std::vector<std::pair<int32_t, int32_t>>{{screenX, screenY}})) << "the dialog hears the tap";
}

// ---- The picture ---------------------------------------------------------------------

TEST_F(DialogTest, PictureOfEveryControlKind) {
  // Both are static because the registered table keeps pointers to the picture's bytes while the
  // dialog loads resource 913.
  static const std::vector<uint8_t> picture = Picture();
  static const ResourceRecord table[] = {{ResTypeBitmap, 913, picture.data(), static_cast<uint32_t>(picture.size())}};
  RegisterResourceTable(table, 1);
  Window main = OpenFull();
  Pump();
  const std::string actual = TempDir() + "/dialog.actual.png";
  const DialogTemplate t = Template({
      Item(DlgClassStatic, kNoControlId, StaticCenter | StaticNoPrefix, 7, 7, 112, 8, u"Search & find"),
      Item(DlgClassStatic, kNoControlId, StaticLeft, 7, 19, 70, 8, u"Version 1.84a"),
      Item(DlgClassStatic, kNoControlId, StaticBitmap, 88, 19, 47, 20, u"", 913),
      Item(DlgClassButton, 1004, ButtonAutoRadio | WinStyleGroup, 7, 36, 40, 10, u"224"),
      Item(DlgClassButton, 1005, ButtonAutoRadio, 7, 48, 40, 10, u"5D0"),
      Item(DlgClassButton, 1007, ButtonAutoCheckBox | WinStyleGroup, 60, 36, 60, 10, u"Reverse"),
      Item(DlgClassButton, 1008, ButtonPush | WinStyleTabStop, 7, 64, 50, 14, u"&Apply"),
      Item(DlgClassButton, 1025, ButtonOwnerDraw, 7, 86, 100, 8, u"www.example.org"),
  });
  TestProc() = [&](Window w, uint32_t m, uintptr_t, intptr_t lp) -> intptr_t {
    if (m == MsgInitDialog) {
      // Clicking 1005 and 1007 before painting makes the screenshot show a checked radio button in
      // the group and a checked box.
      SendItemMessage(w, 1005, MsgButtonClick, 0, 0);
      SendItemMessage(w, 1007, MsgButtonClick, 0, 0);
      PostToWindow(w, MsgUser, 0, 0);
      return 0;
    }
    // The owner-drawn item is painted as its own text in blue on a white fill, so the golden image
    // also shows the draw rectangle.
    if (m == MsgDrawItem) {
      auto* d = reinterpret_cast<DrawItemInfo*>(lp);
      char16_t text[100];
      ItemText(w, d->controlId, text, 100);
      SetTextColour(d->dc, MakeColour(0, 0, 255));
      SetBackMode(d->dc, BackTransparent);
      FillRect(d->dc, &d->rect, GetStockBrush(StockWhiteBrush));
      DrawTextInRect(d->dc, text, -1, &d->rect, DtLeft | DtSingleLine | DtNoPrefix);
      return 1;
    }
    if (m == MsgUser) {
      // Pumping lets every pending paint finish before the screen is captured.
      Pump();
      EXPECT_TRUE(WriteScreenshot(actual.c_str()));
      EndDialog(w, 1);
    }
    return 0;
  };
  EXPECT_EQ(RunDialog(&t, main, Trampoline, 0), 1);
  // Unregistered before the comparison so that a failing expectation cannot leave the table
  // pointing at this test's data.
  UnregisterResourceTable(table);

  // The captured screen must match the stored golden image.
  ExpectMatchesGolden(actual, "dialog.png");
}

}  // namespace
