// The About box and the update check: the link font and the link's size,
// a click on the link opening the maker's site with the box left open, the
// update address through a stand-in opener, and a golden picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/about_box.h"
#include "platform/base/text_utf.h"
#include "platform/graphics/graphics.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialog.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "tests/common/golden.h"
#include "tests/common/stepping_dialog.h"

namespace fs = std::filesystem;

namespace {

using stepping::Step;

constexpr char16_t kOwnerClass[] = u"About Test Owner";

// The dialog's own procedure answers each message first, and stepping::AfterDialogProc then sees
// the same message. The test steps therefore act on a box that has already handled it. The value
// returned is always AboutDialogProc's own.
intptr_t SteppingProc(plat::Window w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const intptr_t r = AboutDialogProc(w, message, wParam, lParam);
  stepping::AfterDialogProc(w, message, wParam);
  return r;
}

// An opener on PATH that writes down the address it is given.
class StandInOpener {
 public:
  StandInOpener() {
    // The folder name carries the process id, so test processes running at once each get their own
    // folder and their own opened file.
    dir_ = fs::temp_directory_path() / ("tovanel-about-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    {
      std::ofstream script(dir_ / "xdg-open");
      // The script writes its first argument to opened.tmp and then renames that file to opened.
      // Opened only looks for opened, so it never reads an address that is half written.
      script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (dir_ / "opened.tmp").string() << "'\n"
             << "mv '" << (dir_ / "opened.tmp").string() << "' '" << (dir_ / "opened").string() << "'\n";
    }
    // owner_all gives the owner read, write and execute, which the shell needs in order to run the
    // script.
    fs::permissions(dir_ / "xdg-open", fs::perms::owner_all);
    // When PATH is unset, the saved value is empty. PATH then becomes the folder followed by a
    // colon, and the destructor sets it back to empty.
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Putting the folder first makes this xdg-open win over any xdg-open installed elsewhere on
    // PATH.
    setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
  }
  ~StandInOpener() {
    // PATH goes back before the folder is removed, so nothing later in the process looks up a
    // script that is gone.
    setenv("PATH", oldPath_.c_str(), 1);
    fs::remove_all(dir_);
  }
  // What the opener was given, waiting for it a while; empty when nothing.
  std::string Opened() const {
    // The opener runs in another process and may finish after the call that started it returns.
    // This loop polls 200 times at 25 ms, about five seconds in all, before giving up with an
    // empty string.
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(dir_ / "opened");
      if (in) return std::string(std::istreambuf_iterator<char>(in), {});
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return {};
  }

 private:
  fs::path dir_;
  std::string oldPath_;
};

class AboutBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a new 240 by 320 screen with an owner window. TearDown stops that screen
    // again.
    owner_ = stepping::StartScreenWithOwner(240, 320, kOwnerClass, plat::DefaultWindowProc);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override {
    stepping::Steps().clear();
    plat::StopScreen();
  }
  intptr_t Run(std::vector<Step> steps) {
    stepping::Begin(std::move(steps));
    const intptr_t r = plat::RunDialogResource(kAboutDialogId, owner_, SteppingProc, 0);
    // A box that closes before its queue is used up leaves some steps unrun, and this check
    // reports it.
    EXPECT_EQ(stepping::StepsRun(), stepping::Steps().size()) << "every step ran";
    return r;
  }
  plat::Window owner_ = nullptr;
};

TEST(UpdateCheck, TheAddressNamesPlatformProductAndVersion) {
  char16_t address[kUpdateAddressUnits];
  // MakeUpdateAddress fills a buffer of kUpdateAddressUnits UTF-16 units and returns true when it
  // succeeds.
  ASSERT_TRUE(MakeUpdateAddress(address));
  const std::string expected =
      plat::Utf16ToUtf8(VendorSite()) + "/cgi-bin/upgrade?p=arm/Corvanta/Tovanel+%28Vowels%29&v=1.84a";
  EXPECT_EQ(plat::Utf16ToUtf8(address), expected);

  StandInOpener opener;
  // CheckForUpdates is called with no owner window. The address it hands to xdg-open must equal
  // the one MakeUpdateAddress built.
  CheckForUpdates(nullptr);
  EXPECT_EQ(opener.Opened(), expected);
}

