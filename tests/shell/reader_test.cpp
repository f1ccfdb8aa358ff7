// The reader in one process on a headless screen: start-up on the stored
// article and position, paging by keys, scroll bar and taps, moving between
// articles, the bar and its check marks, and what the exit writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/glyphs/glyph_drawing.h"
#include "codec/mapping/article_code.h"
#include "content/verse_places.h"
#include "contents/contents_dialog.h"
#include "contents/outline.h"
#include "platform/base/memory.h"
#include "platform/base/message_box.h"
#include "platform/widgets/command_bar.h"
#include "platform/widgets/dialog.h"
#include "platform/widgets/menu.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "search/search_pattern.h"
#include "tests/search/hit_line.h"
#include "shell/app/main_window.h"
#include "shell/services/bar.h"
#include "shell/services/command_ids.h"
#include "shell/services/settings.h"
#include "shell/state/app_globals.h"
#include "view/layout/layout.h"
#include "view/navigation/navigation.h"

namespace fs = std::filesystem;

namespace {

constexpr char kProgramKeyHeader[] = "[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\n";
constexpr char kMakerKeyHeader[] = "[HKEY_CURRENT_USER\\software\\Corvanta]\n";
constexpr char kStoredFace[] = "\"FontName\"=\"DejaVu Sans\"\n";

class Reader : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tovanel-reader-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    file_ = (dir_ / "registry.reg").string();
    setenv("TOVANEL_REGISTRY", file_.c_str(), 1);
    // Each test publishes its window in a folder of its own.
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    plat::SetMessageBoxEcho(false);
    plat::TakeShownMessages();
    Store("");
  }
  void TearDown() override {
    if (plat::IsLiveWindow(window_)) Close();
    plat::StopScreen();
    plat::SetMessageBoxAutoAnswer(0);
    unsetenv("TOVANEL_REGISTRY");
    unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(dir_);
  }

  // Settings as a reader that has run before has them: with a face, so that
  // no font chooser comes up, unless the test names one itself.
  void Store(const std::string& program, const std::string& maker = "") const {
    const std::string face = program.find("\"FontName\"") == std::string::npos ? kStoredFace : "";
    StoreExactly(face + program, maker);
  }
  void StoreExactly(const std::string& program, const std::string& maker = "") const {
    std::ofstream(file_) << "REGEDIT4\n\n" << kProgramKeyHeader << program << "\n" << kMakerKeyHeader << maker;
  }
  std::string FileText() const {
    std::ifstream in(file_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The entry's first steps, then the instance, on a 240 x 320 screen; a
  // start after Stop() reads the settings again.
  void Start(int32_t width = 240, int32_t height = 320) {
    ResetSettingsStoreForTest();
    plat::PlatformOptions o;
    o.headless = true;
    o.screenWidth = width;
    o.screenHeight = height;
    const plat::ScreenStartResult r = plat::StartScreen(o);
    ASSERT_TRUE(r.ok) << r.message;
    ClearAppGlobals();
    g_app.menuBarOnBottom = ReadNumberSetting(kMakerKey, u"MenuBarOnBottom", 0);
    g_app.surroundingGutter = ReadNumberSetting(kMakerKey, u"SurroundingGutter", 0);
    window_ = StartInstance(plat::ShowNormal);
    ASSERT_NE(window_, nullptr);
    Pump();
    ASSERT_NE(g_app.view, nullptr);
    ASSERT_GT(g_app.view->linesDrawn, 2);
  }
  static bool Pump() {
    plat::Message m;
    while (plat::PollMessage(&m, nullptr, 0, 0, true)) {
      if (m.message == plat::MsgQuit) return true;
      plat::PostCharacterMessage(&m);
      plat::DeliverMessage(&m);
    }
    return false;
  }
  static void Key(uint32_t key) {
    plat::InputKey(key, true, 0, false);
    plat::InputKey(key, false, 0, false);
    Pump();
  }
  // True when the command ended the loop.
  bool Command(uint16_t id) {
    plat::SendToWindow(window_, plat::MsgCommand, id, 0);
    return Pump();
  }
  void Close() {
    plat::SendToWindow(window_, plat::MsgCloseRequest, 0, 0);
    EXPECT_TRUE(Pump()) << "the close request ends the loop";
    EXPECT_FALSE(plat::IsLiveWindow(window_));
  }
  void Stop() {
    Close();
    plat::StopScreen();
  }
  int32_t ScrollPosition() const {
    plat::ScrollInfo info{sizeof info, plat::ScrollMaskPos | plat::ScrollMaskRange, 0, 0, 0, 0, 0};
    EXPECT_TRUE(plat::ReadScrollBar(window_, plat::ScrollBarVertical, &info));
    return info.pos;
  }
  static int32_t Top() { return g_app.view->topLine; }
  // The search pattern of a word given in reading order.
  static void Pattern(std::u16string reading) {
    SetSearchPattern(std::u16string(reading.rbegin(), reading.rend()).c_str(), CurrentTextMode(),
                     g_app.searchString);
  }
  static int32_t Full() { return g_app.view->linesDrawn - 1; }
  static int32_t Half() { return g_app.view->linesDrawn / 2; }

  fs::path dir_;
  std::string file_;
  plat::Window window_ = nullptr;
};

TEST_F(Reader, StartsOnTheStoredArticleAndPosition) {
  Store("\"Lesson\"=dword:00000005\n\"LastPosition\"=dword:00000007\n");
  Start();
  EXPECT_EQ(g_app.currentArticle, 5);
  EXPECT_EQ(Top(), 7);
  EXPECT_EQ(ScrollPosition(), 7);
  EXPECT_NE(g_app.view->lastPageStart, 0);
}

TEST_F(Reader, PageKeysStepByTheFlagsPageStep) {
  struct Case {
    const char* flags;
    bool half;
  } cases[] = {
      {"d1140040", false},
      {"d1240040", true},
      {"d1340040", false},  // only the values 2 and 4 select half pages
      {"d1440040", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Store(std::string("\"Flags\"=dword:") + c.flags + "\n");
    Start();
    // The step is taken from the lines the last paint drew.
    auto step = [&] { return c.half ? Half() : Full(); };
    int32_t expected = step();
    Key(plat::KeyPageDown);
    EXPECT_EQ(Top(), expected);
    EXPECT_EQ(ScrollPosition(), expected);
    expected += step();
    Key(plat::KeyPageDown);
    EXPECT_EQ(Top(), expected);
    expected -= step();
    Key(plat::KeyPageUp);
    EXPECT_EQ(Top(), expected);
    Key(plat::KeyUp);
    EXPECT_EQ(Top(), expected - 1);
    Key(plat::KeyDown);
    EXPECT_EQ(Top(), expected);
    Stop();
  }
}

TEST_F(Reader, EndAndHomeReachTheLastPageAndTheTop) {
  Start();
  const int32_t last = g_app.view->lastPageStart;
  Key(plat::KeyPageUp);  // at the top already: nothing moves
  EXPECT_EQ(Top(), 0);
  Key(plat::KeyEnd);
  EXPECT_EQ(Top(), last);
  EXPECT_EQ(ScrollPosition(), last);
  Key(plat::KeyEnd);  // past the last-page start nothing goes further
  EXPECT_EQ(Top(), last);
  Key(plat::KeyPageDown);
  EXPECT_EQ(Top(), last);
  Key(plat::KeyHome);
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(ScrollPosition(), 0);
}

TEST_F(Reader, ScrollViewFollowsTheForwardClamp) {
  Start();
  ArticleView* v = g_app.view;
  v->lastPageStart = 30;
  v->visualLineCount = 40;
  struct Case {
    int32_t top, delta, result, after;
  } cases[] = {
      {25, 9, ScrollMoved, 34},  // past the last-page start, within the article
      {34, 9, ScrollUnchanged, 34},  // already past it: refused
      {34, -1, ScrollMoved, 33},
      {35, 1, ScrollUnchanged, 35},
      {5, 30, ScrollMoved, 35},
      {12, 30, ScrollMoved, 30},  // past the end lands on the last-page start
      {25, 15, ScrollMoved, 30},  // so does the line count itself: no empty page
      {39, 1, ScrollUnchanged, 39},
      {0, -5, ScrollUnchanged, 0},
      {3, -5, ScrollMoved, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + " + " + std::to_string(c.delta));
    v->topLine = static_cast<uint16_t>(c.top);
    EXPECT_EQ(ScrollView(v, c.delta, false, true), c.result);
    EXPECT_EQ(v->topLine, c.after);
  }
  EXPECT_EQ(ScrollView(nullptr, 1, true, true), ScrollNoView);
}

TEST_F(Reader, EndThatWouldLandOnTheLineCountShowsTheLastPage) {
  Start();
  ArticleView* v = g_app.view;
  const int32_t last = v->lastPageStart;
  const int32_t from = v->visualLineCount - last;
  ASSERT_LT(from, last) << "the article needs more than two pages";
  v->topLine = static_cast<uint16_t>(from);
  Key(plat::KeyEnd);
  EXPECT_EQ(Top(), last);
  EXPECT_EQ(ScrollPosition(), last);
  EXPECT_GT(v->linesDrawn, 2) << "the last page is drawn";
  Key(plat::KeyPageUp);
  EXPECT_EQ(Top(), last - Full());
}

TEST_F(Reader, ARunWithoutMemoryEndsTheReaderWithTheMessage) {
  Store("\"Lesson\"=dword:00000003\n");
  Start();
  Key(plat::KeyPageDown);
  const int32_t top = Top();
  // Measuring gives up on a run: the conversion buffer cannot grow.
  ReleaseConversionBuffer(&g_conversionBuffer);
  const uint8_t run[] = {'a', 'b', 0};
  int32_t extent = 1000, count = 2;
  plat::MemFailAfter(0);
  MeasureRun(g_app.view->dc, CurrentTextMode(), run, &extent, &count);
  plat::MemFailAfter(-1);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(plat::TakeShownMessages().empty()) << "the codec cannot tell the user";
  // The main window's next message takes the road of a failed allocation.
  plat::InputKey(plat::KeyDown, true, 0, false);
  plat::InputKey(plat::KeyDown, false, 0, false);
  EXPECT_TRUE(Pump()) << "the loop ends";
  const auto shown = plat::TakeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"There is not enough memory, aborting");
  EXPECT_EQ(shown[0].caption, u"Error");
  char expected[64];
  std::snprintf(expected, sizeof expected, "\"LastPosition\"=dword:%08x", top + 1);
  EXPECT_NE(FileText().find(expected), std::string::npos) << FileText();
  EXPECT_NE(FileText().find("\"Lesson\"=dword:00000003"), std::string::npos) << FileText();
  plat::DisposeWindow(window_);
  Pump();
}

TEST_F(Reader, AnArticleWithoutMemoryAtTheStartSaysSoAndKeepsThePlace) {
  Store("\"Lesson\"=dword:00000004\n\"LastPosition\"=dword:00000009\n");
  Start();
  // The window opens its view again, memory running out one step later
  // each time: first the view cannot be made, then the article not loaded.
  plat::ReturnWindowDC(window_, g_app.view->dc);
  DestroyView(g_app.view, true);
  g_app.view = nullptr;
  g_app.savedTopLine = 12;
  std::vector<plat::ShownMessage> shown;
  for (long n = 0; shown.empty(); ++n) {
    ASSERT_LT(n, 20);
    plat::MemFailAfter(n);
    OpenArticleView(window_);
    plat::MemFailAfter(-1);
    shown = plat::TakeShownMessages();
    if (shown.empty()) {
      ASSERT_EQ(g_app.view, nullptr) << "opened without a word at step " << n;
    }
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"There is not enough memory, aborting");
  EXPECT_EQ(shown[0].caption, u"Error");
  EXPECT_TRUE(Pump()) << "the loop ends";
  EXPECT_NE(FileText().find("\"LastPosition\"=dword:0000000c"), std::string::npos) << FileText();
  EXPECT_NE(FileText().find("\"Lesson\"=dword:00000004"), std::string::npos) << FileText();
  plat::DisposeWindow(window_);
  Pump();
}

TEST_F(Reader, AnArticleWithoutMemoryWhileReadingSaysSoAndKeepsThePlace) {
  Store("\"Lesson\"=dword:00000004\n");
  Start();
  Key(plat::KeyPageDown);
  const int32_t top = Top();
  plat::MemFailAfter(0);
  plat::SendToWindow(window_, plat::MsgCommand, kCommandNextArticle, 0);
  plat::MemFailAfter(-1);
  const auto shown = plat::TakeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"There is not enough memory, aborting");
  EXPECT_EQ(g_app.currentArticle, 4) << "still the article shown";
  EXPECT_TRUE(Pump()) << "the loop ends";
  char expected[64];
  std::snprintf(expected, sizeof expected, "\"LastPosition\"=dword:%08x", top);
  EXPECT_NE(FileText().find(expected), std::string::npos) << FileText();
  EXPECT_NE(FileText().find("\"Lesson\"=dword:00000004"), std::string::npos) << FileText();
  plat::DisposeWindow(window_);
  Pump();
}

