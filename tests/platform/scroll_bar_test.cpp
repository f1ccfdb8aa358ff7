// The platform's vertical scroll bar: range and position, the codes its
// arrows, page areas, thumb and the wheel send, and its picture.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include "window_test_util.h"

namespace {

using namespace plat;
using namespace wintest;

// A 100 x 200 window at the screen's corner: its bar is x 84..100, the up
// arrow y 0..16, the down arrow y 184..200, the track between.
constexpr int32_t kBarX = 90;

// One vertical scroll message: the code from the low word of wParam, and the position from the
// high word read as signed.
struct Scroll {
  uint32_t code;
  int32_t pos;
};

// Every vertical scroll message logged for the window, in the order sent; a high word for -50
// decodes back to -50.
std::vector<Scroll> Scrolls(Window w) {
  std::vector<Scroll> out;
  for (const Seen& s : Messages(w, MsgVScroll)) out.push_back({LowWord(s.wParam), SignedHighWord(s.wParam)});
  return out;
}

// Just the codes, for tests that ignore the position.
std::vector<uint32_t> Codes(Window w) {
  std::vector<uint32_t> out;
  for (const Scroll& s : Scrolls(w)) out.push_back(s.code);
  return out;
}

// Writes only the fields named in mask, so zeros passed for the other fields are ignored, and
// returns the write's result.
int32_t SetBar(Window w, uint32_t mask, int32_t min, int32_t max, uint32_t page, int32_t pos) {
  ScrollInfo info{sizeof(ScrollInfo), mask, min, max, page, pos, 0};
  return WriteScrollBar(w, ScrollBarVertical, &info, true);
}

// Every test starts from a visible 100 x 200 window with range 0..100, page 10 and position 0, so
// the thumb is at the track's top and 91 is the last position.
class ScrollBarTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    w_ = Open(WinStyleVisible | WinStyleVScroll, 0, 0, 100, 200);
    ASSERT_NE(w_, nullptr);
    SetBar(w_, ScrollMaskAll, 0, 100, 10, 0);
    // Pumping before the clear keeps messages from opening the window and from the first write out
    // of each test's log.
    Pump();
    Log().clear();
  }
  // The thumb's top and bottom edge on the screen, found by its colour.
  std::pair<int32_t, int32_t> Thumb() {
    const Surface* s = ScreenSurface();
    int32_t top = -1, bottom = -1;
    // Scans column kBarX over the track rows 16..183. Any pixel that is not the track's light grey
    // is thumb, so top is the first such row and bottom one past the last; both stay -1 when no
    // thumb is drawn.
    for (int32_t y = 16; y < 184; ++y) {
      if (SurfacePixel(s, kBarX, y) != MakeColour(0xE8, 0xE8, 0xE8)) {
        if (top < 0) top = y;
        bottom = y + 1;
      }
    }
    return {top, bottom};
  }
  Window w_ = nullptr;
};

