// Starting and stopping the screen, and the headless backend: a screen
// without a display, driven by a script one line at a time whenever the
// message queue has run empty.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/base/message_box_internal.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace wm {

namespace {

// 16 << 20 bytes is 16 MiB.
constexpr std::streamsize kMaxScriptBytes = 16 << 20;
constexpr auto kSleepSlice = std::chrono::milliseconds(10);

// Both sides must lie within kMinScreenSide..kMaxScreenSide, limits included.
bool SizeAllowed(int32_t w, int32_t h) {
  return w >= kMinScreenSide && h >= kMinScreenSide && w <= kMaxScreenSide && h <= kMaxScreenSide;
}

bool ReadFile(const std::string& path, std::string* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the script " + path;
    return false;
  }
  std::string text;
  char buffer[65536];
  // The last, partial read sets fail but leaves gcount above 0, so its bytes are still appended.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Reading stops as soon as the text passes the limit, so it never holds more than 16 MiB plus
    // one chunk.
    if (static_cast<std::streamsize>(text.size()) > kMaxScriptBytes) {
      *error = "the script " + path + " is larger than 16 MiB";
      return false;
    }
  }
  // End of file ends the loop normally; only bad() counts as a read error. out is left untouched
  // on every failure.
  if (in.bad()) {
    *error = "cannot read the script " + path;
    return false;
  }
  *out = std::move(text);
  return true;
}

// Ends the run: the loop gets the quit request with the script's exit code.
void FailScript(const ScriptLine& line, const std::string& what) {
  ScriptState& S = TheWorld().script;
  S.failure = "script " + S.path + ": line " + std::to_string(line.lineNumber) + ": " + what;
  std::fprintf(stderr, "%s\n", S.failure.c_str());
  // Moving next to the end stops further lines. Setting closeRequested keeps HeadlessIdle from
  // also asking the main window to close.
  S.next = S.lines.size();
  S.closeRequested = true;
  RequestQuit(kExitScriptError);
}

void AskMainToClose() {
  PlatWindow* main = TheWorld().main;
  // With no live main window, or a post that fails, the run quits directly with code 0.
  if (!Live(main) || !PostToWindow(main, MsgCloseRequest, 0, 0)) RequestQuit(0);
}

void RunLine(const ScriptLine& line) {
  World& W = TheWorld();
  switch (line.kind) {
    case ScriptKey:
      // Each key line is a full press: down then up, not a repeat.
      InputKey(line.key, true, line.keyState, false);
      InputKey(line.key, false, line.keyState, false);
      break;
    case ScriptTap:
      InputStylusDown(line.x, line.y);
      InputStylusUp(line.x, line.y);
      break;
    case ScriptWheel:
      // Over the middle of the screen, where the reader's text is.
      InputWheel(W.width / 2, W.height / 2, line.number, line.keyState);
      break;
    case ScriptText:
      InputText(line.text);
      break;
    case ScriptCommand:
      // A command without a main window fails the script, whereas quit in the same case simply
      // ends the run.
      if (!Live(W.main) || !PostToWindow(W.main, MsgCommand, static_cast<uintptr_t>(line.number), 0))
        FailScript(line, "there is no main window for command " + std::to_string(line.number));
      break;
    case ScriptScreenshot:
      if (!WriteScreenshot(line.path.c_str())) FailScript(line, "cannot write the screenshot " + line.path);
      break;
    case ScriptSleep:
      // The sleep does not block here; HeadlessIdle waits it out on later idle calls while
      // messages keep flowing.
      W.script.sleeping = true;
      W.script.sleepUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(line.number);
      break;
    case ScriptQuit:
      AskMainToClose();
      break;
  }
}

}  // namespace

// True on every path once started; false only without a screen, which makes NextMessage return -1.
// One step runs per call, in this order: finish a sleep, run the next line, ask to close once,
// then quit.
bool HeadlessIdle() {
  World& W = TheWorld();
  ScriptState& S = W.script;
  if (!W.started) return false;
  if (S.sleeping) {
    const auto now = std::chrono::steady_clock::now();
    if (now < S.sleepUntil) {
      // Waits at most kSleepSlice at a time and serves loop sources meanwhile, then returns so
      // queued messages are handled during the sleep.
      WaitForLoopSource(std::min<std::chrono::steady_clock::duration>(S.sleepUntil - now, kSleepSlice));
      return true;
    }
    S.sleeping = false;
  }
  if (S.next < S.lines.size()) {
    // One line per idle call, so each line runs only after the queue has drained.
    RunLine(S.lines[S.next++]);
    return true;
  }
  if (!S.closeRequested) {
    S.closeRequested = true;
    AskMainToClose();
    return true;
  }
  // The close request was handled without ending the loop, and nothing is
  // left to drive the program: the run ends here.
  RequestQuit(0);
  return true;
}

}  // namespace wm

using namespace wm;

