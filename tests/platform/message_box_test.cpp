// Message boxes drawn by the platform: the picture, the modal run over a
// disabled owner, the answers from keys and taps, and the behaviour without
// a screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "window_test_util.h"

namespace {

using namespace plat;
using namespace wintest;

// The face colour ButtonPoint searches for to find a button.
constexpr Colour kButtonFace = MakeColour(0xE2, 0xE2, 0xE2);

class MessageBoxTest : public ScreenTest {};

// A point on a button of the box in front: found by its face colour,
// searching up from the box's bottom edge at `x`.
bool ButtonPoint(int32_t x, int32_t* y) {
  // Returns false when there is no front window or when no pixel in the column has the face
  // colour.
  Rect box{};
  if (!WindowScreenRect(FrontWindow(), &box)) return false;
  const Surface* s = ScreenSurface();
  // Scans up from the row just inside the bottom edge. The first face pixel found is a button's
  // lowest face row, and 3 pixels above it is still on the button.
  for (int32_t row = box.bottom - 1; row > box.top; --row) {
    if (SurfacePixel(s, x, row) == kButtonFace) {
      *y = row - 3;
      return true;
    }
  }
  return false;
}

TEST_F(MessageBoxTest, BoxIsDrawnOverItsOwner) {
  const std::string actual = TempDir() + "/message_box.actual.png";
  StartWith("picture.txt", "screenshot " + actual + "\nkey Enter\n");
  Window main = OpenFull(WinStyleVisible | WinStyleVScroll);
  // The vertical scroll bar is given a range and a position, so it shows in the picture next to
  // the box.
  ScrollInfo bar{sizeof(ScrollInfo), ScrollMaskRange | ScrollMaskPos, 0, 40, 0, 12, 0};
  WriteScrollBar(main, ScrollBarVertical, &bar, true);
  Pump();
  const int32_t answer =
      ShowMessageBox(main, u"This article is bookmarked.\nRemove it from the list of bookmarks?",
                     u"Tovanel (Vowels)", MsgBoxYesNoCancel | MsgBoxIconWarning);
  EXPECT_EQ(answer, MsgAnswerYes) << "Enter answers the first button";

  ExpectMatchesGolden(actual, "message_box.png");
}

TEST_F(MessageBoxTest, OwnerIsDisabledWhileTheBoxIsUp) {
  // While the box is up, the tap on the owner's corner must go nowhere. The command 555 that
  // follows reaches the owner's handler, which samples the enabled state and the front window's
  // owner at that moment.
  StartWith("modal.txt", "tap 5 5\ncommand 555\nkey Escape\n");
  bool enabledDuring = true;
  Window frontOwnerDuring = nullptr;
  Window main = OpenFull(WinStyleVisible, [&](Window self, uint32_t msg, uintptr_t wp, intptr_t, intptr_t*) {
    if (msg == MsgCommand && wp == 555) {
      enabledDuring = WindowEnabled(self);
      frontOwnerDuring = WindowOwner(FrontWindow());
    }
    return false;
  });
  Pump();
  Log().clear();
  const int32_t answer = ShowMessageBox(main, u"Go on?", nullptr, MsgBoxOkCancel | MsgBoxIconQuestion);
  EXPECT_EQ(answer, MsgAnswerCancel);
  EXPECT_FALSE(enabledDuring);
  EXPECT_EQ(frontOwnerDuring, main) << "the box in front, owned by the window";
  EXPECT_TRUE(Messages(main, MsgStylusDown).empty()) << "the tap on the disabled owner went nowhere";
  const auto enables = Messages(main, MsgEnable);
  // Exactly two enable messages: 0 when the box opens and 1 when it closes, in that order.
  ASSERT_EQ(enables.size(), 2u);
  EXPECT_EQ(enables[0].wParam, 0u);
  EXPECT_EQ(enables[1].wParam, 1u);
  EXPECT_TRUE(WindowEnabled(main));
  EXPECT_EQ(FrontWindow(), main) << "the owner is active again";
  EXPECT_EQ(FocusWindow(), main);
  // The box is recorded once with its owner and text. A null caption is recorded as empty.
  const auto shown = TakeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].owner, main);
  EXPECT_EQ(shown[0].text, u"Go on?");
  EXPECT_TRUE(shown[0].caption.empty());
}

TEST_F(MessageBoxTest, KeysAnswerWithTheButtonsId) {
  struct Case {
    uint32_t flags;
    const char* script;
    int32_t answer;
  } cases[] = {
      {MsgBoxOk, "key Enter", MsgAnswerOk},
      {MsgBoxOk | MsgBoxIconError, "key Escape", MsgAnswerOk},
      {MsgBoxOkCancel, "key Escape", MsgAnswerCancel},
      {MsgBoxOkCancel | MsgBoxDefaultButton2, "key Enter", MsgAnswerCancel},
      {MsgBoxYesNo, "key Escape\nkey N", MsgAnswerNo},  // no Cancel: Escape does nothing
      {MsgBoxYesNo, "key Right\nkey Enter", MsgAnswerNo},
      {MsgBoxYesNoCancel, "key Y", MsgAnswerYes},
      {MsgBoxYesNoCancel, "key Left\nkey Enter", MsgAnswerCancel},
      {MsgBoxYesNoCancel | MsgBoxEscapeDismisses, "key Escape", MsgAnswerDismissed},
      {MsgBoxYesNoCancel | MsgBoxEscapeDismisses, "key Left\nkey Enter", MsgAnswerCancel},
      {MsgBoxOkCancel, "key Y\nkey N\nkey Enter", MsgAnswerOk},  // no Yes or No here
  };
  for (const Case& c : cases) {
    StartWith("keys.txt", c.script);
    Window main = OpenFull();
    EXPECT_EQ(ShowMessageBox(main, u"Question", u"Caption", c.flags), c.answer) << c.script;
  }
}

