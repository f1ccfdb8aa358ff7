// The program's start-up: the platform's options, the screen, then the
// reader's entry. `--close` asks a running reader to close instead.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "codec/mapping/article_code.h"
#include "platform/base/text_utf.h"
#include "platform/desktop/instances.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "shell/app/main_window.h"

namespace {

// Returned by main for an unknown platform option, a malformed --screen value, or any other
// argument given with --close, before any screen is started.
constexpr int kExitUsage = 2;

#ifndef TOVANEL_VERSION
// The build can define TOVANEL_VERSION; kVersion joins it into the single line that --version
// prints.
#define TOVANEL_VERSION "1.84a"
#endif
#ifndef TOVANEL_APP_ID
// main copies this into options.windowClass after the options are parsed.
#define TOVANEL_APP_ID ""
#endif

const char kVersion[] = "Tovanel (Vowels) " TOVANEL_VERSION "\n";

// Printed before kHelp on --help, and before kUsageHint on every usage error.
const char kUsage[] =
    "usage: tovanel [--screen WxH] [/today]\n"
    "       tovanel --headless [--script FILE] [--screen WxH]\n"
    "       tovanel --close | --help | --version\n";

const char kUsageHint[] = "Try 'tovanel --help' for more information.\n";

// `tovanel --help`; the manual page (tovanel.1) says the same at more length.
const char kHelp[] =
    "Tovanel (Vowels): a reader for a pointed Hebrew text.\n"
    "\n"
    "Options:\n"
    "  --screen WxH      the window's size in pixels (480x800 by default;\n"
    "                    240x320 is the palm-size screen); each side 64..4096\n"
    "  --headless        run without a display, driven by a script\n"
    "  --script FILE     with --headless: one command a line (key NAME, tap X Y,\n"
    "                    wheel N [Ctrl|Shift|Alt], text STRING, command ID,\n"
    "                    screenshot FILE.png, sleep MS, quit); a malformed line\n"
    "                    ends the run with status 2\n"
    "  --close           ask a running reader of this user to save and close\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "  /today            accepted for a launcher that passes it; changes nothing\n"
    "Options also take their value as --screen=WxH.\n"
    "\n"
    "Keys:\n"
    "  Page Down, Page Up   a page forward or back (Space, Shift+Space too)\n"
    "  Down, Up             a line forward or back; the wheel, three lines a notch\n"
    "  End, Home            the last page, the first line\n"
    "  Right, Left          the next or previous article\n"
    "  Ctrl+D               the contents (Choose Section)\n"
    "  Ctrl+F               the font chooser (Choose Font)\n"
    "  Alt+F, Alt+G, F10    open the File menu, the Go menu, the File menu\n"
    "  Ctrl+plus, Ctrl+minus, Ctrl+wheel   the text a size larger or smaller\n"
    "  Alt+F3               search; F3 and Enter search again\n"
    "  Ctrl+C, Ctrl+E       copy the article, append it to the clipboard\n"
    "  Ctrl+Q               exit\n"
    "  In a dialog Enter is OK and Escape is Cancel.\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/tovanel/registry.reg (~/.config/tovanel/registry.reg\n"
    "when XDG_CONFIG_HOME is unset), or the file named by TOVANEL_REGISTRY.\n"
    "A second start hands over to the running reader, found in\n"
    "$XDG_RUNTIME_DIR/tovanel (/tmp/tovanel-UID without it).\n"
    "SDL_VIDEODRIVER chooses SDL's video driver.\n"
    "\n"
    "Exit status: 0 done, 1 no display (or, for --close, no reader running),\n"
    "2 a wrong option or script, 3 a running reader did not answer.\n"
    "See tovanel(1).\n";

// 0 when a running reader of this user took the close request, 1 when none
// runs, kExitReaderBusy when one runs but could not be reached.
int CloseRunningReader() {
  plat::OtherInstance other;
  const plat::InstanceLookup found =
      plat::LookForOtherInstance(kMainWindowClass, kMainWindowClass, &other);
  if (found == plat::InstanceNone) {
    std::fprintf(stderr, "tovanel: no running reader was found\n");
    return 1;
  }
  if (found == plat::InstanceBusy || !plat::SendOtherCloseRequest(other)) {
    std::fprintf(stderr, "tovanel: the running reader is busy and did not take the close request\n");
    return kExitReaderBusy;
  }
  return 0;
}

// With almost no memory the very first allocations here fail, and not even
// their exception can be made. That ends in one line and status 1, as when
// the screen cannot be had; any other uncaught exception aborts as usual.
[[noreturn]] void Terminated() {
  // Starts true, so a terminate call with no current exception also ends with the memory message
  // and status 1.
  bool memory = true;
  if (std::exception_ptr e = std::current_exception()) {
    try {
      // Rethrowing is the only way to learn the type held by an exception_ptr; a bad_alloc leaves
      // `memory` true.
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
    } catch (...) {
      memory = false;
    }
  }
  if (!memory) std::abort();
  static const char kMessage[] = "tovanel: not enough memory to start\n";
  // write and _exit need no allocation and flush no streams, so they still work when the heap is
  // exhausted.
  if (write(STDERR_FILENO, kMessage, sizeof kMessage - 1) < 0) _exit(1);
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // Installed before the vector below allocates, so a bad_alloc there already reaches Terminated.
  std::set_terminate(Terminated);
  // Slot 0 keeps the program name for ParsePlatformOptions; every other argument follows in order,
  // e.g. `tovanel --screen 240x320 /today` gives {name, "--screen", "240x320", "/today"}.
  std::vector<const char*> rest{argc > 0 ? argv[0] : "tovanel"};
  bool close = false;
  for (int i = 1; i < argc; ++i) {
    // --help and --version return at once wherever they stand, while --close only marks, so
    // `tovanel --close --help` prints the help.
    if (std::strcmp(argv[i], "--close") == 0) {
      close = true;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      std::fputs("\n", stdout);
      std::fputs(kHelp, stdout);
      return 0;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs(kVersion, stdout);
      return 0;
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (close) {
    // rest[0] is the program name, so a size above 1 means another argument came with --close;
    // `tovanel --close /today` names '/today'.
    if (rest.size() > 1) {
      std::fprintf(stderr, "tovanel: --close takes nothing else ('%s')\n%s%s", rest[1], kUsage, kUsageHint);
      return kExitUsage;
    }
    // A reader that was found but refused the close request counts the same as one that was busy
    // at lookup; both give kExitReaderBusy.
    return CloseRunningReader();
  }

  plat::PlatformOptions options;
  std::vector<std::string> args;
  std::string error;
  if (!plat::ParsePlatformOptions(static_cast<int>(rest.size()), rest.data(), &options, &args, &error)) {
    std::fprintf(stderr, "tovanel: %s\n%s%s", error.c_str(), kUsage, kUsageHint);
    return kExitUsage;
  }
  options.windowClass = TOVANEL_APP_ID;
  const plat::ScreenStartResult started = plat::StartScreen(options);
  if (!started.ok) {
    std::fprintf(stderr, "tovanel: %s\n", started.message.c_str());
    // The status comes from StartScreen, not from main.
    return started.exitCode;
  }
  std::string commandLine;
  // Joins the leftover arguments with single spaces: {"/today"} gives "/today", which ProgramEntry
  // compares, ignoring ASCII case, to set todayRequested; {"/today", "x"} gives "/today x" and
  // sets nothing.
  for (const std::string& a : args) commandLine += (commandLine.empty() ? "" : " ") + a;
  const std::u16string line = plat::Utf8ToUtf16(commandLine);
  // Runs the whole reader, message loop included, and returns 0, kExitReaderBusy, or the quit
  // message's value.
  int code = ProgramEntry(nullptr, nullptr, line.c_str(), plat::ShowNormal);
  // Read before the screen stops; a non-empty failure replaces the reader's status with
  // kExitScriptError after the buffers are released.
  const std::string failure = plat::ScriptFailure();
  plat::StopScreen();
  ReleaseConversionBuffer(&g_conversionBuffer);
  if (!failure.empty()) {
    std::fprintf(stderr, "tovanel: %s\n", failure.c_str());
    code = plat::kExitScriptError;
  }
  return code;
}