TEST_F(ScrollBarTest, ClicksSendTheirCodesAndEndScroll) {
  // Position 50 puts the thumb mid-track; the asserts check there is room to tap both page areas 5
  // pixels off it.
  SetBar(w_, ScrollMaskPos, 0, 0, 0, 50);
  const auto [top, bottom] = Thumb();
  ASSERT_GT(top, 40);
  ASSERT_LT(bottom, 170);
  struct Case {
    int32_t y;
    uint32_t code;
  } cases[] = {
      {5, ScrollLineUp}, {195, ScrollLineDown}, {top - 5, ScrollPageUp}, {bottom + 5, ScrollPageDown},
  };
  for (const Case& c : cases) {
    Log().clear();
    // A tap is a press and release, so each part sends its own code and then ScrollEnd.
    Tap(kBarX, c.y);
    EXPECT_EQ(Codes(w_), (std::vector<uint32_t>{c.code, ScrollEnd})) << "y " << c.y;
  }
  Log().clear();
  // A tap in the client area reaches the window as one stylus press and sends no scroll codes.
  Tap(50, 50);
  EXPECT_TRUE(Codes(w_).empty()) << "the client is not the bar";
  EXPECT_EQ(Messages(w_, MsgStylusDown).size(), 1u);
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksThenSetsThePosition) {
  const auto [top, bottom] = Thumb();
  ASSERT_EQ(top, 16) << "position 0: the thumb at the track's top";
  // Grab a few pixels inside the thumb rather than on its edge.
  const int32_t grab = top + 4;
  InputStylusDown(kBarX, grab);
  InputStylusMove(kBarX, grab + 76);  // half of the room the thumb has
  InputStylusMove(kBarX, grab + 76);  // no change: no message
  Pump();
  ScrollInfo info{sizeof(ScrollInfo), ScrollMaskPos | ScrollMaskTrackPos, 0, 0, 0, 0, 0};
  ASSERT_TRUE(ReadScrollBar(w_, ScrollBarVertical, &info));
  EXPECT_EQ(info.pos, 0) << "only the program moves the position";
  // About 152 pixels of room map onto positions 0..91, so a 76-pixel move lands near 45.5; 45..47
  // allows for rounding.
  EXPECT_GE(info.trackPos, 45);
  EXPECT_LE(info.trackPos, 47);
  InputStylusMove(kBarX, 1000);  // past the end: the last position
  InputStylusUp(kBarX, 1000);
  Pump();
  const auto scrolls = Scrolls(w_);
  // The four messages are the first move's track, the move to y 1000 tracking to 91, then on
  // release the final position and ScrollEnd; the repeated move sent nothing.
  ASSERT_EQ(scrolls.size(), 4u);
  EXPECT_EQ(scrolls[0].code, ScrollThumbTrack);
  EXPECT_EQ(scrolls[0].pos, info.trackPos);
  EXPECT_EQ(scrolls[1].code, ScrollThumbTrack);
  EXPECT_EQ(scrolls[1].pos, 91) << "100 - page 10 + 1";
  EXPECT_EQ(scrolls[2].code, ScrollThumbPosition);
  EXPECT_EQ(scrolls[2].pos, 91);
  EXPECT_EQ(scrolls[3].code, ScrollEnd);
}

TEST_F(ScrollBarTest, ThumbPositionIsSignedSixteenBitsInTheHighWord) {
  // Range -50..50 with no page puts the thumb at the track's top at -50, which decodes only if the
  // high word is read as signed.
  SetBar(w_, ScrollMaskAll, -50, 50, 0, -50);
  const auto [top, bottom] = Thumb();
  InputStylusDown(kBarX, top + 1);
  InputStylusUp(kBarX, top + 1);
  Pump();
  const auto scrolls = Scrolls(w_);
  // Press and release on the thumb without moving give ThumbPosition and ScrollEnd, with no
  // ThumbTrack.
  ASSERT_EQ(scrolls.size(), 2u);
  EXPECT_EQ(scrolls[0].code, ScrollThumbPosition) << "a tap on the thumb without a drag";
  EXPECT_EQ(scrolls[0].pos, -50);
}

TEST_F(ScrollBarTest, WheelSendsThreeLineStepsANotch) {
  InputWheel(50, 50, 2);
  InputWheel(50, 50, -1);
  Pump();
  const uint32_t up = ScrollLineUp, down = ScrollLineDown;
  // Two notches up give six line-ups and one notch down gives three line-downs, in the order of
  // the wheel events.
  EXPECT_EQ(Codes(w_), (std::vector<uint32_t>{up, up, up, up, up, up, down, down, down}));

  // A child without a bar hands the wheel to its parent.
  Window child = Open(WinStyleChild | WinStyleVisible, 0, 0, 40, 40, w_);
  Log().clear();
  InputWheel(10, 10, -1);
  Pump();
  // The child is still told of the wheel once, and the parent then scrolls three lines as if the
  // wheel had been over it.
  EXPECT_EQ(Messages(child, MsgWheel).size(), 1u);
  EXPECT_EQ(Codes(w_), (std::vector<uint32_t>{down, down, down}));
}