TEST_F(Reader, ArticlesWrapAroundBothWays) {
  Store("\"Lesson\"=dword:0000000c\n\"LastPosition\"=dword:00000004\n");
  Start();
  EXPECT_EQ(Top(), 4);
  Command(kCommandNextArticle);
  EXPECT_EQ(g_app.currentArticle, 1);
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(ScrollPosition(), 0);
  Key(plat::KeyLeft);
  EXPECT_EQ(g_app.currentArticle, 12);
  Command(kCommandPreviousArticle);
  EXPECT_EQ(g_app.currentArticle, 11);
  Key(plat::KeyRight);
  EXPECT_EQ(g_app.currentArticle, 12);
}

TEST_F(Reader, TapsPageByHalvesOfTheView) {
  struct Case {
    const char* flags;
    const char* gutter;
    int32_t dx, dy;  // from the view's top-left corner, in halves of its size
    int32_t offsetX;
    int expectPaged;
    int32_t direction;
  } cases[] = {
      {"d1140040", "0", 1, 3, 0, 1, 1},     // lower half: forward
      {"d1140040", "0", 1, 1, 0, 1, -1},    // upper half: back
      {"c1140040", "0", 3, 1, 0, 1, 1},     // left/right halves: right is forward
      {"c1140040", "0", 1, 3, 0, 1, -1},
      {"51140040", "0", 1, 3, 0, 0, 0},     // tap paging off
      {"d1140040", "4", 0, 3, -3, 1, 1},    // 3 pixels left of the view, in the gutter
      {"c1140040", "4", 0, 3, -3, 1, -1},
      {"d1140040", "4", 0, 3, -5, 0, 0},    // beyond the gutter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flags) + " gutter " + c.gutter + " at " + std::to_string(c.dx) + "," +
                 std::to_string(c.dy) + "+" + std::to_string(c.offsetX));
    Store(std::string("\"Flags\"=dword:") + c.flags + "\n",
          std::string("\"SurroundingGutter\"=dword:0000000") + c.gutter + "\n");
    Start();
    ArticleView* v = g_app.view;
    const int32_t start = 2 * Full();
    v->topLine = static_cast<uint16_t>(start);
    const int32_t page = Full();  // from the first page's paint, which the tap uses
    const int32_t x = v->left + v->width * c.dx / 4 + c.offsetX;
    const int32_t y = v->top + v->height * c.dy / 4;
    EXPECT_EQ(TapToPage(window_, v, x, y, true), c.expectPaged);
    EXPECT_EQ(Top(), start + c.direction * page);
    Stop();
  }
}