// Checks run in order: size, script, SDL, screen memory. World is changed only once all of them
// succeed, and SDL is closed again if the screen allocation fails.
ScreenStartResult StartScreen(const PlatformOptions& options) {
  World& W = TheWorld();
  if (W.started) return {false, kExitNoScreen, "the screen is already running"};
  if (!SizeAllowed(options.screenWidth, options.screenHeight))
    return {false, kExitNoScreen,
            "the screen must be " + std::to_string(kMinScreenSide) + ".." + std::to_string(kMaxScreenSide) +
                " pixels a side"};
  // The script is built locally, so a failed start leaves the current script state alone.
  ScriptState script;
  if (options.headless && !options.scriptPath.empty()) {
    std::string text, error;
    if (!ReadFile(options.scriptPath, &text, &error)) return {false, kExitScriptError, error};
    try {
      if (!ParseScript(text, options.screenWidth, options.screenHeight, &script.lines, &error))
        return {false, kExitScriptError, "script " + options.scriptPath + ": " + error};
    } catch (const std::bad_alloc&) {
      return {false, kExitScriptError, "script " + options.scriptPath + ": out of memory"};
    }
    script.path = options.scriptPath;
  } else if (!options.headless && !options.scriptPath.empty()) {
    return {false, kExitScriptError, "a script needs the headless screen (--headless)"};
  }
  if (!options.headless) {
    std::string error;
    if (!SdlOpen(options.screenWidth, options.screenHeight, options.windowClass, &error))
      return {false, kExitNoScreen, "cannot open the screen: " + error};
  }
  if (!AllocateScreen(options.screenWidth, options.screenHeight)) {
    if (!options.headless) SdlClose();
    return {false, kExitNoScreen, "not enough memory for the screen"};
  }
  W.script = std::move(script);
  W.started = true;
  W.backend = options.headless ? ScreenHeadless : ScreenSdl;
  // Now() counts from here.
  W.startTime = std::chrono::steady_clock::now();
  // Set so the first loop iteration presents the picture.
  W.changed = true;
  msgbox::SetPresenter(PresentMessageBox, options.headless);
  return {true, 0, {}};
}

void StopScreen() {
  World& W = TheWorld();
  if (!W.started) return;
  // Loop sources are stopped before any window is destroyed.
  StopLoopSource();  // other copies can no longer reach the published window
  DestroyAllWindows();
  ResetWindows();
  if (W.backend == ScreenSdl) SdlClose();
  ReleaseScreen();
  msgbox::SetPresenter(nullptr, false);
  // The failure outlives the stop so ScriptFailure can still report it afterwards.
  std::string failure = std::move(W.script.failure);
  W.script = ScriptState{};
  W.script.failure = std::move(failure);
  W.started = false;
  W.backend = ScreenNone;
  W.width = W.height = 0;
  W.minWidth = W.minHeight = kMinScreenSide;
  W.caption.clear();
}

void SetMinimumScreenSize(int32_t width, int32_t height) {
  World& W = TheWorld();
  if (!W.started) return;
  // For example, a width of 10 becomes 64. The current screen keeps its size.
  W.minWidth = std::clamp(width, kMinScreenSide, kMaxScreenSide);
  W.minHeight = std::clamp(height, kMinScreenSide, kMaxScreenSide);
  if (W.backend == ScreenSdl) SdlSetMinimumSize(W.minWidth, W.minHeight);
}

ScreenBackendKind ScreenBackend() { return TheWorld().backend; }

void SetMainWindow(Window window) {
  World& W = TheWorld();
  // A null window clears the main window; a non-null window that is not live is ignored.
  if (window && !Live(window)) return;
  W.main = window;
  if (Live(window)) ShowDesktopTitle();
}

Window MainWindow() { return TheWorld().main; }

void wm::ShowDesktopTitle() {
  World& W = TheWorld();
  if (W.backend != ScreenSdl) return;
  // The caption takes precedence over the main window's title. Titles are set only on the SDL
  // backend.
  if (!W.caption.empty()) {
    SdlSetTitle(W.caption);
  } else if (Live(W.main)) {
    SdlSetTitle(W.main->title);
  }
}

void SetDesktopCaption(const char16_t* caption) {
  World& W = TheWorld();
  if (!W.started) return;
  try {
    // A null caption is stored as empty, which falls back to the main window's title.
    W.caption = caption ? caption : u"";
  } catch (const std::bad_alloc&) {
    W.caption.clear();  // the window's own title shows instead
  }
  ShowDesktopTitle();
}

std::u16string DesktopCaption() {
  const World& W = TheWorld();
  // Same precedence as ShowDesktopTitle, but it also works without SDL.
  if (!W.caption.empty() || !Live(W.main)) return W.caption;
  return W.main->title;
}

void SetTextInput(bool on) {
  World& W = TheWorld();
  // The flag is kept on the headless backend too.
  W.textInput = on;
  if (W.backend == ScreenSdl) SdlSetTextInput(on);
}

bool TextInputOn() { return TheWorld().textInput; }

namespace {
// Kept outside World, so StopScreen does not reset it and it lasts across screens.
bool g_panelButton = true;
// Only one listener is kept; setting another replaces it.
void (*g_panelListener)() = nullptr;

void TellPanelListener() {
  if (g_panelListener) g_panelListener();
}
}  // namespace

void wm::SetInputPanelListener(void (*changed)()) { g_panelListener = changed; }

bool ShowInputPanel(bool show) {
  if (!TheWorld().started) return false;
  // The panel's shown state is the text-input flag itself.
  SetTextInput(show);
  TellPanelListener();  // the button shows the panel's state
  return true;
}

bool InputPanelShown() { return TextInputOn(); }

void ShowInputPanelButton(bool show) {
  // The listener is told only when the state actually changes.
  if (g_panelButton == show) return;
  g_panelButton = show;
  TellPanelListener();
}

bool InputPanelButtonShown() { return g_panelButton; }

bool ResizeScreen(int32_t width, int32_t height) {
  World& W = TheWorld();
  // Refused outside the platform's limits or below the minimum size. The same size succeeds
  // without any work.
  if (!W.started || !SizeAllowed(width, height) || width < W.minWidth || height < W.minHeight) return false;
  if (width == W.width && height == W.height) return true;
  const int32_t oldW = W.width, oldH = W.height;
  if (!AllocateScreen(width, height)) return false;
  // The old size is passed so windows that filled the old screen can be resized to fill the new
  // one.
  return ResizeScreenWindows(oldW, oldH);
}

std::string ScriptFailure() { return TheWorld().script.failure; }

}  // namespace plat