// Held, an arrow or the track steps once, then again and again; off its
// part the hold waits, and the release ends it.
TEST_F(ScrollBarTest, AHeldArrowOrTrackRepeatsUntilReleased) {
  struct Case {
    int32_t y;
    uint32_t code;
  } cases[] = {{195, ScrollLineDown}, {150, ScrollPageDown}};  // the thumb stays at the top
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    auto steps = [&] {
      // Pumps and counts this case's code across the whole log since the last clear, so within one
      // hold the count only grows.
      Pump();
      int32_t n = 0;
      for (uint32_t code : Codes(w_)) n += code == c.code;
      return n;
    };
    auto stepsAfter = [&](int32_t ms) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return steps();
    };
    Log().clear();
    InputStylusDown(kBarX, c.y);
    EXPECT_EQ(steps(), 1) << "the press itself";
    int32_t held = steps();
    // Polls every 50 ms, for up to five seconds, until at least four steps have come.
    for (int i = 0; i < 100 && held < 4; ++i) held = stepsAfter(50);
    EXPECT_GE(held, 4) << "held for five seconds";
    // 50 pixels to the left is off the bar while still held, so no steps may arrive.
    InputStylusMove(kBarX - 50, c.y);
    held = steps();
    EXPECT_EQ(stepsAfter(300), held) << "off the part";
    InputStylusMove(kBarX, c.y);
    // Back on the part, repeating resumes; polls until the count grows.
    for (int i = 0; i < 100 && steps() == held; ++i) stepsAfter(50);
    EXPECT_GT(steps(), held) << "back on the part";
    InputStylusUp(kBarX, c.y);
    held = steps();
    EXPECT_EQ(stepsAfter(300), held) << "released";
  }
}

TEST_F(ScrollBarTest, EmptyRangeDisablesTheBar) {
  // With range 0..0 there is nothing to scroll: no thumb is drawn, and taps on the arrows and
  // track and the wheel send nothing.
  SetBar(w_, ScrollMaskRange | ScrollMaskPos, 0, 0, 0, 0);
  EXPECT_EQ(Thumb().first, -1) << "no thumb";
  for (int32_t y : {5, 100, 195}) Tap(kBarX, y);
  InputWheel(50, 50, 1);
  Pump();
  EXPECT_TRUE(Codes(w_).empty());
  // A page of 10 over the ten values 0..9 covers the whole range, and the arrows stay silent.
  SetBar(w_, ScrollMaskRange | ScrollMaskPage, 0, 9, 10, 0);  // a page covering everything
  Tap(kBarX, 5);
  EXPECT_TRUE(Codes(w_).empty());
}

TEST_F(ScrollBarTest, WritingClampsAndReturnsThePosition) {
  // Page 10 on 0..100 makes the last position 100 - 10 + 1 = 91, so 200 clamps to 91. Page 500
  // shrinks to the range's 101 values, leaving only position 0. Without a page, position 100 is
  // allowed.
  struct Case {
    uint32_t mask;
    int32_t min, max;
    uint32_t page;
    int32_t pos;
    int32_t wantPos;
    uint32_t wantPage;
  } cases[] = {
      {ScrollMaskAll, 0, 100, 10, 50, 50, 10},
      {ScrollMaskAll, 0, 100, 10, 200, 91, 10},      // past the last page start
      {ScrollMaskAll, 0, 100, 10, -5, 0, 10},
      {ScrollMaskAll, 0, 100, 500, 7, 0, 101},       // the page is at most the range
      {ScrollMaskAll, 0, 100, 0, 100, 100, 0},       // without a page the last value counts
      {ScrollMaskAll, 10, 5, 0, 3, 10, 0},           // max below min: an empty range at min
      {ScrollMaskRange | ScrollMaskPos, 0, 30, 99, 30, 30, 0},  // page not named: unchanged (0)
  };
  for (const Case& c : cases) {
    // Each case starts from page 0 and position 0, which is why the case that names no page
    // expects page 0.
    SetBar(w_, ScrollMaskAll, 0, 100, 0, 0);
    EXPECT_EQ(SetBar(w_, c.mask, c.min, c.max, c.page, c.pos), c.wantPos) << c.pos;
    // Fields start at values the read must overwrite, so each check shows the field really was
    // read.
    ScrollInfo info{sizeof(ScrollInfo), ScrollMaskAll, -1, -1, 99, -1, -1};
    ASSERT_TRUE(ReadScrollBar(w_, ScrollBarVertical, &info));
    EXPECT_EQ(info.pos, c.wantPos);
    EXPECT_EQ(info.page, c.wantPage);
    // After a write the track position equals the new position.
    EXPECT_EQ(info.trackPos, c.wantPos);
  }
  ScrollInfo small{sizeof(ScrollInfo) - 4, ScrollMaskPos, 0, 0, 0, 77, 0};
  // A record 4 bytes short of the full size is refused with 0.
  EXPECT_EQ(WriteScrollBar(w_, ScrollBarVertical, &small, true), 0) << "a record too small";
  EXPECT_EQ(WriteScrollBar(w_, 0, nullptr, true), 0);
  ScrollInfo read{sizeof(ScrollInfo), ScrollMaskPos, 0, 0, 0, 0, 0};
  EXPECT_FALSE(ReadScrollBar(w_, 0, &read)) << "only the vertical bar exists";
}

