// "Choose Font" on a headless screen: the sizes list, a Hebrew family
// switching the base, the base 97, Cancel, the layout, and a golden picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/font_chooser.h"
#include "platform/graphics/graphics.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialog.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "shell/state/app_globals.h"
#include "tests/common/golden.h"
#include "tests/common/stepping_dialog.h"

namespace {

using stepping::Step;

constexpr char16_t kOwnerClass[] = u"Font Chooser Test Owner";

intptr_t SteppingProc(plat::Window w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // As with the About box, the chooser answers first, and the stepping helper then sees the same
  // message.
  const intptr_t r = FontChooserProc(w, message, wParam, lParam);
  stepping::AfterDialogProc(w, message, wParam);
  return r;
}

FontChoice Choice(const char16_t* face, int32_t size, int32_t base) {
  FontChoice c{};
  // The terminator is not copied. The face stays terminated because c{} zeroes the whole record,
  // and u"" leaves faceName empty.
  std::char_traits<char16_t>::copy(c.faceName, face, std::char_traits<char16_t>::length(face));
  c.size = size;
  c.asciiBase = base;
  return c;
}

std::vector<std::u16string> Items(plat::Window w, uint32_t id) {
  std::vector<std::u16string> items;
  // Each row is fetched by index through MsgListGetItemText into a 40-unit buffer that is zeroed
  // for every row.
  const auto n = static_cast<int32_t>(plat::SendItemMessage(w, id, plat::MsgListGetCount, 0, 0));
  for (int32_t i = 0; i < n; ++i) {
    char16_t text[40] = {};
    plat::ListItemText item{text, 40};
    plat::SendItemMessage(w, id, plat::MsgListGetItemText, static_cast<uintptr_t>(i),
                          reinterpret_cast<intptr_t>(&item));
    items.push_back(text);
  }
  return items;
}

// The selected row's text, or "(none)".
std::u16string Selected(plat::Window w, uint32_t id) {
  const auto row = static_cast<int32_t>(plat::SendItemMessage(w, id, plat::MsgListGetCurrent, 0, 0));
  // kListNone means no row is current, for example when a stored size is not in the list.
  if (row == plat::kListNone) return u"(none)";
  return Items(w, id)[static_cast<std::size_t>(row)];
}

std::vector<uint32_t> CheckedBases(plat::Window w) {
  std::vector<uint32_t> on;
  // The three base buttons are checked in a fixed order, and each one whose check state is 1 is
  // collected. A working radio group gives a vector of exactly one id.
  for (uint32_t id : {kBase97Id, kBase224Id, kBase1488Id})
    if (plat::SendItemMessage(w, id, plat::MsgButtonGetCheck, 0, 0) == 1) on.push_back(id);
  return on;
}

std::u16string Preview(plat::Window w) {
  char16_t text[40] = {};
  plat::ItemText(w, kPreviewId, text, 40);
  return text;
}

std::u16string Letters(int32_t base) {
  std::u16string s;
  // The string has 27 units counting down from base + 26 to base. Letters(97) therefore runs from
  // unit 123 to unit 97. The preview's text is compared against this string.
  for (int32_t i = 26; i >= 0; --i) s.push_back(static_cast<char16_t>(base + i));
  return s;
}

// Picks a family as a tap on its row would: selected, then the list's notice.
void PickFamily(plat::Window w, const std::u16string& name) {
  // Starting at kListNone, the search runs from the top and selects the first row whose text
  // begins with name. A result of kListNone means no row matched.
  ASSERT_NE(plat::SendItemMessage(w, kFamilyListId, plat::MsgListSelectPrefix,
                                  static_cast<uintptr_t>(plat::kListNone), reinterpret_cast<intptr_t>(name.c_str())),
            plat::kListNone)
      << "the family is listed";
  // The notice is sent by hand, as the existing comment on PickFamily says. Its wParam carries the
  // notification code in the high 16 bits and the list's id in the low 16 bits, and lParam is the
  // list's window.
  plat::SendToWindow(w, plat::MsgCommand,
                     (uintptr_t{plat::NotifyListSelectionChanged} << 16) | kFamilyListId,
                     reinterpret_cast<intptr_t>(plat::DialogItem(w, kFamilyListId)));
}

void Click(plat::Window w, uint32_t id) { plat::SendItemMessage(w, id, plat::MsgButtonClick, 0, 0); }

class FontChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // g_app is copied so that ClearAppGlobals can give each test a cleared state, and TearDown
    // puts the copy back.
    saved_ = g_app;
    ClearAppGlobals();
    owner_ = stepping::StartScreenWithOwner(240, 320, kOwnerClass, plat::DefaultWindowProc);
    ASSERT_NE(owner_, nullptr);
    for (const plat::FontFamilyInfo& f : plat::EnumerateFontFamilies()) {
      // Names longer than 31 units are skipped. The first family of each kind that remains is
      // kept, and tests that need one skip when it is empty.
      if (f.name.size() > 31) continue;
      if (f.charSet == HebrewCharset && hebrew_.empty()) hebrew_ = f.name;
      if (f.charSet != HebrewCharset && other_.empty()) other_ = f.name;
    }
  }
  void TearDown() override {
    stepping::Steps().clear();
    plat::StopScreen();
    g_app = saved_;
  }
  intptr_t Run(FontChoice* choice, std::vector<Step> steps) {
    stepping::Begin(std::move(steps));
    // The record's address is passed as the dialog's start parameter. The dialog reads its first
    // choice from that record and may write to it.
    const intptr_t r = plat::RunDialogResource(kFontChooserDialogId, owner_, SteppingProc,
                                               reinterpret_cast<intptr_t>(choice));
    EXPECT_EQ(stepping::StepsRun(), stepping::Steps().size()) << "every step ran";
    // These checks run after the dialog has ended, so they prove that the families and the preview
    // font were released on every path out of the dialog.
    EXPECT_EQ(FontChooser()->families, nullptr) << "the families went with the dialog";
    EXPECT_EQ(FontChooser()->previewFont, nullptr) << "the preview font went with the dialog";
    return r;
  }

  AppGlobals saved_;
  plat::Window owner_ = nullptr;
  std::u16string hebrew_, other_;  // an installed family of each kind
};