TEST_F(Reader, ATapOnTheScreenPagesForward) {
  Start();
  const ArticleView* v = g_app.view;
  plat::Rect r{};
  plat::WindowScreenRect(window_, &r);
  const int32_t x = r.left + v->left + v->width / 3;
  const int32_t y = r.top + v->top + v->height * 3 / 4;
  const int32_t page = Full();
  plat::InputStylusDown(x, y);
  plat::InputStylusUp(x, y);
  Pump();
  EXPECT_EQ(Top(), page);
  EXPECT_EQ(ScrollPosition(), page);
}

TEST_F(Reader, ScrollBarRequestsMoveTheView) {
  Start();
  struct Case {
    uint32_t code;
    int32_t thumb;
    int32_t from;
    int32_t to;  // -1: a full page forward from `from`
  } cases[] = {
      {plat::ScrollLineUp, 0, 5, 4},
      {plat::ScrollLineDown, 0, 5, 6},
      {plat::ScrollPageDown, 0, 5, -1},
      {plat::ScrollThumbPosition, 12, 5, 12},
      {plat::ScrollThumbTrack, 3, 5, 3},
      {plat::ScrollTop, 0, 5, 0},
      {plat::ScrollBottom, 0, 5, 6},  // one line, as line down
      {plat::ScrollEnd, 0, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    g_app.view->topLine = static_cast<uint16_t>(c.from);
    plat::SendToWindow(window_, plat::MsgVScroll, static_cast<uintptr_t>(plat::PackWords(c.code, c.thumb)), 0);
    const int32_t expected = c.to < 0 ? c.from + Full() : c.to;
    EXPECT_EQ(Top(), expected);
    if (c.code != plat::ScrollEnd) {
      EXPECT_EQ(ScrollPosition(), expected);
    }
  }
  g_app.view->topLine = static_cast<uint16_t>(Full() + 2);
  plat::SendToWindow(window_, plat::MsgVScroll, plat::ScrollPageUp, 0);
  EXPECT_EQ(Top(), 2);
}

TEST_F(Reader, ExitWritesWhereTheReaderIsAndKeepsTheRest) {
  Store("\"Lesson\"=dword:00000003\n\"FontSize\"=dword:00000014\n\"Other\"=\"kept\"\n");
  Start();
  Key(plat::KeyRight);
  Key(plat::KeyPageDown);
  const int32_t top = Top();
  Close();
  const std::string text = FileText();
  char expected[64];
  std::snprintf(expected, sizeof expected, "\"LastPosition\"=dword:%08x", top);
  EXPECT_NE(text.find("\"Lesson\"=dword:00000004"), std::string::npos) << text;
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_NE(text.find("\"Flags\"=dword:d1140040"), std::string::npos) << text;
  EXPECT_NE(text.find("\"FontSize\"=dword:00000014"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Other\"=\"kept\""), std::string::npos) << text;
}

TEST_F(Reader, ReverseTogglesItsCheckMarkAndTheFlag) {
  Store("\"Flags\"=dword:d1140840\n");
  Start();
  plat::Menu* menu = plat::CommandBarMenu(g_app.bar, 0);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(plat::MenuCommandChecked(menu, kCommandReverse)) << "the stored flag checks it";
  Command(kCommandReverse);
  EXPECT_FALSE(plat::MenuCommandChecked(menu, kCommandReverse));
  EXPECT_EQ(g_app.displayFlags & FlagReverse, 0u);
  Command(kCommandReverse);
  Command(kCommandReverse);
  EXPECT_FALSE(plat::MenuCommandChecked(menu, kCommandReverse));
  Command(kCommandReverse);
  EXPECT_TRUE(plat::MenuCommandChecked(menu, kCommandReverse));
  Close();
  EXPECT_NE(FileText().find("\"Flags\"=dword:d1140840"), std::string::npos) << FileText();
}

TEST_F(Reader, TheBookmarkCheckFollowsTheArticle) {
  Store("\"Lesson\"=dword:00000002\n\"Bookmarks\"=hex:03,00,00,00\n");
  Start();
  plat::Menu* menu = plat::CommandBarMenu(g_app.bar, 0);
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(plat::MenuCommandChecked(menu, kCommandBookmark));
  Command(kCommandNextArticle);
  EXPECT_TRUE(plat::MenuCommandChecked(menu, kCommandBookmark));
  Command(kCommandNextArticle);
  EXPECT_FALSE(plat::MenuCommandChecked(menu, kCommandBookmark));
}

// The Bookmark command: added without a question at a first run, removed
// after one, and written at exit as the list and its zero unit.
TEST_F(Reader, TheBookmarkCommandAddsAsksRemovesAndIsWrittenAtExit) {
  Store("\"Lesson\"=dword:00000004\n");
  Start();
  plat::Menu* menu = plat::CommandBarMenu(g_app.bar, 0);
  ASSERT_NE(menu, nullptr);
  Command(kCommandBookmark);
  EXPECT_TRUE(plat::TakeShownMessages().empty()) << "adding asks nothing";
  EXPECT_TRUE(plat::MenuCommandChecked(menu, kCommandBookmark));
  Stop();
  EXPECT_NE(FileText().find("\"Bookmarks\"=hex:04,00,00,00\n"), std::string::npos) << FileText();

  Start();
  menu = plat::CommandBarMenu(g_app.bar, 0);
  plat::SetMessageBoxAutoAnswer(plat::MsgAnswerNo);
  Command(kCommandBookmark);
  EXPECT_TRUE(plat::MenuCommandChecked(menu, kCommandBookmark)) << "No keeps it";
  plat::SetMessageBoxAutoAnswer(plat::MsgAnswerYes);
  Command(kCommandBookmark);
  plat::SetMessageBoxAutoAnswer(0);
  const auto shown = plat::TakeShownMessages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text, u"Remove Bookmark?\n\nCancel - Don't ask again");
  EXPECT_FALSE(plat::MenuCommandChecked(menu, kCommandBookmark));
  Stop();
  EXPECT_NE(FileText().find("\"Bookmarks\"=hex:00,00\n"), std::string::npos) << FileText();
}