TEST_F(AboutBoxTest, TheLinkFontIsBoldAndUnderlinedAndTheLinkHugsItsText) {
  struct Case {
    const char16_t* face;
    int32_t height;
    std::u16string expectFace;
    int32_t expectHeight;
  };
  const Case cases[] = {
      {u"DejaVu Serif", -15, u"DejaVu Serif", -15},  // both kept
      {u"DejaVu Sans", 0, u"DejaVu Sans", -13},      // ten points at 96 pixels an inch
      {u"", 12, u"Tahoma", 12},                      // a face named when there is none
  };
  // A single step runs every case against the same open box, so each case resets the button's font
  // and deletes what it made.
  Run({[&](plat::Window w) {
    plat::Window link = plat::DialogItem(w, kLinkButtonId);
    ASSERT_NE(link, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(plat::Utf16ToUtf8(c.face));
      plat::FontDescription given{};
      // The terminator is not copied. The face stays terminated only because given is
      // zero-initialized, and the empty face copies nothing, which leaves faceName empty.
      std::char_traits<char16_t>::copy(given.faceName, c.face, std::char_traits<char16_t>::length(c.face));
      given.height = c.height;
      plat::Font* buttonFont = plat::CreateFontFromDescription(&given);
      ASSERT_NE(buttonFont, nullptr);
      // The button gets its font before PrepareLinkButton is called. The expected face and height
      // in each case are checked against the link font built from it.
      plat::SendToWindow(link, plat::MsgSetFont, reinterpret_cast<uintptr_t>(buttonFont), 0);
      plat::Font* font = PrepareLinkButton(w);
      ASSERT_NE(font, nullptr);
      plat::FontDescription made{};
      ASSERT_TRUE(plat::DescribeFont(font, &made));
      EXPECT_EQ(std::u16string(made.faceName), c.expectFace);
      EXPECT_EQ(made.height, c.expectHeight);
      EXPECT_EQ(made.underline, 1);
      EXPECT_EQ(made.weight, 800);

      // The button is the text's size and an edge on each side.
      plat::DeviceContext* dc = plat::AcquireWindowDC(link);
      plat::SelectFont(dc, font);
      char16_t text[100] = {};
      const int32_t n = plat::ItemText(w, kLinkButtonId, text, 100);
      plat::Size size{};
      plat::GetTextExtent(dc, text, n, &size);
      plat::ReturnWindowDC(link, dc);
      plat::Rect r{};
      ASSERT_TRUE(plat::WindowPlacement(link, &r));
      // The 4 is an edge of 2 on each side. For example, text measuring 60 by 13 needs a button of
      // 64 by 17.
      EXPECT_EQ(r.right - r.left, size.cx + 4);
      EXPECT_EQ(r.bottom - r.top, size.cy + 4);

      // The button drops its font before both fonts are deleted, so it never holds a deleted font.
      plat::SendToWindow(link, plat::MsgSetFont, 0, 0);
      plat::DeleteFont(font);
      plat::DeleteFont(buttonFont);
    }
  }});
}

TEST_F(AboutBoxTest, ClickingTheLinkOpensTheSiteAndLeavesTheBoxOpen) {
  StandInOpener opener;
  const intptr_t r = Run({
      [](plat::Window w) {
        EXPECT_NE(AboutLinkFont(), nullptr);
        char16_t text[100] = {};
        plat::ItemText(w, kLinkButtonId, text, 100);
        EXPECT_EQ(std::u16string(text), VendorSiteShown()) << "the link shows the site the build names";
        plat::Rect r{};
        ASSERT_TRUE(plat::WindowPlacement(plat::DialogItem(w, kLinkButtonId), &r));
        int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        // The centre is taken in the dialog's client coordinates. It is turned into screen
        // coordinates because the stylus calls take screen points.
        ASSERT_TRUE(plat::ClientPointToScreen(w, &x, &y));
        plat::InputStylusDown(x, y);
        plat::InputStylusUp(x, y);
      },
      [&](plat::Window w) {
        // This step runs only after the click has been handled. Opened still waits, because the
        // opener finishes on its own.
        EXPECT_EQ(opener.Opened(), plat::Utf16ToUtf8(VendorSite()));
        EXPECT_TRUE(plat::IsLiveWindow(w)) << "the box stays open";
      },
  });
  // The box ended when its steps ran out, not from any result the click gave it.
  EXPECT_EQ(r, stepping::kStepsDone) << "the click did not end the box";
  EXPECT_EQ(AboutLinkFont(), nullptr) << "the link font went with the box";
}

TEST_F(AboutBoxTest, LooksAsDrawn) {
  // LetPaintsThrough comes first so that painting is finished before the screen surface is
  // compared with the golden picture.
  Run({stepping::LetPaintsThrough, [](plat::Window) { ExpectGolden(plat::ScreenSurface(), "tests/dialogs/golden", "about_240x320"); }});
}

}  // namespace