TEST_F(FontChooserTest, TheSizesListOffersAStoredSmallSizeAndSelectsAStoredSize) {
  struct Case {
    int32_t stored;
    std::u16string first, selected;
  };
  const Case cases[] = {
      {8, u"8", u"8"}, {5, u"5", u"5"}, {13, u"10", u"(none)"}, {0, u"10", u"(none)"}, {20, u"10", u"20"}, {72, u"10", u"72"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    FontChoice choice = Choice(u"", c.stored, kAsciiBaseUnicode);
    Run(&choice, {[&](plat::Window w) {
      const std::vector<std::u16string> sizes = Items(w, kSizeListId);
      ASSERT_FALSE(sizes.empty());
      EXPECT_EQ(sizes.front(), c.first);
      // A stored size between 1 and 9 is added as the first row, which gives 15 rows instead of
      // 14. A size of 13 is not among the rows, so nothing is selected, and 0 selects nothing
      // either.
      EXPECT_EQ(sizes.size(), c.stored > 0 && c.stored < 10 ? 15u : 14u);
      EXPECT_EQ(sizes.back(), u"72");
      EXPECT_EQ(Selected(w, kSizeListId), c.selected);
    }});
  }
}

TEST_F(FontChooserTest, AHebrewFamilySwitchesTheBaseToUnicodeAndAnotherChangesNothing) {
  if (hebrew_.empty() || other_.empty()) GTEST_SKIP() << "needs a Hebrew and a non-Hebrew family installed";
  // kAsciiBaseCodePage opens with kBase224Id checked. The steps then follow the base through the
  // family changes.
  FontChoice choice = Choice(u"", 0, kAsciiBaseCodePage);
  Run(&choice, {
      [](plat::Window w) {
        EXPECT_EQ(CheckedBases(w), std::vector<uint32_t>{kBase224Id});
        EXPECT_EQ(Preview(w), Letters(224));
      },
      [&](plat::Window w) {
        PickFamily(w, other_);
        EXPECT_EQ(CheckedBases(w), std::vector<uint32_t>{kBase224Id}) << "not a Hebrew family";
        EXPECT_EQ(Preview(w), Letters(224));
        EXPECT_NE(FontChooser()->previewFont, nullptr) << "the preview shows the family";
      },
      [&](plat::Window w) {
        PickFamily(w, hebrew_);
        EXPECT_EQ(CheckedBases(w), std::vector<uint32_t>{kBase1488Id});
        EXPECT_EQ(Preview(w), Letters(1488));
      },
      [](plat::Window w) {
        Click(w, kBase97Id);  // the user's own base stands
        EXPECT_EQ(CheckedBases(w), std::vector<uint32_t>{kBase97Id});
        EXPECT_EQ(Preview(w), Letters(97));
      },
  });
  // The box ended when its steps ran out and not through OK, so the record keeps its first base.
  EXPECT_EQ(choice.asciiBase, kAsciiBaseCodePage) << "nothing was confirmed";
}

TEST_F(FontChooserTest, OkKeepsTheBase97CheckedAtOpeningAndWritesTheChoice) {
  // The face is stored in lower case and must select the listed DejaVu Sans. kAsciiBaseLatin opens
  // with kBase97Id checked.
  FontChoice choice = Choice(u"dejavu sans", 20, kAsciiBaseLatin);
  const intptr_t r = Run(&choice, {[](plat::Window w) {
    EXPECT_EQ(CheckedBases(w), std::vector<uint32_t>{kBase97Id});
    EXPECT_EQ(Preview(w), Letters(97));
    EXPECT_EQ(Selected(w, kFamilyListId), u"DejaVu Sans") << "the stored name, letter case ignored";
    EXPECT_EQ(Selected(w, kSizeListId), u"20");
    EXPECT_EQ(plat::FocusWindow(), plat::DialogItem(w, kFamilyListId));
    // OK ends the dialog with 1 and writes the face as the list spells it, not as it was stored.
    plat::SendToWindow(w, plat::MsgCommand, plat::CommandOk, 0);
  }});
  EXPECT_EQ(r, 1);
  EXPECT_EQ(std::u16string(choice.faceName), u"DejaVu Sans");
  EXPECT_EQ(choice.size, 20);
  EXPECT_EQ(choice.asciiBase, kAsciiBaseLatin);
}

TEST_F(FontChooserTest, CancelLeavesTheRecordAsItWas) {
  if (hebrew_.empty()) GTEST_SKIP() << "needs a Hebrew family installed";
  const FontChoice before = Choice(u"DejaVu Sans", 20, kAsciiBaseCodePage);
  FontChoice choice = before;
  const intptr_t r = Run(&choice, {
      [&](plat::Window w) { PickFamily(w, hebrew_); },
      [](plat::Window w) {
        // Row 13 is made current. The command that follows carries only the list's id in wParam,
        // so its notification code is 0.
        plat::SendItemMessage(w, kSizeListId, plat::MsgListSetCurrent, 13, 0);
        plat::SendToWindow(w, plat::MsgCommand, kSizeListId, 0);
        Click(w, kBase97Id);
        plat::SendToWindow(w, plat::MsgCommand, plat::CommandCancel, 0);
      },
  });
  // Cancel ends the dialog with 2.
  EXPECT_EQ(r, 2);
  // A byte-by-byte comparison of the whole record catches any write at all, even one past the face
  // name's terminator.
  EXPECT_EQ(std::memcmp(&choice, &before, sizeof choice), 0);
}

TEST_F(FontChooserTest, TheLayoutSharesTheClientInThirds) {
  FontChoice choice = Choice(u"", 0, kAsciiBaseUnicode);
  Run(&choice, {[](plat::Window w) {
    // A 240 x 268 client: w 226, h 254, d 150, f 169.
    LayoutFontChooser(w, 240, 268);
    struct Place {
      uint32_t id;
      plat::Rect rect;
    } places[] = {
        {kFamilyListId, {7, 7, 150, 169}}, {kSizeListId, {157, 59, 233, 169}},
        {kPreviewId, {7, 169, 233, 254}},  {kBase97Id, {157, 7, 233, 17}},
        {kBase224Id, {157, 24, 233, 34}},  {kBase1488Id, {157, 41, 233, 51}},
    };
    for (const Place& p : places) {
      SCOPED_TRACE(p.id);
      plat::Rect r{};
      ASSERT_TRUE(plat::WindowPlacement(plat::DialogItem(w, p.id), &r));
      EXPECT_EQ(r.left, p.rect.left);
      EXPECT_EQ(r.top, p.rect.top);
      EXPECT_EQ(r.right, p.rect.right);
      EXPECT_EQ(r.bottom, p.rect.bottom);
    }
  }});
}

TEST_F(FontChooserTest, LooksAsDrawn) {
  FontChoice choice = Choice(u"Frank Ruehl CLM", 20, kAsciiBaseUnicode);
  Run(&choice, {
      [](plat::Window w) { PickFamily(w, u"Frank Ruehl CLM"); },
      stepping::LetPaintsThrough,
      [](plat::Window) { ExpectGolden(plat::ScreenSurface(), "tests/dialogs/golden", "font_chooser_240x320"); },
  });
}

}  // namespace