// Lists written by hand: without the closing zero, of odd length, with a
// zero inside. Every entry survives Add and Remove, the check mark agrees
// with the list, and a list the user did not change is stored as it was.
TEST_F(Reader, StoredBookmarkListsLoseNoEntry) {
  enum Action { None, Toggle };
  struct Case {
    const char* stored;
    int article;
    bool checked;
    Action action;
    const char* after;
  } cases[] = {
      {"03,00,05,00", 7, false, Toggle, "03,00,05,00,07,00,00,00"},
      {"03,00,05", 7, false, Toggle, "03,00,05,00,07,00,00,00"},
      {"03,00,00,00,05,00,00,00", 7, false, Toggle, "03,00,05,00,07,00,00,00"},
      {"03,00,00,00,05,00,00,00", 5, true, Toggle, "03,00,00,00"},
      {"03,00,05", 5, true, None, "03,00,05"},
      {"0d,00,ff,ff,00,00", 2, false, None, "0d,00,ff,ff,00,00"},
  };
  plat::SetMessageBoxAutoAnswer(plat::MsgAnswerYes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Store("\"Lesson\"=dword:0000000" + std::to_string(c.article) + "\n\"Bookmarks\"=hex:" + c.stored + "\n");
    Start();
    plat::Menu* menu = plat::CommandBarMenu(g_app.bar, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(plat::MenuCommandChecked(menu, kCommandBookmark), c.checked);
    if (c.action == Toggle) {
      Command(kCommandBookmark);
      EXPECT_NE(plat::MenuCommandChecked(menu, kCommandBookmark), c.checked);
    }
    Stop();
    EXPECT_NE(FileText().find(std::string("\"Bookmarks\"=hex:") + c.after + "\n"), std::string::npos)
        << FileText();
  }
  plat::SetMessageBoxAutoAnswer(0);
  plat::TakeShownMessages();

  // 70,000 units: more than a 16-bit count holds. Unchanged, they are stored
  // back whole.
  std::string many;
  for (int i = 0; i < 70000; ++i) many += i ? ",01,00" : "01,00";
  Store("\"Lesson\"=dword:00000002\n\"Bookmarks\"=hex:" + many + ",00,00\n");
  Start();
  EXPECT_EQ(g_app.bookmarkCount, 70000u);
  Stop();
  EXPECT_NE(FileText().find("\"Bookmarks\"=hex:" + many + ",00,00\n"), std::string::npos);
}

// The desktop's title for the window names the book, chapter and verse of
// the top line, after a jump and after every scroll; the window's own
// title, by which a second start finds it, stays the program's name.
TEST_F(Reader, TheTitleNamesThePlaceOfTheTopLine) {
  Store("\"Lesson\"=dword:00000005\n");
  Start();
  EXPECT_EQ(plat::DesktopCaption(), u"\u05D9\u05D5\u05E0\u05D4 \u2014 Tovanel (Vowels)") << "Jonah's title on top";
  std::strcpy(reinterpret_cast<char*>(g_app.searchString), "j{oa");  // אמתי: Jonah 1:1
  Command(kCommandSearchAgain);
  EXPECT_EQ(plat::DesktopCaption(), u"\u05D9\u05D5\u05E0\u05D4 \u05D0:\u05D0 \u2014 Tovanel (Vowels)");
  Key(plat::KeyPageDown);
  const std::u16string paged = plat::DesktopCaption();
  EXPECT_NE(paged, u"\u05D9\u05D5\u05E0\u05D4 \u05D0:\u05D0 \u2014 Tovanel (Vowels)") << "Page Down";
  EXPECT_EQ(paged.rfind(u"\u05D9\u05D5\u05E0\u05D4 \u05D0:", 0), 0u) << "still Jonah 1";
  char16_t title[64] = {};
  plat::WindowTitle(window_, title, 64);
  EXPECT_EQ(std::u16string(title), u"Tovanel (Vowels)");
}

// Back returns to the place before each jump (a search hit, another book)
// and Forward goes there again; a book opens where it was left, also after
// a restart.
TEST_F(Reader, BackForwardAndEachBooksOwnPlace) {
  Store("\"Lesson\"=dword:00000003\n");
  Start();
  Key(plat::KeyPageDown);
  Key(plat::KeyPageDown);
  const ReadingPlace amos = CurrentPlace();
  ASSERT_GT(amos.offset, 0);
  std::strcpy(reinterpret_cast<char*>(g_app.searchString), "j{oa");  // אמתי: Jonah 1:1
  Command(kCommandSearchAgain);
  ASSERT_EQ(g_app.currentArticle, 5);
  const ReadingPlace hit = CurrentPlace();
  Command(kCommandBack);
  EXPECT_EQ(CurrentPlace().article, amos.article);
  EXPECT_EQ(CurrentPlace().offset, amos.offset) << "Back: where the reader was";
  Command(kCommandForward);
  EXPECT_EQ(CurrentPlace().article, hit.article);
  EXPECT_EQ(CurrentPlace().offset, hit.offset) << "Forward: the hit again";
  Command(kCommandForward);
  EXPECT_EQ(CurrentPlace().offset, hit.offset) << "nothing further";

  // Another book is a jump too, and a book opens where it was left.
  Command(kCommandNextArticle);
  EXPECT_EQ(g_app.currentArticle, 6);
  Command(kCommandPreviousArticle);
  EXPECT_EQ(CurrentPlace().offset, hit.offset) << "Jonah where it was left";
  Command(kCommandPreviousArticle);
  Command(kCommandPreviousArticle);
  EXPECT_EQ(CurrentPlace().article, 3);
  EXPECT_EQ(CurrentPlace().offset, amos.offset) << "Amos where it was left";

  // At least fifty places back.
  for (int i = 0; i < 60; ++i) Command(kCommandNextArticle);
  int backs = 0;
  while (backs < 100 && plat::IsLiveWindow(window_)) {
    const ReadingPlace before = CurrentPlace();
    Command(kCommandBack);
    const ReadingPlace after = CurrentPlace();
    if (after.article == before.article && after.offset == before.offset) break;
    ++backs;
  }
  EXPECT_GE(backs, 50);

  // Across runs: Amos is left two pages in, Obadiah is read from its start.
  Command(kCommandForward);
  while (g_app.currentArticle != 3) Command(kCommandNextArticle);
  const uint16_t amosOffset = CurrentPlace().offset;
  Command(kCommandNextArticle);
  Stop();
  Start();
  EXPECT_EQ(g_app.currentArticle, 4);
  Command(kCommandPreviousArticle);
  EXPECT_EQ(CurrentPlace().offset, amosOffset) << "after a restart";
}

TEST_F(Reader, TheBarSitsAtTheTopOrTheBottom) {
  struct Case {
    const char* maker;
    bool bottom;
  } cases[] = {{"", false}, {"\"MenuBarOnBottom\"=dword:00000001\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maker);
    Store("", c.maker);
    Start(240, 320);
    ASSERT_NE(g_app.bar, nullptr);
    EXPECT_TRUE(plat::WindowVisible(g_app.bar)) << "shown with the main window";
    EXPECT_EQ(g_app.menuBarOnBottom != 0, c.bottom);
    EXPECT_GT(g_app.barHeight, 0);
    plat::Rect client{};
    plat::WindowClientRect(window_, &client);
    const ArticleView* v = g_app.view;
    EXPECT_EQ(v->top, c.bottom ? 0 : g_app.barHeight);
    EXPECT_EQ(v->height, client.bottom - g_app.barHeight);
    plat::Rect bar{};
    plat::WindowScreenRect(g_app.bar, &bar);
    if (c.bottom) {
      EXPECT_EQ(bar.bottom, 320);
      EXPECT_EQ(bar.right - bar.left, 240 - plat::SystemMetric(plat::MetricVScrollWidth));
    } else {
      EXPECT_EQ(bar.top, 0);
    }
    Stop();
  }
}

TEST_F(Reader, ExitCommandAndPositionRuleCloseTheWindow) {
  Start();
  plat::WindowPosition pos{window_, 0, 0, 240, 320, 0x10};
  plat::SendToWindow(window_, plat::MsgPositionChanged, 0, reinterpret_cast<intptr_t>(&pos));
  pos.flags = 0x10000;
  plat::SendToWindow(window_, plat::MsgPositionChanged, 0, reinterpret_cast<intptr_t>(&pos));
  EXPECT_TRUE(plat::IsLiveWindow(window_));
  pos.flags = 0x10010;
  plat::SendToWindow(window_, plat::MsgPositionChanged, 0, reinterpret_cast<intptr_t>(&pos));
  EXPECT_FALSE(plat::IsLiveWindow(window_));
  EXPECT_TRUE(Pump());
  EXPECT_NE(FileText().find("\"Lesson\"=dword:00000001"), std::string::npos);
  plat::StopScreen();
  Start();
  EXPECT_TRUE(Command(kCommandExit));
  EXPECT_FALSE(plat::IsLiveWindow(window_));
}

TEST_F(Reader, ASecondStartBringsTheRunningWindowForward) {
  Start();
  plat::WindowClassDescription cls{u"Other Program", 0, plat::DefaultWindowProc, 0, nullptr};
  ASSERT_TRUE(plat::AddWindowClass(&cls));
  plat::WindowDescription d{};
  d.className = u"Other Program";
  d.style = plat::WinStyleVisible;
  d.x = d.y = d.width = d.height = plat::kDefaultPlacement;
  plat::Window other = plat::OpenWindow(&d);
  Pump();
  ASSERT_EQ(plat::FrontWindow(), other);
  EXPECT_EQ(StartInstance(plat::ShowNormal), nullptr);
  EXPECT_EQ(plat::FrontWindow(), window_);
  EXPECT_EQ(plat::FindTopLevelWindow(kMainWindowClass, kMainWindowClass), window_)
      << "no second main window";
}

TEST_F(Reader, ASizeChangeLaysOutOnlyWhenTheSizeDiffers) {
  Start();
  ArticleView* v = g_app.view;
  v->hitStart = 10;
  v->hitEnd = 20;
  plat::Rect client{};
  plat::WindowClientRect(window_, &client);
  ResizeArticleView(window_, client.right, client.bottom);
  EXPECT_EQ(v->hitEnd, 20) << "the same size keeps the highlight";
  const int32_t lines = v->visualLineCount;
  ResizeArticleView(window_, client.right / 2, client.bottom);
  EXPECT_EQ(v->width, client.right / 2);
  EXPECT_GT(v->visualLineCount, lines);
  ResizeArticleView(window_, 0, client.bottom);
  EXPECT_EQ(v->width, client.right / 2) << "a zero size is refused";
}

// The line at the view's top row (a blank row shows the line below it).
const LineRecord* TopLineRecord(const ArticleView* view) {
  int32_t row = 0;
  for (const LineRecord* line = view->lines; line->style != 0; ++line) {
    const int32_t rows = (line->style & StyleBlankAfter) ? 2 : 1;
    if (view->topLine < row + rows) return view->topLine == row || line[1].style == 0 ? line : line + 1;
    row += rows;
  }
  return nullptr;
}

// The row of the first verse, from `from` on, that starts a line (it has
// the hanging verse number) and goes on in the next.
int32_t VerseStartRow(const ArticleView* view, int32_t from) {
  int32_t row = 0;
  for (const LineRecord* line = view->lines; line->style != 0; ++line) {
    if (row >= from && line->hangWidth != 0 && (line->style & StyleRightToLeft) &&
        !(line->style & StyleBlankAfter) && line[1].style != 0 && line[1].hangWidth == 0)
      return row;
    row += (line->style & StyleBlankAfter) ? 2 : 1;
  }
  return -1;
}

// A line number names other text at another width: widening the window
// keeps the text that was on top there, whether the top line starts a verse
// or is the middle of one, and narrowing it again brings back the same
// verse (from its start when the wide top line began with it).
TEST_F(Reader, AResizeKeepsTheTopTextAtTheTop) {
  Store("\"Lesson\"=dword:00000003\n");
  Start(480, 800);
  ArticleView* v = g_app.view;
  const int32_t verse = VerseStartRow(v, v->lastPageStart / 2);
  ASSERT_GT(verse, 0);
  for (const int32_t row : {verse, verse + 1}) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(plat::ResizeScreen(480, 800));
    Pump();
    v->topLine = static_cast<uint16_t>(row);
    const LineRecord top = *TopLineRecord(v);
    // The verse number, and the first letter read on the line (the last
    // byte of its reversed stretch).
    uint32_t numberStart = 0, numberEnd = 0;
    const bool startsVerse = HangingWordRange(v, &top, &numberStart, &numberEnd);
    ASSERT_EQ(startsVerse, row == verse);
    const uint32_t first = top.textOffset + top.length - 1u;

    ASSERT_TRUE(plat::ResizeScreen(900, 800));
    Pump();
    ASSERT_GT(v->width, 800);
    const LineRecord* wide = TopLineRecord(v);
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(LineHolds(v, wide, first, first)) << "top " << v->topLine;
    if (startsVerse) {
      uint32_t s = 0, e = 0;
      EXPECT_TRUE(HangingWordRange(v, wide, &s, &e) && s == numberStart && e == numberEnd)
          << "the verse's first line is on top";
    }
    EXPECT_EQ(ScrollPosition(), Top());

    ASSERT_TRUE(plat::ResizeScreen(480, 800));
    Pump();
    EXPECT_GE(Top(), verse);
    EXPECT_LE(Top(), row);
  }
}

// The exit keeps the top line's text offset beside its number; a start at
// another screen size opens on the same text, and an offset that lies
// outside the article leaves the number in charge.
TEST_F(Reader, ARestartAtAnotherSizeOpensAtTheSameText) {
  Store("\"Lesson\"=dword:00000003\n");
  Start(480, 800);
  for (int i = 0; i < 5; ++i) Key(plat::KeyPageDown);
  ASSERT_GT(Top(), 0);
  const LineRecord top = *TopLineRecord(g_app.view);
  const uint32_t first = top.textOffset + top.length - 1u;
  const int32_t wideRow = Top();
  Stop();
  const std::string text = FileText();
  char offset[64];
  std::snprintf(offset, sizeof offset, "\"LastOffset\"=dword:%08x", first);
  EXPECT_NE(text.find(offset), std::string::npos) << text;

  Start(240, 320);
  EXPECT_EQ(g_app.currentArticle, 3);
  EXPECT_NE(Top(), wideRow) << "the line number alone would name other text";
  EXPECT_TRUE(LineHolds(g_app.view, TopLineRecord(g_app.view), first, first)) << "top " << Top();
  EXPECT_EQ(ScrollPosition(), Top());
  Stop();

  Store("\"Lesson\"=dword:00000003\n\"LastPosition\"=dword:00000007\n\"LastOffset\"=dword:00ffffff\n");
  Start(240, 320);
  EXPECT_EQ(Top(), 7);
}

// The screen refuses to shrink below the size at which the bar still shows
// both menus and the text a line: at that size the Go menu, the last
// button, opens from the keyboard (its letter N then chooses Next Article),
// with the bar at the top or at the bottom.
TEST_F(Reader, TheScreenStopsShrinkingWhereBothMenusAndALineShow) {
  for (const char* maker : {"", "\"MenuBarOnBottom\"=dword:00000001\n"}) {
    SCOPED_TRACE(maker);
    Store("\"Lesson\"=dword:00000003\n", maker);
    Start(480, 800);
    // The smallest side the screen takes, found by halving.
    auto smallest = [](const auto& takes) {
      int32_t lo = plat::kMinScreenSide, hi = 480;
      while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (takes(mid)) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      return lo;
    };
    const int32_t width = smallest([](int32_t w) { return plat::ResizeScreen(w, 800); });
    const int32_t height = smallest([&](int32_t h) { return plat::ResizeScreen(width, h); });
    ASSERT_TRUE(plat::ResizeScreen(width, height));
    Pump();
    EXPECT_GT(width, plat::kMinScreenSide);
    EXPECT_GT(height, g_app.barHeight);
    EXPECT_GE(g_app.view->linesDrawn, 1) << width << " x " << height;
    plat::InputKey('N', true, 0, false);
    plat::InputKey('N', false, 0, false);
    Command(kCommandGoMenu);
    EXPECT_EQ(g_app.currentArticle, 4) << "the Go menu opened at " << width << " x " << height;
    Stop();
  }
}

TEST_F(Reader, DialogsFillTheScreenWithADoneButtonUnlessFullScreen) {
  Start();
  struct Case {
    int32_t fullScreen;
    intptr_t result;  // 1: the caption's Done button answered the tap
  } cases[] = {{0, 1}, {1, 2}};
  static plat::Rect seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fullScreen);
    g_fullScreen = c.fullScreen;
    const plat::DialogTemplate t{0x90C80040, 0, 10, 10, 80, 60, u"Choose", 8, u"System", {}};
    plat::DialogProc proc = [](plat::Window w, uint32_t m, uintptr_t wp, intptr_t) -> intptr_t {
      if (m == plat::MsgInitDialog) {
        InitDialogForShell(w, 0x1E);
        plat::WindowScreenRect(w, &seen);
        plat::PostToWindow(w, plat::MsgUser, 0, 0);
        return 1;
      }
      if (m == plat::MsgUser) {
        plat::InputStylusDown(seen.right - 10, seen.top + 12);
        plat::InputStylusUp(seen.right - 10, seen.top + 12);
        plat::PostToWindow(w, plat::MsgUser + 1, 0, 0);
      }
      // The button's command is posted once the tap's own messages are handled.
      if (m == plat::MsgUser + 1) plat::PostToWindow(w, plat::MsgUser + 2, 0, 0);
      if (m == plat::MsgUser + 2) plat::EndDialog(w, 2);
      if (m == plat::MsgCommand) plat::EndDialog(w, plat::LowWord(wp));
      return m == plat::MsgCommand;
    };
    EXPECT_EQ(plat::RunDialog(&t, window_, proc, 0), c.result);
    EXPECT_EQ(seen.left, 0);
    EXPECT_EQ(seen.top, 0);
    EXPECT_EQ(seen.right, 240);
    EXPECT_EQ(seen.bottom, 320);
  }
  g_fullScreen = 0;
}

