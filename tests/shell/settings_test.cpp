/*
 * Tests the settings store, which keeps program state in a REGEDIT4-style text file under one
 * current-user section and loads it into the g_app globals. Each test gets a private folder, and
 * SetUp points the store at a file there through TOVANEL_REGISTRY. SetUp also clears the globals,
 * resets the store, silences message boxes and empties the message queue, so results from one test
 * cannot leak into the next. The tests cover reading values of each stored type, writing at exit,
 * running out of memory through plat::MemFailAfter, and reporting failed saves and unreadable
 * files.
 */
#include "shell/services/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/base/message_box.h"
#include "platform/desktop/registry.h"
#include "platform/window/window.h"
#include "shell/state/app_globals.h"
#include "shell/state/out_of_memory.h"

namespace fs = std::filesystem;

namespace {

// Fixture whose folder name joins the process id and the test name, so parallel runs and different
// tests never share a file.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tovanel-settings-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removes leftovers from an earlier run with the same process id and test name before the
    // folder is recreated empty.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The file's folder must be the user's own, whatever the umask.
    fs::permissions(dir_, fs::perms::owner_all);
    file_ = (dir_ / "registry.reg").string();
    setenv("TOVANEL_REGISTRY", file_.c_str(), 1);
    ClearAppGlobals();
    // Saving runs once per process, as SaveRunsOncePerProcess shows, so the store must be reset
    // before each test can save again.
    ResetSettingsStoreForTest();
    plat::SetMessageBoxEcho(false);
    plat::TakeShownMessages();
    // Discards quit requests left by an earlier test, so that DrainQueue later reports only what
    // this test posted.
    DrainQueue();
  }
  void TearDown() override {
    // Tests pass -1 to end injected allocation failures; doing it here as well restores normal
    // allocation when an assertion ends a test early.
    plat::MemFailAfter(-1);
    FreeBookmarks();
    DrainQueue();
    unsetenv("TOVANEL_REGISTRY");
    fs::remove_all(dir_);
  }

  // Removes every pending message and reports whether any of them was a quit request; the loop
  // keeps draining after a quit is seen.
  static bool DrainQueue() {
    bool quit = false;
    plat::Message msg{};
    while (plat::PollMessage(&msg, nullptr, 0, 0, true)) quit = quit || msg.message == plat::MsgQuit;
    return quit;
  }
  // Replaces the whole file with the header, the program's section line, and then the given value
  // lines.
  void Store(const std::string& values) const {
    std::ofstream(file_) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\n"
                         << values;
  }
  std::string FileText() const {
    std::ifstream in(file_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The file without the line that every start rewrites.
  std::string StoredSettings() const {
    // Splits on newlines; a last line without one is still kept and gets a newline added, so two
    // texts compare equal whether or not the file ended with one.
    std::string text = FileText(), out;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      std::string line = text.substr(start, end - start);
      // rfind with position 0 only matches at the start, so this drops exactly the lines that
      // begin with the Program Path name.
      if (line.rfind("\"Program Path\"", 0) != 0) out += line + "\n";
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return out;
  }

  fs::path dir_;
  std::string file_;
};

TEST_F(Settings, StoredValuesAreReadAsTheirTypesSay) {
  // Each case is a file body and a check on the globals after loading it. Derived cases:
  // LastPosition 0x11170, which is 70000, reads as 4464, that is 70000 − 65536. FontSize dword
  // 0xc8 (200) is kept, while 0x1f4 (500) and 0xfffffffb become 0. Lesson given as the text
  // "31767" or as 0xfc7e falls back to 1.
  struct Case {
    const char* stored;
    void (*check)();
  } cases[] = {
      {"", [] {
         EXPECT_EQ(g_app.fontChoice.faceName[0], 0);
         EXPECT_EQ(g_app.fontChoice.size, 0);
         EXPECT_EQ(g_app.fontChoice.asciiBase, 1488);
         EXPECT_EQ(g_app.displayFlags, 0xD1140040u);
         EXPECT_EQ(g_app.currentArticle, 0);
         EXPECT_EQ(g_app.savedTopLine, 0);
         EXPECT_EQ(g_app.bookmarkCount, 0u);
         EXPECT_EQ(g_app.searchString[0], 0);
       }},
      {"\"FontSize\"=\"18\"\n", [] { EXPECT_EQ(g_app.fontChoice.size, 18); }},
      {"\"FontSize\"=\"\"\n", [] { EXPECT_EQ(g_app.fontChoice.size, 0); }},
      {"\"FontSize\"=\"1a\"\n", [] { EXPECT_EQ(g_app.fontChoice.size, 59); }},
      {"\"Flags\"=dword:00000000\n", [] { EXPECT_EQ(g_app.displayFlags, 0u); }},
      {"\"LastPosition\"=dword:00011170\n", [] { EXPECT_EQ(g_app.savedTopLine, 4464); }},
      {"\"Lesson\"=dword:00000007\n", [] { EXPECT_EQ(g_app.currentArticle, 7); }},
      // Numbers that name no article: article 1 from its beginning.
      {"\"Lesson\"=dword:00000000\n\"LastPosition\"=dword:00000032\n", [] {
         // Lesson 0 and, in the next case, 0x0d (13) are both outside the accepted range, so the
         // article becomes 1 and the stored position 0x32 is dropped.
         EXPECT_EQ(g_app.currentArticle, 1);
         EXPECT_EQ(g_app.savedTopLine, 0);
       }},
      {"\"Lesson\"=dword:0000000d\n\"LastPosition\"=dword:00000032\n", [] {
         EXPECT_EQ(g_app.currentArticle, 1);
         EXPECT_EQ(g_app.savedTopLine, 0);
       }},
      {"\"Lesson\"=\"31767\"\n", [] { EXPECT_EQ(g_app.currentArticle, 1); }},
      {"\"Lesson\"=dword:0000fc7e\n", [] { EXPECT_EQ(g_app.currentArticle, 1); }},
      {"\"Lesson\"=dword:0000000c\n\"LastPosition\"=dword:00000032\n", [] {
         // 0x0c, that is 12, is accepted, and so is its position 0x32, which is 50.
         EXPECT_EQ(g_app.currentArticle, 12);
         EXPECT_EQ(g_app.savedTopLine, 50);
       }},
      {"\"FontSize\"=dword:000000c8\n", [] { EXPECT_EQ(g_app.fontChoice.size, 200); }},
      {"\"FontSize\"=dword:000001f4\n", [] { EXPECT_EQ(g_app.fontChoice.size, 0); }},
      {"\"FontSize\"=dword:fffffffb\n", [] { EXPECT_EQ(g_app.fontChoice.size, 0); }},
      {"\"FontName\"=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\"\n", [] {
         // Thirty-six characters are stored and the first 31 are read.
         EXPECT_EQ(std::u16string(g_app.fontChoice.faceName), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
       }},
      {"\"SearchString\"=hex:61,62,63,64,65,66,67,68,69,6a,6b,6c,6d,6e,6f,70,71,72,73,74,75,76,77,78,"
       "79,7a,61,62,63,64,65,66,67,68,69,6a,6b,6c,6d,6e\n",
       [] {
         // Forty bytes are stored with no zero, and the first 33 are read.
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_app.searchString)),
                   "abcdefghijklmnopqrstuvwxyzabcdefg");
       }},
      {"\"Bookmarks\"=hex:03,00,0c,00,00,00\n", [] {
         // The bytes are little-endian 16-bit units, 3 and 12, followed by a zero unit that ends
         // the list and is not counted.
         EXPECT_EQ(g_app.bookmarkCount, 2u);
         EXPECT_EQ(g_app.bookmarks[0], 3);
         EXPECT_EQ(g_app.bookmarks[1], 12);
         g_app.currentArticle = 12;
         EXPECT_EQ(IsBookmarked(), 1);
         g_app.currentArticle = 4;
         EXPECT_EQ(IsBookmarked(), 0);
       }},
      // Not written by this program: no terminating unit, an odd size.
      {"\"Bookmarks\"=hex:05,00,06\n", [] {
         // The bytes 05,00 give 5, and the lone trailing 06 is still read as 6, which makes two
         // bookmarks.
         EXPECT_EQ(g_app.bookmarkCount, 2u);
         g_app.currentArticle = 5;
         EXPECT_EQ(IsBookmarked(), 1);
         g_app.currentArticle = 6;
         EXPECT_EQ(IsBookmarked(), 1);
       }},
      {"\"Bookmarks\"=hex:\n", [] {
         EXPECT_EQ(g_app.bookmarkCount, 0);
         g_app.currentArticle = 1;
         EXPECT_EQ(IsBookmarked(), 0);
       }},
  };
  // The bookmarks and globals are cleared between cases; otherwise one case's list would still be
  // there when the next case is checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    FreeBookmarks();
    ClearAppGlobals();
    Store(c.stored);
    LoadSettings();
    c.check();
  }
  // Every load writes the Program Path line, whatever else the file held.
  EXPECT_NE(FileText().find("\"Program Path\"=\""), std::string::npos);
  // No input in the table, however malformed, shows a message box.
  EXPECT_TRUE(plat::TakeShownMessages().empty());
}