TEST_F(MessageBoxTest, TapOnAButtonAnswersIt) {
  StartWith("tap.txt", "command 600\ncommand 601\n");
  bool found = false;
  // Commands are answered from inside the handler while the box runs, so the taps reach the box's
  // buttons.
  Window main = OpenFull(WinStyleVisible, [&](Window, uint32_t msg, uintptr_t wp, intptr_t, intptr_t*) {
    if (msg != MsgCommand) return false;
    Rect box{};
    WindowScreenRect(FrontWindow(), &box);
    const int32_t x = box.right - 20;  // on the right-hand button
    int32_t y = 0;
    found = ButtonPoint(x, &y);
    // Pressing on the button and releasing off it, near the box's top edge, must give no answer.
    // Command 601 then presses and releases on it.
    if (found && wp == 600) {  // pressed on the button, let go off it: nothing
      InputStylusDown(x, y);
      InputStylusUp(x, box.top + 2);
    }
    if (found && wp == 601) {
      InputStylusDown(x, y);
      InputStylusUp(x, y);
    }
    return true;
  });
  // The right-hand button of a Yes/No box answers No.
  EXPECT_EQ(ShowMessageBox(main, u"Keep it?", nullptr, MsgBoxYesNo), MsgAnswerNo);
  EXPECT_TRUE(found);
}

TEST_F(MessageBoxTest, BoxWithoutOwnerDisablesNothing) {
  StartWith("free.txt", "key Enter\n");
  Window main = OpenFull();
  EXPECT_EQ(ShowMessageBox(nullptr, u"Not Found!", u"Tovanel (Vowels)", MsgBoxOk), MsgAnswerOk);
  // With no owner there is nothing to disable, and the front window stays main.
  EXPECT_TRUE(Messages(main, MsgEnable).empty());
  EXPECT_EQ(FrontWindow(), main);
}

TEST_F(MessageBoxTest, BoxGoesUnansweredWhenItsOwnerIsDestroyed) {
  StartWith("gone.txt", "command 700\nkey Enter\n");
  Window main = OpenFull(WinStyleVisible, [](Window self, uint32_t msg, uintptr_t wp, intptr_t, intptr_t*) {
    if (msg == MsgCommand && wp == 700) DisposeWindow(self);
    return false;
  });
  // Disposing the owner while the box is up ends the box with 0 and takes the box down with it.
  EXPECT_EQ(ShowMessageBox(main, u"Question", nullptr, MsgBoxYesNo), 0);
  EXPECT_FALSE(IsLiveWindow(main));
  EXPECT_EQ(FrontWindow(), nullptr) << "the box went with its owner";
}

TEST_F(MessageBoxTest, ScriptEndingUnderTheBoxEndsTheRun) {
  StartWith("end.txt", "");
  const int32_t answer = ShowMessageBox(nullptr, u"Question", nullptr, MsgBoxYesNo);
  EXPECT_EQ(answer, 0) << "nobody answered";
  Message m{};
  // The empty script's quit ends the box with 0 and is posted again for the outer loop.
  ASSERT_TRUE(PollMessage(&m, nullptr, 0, 0, true));
  EXPECT_EQ(m.message, MsgQuit) << "the quit is handed on to the loop outside";
}

TEST_F(MessageBoxTest, AutoAnswerSkipsTheBox) {
  Window main = OpenFull();
  Pump();
  // With an auto answer set, no box is shown and nothing is disabled, but the message is still
  // recorded.
  SetMessageBoxAutoAnswer(MsgAnswerNo);
  EXPECT_EQ(ShowMessageBox(main, u"Question", nullptr, MsgBoxYesNo), MsgAnswerNo);
  EXPECT_TRUE(Messages(main, MsgEnable).empty());
  EXPECT_EQ(TakeShownMessages().size(), 1u);
}

TEST(MessageBoxWithoutScreen, IsRecordedAndAnsweredAtOnce) {
  SetMessageBoxEcho(false);
  TakeShownMessages();
  struct Case {
    uint32_t flags;
    int32_t answer;
  } cases[] = {
      {MsgBoxOk, MsgAnswerOk},
      {MsgBoxOkCancel, MsgAnswerOk},
      {MsgBoxYesNo | MsgBoxIconQuestion, MsgAnswerYes},
      {MsgBoxYesNoCancel, MsgAnswerYes},
  };
  // Without a screen, each box answers with its first button at once.
  for (const Case& c : cases) EXPECT_EQ(ShowMessageBox(nullptr, u"Text", nullptr, c.flags), c.answer);
  const auto shown = TakeShownMessages();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[2].flags, MsgBoxYesNo | MsgBoxIconQuestion);
  EXPECT_TRUE(shown[0].caption.empty());
  EXPECT_EQ(shown[0].owner, nullptr);
}

}  // namespace