TEST_F(Reader, FullScreenHidesTheCommandBarButKeepsTheMenuBar) {
  struct Case {
    const char* maker;
    bool barShown;
  } cases[] = {{"", false}, {"\"MenuBarOnBottom\"=dword:00000001\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maker);
    Store("", c.maker);
    g_fullScreen = 1;
    Start();
    g_fullScreen = 0;
    ASSERT_NE(g_app.bar, nullptr);
    EXPECT_EQ(plat::WindowVisible(g_app.bar), c.barShown);
    // Only a shown bar takes room from the view.
    plat::Rect client{};
    plat::WindowClientRect(window_, &client);
    const ArticleView* v = g_app.view;
    EXPECT_EQ(v->top, 0);
    if (c.barShown) {
      EXPECT_GT(g_app.barHeight, 0);
      EXPECT_EQ(v->height, client.bottom - g_app.barHeight);
    } else {
      EXPECT_EQ(g_app.barHeight, 0);
      EXPECT_EQ(v->height, client.bottom);
    }
    Key(plat::KeyPageDown);
    EXPECT_GT(Top(), 0) << "the keys still work";
    Stop();
  }
}

TEST_F(Reader, ANewScreenSizeRefitsTheViewAndTheBottomBar) {
  Store("", "\"MenuBarOnBottom\"=dword:00000001\n");
  Start();
  ASSERT_TRUE(plat::ResizeScreen(320, 480));
  Pump();
  plat::Rect bar{};
  plat::WindowScreenRect(g_app.bar, &bar);
  EXPECT_EQ(bar.bottom, 480);
  EXPECT_EQ(bar.right - bar.left, 320 - plat::SystemMetric(plat::MetricVScrollWidth));
  plat::Rect client{};
  plat::WindowClientRect(window_, &client);
  EXPECT_EQ(g_app.view->width, client.right);
  EXPECT_EQ(g_app.view->height, 480 - g_app.barHeight);
  EXPECT_EQ(ScrollPosition(), Top());
}

// Search Again goes on from the view's place through the following
// articles, wrapping from 12 to 1, and the current one's start comes last.
TEST_F(Reader, SearchAgainWrapsFromTwelveToOne) {
  Store("\"Lesson\"=dword:0000000c\n");
  Start();
  plat::SetMessageBoxAutoAnswer(plat::MsgAnswerOk);  // a wrong "Not Found!" must not wait
  Pattern(u"והיא");
  for (uint16_t article : {12, 1, 11, 12}) {
    Command(kCommandSearchAgain);
    EXPECT_EQ(g_app.currentArticle, article);
    EXPECT_GE(HitRow(g_app.view), 0) << "article " << article;
  }
  EXPECT_TRUE(plat::TakeShownMessages().empty());
}

TEST_F(Reader, AMatchAboveTheViewIsFoundOnlyAfterTheOtherArticles) {
  struct Case {
    std::u16string word;
    uint16_t article;
  } cases[] = {
      {u"לאמר", 6},  // 5 holds it too, but only above its last page
      {u"אמתי", 5},  // only in 5: found last, from its start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.article);
    Store("\"Lesson\"=dword:00000005\n");
    Start();
    plat::SetMessageBoxAutoAnswer(plat::MsgAnswerOk);
    Key(plat::KeyEnd);
    ASSERT_EQ(Top(), g_app.view->lastPageStart);
    Pattern(c.word);
    Command(kCommandSearchAgain);
    EXPECT_EQ(g_app.currentArticle, c.article);
    const int32_t row = HitRow(g_app.view);
    ASSERT_GE(row, 0);
    EXPECT_EQ(Top(), std::min<int32_t>(row, g_app.view->lastPageStart)) << "the match's line on top";
    EXPECT_EQ(ScrollPosition(), Top());
    Stop();
  }
  EXPECT_TRUE(plat::TakeShownMessages().empty());
}

TEST_F(Reader, EnterRepeatsTheSearchOnlyWithAPattern) {
  Store("\"Lesson\"=dword:00000007\n\"LastPosition\"=dword:00000003\n");
  Start();
  plat::SetMessageBoxAutoAnswer(plat::MsgAnswerOk);
  Key(plat::KeyEnter);
  EXPECT_EQ(g_app.currentArticle, 7);
  EXPECT_EQ(Top(), 3);
  EXPECT_EQ(HitRow(g_app.view), -1);
  Pattern(u"אמתי");
  Key(plat::KeyEnter);
  EXPECT_EQ(g_app.currentArticle, 5);
  EXPECT_GE(HitRow(g_app.view), 0);
  EXPECT_TRUE(plat::TakeShownMessages().empty());
}

TEST_F(Reader, SearchAgainForAWordFoundNowhereSaysSo) {
  Store("\"Lesson\"=dword:00000007\n\"LastPosition\"=dword:00000003\n");
  Start();
  Pattern(u"אוטובוס");
  plat::SetMessageBoxAutoAnswer(plat::MsgAnswerOk);
  Command(kCommandSearchAgain);
  const std::vector<plat::ShownMessage> shown = plat::TakeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"Not Found!");
  EXPECT_EQ(shown[0].caption, u"Tovanel (Vowels)");
  EXPECT_EQ(shown[0].owner, window_);
  EXPECT_EQ(g_app.currentArticle, 7);
  EXPECT_EQ(Top(), 3);
}