TEST_F(Settings, ExitWritesWhatIsSetAndNeverErases) {
  Store("\"SearchString\"=hex:61,62,00\n\"FontName\"=\"Ezra SIL\"\n\"FontSize\"=dword:00000014\n"
        "\"Lesson\"=dword:00000003\n\"Bookmarks\"=hex:03,00,00,00\n");
  LoadSettings();
  // Empty or 0 at exit: the stored values stay.
  g_app.searchString[0] = 0;
  g_app.fontChoice.faceName[0] = 0;
  g_app.fontChoice.size = 0;
  g_app.currentArticle = 0;
  // Toggles one flag so that the flags differ from the default and must be written out.
  g_app.displayFlags ^= FlagReverse;
  SaveSettingsAndQuit();
  EXPECT_TRUE(DrainQueue()) << "the quit request is posted";

  // Clearing the globals and resetting the store makes the second load read only what the file
  // holds, as a fresh start would.
  ClearAppGlobals();
  ResetSettingsStoreForTest();
  LoadSettings();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_app.searchString)), "ab");
  EXPECT_EQ(std::u16string(g_app.fontChoice.faceName), u"Ezra SIL");
  EXPECT_EQ(g_app.fontChoice.size, 20);
  EXPECT_EQ(g_app.currentArticle, 3);
  EXPECT_EQ(g_app.displayFlags, kDefaultDisplayFlags ^ FlagReverse);
  // The list hex:03,00,00,00 holds one unit before its terminator.
  EXPECT_EQ(g_app.bookmarkCount, 1);
  // The maker key is read, never written.
  plat::RegKey* key = nullptr;
  ASSERT_EQ(plat::RegOpenKey(plat::RegRootCurrentUser, kMakerKey, plat::RegAccessRead, &key), plat::RegOk);
  for (const char16_t* name : {u"IgnoreActivate", u"FullScreen", u"AllowSipInHebrewSearch",
                               u"MenuBarOnBottom", u"SurroundingGutter"}) {
    uint32_t type = 0, size = 0;
    // A null data pointer asks only for type and size; RegNotFound shows that no value with this
    // name was ever written.
    EXPECT_EQ(plat::RegQueryValue(key, name, &type, nullptr, &size), plat::RegNotFound);
    // When the value is absent, ReadNumberSetting returns the default it was given, here -7.
    EXPECT_EQ(ReadNumberSetting(kMakerKey, name, -7), -7);
  }
  plat::RegCloseKey(key);
}

