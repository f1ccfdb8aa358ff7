// Windows and messages on the headless screen: creation and destruction,
// sent and posted messages, loops, painting, focus and enabling, input
// routing, window device contexts, compositing and accelerators.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/base/resources.h"
#include "window_test_util.h"

namespace {

using namespace plat;
using namespace wintest;
using Codes = std::vector<uint32_t>;

// Each test opens windows through the window_test_util helpers, drives them with posted or sent
// messages and synthetic key, text and stylus input, and runs the queue with Pump or RunLoop. It
// then checks the shared log, whose Seen records carry window, message, wParam and lParam and
// which Messages and Numbers filter by window and code, or samples the composed screen. Log is
// cleared before each step whose messages matter, so an expectation sees only what that step
// caused. FillClient and ScreenAt work as a pair: one draws through a window's own context, the
// other reads the result back after z-order and clipping.
constexpr Colour kRed = MakeColour(255, 0, 0);
constexpr Colour kBlue = MakeColour(0, 0, 255);
constexpr Colour kGreen = MakeColour(0, 160, 0);

// Fills the window's whole client through a context of its own.
void FillClient(Window w, Colour colour) {
  DeviceContext* dc = AcquireWindowDC(w);
  // ASSERT_NE inside a void helper returns only from FillClient, so the calling test goes on and
  // fails later at its pixel checks.
  ASSERT_NE(dc, nullptr);
  Rect r{};
  // The client rectangle starts at 0,0 in client coordinates, so r covers the whole client
  // whatever the frame takes.
  WindowClientRect(w, &r);
  Brush* b = CreateSolidBrush(colour);
  FillRect(dc, &r, b);
  // The brush is deleted and the context returned before leaving, so repeated fills hold nothing
  // between calls.
  DeleteBrush(b);
  ReturnWindowDC(w, dc);
}

// Reads the composed screen, not the window's surface, so a covered or clipped pixel shows
// whatever is in front of it.
Colour ScreenAt(int32_t x, int32_t y) { return SurfacePixel(ScreenSurface(), x, y); }

class WindowTest : public ScreenTest {};

// ---- Creation, painting and destruction -------------------------------------------------

TEST_F(WindowTest, LifeOfAWindowInMessages) {
  int marker = 0;
  void* seenParam = nullptr;
  // Returning false leaves every message, MsgCreate included, to the default handling; the handler
  // only copies out the creation parameter.
  NextHandler() = [&](Window, uint32_t msg, uintptr_t, intptr_t lp, intptr_t*) {
    if (msg == MsgCreate) seenParam = reinterpret_cast<const CreationInfo*>(lp)->createParam;
    return false;
  };
  WindowDescription desc{};
  desc.className = kClass;
  desc.style = WinStyleVisible;
  desc.x = desc.y = desc.width = desc.height = kDefaultPlacement;
  desc.createParam = &marker;
  Window w = OpenWindow(&desc);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(seenParam, &marker);
  EXPECT_EQ(Numbers(w), (Codes{MsgCreate, MsgSize, MsgMove, MsgShow, MsgActivate, MsgFocusGained}));
  // MsgSize packs the client width into the low word of lParam and the height into the high word,
  // here 240 and 320.
  const Seen size = Messages(w, MsgSize).at(0);
  EXPECT_EQ(LowWord(size.lParam), 240u) << "the default placement fills the screen";
  EXPECT_EQ(HighWord(size.lParam), 320u);
  EXPECT_EQ(Messages(w, MsgActivate).at(0).wParam, ActivateOn);
  EXPECT_EQ(FrontWindow(), w);
  EXPECT_EQ(FocusWindow(), w);
  EXPECT_EQ(MainWindow(), w) << "the first visible top-level window";

  Log().clear();
  // The first pump delivers the pending paint; the erase is logged after MsgPaint because it is
  // sent while that paint is being handled.
  Pump();
  EXPECT_EQ(Numbers(w), (Codes{MsgPaint, MsgEraseBackground})) << "the first paint erases";
  Log().clear();
  // Pump returns how many messages it handled, so 0 means nothing was queued and no update region
  // is left.
  EXPECT_EQ(Pump(), 0) << "painting validated the window";

  DisposeWindow(w);
  // Tear-down drops the focus and deactivates the window before MsgDestroy, leaving no front,
  // focus or main window.
  EXPECT_EQ(Numbers(w), (Codes{MsgFocusLost, MsgActivate, MsgDestroy}));
  EXPECT_FALSE(IsLiveWindow(w));
  EXPECT_EQ(FrontWindow(), nullptr);
  EXPECT_EQ(FocusWindow(), nullptr);
  EXPECT_EQ(MainWindow(), nullptr);
  Log().clear();
  DisposeWindow(w);  // again: nothing
  EXPECT_TRUE(Log().empty());
}

TEST_F(WindowTest, ProcedureRefusingCreationGetsNoWindow) {
  Window made = Open(WinStyleVisible, 0, 0, 50, 50, nullptr,
                     [](Window, uint32_t msg, uintptr_t, intptr_t, intptr_t* r) {
                       if (msg != MsgCreate) return false;
                       *r = -1;
                       return true;
                     });
  EXPECT_EQ(made, nullptr);
  // Asserted first because front() on an empty log would be undefined; the refused window is known
  // only from its logged messages.
  ASSERT_FALSE(Log().empty());
  Window w = Log().front().window;
  EXPECT_EQ(Numbers(w), (Codes{MsgCreate, MsgDestroy}));
  EXPECT_FALSE(IsLiveWindow(w));
}

TEST_F(WindowTest, CreationIsRefusedForBadRequests) {
  WindowDescription desc{};
  desc.className = u"No Such Class";
  EXPECT_EQ(OpenWindow(&desc), nullptr);
  EXPECT_EQ(OpenWindow(nullptr), nullptr);
  // A child style with no parent is refused before any message is sent.
  EXPECT_EQ(Open(WinStyleChild, 0, 0, 10, 10, nullptr), nullptr) << "a child needs a parent";
  Window w = Open(0, 0, 0, 10, 10);
  ASSERT_NE(w, nullptr);
  DisposeWindow(w);
  // The disposed handle is rejected both as a parent and, without the child style, as an owner.
  EXPECT_EQ(Open(WinStyleChild, 0, 0, 10, 10, w), nullptr) << "a dead parent";
  EXPECT_EQ(Open(0, 0, 0, 10, 10, w), nullptr) << "a dead owner";

  StopScreen();
  // Once the screen is stopped even a plain top-level window cannot be made.
  EXPECT_EQ(Open(0, 0, 0, 10, 10), nullptr) << "no screen";
}

TEST_F(WindowTest, ClassesAreUniqueByNameInAnyCaseAndStayWhileUsed) {
  WindowClassDescription desc{u"test window", 0, RecordingProc, 0, nullptr};
  // The lower-case name collides with the already registered kClass, which is what makes the name
  // check case-blind.
  EXPECT_FALSE(AddWindowClass(&desc));
  desc.name = u"";
  EXPECT_FALSE(AddWindowClass(&desc));
  desc.name = u"Other";
  desc.proc = nullptr;
  // The name is new here, so the refusal comes from the missing procedure alone.
  EXPECT_FALSE(AddWindowClass(&desc));
  Window w = Open(0, 0, 0, 10, 10);
  // A class cannot be removed while a live window uses it.
  EXPECT_FALSE(RemoveWindowClass(kClass));
  char16_t name[8];
  // With room for 8 units, 7 characters are copied and the last unit holds the terminator; the
  // count excludes it.
  EXPECT_EQ(WindowClassName(w, name, 8), 7);
  EXPECT_EQ(std::u16string(name), u"Test Wi") << "cut to the buffer, with its zero";
  DisposeWindow(w);
  EXPECT_TRUE(RemoveWindowClass(kClass));
  // Removing an already removed class fails.
  EXPECT_FALSE(RemoveWindowClass(kClass));
}

TEST_F(WindowTest, ChildrenAndOwnedWindowsAreDestroyedWithTheirWindow) {
  Window top = OpenFull();
  Window owned = Open(WinStylePopup | WinStyleVisible, 10, 10, 50, 50, top);
  Window a = Open(WinStyleChild | WinStyleVisible, 0, 0, 100, 100, top);
  Window a1 = Open(WinStyleChild | WinStyleVisible, 0, 0, 10, 10, a);
  Window b = Open(WinStyleChild | WinStyleVisible, 100, 0, 100, 100, top);
  ASSERT_TRUE(owned && a && a1 && b);
  EXPECT_EQ(WindowOwner(owned), top);
  EXPECT_EQ(WindowParent(a1), a);
  EXPECT_EQ(TopLevelOf(a1), top);
  Log().clear();
  // Only top is disposed; the others go with it through ownership and parenthood.
  DisposeWindow(top);
  std::vector<Window> destroyed;
  for (const Seen& s : Log()) {
    if (s.message == MsgDestroy) destroyed.push_back(s.window);
  }
  // The owned popup is destroyed before its owner, and each parent before its children in creation
  // order, e.g. a before a1 before b.
  EXPECT_EQ(destroyed, (std::vector<Window>{owned, top, a, a1, b}))
      << "owned windows first, then the window before its children";
  for (Window w : {top, owned, a, a1, b}) EXPECT_FALSE(IsLiveWindow(w));
}

TEST_F(WindowTest, WindowDestroyedInsideItsOwnProcedureIsSafe) {
  Window w = OpenFull(WinStyleVisible, [](Window self, uint32_t msg, uintptr_t, intptr_t, intptr_t*) {
    if (msg != MsgCloseRequest) return false;
    // DisposeWindow runs while this procedure is still on the stack; the code after it uses self
    // only as a handle value.
    DisposeWindow(self);
    PostToWindow(self, MsgUser, 0, 0);  // refused: it is gone
    RequestQuit(3);
    return true;
  });
  PostToWindow(w, MsgCloseRequest, 0, 0);
  EXPECT_EQ(RunLoop(), 3);
  EXPECT_FALSE(IsLiveWindow(w));
  // The post made after disposal was never queued, so no MsgUser reaches the log.
  EXPECT_TRUE(Messages(w, MsgUser).empty());
}

// ---- Sent and posted messages, loops ----------------------------------------------------

TEST_F(WindowTest, SentMessagesRunAtOncePostedOnesInOrder) {
  Window w = OpenFull(WinStyleVisible, [](Window, uint32_t msg, uintptr_t wp, intptr_t, intptr_t* r) {
    if (msg < MsgUser) return false;
    *r = static_cast<intptr_t>(wp) * 10;
    return true;
  });
  // Draining the creation paint first keeps it out of the order checked below.
  Pump();
  Log().clear();
  EXPECT_TRUE(PostToWindow(w, MsgUser + 1, 1, 0));
  EXPECT_TRUE(PostToWindow(w, MsgUser + 2, 2, 0));
  EXPECT_EQ(SendToWindow(w, MsgUser + 3, 3, 0), 30);
  // The send ran inside SendToWindow, ahead of the two earlier posts still waiting in the queue.
  EXPECT_EQ(Numbers(w), (Codes{MsgUser + 3})) << "posted messages wait for the loop";
  Pump();
  EXPECT_EQ(Numbers(w), (Codes{MsgUser + 3, MsgUser + 1, MsgUser + 2}));

  Message m{};
  EXPECT_TRUE(PostToWindow(w, MsgUser + 4, 4, 0));
  // A range of 0 to 0 matches any message; the last argument false peeks and leaves the message
  // queued.
  ASSERT_TRUE(PollMessage(&m, nullptr, 0, 0, false));
  EXPECT_EQ(m.message, MsgUser + 4u);
  // A range of one code still matches it, and true this time removes it, leaving the queue empty
  // for the next call.
  ASSERT_TRUE(PollMessage(&m, nullptr, MsgUser + 4, MsgUser + 4, true)) << "still queued after a peek";
  EXPECT_FALSE(PollMessage(&m, nullptr, 0, 0, true));
}

TEST_F(WindowTest, MessagesForAWindowThatIsGoneAreDropped) {
  Window w = OpenFull();
  Pump();
  // The message is queued before disposal, so the pump must drop it rather than deliver it.
  PostToWindow(w, MsgUser, 0, 0);
  DisposeWindow(w);
  Log().clear();
  EXPECT_EQ(Pump(), 0);
  EXPECT_TRUE(Log().empty());
  EXPECT_FALSE(PostToWindow(w, MsgUser, 0, 0));
  EXPECT_EQ(SendToWindow(w, MsgUser, 0, 0), 0);
  int notAWindow = 0;
  // A handle made from a local int's address is rejected by each call below, which return their
  // failure values.
  auto* bogus = reinterpret_cast<Window>(&notAWindow);
  EXPECT_FALSE(PostToWindow(bogus, MsgUser, 0, 0));
  EXPECT_EQ(SendToWindow(bogus, MsgUser, 0, 0), 0);
  EXPECT_FALSE(IsLiveWindow(bogus));
  DisposeWindow(bogus);
  EXPECT_FALSE(SetWindowEnabled(bogus, false));
  EXPECT_EQ(SetFocusWindow(bogus), nullptr);
}

TEST_F(WindowTest, NestedLoopHandlesMessagesAndPassesTheQuitOn) {
  std::vector<std::string> steps;
  Window w = OpenFull(WinStyleVisible, [&](Window, uint32_t msg, uintptr_t, intptr_t, intptr_t*) {
    if (msg == MsgUser + 1) {
      steps.push_back("nested loop begins");
      Message m;
      int32_t r;
      while ((r = NextMessage(&m, nullptr, 0, 0)) > 0) DeliverMessage(&m);
      // The quit is consumed here, so it is requested again with the same code carried in wParam,
      // letting the outer RunLoop end as well.
      if (r == 0) RequestQuit(static_cast<int32_t>(m.wParam));
      steps.push_back("nested loop ends");
      return true;
    }
    if (msg == MsgUser + 2) steps.push_back("second");
    if (msg == MsgUser + 3) {
      steps.push_back("third quits");
      // The quit is queued behind MsgUser + 4, so the nested loop handles that message before it
      // sees the quit.
      RequestQuit(7);
    }
    if (msg == MsgUser + 4) steps.push_back("after the quit");
    // Claiming every user message keeps the nested-loop message from reaching default handling
    // after the loop returns.
    return msg >= MsgUser;
  });
  PostToWindow(w, MsgUser + 1, 0, 0);
  PostToWindow(w, MsgUser + 2, 0, 0);
  PostToWindow(w, MsgUser + 3, 0, 0);
  PostToWindow(w, MsgUser + 4, 0, 0);
  EXPECT_EQ(RunLoop(), 7);
  EXPECT_EQ(steps, (std::vector<std::string>{"nested loop begins", "second", "third quits",
                                             "after the quit", "nested loop ends"}))
      << "the messages queued before the quit are handled first";
}

TEST_F(WindowTest, MissingArgumentsAreRefused) {
  EXPECT_EQ(NextMessage(nullptr, nullptr, 0, 0), -1);
  EXPECT_FALSE(PollMessage(nullptr, nullptr, 0, 0, true));
  EXPECT_EQ(DeliverMessage(nullptr), 0);
  EXPECT_FALSE(PostCharacterMessage(nullptr));
  Window w = OpenFull();
  EXPECT_FALSE(WindowClientRect(w, nullptr));
  EXPECT_EQ(WindowTitle(w, nullptr, 10), 0);
  EXPECT_EQ(StartPaint(w, nullptr), nullptr);
  FinishPaint(w, nullptr);
  EXPECT_FALSE(ReturnWindowDC(w, nullptr));
  // A release and a move with no press before them produce no stylus messages.
  InputStylusUp(5, 5);    // a release with no press
  InputStylusMove(5, 5);
  Log().clear();
  Pump();
  EXPECT_TRUE(Numbers(w, {MsgStylusUp, MsgStylusMove}).empty());
  // A width of -5 is taken as 0, giving right 0, while the INT32_MAX height still leaves a
  // positive bottom.
  EXPECT_TRUE(PlaceWindow(w, INT32_MIN, INT32_MAX, -5, INT32_MAX, true));
  Rect r{};
  WindowClientRect(w, &r);
  EXPECT_EQ(r.right, 0) << "a negative width counts as 0";
  EXPECT_GT(r.bottom, 0);
  // None of the refused calls above disturbed the screen.
  EXPECT_NE(ScreenSurface(), nullptr);
}

TEST_F(WindowTest, QueueRefusesMessagesPastItsLimit) {
  Window w = OpenFull();
  Pump();
  int accepted = 0;
  while (accepted < 70000 && PostToWindow(w, MsgUser, 0, 0)) ++accepted;
  // The queue takes 65536 posts and refuses the next; Pump then handles all of them.
  EXPECT_EQ(accepted, 65536);
  EXPECT_EQ(Pump(), 65536);
}

TEST_F(WindowTest, HeadlessLoopWithoutScriptClosesTheMainWindow) {
  Window w = OpenFull(WinStyleVisible, [](Window self, uint32_t msg, uintptr_t, intptr_t, intptr_t*) {
    // The loop with no input script asks the main window to close; disposing it here leads to
    // MsgDestroy, which ends the loop with 0.
    if (msg == MsgCloseRequest) DisposeWindow(self);
    if (msg == MsgDestroy) RequestQuit(0);
    return false;
  });
  EXPECT_EQ(RunLoop(), 0);
  EXPECT_FALSE(IsLiveWindow(w));
  // Exactly one close request is sent.
  EXPECT_EQ(Messages(w, MsgCloseRequest).size(), 1u);
}

// ---- Painting ----------------------------------------------------------------------------

struct PaintRecord {
  Rect paint;
  bool erase;
};

Handler PaintRecorder(std::vector<PaintRecord>* paints) {
  // Claims MsgPaint even when StartPaint fails, so the default paint handling never runs for these
  // windows.
  return [paints](Window w, uint32_t msg, uintptr_t, intptr_t, intptr_t*) {
    if (msg != MsgPaint) return false;
    PaintInfo info;
    if (StartPaint(w, &info)) {
      paints->push_back({info.paint, info.erase});
      FinishPaint(w, &info);
    }
    return true;
  };
}

// Compares all four edges, which are left and top inclusive, right and bottom exclusive.
bool SameRect(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(WindowTest, OnlyWhatWasInvalidatedIsPainted) {
  std::vector<PaintRecord> topPaints, childPaints;
  Window top = OpenFull(WinStyleVisible, PaintRecorder(&topPaints));
  Window child = Open(WinStyleChild | WinStyleVisible, 20, 20, 100, 80, top, PaintRecorder(&childPaints));
  Pump();
  ASSERT_EQ(topPaints.size(), 1u);
  ASSERT_EQ(childPaints.size(), 1u);
  // The child's paint rectangle is in its own client coordinates, so it starts at 0,0 and not at
  // 20,20.
  EXPECT_TRUE(SameRect(childPaints[0].paint, Rect{0, 0, 100, 80}));
  topPaints.clear();
  childPaints.clear();
  Log().clear();

  const Rect r{2, 3, 10, 12};
  InvalidateWindowRect(child, &r, false);
  Rect update{};
  EXPECT_TRUE(WindowUpdateRect(child, &update));
  EXPECT_TRUE(SameRect(update, r));
  // A null rectangle is accepted when only the yes or no answer is needed; top has nothing
  // invalid.
  EXPECT_FALSE(WindowUpdateRect(top, nullptr));
  Pump();
  EXPECT_TRUE(topPaints.empty());
  ASSERT_EQ(childPaints.size(), 1u);
  EXPECT_TRUE(SameRect(childPaints[0].paint, r));
  EXPECT_TRUE(Messages(child, MsgEraseBackground).empty()) << "invalidated without erasing";
  // FinishPaint validated the child, leaving no update region.
  EXPECT_FALSE(WindowUpdateRect(child, nullptr)) << "painting validated it";
}

TEST_F(WindowTest, TwoInvalidationsMergeIntoOnePaint) {
  std::vector<PaintRecord> paints;
  Window w = OpenFull(WinStyleVisible, PaintRecorder(&paints));
  Pump();
  paints.clear();
  Log().clear();
  const Rect a{0, 0, 5, 5}, b{20, 30, 40, 50};
  InvalidateWindowRect(w, &a, false);
  InvalidateWindowRect(w, &b, true);
  Pump();
  ASSERT_EQ(paints.size(), 1u);
  // The update region is one bounding rectangle: {0,0,5,5} merged with {20,30,40,50} gives
  // {0,0,40,50}.
  EXPECT_TRUE(SameRect(paints[0].paint, Rect{0, 0, 40, 50}));
  EXPECT_EQ(Messages(w, MsgEraseBackground).size(), 1u) << "one of them asked for erasing";
  // The erase was done by default handling before StartPaint returned, so the paint reports no
  // erase still due.
  EXPECT_FALSE(paints[0].erase) << "the default handling erased with the class brush";
}

TEST_F(WindowTest, ValidationTakesPaintAway) {
  Window w = OpenFull();
  Pump();
  Log().clear();
  struct Case {
    Rect invalid, valid;
    bool remains;
    Rect left;
  } cases[] = {
      {{0, 0, 50, 50}, {0, 0, 50, 50}, false, {}},
      {{0, 0, 50, 50}, {-5, -5, 100, 100}, false, {}},
      {{0, 0, 50, 50}, {0, 0, 50, 20}, true, {0, 20, 50, 50}},   // a band across the top
      {{0, 0, 50, 50}, {30, 0, 60, 50}, true, {0, 0, 30, 50}},   // a band down the right
      {{0, 0, 50, 50}, {10, 10, 20, 20}, true, {0, 0, 50, 50}},  // a hole: the rectangle stays
  };
  for (const Case& c : cases) {
    InvalidateWindowRect(w, &c.invalid, true);
    ValidateWindowRect(w, &c.valid);
    Rect left{};
    EXPECT_EQ(WindowUpdateRect(w, &left), c.remains);
    if (c.remains) {
      EXPECT_TRUE(SameRect(left, c.left));
    }
    // A null rectangle validates the whole client, so each case starts with no update region.
    ValidateWindowRect(w, nullptr);
  }
  // Every invalidation was validated before a pump, so nothing is painted.
  EXPECT_EQ(Pump(), 0);
  EXPECT_TRUE(Log().empty());
}

TEST_F(WindowTest, PaintHandlerThatNeverBeginsPaintingIsNotAskedForever) {
  int paints = 0;
  Window w = OpenFull(WinStyleVisible, [&](Window, uint32_t msg, uintptr_t, intptr_t, intptr_t*) {
    if (msg == MsgPaint) ++paints;
    return msg == MsgPaint;
  });
  Pump();
  EXPECT_EQ(paints, 1);
  EXPECT_FALSE(WindowUpdateRect(w, nullptr));
}

TEST_F(WindowTest, HiddenWindowsAreNotPaintedUntilShown) {
  std::vector<PaintRecord> paints;
  // Style 0 leaves the window hidden, so it has nothing to paint and cannot be the main window.
  Window w = Open(0, 0, 0, 50, 50, nullptr, PaintRecorder(&paints));
  Pump();
  EXPECT_TRUE(paints.empty());
  EXPECT_EQ(MainWindow(), nullptr) << "not visible yet";
  EXPECT_FALSE(ApplyShowMode(w, ShowNormal));
  EXPECT_EQ(MainWindow(), w);
  Pump();
  EXPECT_EQ(paints.size(), 1u);
  EXPECT_TRUE(ApplyShowMode(w, ShowHide));
  EXPECT_FALSE(WindowVisible(w));
}

TEST_F(WindowTest, PaintNowPaintsAtOnce) {
  std::vector<PaintRecord> paints;
  Window w = OpenFull(WinStyleVisible, PaintRecorder(&paints));
  // PaintNow delivers the paint at once, without a pump, and reports whether there was anything to
  // paint.
  EXPECT_TRUE(PaintNow(w));
  EXPECT_EQ(paints.size(), 1u);
  EXPECT_FALSE(PaintNow(w)) << "nothing left to paint";
}

TEST_F(WindowTest, EraseWithAForeignContextDrawsNothing) {
  Window w = OpenFull();
  Window other = Open(WinStylePopup | WinStyleVisible, 0, 0, 20, 20);
  Pump();
  FillClient(w, kRed);
  DeviceContext* otherDc = AcquireWindowDC(other);
  int notAContext = 0;
  // Neither the address of an int nor another window's context is a context of w, so both erase
  // requests return 0 and draw nothing.
  EXPECT_EQ(SendToWindow(w, MsgEraseBackground, reinterpret_cast<uintptr_t>(&notAContext), 0), 0);
  EXPECT_EQ(SendToWindow(w, MsgEraseBackground, reinterpret_cast<uintptr_t>(otherDc), 0), 0);
  // The red fill underneath is intact.
  EXPECT_EQ(ScreenAt(100, 100), kRed);
  ReturnWindowDC(other, otherDc);
}

// ---- Window device contexts and the screen ----------------------------------------------------

TEST_F(WindowTest, DrawingOutsidePaintingReachesTheScreen) {
  Window w = OpenFull();
  Pump();
  Rect changed{};
  // The first take clears the change left by creation and painting, so the next take sees only
  // later drawing.
  TakeScreenChange(&changed);
  EXPECT_FALSE(TakeScreenChange(&changed)) << "nothing changed since";
  DeviceContext* dc = AcquireWindowDC(w);
  Brush* red = CreateSolidBrush(kRed);
  const Rect r{10, 20, 30, 25};
  FillRect(dc, &r, red);
  ASSERT_TRUE(TakeScreenChange(&changed));
  // The change is exactly the filled rectangle, not the whole window.
  EXPECT_TRUE(SameRect(changed, r)) << "only the filled rectangle changed";
  EXPECT_EQ(ScreenAt(10, 20), kRed);
  // Right and bottom are exclusive: (30,25) lies just outside the fill and keeps the white
  // background.
  EXPECT_EQ(ScreenAt(30, 25), MakeColour(255, 255, 255));
  DeleteBrush(red);
  ReturnWindowDC(w, dc);
}

TEST_F(WindowTest, WindowContextFollowsTheWindowAcrossResizes) {
  Window w = Open(WinStyleVisible, 0, 0, 50, 50);
  DeviceContext* dc = AcquireWindowDC(w);
  ASSERT_NE(dc, nullptr);
  // The context taken before the resize is not returned first.
  ASSERT_TRUE(PlaceWindow(w, 0, 0, 200, 150, true));
  const Seen size = Messages(w, MsgSize).back();
  EXPECT_EQ(LowWord(size.lParam), 200u);
  EXPECT_EQ(HighWord(size.lParam), 150u);
  Brush* blue = CreateSolidBrush(kBlue);
  const Rect all{0, 0, 200, 150};
  FillRect(dc, &all, blue);
  // (199,149) lies beyond the old 50x50 size, so the fill went through the resized surface.
  EXPECT_EQ(ScreenAt(199, 149), kBlue) << "the kept context draws into the new surface";
  DeleteBrush(blue);
  // Returning a context to a window that did not hand it out fails and the context stays with w.
  EXPECT_FALSE(ReturnWindowDC(Open(WinStyleVisible, 0, 0, 5, 5), dc)) << "not that window's";
  EXPECT_TRUE(ReturnWindowDC(w, dc));
  // A context can be returned once; the second return fails.
  EXPECT_FALSE(ReturnWindowDC(w, dc));
}

TEST_F(WindowTest, ContextOfADestroyedWindowDrawsNothingAndCanStillBeReturned) {
  Window w = Open(WinStyleVisible, 0, 0, 50, 50);
  DeviceContext* dc = AcquireWindowDC(w);
  DisposeWindow(w);
  Pump();  // the record itself is freed here
  const Rect r{0, 0, 50, 50};
  // Drawing through the orphaned context touches no screen pixel.
  FillRect(dc, &r, GetStockBrush(StockBlackBrush));
  EXPECT_TRUE(ReturnWindowDC(w, dc));
}

TEST_F(WindowTest, ResizeKeepsWhatFitsAndRepaintsByClassStyle) {
  // Class style 0 is what makes the resize below keep the old pixels and invalidate only new area.
  WindowClassDescription plain{u"Plain", 0, RecordingProc, 0, GetStockBrush(StockWhiteBrush)};
  ASSERT_TRUE(AddWindowClass(&plain));
  WindowDescription desc{};
  desc.className = u"Plain";
  desc.style = WinStyleVisible;
  desc.width = 40;
  desc.height = 40;
  Window w = OpenWindow(&desc);
  Pump();
  FillClient(w, kGreen);
  PlaceWindow(w, 0, 0, 60, 40, false);
  Rect update{};
  ASSERT_TRUE(WindowUpdateRect(w, &update));
  // Widening from 40 to 60 exposes columns 40 to 59, so only {40,0,60,40} is invalid.
  EXPECT_TRUE(SameRect(update, Rect{40, 0, 60, 40})) << "only the uncovered strip";
  EXPECT_EQ(ScreenAt(39, 39), kGreen) << "the old picture is kept";

  Window redraw = Open(WinStyleVisible, 100, 100, 40, 40);  // class redraws on any change
  Pump();
  PlaceWindow(redraw, 100, 100, 40, 50, false);
  ASSERT_TRUE(WindowUpdateRect(redraw, &update));
  // For kClass a change of height alone invalidates the whole new client, {0,0,40,50}.
  EXPECT_TRUE(SameRect(update, Rect{0, 0, 40, 50}));
}

TEST_F(WindowTest, WindowsAreComposedInZOrder) {
  Window back = Open(WinStyleVisible, 0, 0, 100, 100);
  Window front = Open(WinStyleVisible, 50, 50, 100, 100);
  Window child = Open(WinStyleChild | WinStyleVisible, 10, 10, 20, 20, back);
  Pump();
  FillClient(back, kRed);
  FillClient(front, kBlue);
  FillClient(child, kGreen);
  // (60,60) lies in both top-level windows, and the one opened later is in front.
  EXPECT_EQ(ScreenAt(60, 60), kBlue) << "the later window is in front";
  EXPECT_EQ(ScreenAt(15, 15), kGreen) << "a child over its parent";
  // A pixel covered by no window shows the desktop colour.
  EXPECT_EQ(ScreenAt(200, 200), MakeColour(0x30, 0x30, 0x30)) << "no window: the desktop";

  ASSERT_TRUE(BringToFront(back));
  EXPECT_EQ(FrontWindow(), back);
  EXPECT_EQ(ScreenAt(60, 60), kRed);

  // A child is clipped to its parent.
  Window wide = Open(WinStyleChild | WinStyleVisible, 90, 0, 50, 10, back);
  FillClient(wide, kGreen);
  EXPECT_EQ(ScreenAt(95, 5), kGreen);
  EXPECT_EQ(ScreenAt(105, 5), MakeColour(0x30, 0x30, 0x30));
}

TEST_F(WindowTest, OwnedWindowStaysAboveItsOwner) {
  Window owner = Open(WinStyleVisible, 0, 0, 100, 100);
  Window owned = Open(WinStylePopup | WinStyleVisible, 20, 20, 40, 40, owner);
  Window other = Open(WinStyleVisible, 0, 0, 100, 100);
  Pump();
  FillClient(owner, kRed);
  FillClient(owned, kBlue);
  FillClient(other, kGreen);
  // other was opened last and covers both owner and owned.
  EXPECT_EQ(ScreenAt(30, 30), kGreen);
  BringToFront(owner);
  // Bringing the owner forward brings its owned popup too, still above the owner.
  EXPECT_EQ(ScreenAt(30, 30), kBlue) << "the owned window comes forward with its owner";
  EXPECT_EQ(ScreenAt(10, 10), kRed);
}

TEST_F(WindowTest, ResizedScreenResizesFullScreenWindows) {
  Window full = OpenFull();
  Window small = Open(WinStyleVisible, 10, 10, 50, 50);
  Log().clear();
  // Only windows that fill the screen are resized with it and get one MsgSize each; small keeps
  // its placement.
  ASSERT_TRUE(ResizeScreen(300, 500));
  EXPECT_EQ(SystemMetric(MetricScreenWidth), 300);
  EXPECT_EQ(SystemMetric(MetricScreenHeight), 500);
  const auto sizes = Messages(full, MsgSize);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(LowWord(sizes[0].lParam), 300u);
  EXPECT_EQ(HighWord(sizes[0].lParam), 500u);
  EXPECT_TRUE(Messages(small, MsgSize).empty());
  const Surface* s = ScreenSurface();
  EXPECT_EQ(s->width, 300);
  EXPECT_EQ(s->height, 500);
  // A size below the smallest allowed screen is refused.
  EXPECT_FALSE(ResizeScreen(10, 10)) << "below the smallest screen";
}

TEST_F(WindowTest, FrameTakesItsPlaceOutsideTheClient) {
  Window w = Open(WinStyleVisible | WinStyleCaption | WinStyleVScroll, 10, 20, 100, 80, nullptr, nullptr,
                  u"Title");
  Rect client{}, screen{};
  WindowClientRect(w, &client);
  WindowScreenRect(w, &screen);
  // The client loses a 1-pixel border on each side, the caption at the top and the scroll bar on
  // the right, e.g. width 100 - 2 - kScrollBarWidth.
  EXPECT_TRUE(SameRect(client, Rect{0, 0, 100 - 2 - kScrollBarWidth, 80 - 2 - kCaptionHeight}));
  // The screen rectangle is the outer frame: 10,20 plus 100x80 gives {10,20,110,100}.
  EXPECT_TRUE(SameRect(screen, Rect{10, 20, 110, 100}));
  int32_t x = 0, y = 0;
  ASSERT_TRUE(ClientPointToScreen(w, &x, &y));
  EXPECT_EQ(x, 11);
  // The client origin sits inside the left and top border and below the caption.
  EXPECT_EQ(y, 21 + kCaptionHeight);
  EXPECT_EQ(WindowAtPoint(50, 60), w);
  EXPECT_EQ(WindowAtPoint(5, 5), nullptr);
  char16_t title[16];
  // WindowTitle returns the number of characters copied, 5 for "Title".
  EXPECT_EQ(WindowTitle(w, title, 16), 5);
  // The class name is matched regardless of case and the title must match too.
  EXPECT_EQ(FindTopLevelWindow(u"TEST WINDOW", u"Title"), w);
  EXPECT_EQ(FindTopLevelWindow(kClass, u"Other"), nullptr);
}

// ---- Focus, enabling and input ------------------------------------------------------------

TEST_F(WindowTest, KeysGoToTheFocusWindowWithTheirCharacters) {
  Window top = OpenFull();
  Window edit = Open(WinStyleChild | WinStyleVisible, 0, 0, 100, 30, top);
  Pump();
  // SetFocusWindow returns the window that had the focus, and MsgFocusGained carries that window
  // in wParam.
  EXPECT_EQ(SetFocusWindow(edit), top);
  EXPECT_EQ(Messages(top, MsgFocusLost).size(), 1u);
  EXPECT_EQ(Messages(edit, MsgFocusGained).at(0).wParam, reinterpret_cast<uintptr_t>(top));
  Log().clear();
  InputKey('A', true, 0, false);
  InputKey('A', false, 0, false);
  InputKey(KeyPageDown, true, 0, false);
  // Text input produces MsgChar only, one per character and with no key messages, so the two
  // characters are the last two codes below.
  InputText(u"\u05e9\u05dc");
  Pump();
  EXPECT_TRUE(Numbers(top, {MsgKeyDown, MsgKeyUp, MsgChar}).empty());
  EXPECT_EQ(Numbers(edit, {MsgKeyDown, MsgKeyUp, MsgChar}),
            (Codes{MsgKeyDown, MsgChar, MsgKeyUp, MsgKeyDown, MsgChar, MsgChar}));
  const auto chars = Messages(edit, MsgChar);
  EXPECT_EQ(chars[0].wParam, u'a');
  EXPECT_EQ(chars[1].wParam, 0x5e9u);
  EXPECT_EQ(chars[2].wParam, 0x5dcu);
  EXPECT_EQ(Messages(edit, MsgKeyDown).at(1).wParam, KeyPageDown);
}

TEST_F(WindowTest, DisabledWindowsGetNoInput) {
  Window top = OpenFull();
  Window child = Open(WinStyleChild | WinStyleVisible, 0, 0, 100, 100, top);
  Pump();
  SetFocusWindow(child);
  Log().clear();
  // Disabling sends MsgEnable with wParam 0 and takes the focus away; the true result came from a
  // window that had been enabled.
  EXPECT_TRUE(SetWindowEnabled(child, false));
  EXPECT_EQ(Messages(child, MsgEnable).at(0).wParam, 0u);
  EXPECT_EQ(FocusWindow(), nullptr) << "a disabled window loses the focus";
  EXPECT_EQ(SetFocusWindow(child), nullptr);
  EXPECT_EQ(FocusWindow(), nullptr) << "and cannot take it";
  InputStylusDown(50, 50);
  InputStylusUp(50, 50);
  InputKey('B', true, 0, false);
  Pump();
  EXPECT_TRUE(Numbers(child, {MsgStylusDown, MsgStylusUp, MsgKeyDown, MsgChar}).empty());
  // With no focus window the key goes to the active top-level window, while the stylus press on
  // the disabled child reaches no one.
  EXPECT_EQ(Numbers(top, {MsgKeyDown}).size(), 1u) << "keys without a focus go to the active window";

  Log().clear();
  SetWindowEnabled(top, false);
  // A child counts as disabled while any window it sits in is disabled, though its own setting was
  // untouched.
  EXPECT_FALSE(WindowEnabled(child)) << "inside a disabled window";
  InputKey('C', true, 0, false);
  InputStylusDown(150, 150);
  Pump();
  // A null window in Numbers counts messages for every window: a disabled top level gets neither
  // keys nor stylus.
  EXPECT_TRUE(Numbers(nullptr, {MsgKeyDown, MsgStylusDown}).empty());
  // The false result came from a window that had been disabled.
  EXPECT_FALSE(SetWindowEnabled(top, true));
  EXPECT_TRUE(WindowEnabled(top));
}

TEST_F(WindowTest, StylusGoesToTheWindowUnderItInClientCoordinates) {
  Window top = Open(WinStyleVisible | WinStyleCaption, 0, 0, 200, 200);
  Window child = Open(WinStyleChild | WinStyleVisible, 40, 50, 60, 60, top);
  Pump();
  Log().clear();
  // The child's client origin on the screen: top's 1-pixel border plus the child's offset, and the
  // caption as well in y.
  const int32_t cx = 1 + 40, cy = 1 + kCaptionHeight + 50;  // the child's client on the screen
  InputStylusDown(cx + 5, cy + 7);
  // The stylus is kept by the window it went down on, so the move and release off the child still
  // go to the child.
  InputStylusMove(cx - 10, cy + 100);  // off the child: it keeps the stylus
  InputStylusUp(cx - 10, cy + 100);
  Pump();
  EXPECT_EQ(Numbers(child), (Codes{MsgStylusDown, MsgStylusMove, MsgStylusUp}));
  const auto down = Messages(child, MsgStylusDown).at(0);
  EXPECT_EQ(SignedLowWord(down.lParam), 5);
  EXPECT_EQ(SignedHighWord(down.lParam), 7);
  EXPECT_EQ(down.wParam, StylusButtonDown);
  const auto move = Messages(child, MsgStylusMove).at(0);
  // lParam packs x and y as signed 16-bit values, so a point left of the client arrives as -10.
  EXPECT_EQ(SignedLowWord(move.lParam), -10) << "signed 16 bits";
  EXPECT_EQ(SignedHighWord(move.lParam), 100);
  EXPECT_TRUE(Numbers(top, {MsgStylusDown, MsgStylusMove, MsgStylusUp}).empty());
}

TEST_F(WindowTest, TapOnAnotherWindowActivatesItByClick) {
  Window a = Open(WinStyleVisible, 0, 0, 100, 100);
  Window b = Open(WinStyleVisible, 120, 0, 100, 100);
  Pump();
  EXPECT_EQ(FrontWindow(), b);
  Log().clear();
  InputStylusDown(10, 10);
  InputStylusUp(10, 10);
  Pump();
  EXPECT_EQ(FrontWindow(), a);
  EXPECT_EQ(FocusWindow(), a);
  EXPECT_EQ(Messages(b, MsgActivate).at(0).wParam, ActivateOff);
  // A stylus press on an inactive window activates it with ActivateByClick, then gives it the
  // focus, before the stylus messages.
  EXPECT_EQ(Messages(a, MsgActivate).at(0).wParam, ActivateByClick);
  EXPECT_EQ(Numbers(a, {MsgActivate, MsgFocusGained, MsgStylusDown, MsgStylusUp}),
            (Codes{MsgActivate, MsgFocusGained, MsgStylusDown, MsgStylusUp}));
}

TEST_F(WindowTest, KeyPressesBecomeCharacters) {
  Window w = OpenFull();
  Pump();
  struct Case {
    uint32_t key;
    uint32_t state;
    char16_t expected;  // 0: no character
  } cases[] = {
      {'A', 0, u'a'},           {'A', KeyStateShift, u'A'},   {'5', 0, u'5'},
      {'5', KeyStateShift, u'%'}, {KeySpace, 0, u' '},         {KeyEnter, 0, 13},
      {KeyBackspace, 0, 8},     {KeyEscape, 0, 27},           {'C', KeyStateControl, 3},
      {'A', KeyStateAlt, 0},    {KeyPageDown, 0, 0},          {KeyF1 + 2, 0, 0},
  };
  for (const Case& c : cases) {
    Log().clear();
    InputKey(c.key, true, c.state, false);
    Pump();
    const auto chars = Messages(w, MsgChar);
    if (c.expected == 0) {
      EXPECT_TRUE(chars.empty()) << "key " << c.key;
    } else {
      ASSERT_EQ(chars.size(), 1u) << "key " << c.key;
      EXPECT_EQ(chars[0].wParam, c.expected) << "key " << c.key;
    }
  }
  // PostCharacterMessage accepts only key-down messages, and the last field holds the modifier
  // state.
  Message notKey{w, MsgKeyUp, 'A', 1, 0, 0, 0, 0};
  EXPECT_FALSE(PostCharacterMessage(&notKey));
  // A key code outside the known range yields no character.
  Message huge{w, MsgKeyDown, static_cast<uintptr_t>(-1), 1, 0, 0, 0, 0};
  EXPECT_FALSE(PostCharacterMessage(&huge));
}

// ---- Accelerators ---------------------------------------------------------------------------

TEST_F(WindowTest, AcceleratorsTurnKeysIntoCommands) {
  const AcceleratorEntry entries[] = {
      {AccelVirtualKey | AccelControl, 'D', 119},
      {AccelVirtualKey | AccelAlt, KeyF1 + 2, 116},
      {AccelVirtualKey, KeyF1 + 2, 117},
      {0, '?', 40004},  // a character entry
  };
  AcceleratorTable* table = MakeAcceleratorTable(entries, 4);
  ASSERT_NE(table, nullptr);
  Window w = OpenFull();
  Pump();
  struct Case {
    uint32_t key, state;
    int command;  // 0: none
  } cases[] = {
      {'D', KeyStateControl, 119}, {KeyF1 + 2, KeyStateAlt, 116},  {KeyF1 + 2, 0, 117},
      {'D', 0, 0},                 {'D', KeyStateControl | KeyStateShift, 0},
      {'/', KeyStateShift, 0},
  };
  for (const Case& c : cases) {
    Log().clear();
    InputKey(c.key, true, c.state, false);
    Message m;
    // An accelerator match takes the message, so it is neither turned into a character nor
    // delivered.
    while (PollMessage(&m, nullptr, 0, 0, true)) {
      if (ApplyAccelerators(m.window, table, &m)) continue;
      PostCharacterMessage(&m);
      DeliverMessage(&m);
    }
    const auto commands = Messages(w, MsgCommand);
    if (c.command == 0) {
      EXPECT_TRUE(commands.empty()) << "key " << c.key;
      // With no match the key down is delivered once as usual.
      EXPECT_EQ(Messages(w, MsgKeyDown).size(), 1u);
    } else {
      ASSERT_EQ(commands.size(), 1u) << "key " << c.key;
      EXPECT_EQ(LowWord(commands[0].wParam), c.command);
      // wParam carries the command in its low word and CommandFromAccelerator in its high word.
      EXPECT_EQ(HighWord(commands[0].wParam), CommandFromAccelerator);
      EXPECT_TRUE(Messages(w, MsgKeyDown).empty()) << "the key is taken";
      EXPECT_TRUE(Messages(w, MsgChar).empty());
    }
  }
  Message ch{w, MsgChar, '?', 1, 0, 0, 0, 0};
  Log().clear();
  // The character entry matches a MsgChar carrying that character.
  EXPECT_TRUE(ApplyAccelerators(w, table, &ch));
  EXPECT_EQ(LowWord(Messages(w, MsgCommand).at(0).wParam), 40004);
  SetWindowEnabled(w, false);
  Message key{w, MsgKeyDown, 'D', 1, 0, 0, 0, KeyStateControl};
  // Once its window is disabled a matching key is not turned into a command.
  EXPECT_FALSE(ApplyAccelerators(w, table, &key)) << "a disabled window takes no commands";
  FreeAcceleratorTable(table);
}

TEST_F(WindowTest, AcceleratorTableFromResources) {
  // Ctrl+Q -> 40005, then F3 -> 117 marked last; one entry after it is ignored.
  static const uint8_t good[] = {0x09, 0, 'Q', 0, 0x45, 0x9C, 0, 0,  //
                                 0x81, 0, 114, 0, 117, 0, 0, 0,      //
                                 0x01, 0, 'X', 0, 1, 0, 0, 0};
  static const uint8_t noLast[] = {0x09, 0, 'Q', 0, 0x45, 0x9C, 0, 0};
  static const uint8_t badFlags[] = {0x89 | 0x40, 0, 'Q', 0, 0x45, 0x9C, 0, 0};
  static const uint8_t tooShort[] = {0x81, 0, 'Q', 0, 1};
  static const ResourceRecord table[] = {
      {ResTypeAccelerator, 3, good, sizeof good},
      {ResTypeAccelerator, 4, noLast, sizeof noLast},
      {ResTypeAccelerator, 5, badFlags, sizeof badFlags},
      {ResTypeAccelerator, 6, tooShort, sizeof tooShort},
  };
  // The table is registered under ids 3 to 6; loading by an id builds an accelerator table from
  // that record's bytes.
  RegisterResourceTable(table, 4);
  AcceleratorTable* t = LoadAcceleratorTable(3);
  EXPECT_EQ(LoadAcceleratorTable(4), nullptr) << "cut short";
  EXPECT_EQ(LoadAcceleratorTable(5), nullptr) << "unknown flag";
  EXPECT_EQ(LoadAcceleratorTable(6), nullptr) << "shorter than an entry";
  EXPECT_EQ(LoadAcceleratorTable(7), nullptr) << "missing";
  // Unregistering the records does not affect the table already loaded, which is used below.
  UnregisterResourceTable(table);
  ASSERT_NE(t, nullptr);
  Window w = OpenFull();
  Pump();
  Log().clear();
  const Message ctrlQ{w, MsgKeyDown, 'Q', 1, 0, 0, 0, KeyStateControl};
  const Message f3{w, MsgKeyDown, KeyF1 + 2, 1, 0, 0, 0, 0};
  const Message x{w, MsgKeyDown, 'X', 1, 0, 0, 0, 0};
  EXPECT_TRUE(ApplyAccelerators(w, t, &ctrlQ));
  EXPECT_TRUE(ApplyAccelerators(w, t, &f3));
  // Only two commands are produced, so the entry after the one marked last was not loaded.
  EXPECT_FALSE(ApplyAccelerators(w, t, &x));
  const auto commands = Messages(w, MsgCommand);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(LowWord(commands[0].wParam), 40005);
  EXPECT_EQ(LowWord(commands[1].wParam), 117);
  FreeAcceleratorTable(t);
}

TEST_F(WindowTest, MainWindowCanBeNamed) {
  Window first = Open(WinStyleVisible, 0, 0, 10, 10);
  Window second = Open(WinStyleVisible, 0, 0, 10, 10);
  // With none named, the main window is the first visible top-level window.
  EXPECT_EQ(MainWindow(), first);
  SetMainWindow(second);
  EXPECT_EQ(MainWindow(), second);
  int notAWindow = 0;
  SetMainWindow(reinterpret_cast<Window>(&notAWindow));
  // A handle that is not a live window leaves the named main window as it was.
  EXPECT_EQ(MainWindow(), second) << "a made-up handle is refused";
}

TEST_F(WindowTest, SystemMetricsDescribeScreenAndBars) {
  EXPECT_EQ(SystemMetric(MetricScreenWidth), 240);
  EXPECT_EQ(SystemMetric(MetricScreenHeight), 320);
  EXPECT_EQ(SystemMetric(MetricVScrollWidth), 16);
  EXPECT_EQ(SystemMetric(MetricVScrollArrowHeight), 16);
  // An index outside the known metrics returns 0 instead of failing.
  EXPECT_EQ(SystemMetric(-1), 0);
  EXPECT_EQ(SystemMetric(999), 0);
}

}  // namespace