// Find All without a pattern asks for one: the search dialog comes up (the
// idle headless run then closes it with the reader).
TEST_F(Reader, FindAllWithoutAPatternOpensTheSearchDialog) {
  Start();
  ASSERT_EQ(g_app.searchString[0], 0);
  std::vector<plat::DrawTextCall> calls;
  plat::SetDrawTextRecorder(&calls);
  plat::SendToWindow(window_, plat::MsgCommand, kCommandFindAll, 0);
  plat::SetDrawTextRecorder(nullptr);
  bool search = false;
  for (const plat::DrawTextCall& c : calls) search = search || c.text == u"Search";
  EXPECT_TRUE(search);
  EXPECT_TRUE(plat::TakeShownMessages().empty()) << "no \"Not Found!\"";
}

// Steps run inside a modal dialog's loop: a hidden window of the test's own
// runs step N on MsgUser N, then queues the next behind the input it made.
std::vector<std::function<void()>>& ModalSteps() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

intptr_t ModalStepsProc(plat::Window w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == plat::MsgUser && wParam < ModalSteps().size()) {
    ModalSteps()[wParam]();
    plat::PostToWindow(w, plat::MsgUser, wParam + 1, 0);
    return 0;
  }
  return plat::DefaultWindowProc(w, message, wParam, lParam);
}