TEST_F(ScrollBarTest, ExtremeRangesStayDefined) {
  struct Case {
    int32_t min, max;
    uint32_t page;
    int32_t pos, wantPos;
  } cases[] = {
      {INT32_MIN, INT32_MAX, 0, 0, 0},
      {INT32_MIN, INT32_MAX, UINT32_MAX, 0, INT32_MIN + 1},  // the page leaves two positions
      {INT32_MIN, INT32_MIN + 1, 1, INT32_MAX, INT32_MIN + 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetBar(w_, ScrollMaskAll, c.min, c.max, c.page, c.pos), c.wantPos);
    ASSERT_NE(ScreenSurface(), nullptr);  // drawn
    const auto [top, bottom] = Thumb();
    ASSERT_GE(top, 16);
    // Drags the thumb to the track's last row, then taps mid-track. Only that some scroll message
    // was sent is checked, not its values.
    InputStylusDown(kBarX, top);
    InputStylusMove(kBarX, 183);
    InputStylusUp(kBarX, 183);
    Tap(kBarX, 100);
    Pump();
  }
  EXPECT_FALSE(Codes(w_).empty());
}

TEST_F(ScrollBarTest, SettingThePositionRedrawsTheBar) {
  const auto before = Thumb();
  Rect changed{};
  // Takes and drops any change already pending, so the next take sees only this write.
  TakeScreenChange(&changed);
  SetBar(w_, ScrollMaskPos, 0, 0, 0, 91);
  ASSERT_TRUE(TakeScreenChange(&changed));
  // The changed area lies within the bar's columns 84..100.
  EXPECT_GE(changed.left, 84) << "only the bar changed";
  EXPECT_LE(changed.right, 100);
  const auto after = Thumb();
  // Position 91 is the last, so the thumb's bottom meets the down arrow at 184, and its height is
  // unchanged.
  EXPECT_EQ(after.second, 184) << "the last position: the thumb at the track's bottom";
  EXPECT_EQ(after.second - after.first, before.second - before.first);
}

TEST_F(ScrollBarTest, WindowWithoutABarGetsOneWhenThereIsSomethingToScroll) {
  Window plain = Open(WinStyleVisible, 0, 0, 100, 100);
  ScrollInfo info{sizeof(ScrollInfo), ScrollMaskPos, 0, 0, 0, 0, 0};
  // Without the bar style there is no bar to read.
  EXPECT_FALSE(ReadScrollBar(plain, ScrollBarVertical, &info));
  // An empty range does not add a bar.
  SetBar(plain, ScrollMaskRange | ScrollMaskPos, 0, 0, 0, 0);
  EXPECT_FALSE(WindowStyleBits(plain) & WinStyleVScroll) << "nothing to scroll yet";
  Log().clear();
  // Range 0..20 adds the bar and sends one size message, whose low word of lParam is the client
  // width: 100 minus the bar's width.
  SetBar(plain, ScrollMaskRange | ScrollMaskPos, 0, 20, 0, 3);
  EXPECT_TRUE(WindowStyleBits(plain) & WinStyleVScroll);
  const auto sizes = Messages(plain, MsgSize);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(LowWord(sizes[0].lParam), 100u - kScrollBarWidth);
  EXPECT_TRUE(ReadScrollBar(plain, ScrollBarVertical, &info));
  EXPECT_EQ(info.pos, 3);
}

}  // namespace
