// The reader as users start it: the program file, run headless from a
// script, with a second copy, `--close`, and without a display.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/screen.h"
#include "shell/services/command_ids.h"

namespace fs = std::filesystem;

namespace {

// A script's line that sends the main window `command`.
std::string ScriptCommand(uint16_t command) { return "command " + std::to_string(command) + "\n"; }

struct Process {
  pid_t pid = -1;
  std::string errPath;
};

class ReaderProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tovanel-process-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
  }
  void TearDown() override {
    for (Process& p : started_) {
      if (p.pid > 0) {
        kill(p.pid, SIGKILL);
        waitpid(p.pid, nullptr, 0);
      }
    }
    fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Starts the program with its registry and its instance folder in this
  // test's folder; `noDisplay` also takes every display away; a limit (in
  // KiB) caps its address space.
  Process Spawn(const std::vector<std::string>& args, bool noDisplay = false, long limitKiB = 0) {
    Process p;
    p.errPath = Path("stderr-" + std::to_string(started_.size()));
    const std::string registry = Path("registry.reg"), run = Path("run");
    p.pid = fork();
    if (p.pid == 0) {
      setenv("TOVANEL_REGISTRY", registry.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
      if (noDisplay) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
      }
      if (!freopen(p.errPath.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(127);
      if (limitKiB > 0) {
        const rlimit limit{static_cast<rlim_t>(limitKiB) * 1024, static_cast<rlim_t>(limitKiB) * 1024};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
      }
      std::vector<char*> argv{const_cast<char*>(TOVANEL_PROGRAM)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(TOVANEL_PROGRAM, argv.data());
      _exit(127);
    }
    started_.push_back(p);
    return p;
  }
  // The exit status, or -1 when it did not end within `seconds`.
  int Wait(Process* p, int seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(p->pid, &status, WNOHANG) == p->pid) {
        for (Process& q : started_) {
          if (q.pid == p->pid) q.pid = -1;
        }
        p->pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  int Run(const std::vector<std::string>& args, bool noDisplay = false) {
    Process p = Spawn(args, noDisplay);
    return Wait(&p);
  }
  // Waits until the running copy has claimed its socket; its path.
  std::string WaitForRunningCopy() {
    for (int i = 0; i < 500; ++i) {
      for (const auto& entry : fs::recursive_directory_iterator(dir_ / "run")) {
        if (entry.is_socket()) return entry.path().string();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
  }

  // Waits until `path` exists (a screenshot a script takes once the lines
  // before it have run); whether it came within ten seconds.
  static bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 500; ++i) {
      if (fs::exists(path)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  fs::path dir_;
  std::vector<Process> started_;
};

TEST_F(ReaderProcess, AScriptPagesTheArticleAndTheExitSavesThePosition) {
  Write("registry.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\n"
                        "\"Lesson\"=dword:00000002\n\"FontName\"=\"DejaVu Sans\"\n");
  const std::string shot0 = Path("first.png"), shot1 = Path("paged.png");
  const std::string script = Write("page.txt", "screenshot " + shot0 + "\nkey PageDown\nscreenshot " + shot1 + "\n");
  EXPECT_EQ(Run({"--headless", "--screen", "240x320", "--script", script}), 0) << Read(Path("stderr-0"));
  ASSERT_TRUE(fs::exists(shot0));
  ASSERT_TRUE(fs::exists(shot1));
  EXPECT_NE(Read(shot0), Read(shot1)) << "Page Down changed the screen";
  const std::string registry = Read(Path("registry.reg"));
  EXPECT_NE(registry.find("\"Lesson\"=dword:00000002"), std::string::npos) << registry;
  EXPECT_NE(registry.find("\"LastPosition\"=dword:"), std::string::npos) << registry;
  EXPECT_EQ(registry.find("\"LastPosition\"=dword:00000000"), std::string::npos) << registry;
}

// The contents from a script: Choose Article opens them, a tap on the seventh
// title shows article 7, and the exit saves it.
TEST_F(ReaderProcess, AScriptChoosesAnArticleFromTheContents) {
  Write("registry.reg",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\n"
        "\"Lesson\"=dword:00000002\n\"FontName\"=\"Frank Ruehl CLM\"\n\"FontSize\"=dword:00000014\n");
  // A font asked for by a positive height is that many pixels from ascent to
  // descent, and rows are as tall as their font. The dialog fills the screen
  // under its caption; titles end 13 pixels left of the scroll bar's room.
  // Joel, the current book, is open over its four chapters: the eleventh
  // row is Nahum.
  const int32_t rowHeight = 20;
  constexpr int32_t kCaption = 24, kBorder = 1, kScrollBar = 16;
  const int32_t clientTop = kCaption + kBorder;
  const int32_t y = clientTop + (6 + 4) * rowHeight + rowHeight / 2;
  const int32_t x = kBorder + 240 - 2 * kBorder - kScrollBar - 13 - 4;
  const std::string shot = Path("contents.png");
  const std::string script = Write("choose.txt", ScriptCommand(kCommandChooseArticle) + "screenshot " + shot +
                                                     "\ntap " + std::to_string(x) + " " + std::to_string(y) +
                                                     "\nquit\n");
  EXPECT_EQ(Run({"--headless", "--screen", "240x320", "--script", script}), 0) << Read(Path("stderr-0"));
  EXPECT_TRUE(fs::exists(shot)) << "the dialog was up for the screenshot";
  const std::string registry = Read(Path("registry.reg"));
  EXPECT_NE(registry.find("\"Lesson\"=dword:00000007"), std::string::npos) << registry;
}

// Settings with only a face: not a first start, so no font chooser comes up.
constexpr char kFaceOnly[] =
    "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\n\"FontName\"=\"DejaVu Sans\"\n";

// A dword the exit wrote, or -1 when it is missing.
long SavedNumber(const std::string& registry, const std::string& name) {
  const std::string key = "\"" + name + "\"=dword:";
  const std::size_t at = registry.find(key);
  return at == std::string::npos ? -1 : std::stol(registry.substr(at + key.size(), 8), nullptr, 16);
}

// A first start (no face stored) opens the font chooser over article 1; the
// exit keeps a confirmed choice, and a cancelled one leaves the face unset.
TEST_F(ReaderProcess, AFirstStartAsksForTheFontAndTheExitKeepsIt) {
  const std::string shot = Path("chooser.png");
  // The sizes list, its first size (10), OK.
  const std::string pick = Write("pick.txt", "screenshot " + shot + "\nkey Tab\nkey Down\nkey Enter\nquit\n");
  EXPECT_EQ(Run({"--headless", "--screen", "240x320", "--script", pick}), 0) << Read(Path("stderr-0"));
  EXPECT_TRUE(fs::exists(shot)) << "the chooser was up before anything else ran";
  std::string registry = Read(Path("registry.reg"));
  EXPECT_NE(registry.find("\"FontName\"=\""), std::string::npos) << registry;
  EXPECT_EQ(SavedNumber(registry, "FontSize"), 10) << registry;
  EXPECT_EQ(SavedNumber(registry, "FontAsciiBase"), 1488) << registry;
  EXPECT_EQ(SavedNumber(registry, "Lesson"), 1) << registry;

  fs::remove(Path("registry.reg"));
  const std::string cancel = Write("cancel.txt", "key Escape\nquit\n");
  EXPECT_EQ(Run({"--headless", "--screen", "240x320", "--script", cancel}), 0) << Read(Path("stderr-1"));
  registry = Read(Path("registry.reg"));
  EXPECT_EQ(registry.find("\"FontName\""), std::string::npos) << registry;
  EXPECT_EQ(SavedNumber(registry, "FontAsciiBase"), 1488) << registry;
}

constexpr char kLessonThreeInFrankRuehl[] =
    "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\n"
    "\"Lesson\"=dword:00000003\n\"FontName\"=\"Frank Ruehl CLM\"\n\"FontSize\"=dword:00000014\n";

// Font from a script: the next family and the next size by keys, the base
// "224" by a tap, Enter. The page is drawn anew and the exit keeps the choice.
TEST_F(ReaderProcess, TheFontCommandChangesTheTextAndTheExitKeepsIt) {
  Write("registry.reg", kLessonThreeInFrankRuehl);
  // The chooser fills the screen under its caption; "224" stands in the
  // right third of the client, 24 pixels down.
  constexpr int32_t kCaption = 24, kBorder = 1;
  const int32_t clientWidth = 240 - 2 * kBorder, w = clientWidth - 14, d = 2 * w / 3;
  const int32_t x = kBorder + d + 7 + 6, y = kCaption + kBorder + 24 + 5;
  const std::string before = Path("before.png"), after = Path("after.png");
  const std::string script =
      Write("font.txt", "screenshot " + before + "\n" + ScriptCommand(kCommandFont) +
                            "key Down\nkey Tab\nkey Down\ntap " + std::to_string(x) + " " +
                            std::to_string(y) + "\nkey Enter\nscreenshot " + after + "\nquit\n");
  EXPECT_EQ(Run({"--headless", "--screen", "240x320", "--script", script}), 0) << Read(Path("stderr-0"));
  ASSERT_TRUE(fs::exists(before));
  ASSERT_TRUE(fs::exists(after));
  EXPECT_NE(Read(before), Read(after)) << "the page was drawn in the new face";
  const std::string registry = Read(Path("registry.reg"));
  EXPECT_NE(registry.find("\"FontName\"=\""), std::string::npos) << registry;
  EXPECT_EQ(registry.find("\"FontName\"=\"Frank Ruehl CLM\""), std::string::npos) << registry;
  EXPECT_EQ(SavedNumber(registry, "FontSize"), 22) << registry;
  EXPECT_EQ(SavedNumber(registry, "FontAsciiBase"), 224) << registry;
}

// The search dialog from a script: a word typed into its edit and Enter
// show the one place holding it, and the exit saves the article and the
// pattern (display order: yod, tav, mem, alef).
TEST_F(ReaderProcess, TheSearchDialogShowsTheMatchAndTheExitSavesIt) {
  Write("registry.reg", kLessonThreeInFrankRuehl);
  const std::string shot = Path("found.png");
  const std::string script =
      Write("search.txt",
            ScriptCommand(kCommandSearch) + "text אמתי\nkey Enter\nscreenshot " + shot + "\nquit\n");
  EXPECT_EQ(Run({"--headless", "--screen", "240x320", "--script", script}), 0) << Read(Path("stderr-0"));
  EXPECT_TRUE(fs::exists(shot));
  const std::string registry = Read(Path("registry.reg"));
  EXPECT_EQ(SavedNumber(registry, "Lesson"), 5) << registry;
  EXPECT_NE(registry.find("\"SearchString\"=hex:6a,7b,6f,61,00"), std::string::npos) << registry;
}

// F3 goes on to the next place holding the word.
TEST_F(ReaderProcess, SearchAgainMovesToTheNextMatch) {
  const std::string first = ScriptCommand(kCommandSearch) + "text לאמר\nkey Enter\n";
  long places[2][2] = {};
  for (int run = 0; run < 2; ++run) {
    Write("registry.reg", kLessonThreeInFrankRuehl);
    const std::string script = Write("search.txt", first + (run ? "key F3\n" : "") + "quit\n");
    EXPECT_EQ(Run({"--headless", "--screen", "240x320", "--script", script}), 0)
        << Read(Path("stderr-" + std::to_string(run)));
    const std::string registry = Read(Path("registry.reg"));
    places[run][0] = SavedNumber(registry, "Lesson");
    places[run][1] = SavedNumber(registry, "LastPosition");
    ASSERT_GT(places[run][0], 0) << registry;
    ASSERT_GE(places[run][1], 0) << registry;
  }
  EXPECT_TRUE(places[0][0] != places[1][0] || places[0][1] < places[1][1])
      << "first " << places[0][0] << ":" << places[0][1] << ", again " << places[1][0] << ":" << places[1][1];
}

// The desktop's keys and wheel from scripts, each seen in what the exit
// keeps: Space pages as Page Down does, a wheel notch moves three lines,
// Ctrl with plus, minus or the wheel steps through the chooser's sizes (from
// 20, between 10 and 72), and Alt+F, Alt+G and F10 open the menus, whose
// letters then choose (Re&verse, &Next Article); the letters alone do not.
TEST_F(ReaderProcess, DesktopKeysAndTheWheel) {
  const std::string lessonThree = kLessonThreeInFrankRuehl;
  const std::string largest = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\n"
                              "\"Lesson\"=dword:00000003\n\"FontName\"=\"Frank Ruehl CLM\"\n"
                              "\"FontSize\"=dword:00000048\n";
  auto run = [&](const std::string& registry, const std::string& lines) {
    Write("registry.reg", registry);
    const std::string script = Write("keys.txt", lines + "quit\n");
    const int status = Run({"--headless", "--screen", "240x320", "--script", script});
    EXPECT_EQ(status, 0) << lines << Read(Path("stderr-" + std::to_string(started_.size() - 1)));
    return Read(Path("registry.reg"));
  };
  // A page is as long as the lines drawn on it: Space is compared with the
  // page keys over the same pages.
  const long page = SavedNumber(run(lessonThree, "key PageDown\n"), "LastPosition");
  const long downDownUp =
      SavedNumber(run(lessonThree, "key PageDown\nkey PageDown\nkey PageUp\n"), "LastPosition");
  ASSERT_GT(page, 3);
  ASSERT_GT(downDownUp, 3);
  const long reversed = 0xD1140040L ^ 0x800L;
  struct Case {
    std::string start, script, value;
    long expected;
  } cases[] = {
      {lessonThree, "key Space\n", "LastPosition", page},
      {lessonThree, "key Space\nkey Space\nkey Shift+Space\n", "LastPosition", downDownUp},
      {lessonThree, "wheel -1\n", "LastPosition", 3},
      {lessonThree, "wheel -2\nwheel 1\n", "LastPosition", 3},
      {lessonThree, "key Ctrl+Plus\n", "FontSize", 22},
      {lessonThree, "key Ctrl+Minus\nkey Ctrl+Minus\n", "FontSize", 16},
      {lessonThree, "wheel 1 Ctrl\n", "FontSize", 22},
      {lessonThree, "wheel -2 Ctrl\n", "FontSize", 16},
      {lessonThree, "wheel -1 Ctrl\n", "LastPosition", 0},
      {largest, "key Ctrl+Plus\n", "FontSize", 72},
      {largest, "wheel -20 Ctrl\n", "FontSize", 10},
      {kFaceOnly, "key Ctrl+Plus\n", "FontSize", 18},
      {lessonThree, "key Alt+G\nkey N\n", "Lesson", 4},
      {lessonThree, "key Alt+F\nkey V\n", "Flags", reversed},
      {lessonThree, "key F10\nkey V\n", "Flags", reversed},
      {lessonThree, "key N\nkey V\n", "Lesson", 3},
      {lessonThree, "key N\nkey V\n", "Flags", 0xD1140040L},
  };
  for (const Case& c : cases) {
    const std::string registry = run(c.start, c.script);
    EXPECT_EQ(SavedNumber(registry, c.value), c.expected) << c.script << c.value << "\n" << registry;
  }
}

TEST_F(ReaderProcess, AWordFoundNowhereSaysNotFound) {
  Write("registry.reg", kLessonThreeInFrankRuehl);
  const std::string script =
      Write("search.txt",
            ScriptCommand(kCommandSearch) + "text אוטובוס\nkey Enter\nkey Enter\nkey Escape\nquit\n");
  EXPECT_EQ(Run({"--headless", "--screen", "240x320", "--script", script}), 0) << Read(Path("stderr-0"));
  EXPECT_NE(Read(Path("stderr-0")).find("Not Found!"), std::string::npos) << Read(Path("stderr-0"));
  EXPECT_EQ(SavedNumber(Read(Path("registry.reg")), "Lesson"), 3);
}

// From too little memory to start at all up to enough: the reader never
// dies by a signal (inside fontconfig, or by an exception); it ends with
// status 0, saying so when memory ran short (or 1 when it could not start).
TEST_F(ReaderProcess, ShortOfMemoryItEndsWithAMessageNeverASignal) {
  const std::string script = Write("page.txt", "key PageDown\nquit\n");
  // Fontconfig short of memory may rewrite its font cache with fonts missing.
  // These runs get a cache of their own, filled first with room to spare, so
  // that the machine's cache (and the tests running beside) are never hurt.
  Write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" TOVANEL_TEST_FACES "</dir>\n"
                      "  <cachedir>" + Path("fontcache") + "</cachedir>\n</fontconfig>\n");
  setenv("FONTCONFIG_FILE", Path("fonts.conf").c_str(), 1);
  struct Unset {
    ~Unset() { unsetenv("FONTCONFIG_FILE"); }
  } unset;
  ASSERT_EQ(Run({"--headless", "--screen", "240x320", "--script", script}), 0);
  int said = 0, clean = 0;
  // 33 limits across the range in which the start-up runs short, 384 KiB
  // apart: each start takes a second, and `make test` is not the place for a
  // finer sweep (a failure inside fontconfig may sit in a window of a few
  // hundred KiB; to hunt one, narrow the step here by hand).
  for (long kib = 24 * 1024; kib <= 36 * 1024; kib += 384) {
    SCOPED_TRACE(kib);
    Write("registry.reg", kFaceOnly);
    Process p = Spawn({"--headless", "--screen", "240x320", "--script", script}, false, kib);
    const int status = Wait(&p, 20);
    const std::string err = Read(p.errPath);
    if (status == 127 && err.find("error while loading shared libraries") != std::string::npos)
      continue;  // too little for the loader to start the program
    // Status 1 only when the reader could not even start its screen.
    const bool noStart = status == 1 && err.find("tovanel: not enough memory") != std::string::npos;
    EXPECT_TRUE(status == 0 || noStart) << "status " << status << ": " << err;
    if (err.find("There is not enough memory, aborting") != std::string::npos) {
      ++said;
    } else if (status == 0) {
      ++clean;
      EXPECT_NE(Read(Path("registry.reg")).find("\"LastPosition\"=dword:"), std::string::npos);
    }
  }
  EXPECT_GT(clean, 0) << "no limit was enough to read";
  RecordProperty("memory_messages", said);
}

// --help names every command a script may use, from the runner's own list.
TEST_F(ReaderProcess, HelpNamesEveryScriptCommand) {
  FILE* out = popen((std::string(TOVANEL_PROGRAM) + " --help").c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string help;
  char chunk[512];
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, out)) > 0;) help.append(chunk, n);
  EXPECT_EQ(pclose(out), 0);
  // The option's own lines, up to the next option.
  const std::size_t from = help.find("\n  --script"), to = help.find("\n  --close", from);
  ASSERT_NE(to, std::string::npos) << help;
  const std::string scriptHelp = help.substr(from, to - from);
  for (int32_t kind = 0; kind < plat::kScriptCommandKinds; ++kind) {
    const std::string word = plat::ScriptCommandWord(static_cast<plat::ScriptCommandKind>(kind));
    bool named = false;
    for (std::size_t at = scriptHelp.find(word); at != std::string::npos && !named;
         at = scriptHelp.find(word, at + 1)) {
      const std::size_t end = at + word.size();
      named = (at == 0 || !std::isalpha(static_cast<unsigned char>(scriptHelp[at - 1]))) &&
              (end == scriptHelp.size() || !std::isalpha(static_cast<unsigned char>(scriptHelp[end])));
    }
    EXPECT_TRUE(named) << word << " is missing from --help";
  }
}

TEST_F(ReaderProcess, BadCommandLinesAndScriptsEndWithStatusTwo) {
  const std::string script = Write("bad.txt", "key PageDown\nfly away\n");
  EXPECT_EQ(Run({"--headless", "--script", script}), 2);
  EXPECT_NE(Read(Path("stderr-0")).find("line 2"), std::string::npos) << Read(Path("stderr-0"));
  EXPECT_EQ(Run({"--frobnicate"}), 2);
  EXPECT_EQ(Run({"--close", "--headless"}), 2);
}

TEST_F(ReaderProcess, WithoutADisplayItSaysSoInOneLine) {
  EXPECT_EQ(Run({}, true), 1);
  const std::string err = Read(Path("stderr-0"));
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST_F(ReaderProcess, ASecondStartLeavesTheFirstRunning) {
  const std::string script = Write("wait.txt", "sleep 60000\n");
  Process first = Spawn({"--headless", "--script", script});
  ASSERT_FALSE(WaitForRunningCopy().empty());
  const std::string quick = Write("quick.txt", "key PageDown\n");
  EXPECT_EQ(Run({"--headless", "--script", quick}), 0);
  EXPECT_EQ(Run({"--close"}), 0) << "the first copy still runs";
  EXPECT_EQ(Wait(&first), 0);
  const std::string registry = Read(Path("registry.reg"));
  EXPECT_NE(registry.find("\"LastPosition\"=dword:00000000"), std::string::npos)
      << "the second copy's Page Down never ran: " << registry;
}

TEST_F(ReaderProcess, CloseAsksTheRunningCopyToSaveAndEnd) {
  EXPECT_EQ(Run({"--close"}), 1) << "none runs";
  Write("registry.reg", kFaceOnly);
  // The socket exists before the script's first line has run: the picture
  // says when Page Down has.
  const std::string paged = Path("paged.png");
  const std::string script = Write("long.txt", "key PageDown\nscreenshot " + paged + "\nsleep 60000\n");
  Process first = Spawn({"--headless", "--script", script});
  ASSERT_FALSE(WaitForRunningCopy().empty());
  ASSERT_TRUE(WaitForFile(paged));
  EXPECT_EQ(Run({"--close"}), 0);
  EXPECT_EQ(Wait(&first, 20), 0) << "it ended long before its script did";
  const std::string registry = Read(Path("registry.reg"));
  EXPECT_NE(registry.find("\"Lesson\"=dword:00000001"), std::string::npos) << registry;
  EXPECT_EQ(registry.find("\"LastPosition\"=dword:00000000"), std::string::npos) << registry;
}

// A local peer keeps every connection place of the running copy taken,
// renewing each before the copy would drop it as stalled. Neither a second
// start nor --close may then take the copy for absent.
TEST_F(ReaderProcess, ABusyCopyIsNotTakenForNone) {
  const std::string ready = Path("ready.png");
  const std::string script = Write("long.txt", "screenshot " + ready + "\nsleep 60000\n");
  Process first = Spawn({"--headless", "--script", script});
  const std::string socketPath = WaitForRunningCopy();
  ASSERT_FALSE(socketPath.empty());
  ASSERT_TRUE(WaitForFile(ready)) << "the copy never reached its loop";

  std::atomic<bool> stop{false};
  std::thread flood([&] {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    std::vector<int> held;
    while (!stop) {
      std::vector<int> fresh;
      for (int i = 0; i < 12; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
          fresh.push_back(fd);
        else if (fd >= 0)
          close(fd);
      }
      for (int fd : held) close(fd);
      held = std::move(fresh);
      std::this_thread::sleep_for(std::chrono::milliseconds(400));  // well before the copy's 1 s
    }
    for (int fd : held) close(fd);
  });

  // The second start ends (handed over, or told the copy is busy) instead
  // of running on as a second reader with this script.
  const std::string longer = Write("second.txt", "sleep 60000\n");
  Process second = Spawn({"--headless", "--script", longer});
  const int secondStatus = Wait(&second, 20);
  const int closeStatus = Run({"--close"});
  stop = true;
  flood.join();

  EXPECT_TRUE(secondStatus == 0 || secondStatus == 3) << "status " << secondStatus << ": "
                                                       << Read(Path("stderr-1"));
  EXPECT_TRUE(closeStatus == 0 || closeStatus == 3) << "status " << closeStatus << ": "
                                                     << Read(Path("stderr-2"));
  if (closeStatus == 3) {
    EXPECT_EQ(Run({"--close"}), 0) << "once the peer is gone the copy answers";
  }
  EXPECT_EQ(Wait(&first, 20), 0);
}

}  // namespace