// A tap on the contents row `id` (its title's middle, or its icon) when it
// is on the page.
bool TapContentsRow(uint16_t id, bool icon) {
  const ContentsDialogState* d = ContentsDialog();
  const ContentsList* list = d->list;
  if (!list) return false;
  int32_t top = list->top, remaining = list->height;
  for (const ContentsRow* row = FirstPageRow(list); row->style != 0; ++row) {
    if (remaining < row->height) break;
    if (!(row->style & ContentsShown)) continue;
    if (row->id == id) {
      int32_t x = icon ? row->x + row->width + kRowIconGap + kRowIconSize / 2 : row->x + row->width / 2;
      int32_t y = top + row->height / 2;
      if (!plat::ClientPointToScreen(d->window, &x, &y)) return false;
      plat::InputStylusDown(x, y);
      plat::InputStylusUp(x, y);
      return true;
    }
    top += row->height;
    remaining -= row->height;
  }
  return false;
}

// Down the contents a line at a time, as the scroll bar's arrow does, until
// the row comes on the page; then a tap on it.
bool ScrollToAndTap(uint16_t id, bool icon) {
  for (int i = 0; i < 100; ++i) {
    if (TapContentsRow(id, icon)) return true;
    plat::SendToWindow(ContentsDialog()->window, plat::MsgVScroll, plat::ScrollLineDown, 0);
  }
  return false;
}