TEST_F(Settings, SaveRunsOncePerProcess) {
  LoadSettings();
  g_app.currentArticle = 4;
  SaveSettingsAndQuit();
  const std::string first = FileText();
  g_app.currentArticle = 9;
  SaveSettingsAndQuit();
  // The second call changed the article but wrote nothing, so the file stays byte for byte the
  // same.
  EXPECT_EQ(FileText(), first);
}

// Memory running out while the settings load ends the program without
// replacing any stored value by one that was never read.
TEST_F(Settings, RunningOutOfMemoryWhileLoadingKeepsTheStoredValues) {
  const std::string stored =
      "\"FontName\"=\"Frank Ruehl CLM\"\n\"SearchString\"=hex:61,00\n\"FontSize\"=\"24\"\n"
      "\"Flags\"=\"3\"\n\"Lesson\"=dword:00000002\n\"Bookmarks\"=hex:02,00,00,00\n";
  // n is the number of allocations allowed before the next one fails; n grows until a load
  // finishes without showing a message, and the assertion at the end caps it at 100.
  for (long n = 0;; ++n) {
    SCOPED_TRACE(n);
    Store(stored);
    // Taken without the Program Path line, because that line is rewritten on every start even when
    // the load fails.
    const std::string before = StoredSettings();
    FreeBookmarks();
    ClearAppGlobals();
    ResetSettingsStoreForTest();
    plat::MemFailAfter(n);
    LoadSettings();
    plat::MemFailAfter(-1);
    auto shown = plat::TakeShownMessages();
    const bool quit = DrainQueue();
    if (shown.empty()) {
      // Every allocation succeeded: the load is complete.
      EXPECT_FALSE(quit);
      EXPECT_EQ(g_app.fontChoice.size, 24);
      break;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"There is not enough memory, aborting");
    EXPECT_EQ(shown[0].caption, u"Error");
    EXPECT_EQ(shown[0].flags, 16u);
    EXPECT_TRUE(quit);
    EXPECT_EQ(StoredSettings(), before);
    // Frees whatever part of the bookmark list the interrupted load built, before the next round.
    FreeBookmarks();
    ASSERT_LT(n, 100);
  }
}

TEST_F(Settings, RunningOutOfMemoryLaterSavesAndEnds) {
  LoadSettings();
  g_app.currentArticle = 6;
  plat::MemFailAfter(0);
  // AllocOrAbort returns null on failure and also shows the message, posts a quit and saves the
  // settings; the Lesson read below proves the save.
  EXPECT_EQ(AllocOrAbort(64), nullptr);
  plat::MemFailAfter(-1);
  ASSERT_EQ(plat::TakeShownMessages().size(), 1u);
  EXPECT_TRUE(DrainQueue());
  EXPECT_EQ(ReadProgramNumber(u"Lesson", 0), 6);
  // With failures ended, the same call succeeds again.
  void* block = AllocOrAbort(64);
  EXPECT_NE(block, nullptr);
  plat::MemFree(block);
}