// Choose Section from Hosea's first page (Hosea open, the book selected
// since its title is on top): a tap on Zechariah's icon opens its chapters, and a tap on the
// ninth shows Zechariah with that chapter's heading on the top line.
TEST_F(Reader, ATapOnAChapterInTheContentsPutsItsHeadingOnTheTopLine) {
  Start();
  ASSERT_EQ(g_app.currentArticle, 1);
  const uint16_t hoseaTop = CurrentPlace().offset;
  plat::WindowClassDescription c{};
  c.name = u"Modal Steps";
  c.proc = ModalStepsProc;
  plat::AddWindowClass(&c);
  plat::WindowDescription d{};
  d.className = c.name;
  d.style = plat::WinStylePopup;
  plat::Window steps = plat::OpenWindow(&d);
  ASSERT_NE(steps, nullptr);
  const uint16_t zechariah = 11, ninth = ChapterId(11, 9);
  bool opened = false, tapped = false;
  ModalSteps() = {
      [&] {
        const ContentsRow* selected = SelectedContentsRow(ContentsDialog()->list);
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(selected->id, ContentsArticle | 1) << "the title on top: the book selected";
        EXPECT_NE(selected->style & ContentsOpen, 0) << "open over its chapters";
        opened = ScrollToAndTap(ContentsArticle | zechariah, true);
      },
      [&] { tapped = ScrollToAndTap(ninth, false); },
  };
  plat::PostToWindow(steps, plat::MsgUser, 0, 0);
  Command(kCommandChooseArticle);
  ModalSteps().clear();
  plat::DisposeWindow(steps);
  ASSERT_TRUE(opened) << "Zechariah came on the page";
  ASSERT_TRUE(tapped) << "its ninth chapter came on the page";
  EXPECT_EQ(g_app.currentArticle, zechariah);
  const int32_t top = TopTextOffset(g_app.view);
  ASSERT_GE(top, 0);
  VersePlace place{};
  ASSERT_TRUE(FindVersePlace(g_app.view->text.bytes, g_app.view->text.length + 2, static_cast<uint32_t>(top), &place));
  EXPECT_TRUE(IsChapterHeading(place.record)) << "the heading is on the top line";
  EXPECT_EQ(place.chapter, 9);
  EXPECT_EQ(TopLineChapter(g_app.view), 9) << "and the contents would open there";
  Command(kCommandBack);
  EXPECT_EQ(g_app.currentArticle, 1) << "Back returns from the contents' jump";
  EXPECT_EQ(CurrentPlace().offset, hoseaTop);
}

// The File menu's About and the bar's help button both show the About box
// with the version. Without a script the headless run ends once idle, which
// takes the box down with the reader.
TEST_F(Reader, AboutAndTheHelpButtonShowTheVersion) {
  for (const bool help : {false, true}) {
    SCOPED_TRACE(help ? "help button" : "File, About");
    Start();
    std::vector<plat::DrawTextCall> calls;
    plat::SetDrawTextRecorder(&calls);
    if (help) {
      plat::SendToWindow(window_, plat::MsgHelp, 0, 0);
    } else {
      plat::SendToWindow(window_, plat::MsgCommand, kCommandAbout, 0);
    }
    plat::SetDrawTextRecorder(nullptr);
    bool version = false, caption = false;
    for (const plat::DrawTextCall& c : calls) {
      version = version || c.text == u"Version 1.84a";
      caption = caption || c.text == u"Tovanel (Vowels)";
    }
    EXPECT_TRUE(version);
    EXPECT_TRUE(caption);
    if (plat::IsLiveWindow(window_)) Close();
    plat::StopScreen();
  }
}

}  // namespace