// The hook lambda captures nothing, so it counts replacements in this namespace-scope variable.
int g_replacements = 0;

// The values of the exit change in one replacement of the file, and lines
// the reader does not know stay where they were.
TEST_F(Settings, ExitIsOneWriteThatKeepsEveryOtherLine) {
  // The file holds a comment line, a deletion line ("Old"=-), and a second section under another
  // root that also has a Lesson value; all of these must survive the save.
  std::ofstream(file_) << "REGEDIT4\n; my settings\n\n"
                          "[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\n"
                          "\"Lesson\"=dword:00000002\n; after the lesson\n\"Old\"=-\n"
                          "\"LastPosition\"=dword:00000010\n"
                          "[HKEY_LOCAL_MACHINE\\Elsewhere]\n\"Lesson\"=dword:00000001\n";
  LoadSettings();
  g_app.currentArticle = 5;
  g_app.fontChoice.size = 18;
  g_replacements = 0;
  plat::SetRegistryBeforeReplaceHook([] { ++g_replacements; });
  SaveSettingsAndQuit();
  plat::SetRegistryBeforeReplaceHook(nullptr);
  EXPECT_EQ(g_replacements, 1);
  const std::string text = FileText();
  std::size_t at = 0;
  // Each search starts at the previous match, so the kept blocks must appear in this order as well
  // as be present.
  for (const char* kept : {"REGEDIT4\n; my settings\n\n", "\"Lesson\"=dword:00000005\n; after the lesson\n\"Old\"=-\n",
                           "[HKEY_LOCAL_MACHINE\\Elsewhere]\n\"Lesson\"=dword:00000001\n"}) {
    at = text.find(kept, at);
    ASSERT_NE(at, std::string::npos) << kept << "\nin\n" << text;
  }
  // The font size 18 is written as dword 0x12.
  EXPECT_NE(text.find("\"FontSize\"=dword:00000012\n"), std::string::npos);
  EXPECT_EQ(text.find("\"Bookmarks\""), std::string::npos) << "a list nobody changed is not written";
}

TEST_F(Settings, AFailedSaveIsToldInOneLineAndLeavesTheFile) {
  struct Case {
    const char* what;
    void (*spoil)(const fs::path& dir, const fs::path& file);
    const char* reason;
  } cases[] = {
      {"a folder where the file should be",
       [](const fs::path&, const fs::path& file) {
         fs::remove(file);
         fs::create_directory(file);
       }, "folder"},
      {"a folder others may write to",
       [](const fs::path& dir, const fs::path&) { fs::permissions(dir, fs::perms::others_write, fs::perm_options::add); },
       "not the user's own"},
  };
  // The two cases share the folder, so each round first takes back the others-write permission and
  // removes the file or folder the previous round left at the file's path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeBookmarks();
    ClearAppGlobals();
    ResetSettingsStoreForTest();
    fs::permissions(dir_, fs::perms::others_write, fs::perm_options::remove);
    fs::remove_all(file_);
    LoadSettings();
    c.spoil(dir_, file_);
    // A spoiled path that is a folder has no text to compare, so before stays empty and the check
    // below is skipped.
    const std::string before = fs::is_regular_file(file_) ? FileText() : "";
    g_app.currentArticle = 3;
    ::testing::internal::CaptureStderr();
    SaveSettingsAndQuit();
    const std::string err = ::testing::internal::GetCapturedStderr();
    DrainQueue();
    // The failure is reported on exactly one line of standard error, which names the file and the
    // reason.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(file_), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    if (fs::is_regular_file(file_)) {
      EXPECT_EQ(FileText(), before);
    }
  }
  // Leaves the folder's permissions as SetUp set them.
  fs::permissions(dir_, fs::perms::others_write, fs::perm_options::remove);
}

TEST_F(Settings, AnUnreadableFileIsToldOnce) {
  std::ofstream(file_) << "not settings at all\n";
  LoadSettings();
  TellUnreadableSettings(nullptr);
  auto shown = plat::TakeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find(u"could not be read"), std::u16string::npos);
  // The message includes a name beginning with the settings file's name plus ".corrupt-".
  EXPECT_NE(shown[0].text.find(u"registry.reg.corrupt-"), std::u16string::npos);
  // A second call for the same unreadable file shows nothing.
  TellUnreadableSettings(nullptr);
  EXPECT_TRUE(plat::TakeShownMessages().empty());
}

}  // namespace
