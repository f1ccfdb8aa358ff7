// The entry and the start of the instance: options from the maker key, the
// single-instance rule, the main window and the message loop.
#include <cstdio>
#include <cstring>

#include "dialogs/font_chooser.h"
#include "platform/base/text_utf.h"
#include "platform/desktop/clipboard.h"
#include "platform/desktop/handheld_shell.h"
#include "platform/desktop/instances.h"
#include "platform/window/window.h"
#include "shell/app/main_window.h"
#include "shell/services/bar.h"
#include "shell/services/command_ids.h"  // written from resources/program.rsrc
#include "shell/services/settings.h"
#include "shell/state/app_globals.h"
#include "view/navigation/navigation.h"

namespace {

constexpr uint32_t kMainWindowExStyle = 0x100;

// The top-level window above `window`, through parents and owners: a dialog
// leads to the window that owns it.
plat::PlatWindow* TopAncestor(plat::PlatWindow* window) {
  while (window) {
    plat::PlatWindow* up = plat::WindowParent(window);
    if (!up) up = plat::WindowOwner(window);
    if (!up) break;
    window = up;
  }
  return window;
}

// Another main window of this process (a test starting twice) is handled
// like one of another process.
bool HandOverToLocalCopy() {
  plat::PlatWindow* w = plat::FindTopLevelWindow(kMainWindowClass, kMainWindowClass);
  if (!w) return false;
  plat::PlatWindow* front = plat::FrontWindow();
  plat::PlatWindow* top = TopAncestor(front);
  if (w == front) plat::SendToWindow(w, plat::MsgCommand, kCommandChooseArticle, 0);
  if (w != top) plat::BringToFront(w);
  return true;
}

// Set when another copy holds the name but could not be reached.
bool g_otherCopyBusy = false;

// InstanceNone when no other copy runs; otherwise this copy must not run.
plat::InstanceLookup HandOverToOtherCopy() {
  plat::OtherInstance other;
  const plat::InstanceLookup found =
      plat::LookForOtherInstance(kMainWindowClass, kMainWindowClass, &other);
  if (found != plat::InstanceFound) return found;
  plat::OtherFront front = plat::OtherBehind;
  if (!plat::QueryOtherFront(other, &front)) return plat::InstanceBusy;  // it runs, but does not answer
  if (front == plat::OtherInFront) {
    plat::SendOtherCommand(other, kCommandChooseArticle);
  } else if (front == plat::OtherBehind) {
    plat::BringOtherToFront(other);
  }
  return plat::InstanceFound;
}

// Claims the program's name before anything else is made, so that a copy
// started meanwhile finds this one; false when another copy runs (handed
// over to, or busy).
bool ClaimOrHandOver() {
  // A copy that ends between the failed claim and the look-up leaves the
  // name free: claim again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (plat::ClaimInstanceName(kMainWindowClass, kMainWindowClass) != plat::ClaimHeldByOther) return true;
    const plat::InstanceLookup other = HandOverToOtherCopy();
    if (other == plat::InstanceBusy) {
      g_otherCopyBusy = true;
      std::fprintf(stderr, "tovanel: a reader of this user is running but did not answer\n");
    }
    if (other != plat::InstanceNone) return false;
  }
  return true;  // the name could not be had: run without it, as without a socket folder
}

plat::PlatWindow* CreateMainWindow() {
  plat::WindowDescription d{};
  d.exStyle = kMainWindowExStyle;
  d.className = kMainWindowClass;
  d.title = kMainWindowClass;
  d.style = plat::WinStyleVisible;
  if (g_app.displayFlags & FlagScrollBar) d.style |= plat::WinStyleVScroll;
  d.x = d.y = d.width = d.height = plat::kDefaultPlacement;
  return plat::OpenWindow(&d);
}

}  // namespace

plat::PlatWindow* StartInstance(int32_t showMode) {
  g_otherCopyBusy = false;
  if (HandOverToLocalCopy() || !ClaimOrHandOver()) return nullptr;
  if (g_taskBarWindow) plat::ApplyShowMode(g_taskBarWindow, plat::ShowHide);
  LoadSettings();
  SetNavigationHook({[] { UpdateBookmarkCheck(kCheckSet); }});
  SelectArticle(0);
  RegisterMainWindowClass(g_app.instance, kMainWindowClass);
  plat::PlatWindow* window = CreateMainWindow();
  if (!window) return nullptr;
  plat::PublishWindow(window);
  if (g_fullScreen) {
    plat::Rect r{};
    plat::WindowScreenRect(window, &r);
    plat::SetFullScreenState(window, kFullScreenFlags);
    plat::PlaceWindow(window, r.left, 0, r.right, r.bottom, false);
  }
  plat::ApplyShowMode(window, showMode);
  plat::PaintNow(window);
  TellUnreadableSettings(window);
  // A first start (no face stored) lets the user pick the face before
  // reading; the view takes the choice even when the chooser was cancelled.
  if (g_app.fontChoice.faceName[0] == 0) {
    RunFontChooser(window, &g_app.fontChoice);
    ApplyFontChoice(window);
  }
  return window;
}

int32_t ProgramEntry(plat::PlatModule* instance, plat::PlatModule*, const char16_t* commandLine,
                     int32_t showMode) {
  ClearAppGlobals();
  InstallShortageHook();
  plat::ShareDesktopTextWithEdits();
  g_app.instance = instance;
  g_ignoreActivate = ReadNumberSetting(kMakerKey, u"IgnoreActivate", 0);
  g_fullScreen = ReadNumberSetting(kMakerKey, u"FullScreen", 0);
  g_allowSipInHebrewSearch = ReadNumberSetting(kMakerKey, u"AllowSipInHebrewSearch", 1);
  g_taskBarWindow = nullptr;
  bool taskBarWasVisible = false;
  if (g_fullScreen) {
    g_taskBarWindow = plat::FindTopLevelWindow(u"HHTaskBar", u"");
    taskBarWasVisible = g_taskBarWindow && plat::WindowVisible(g_taskBarWindow);
  }
  g_app.menuBarOnBottom = ReadNumberSetting(kMakerKey, u"MenuBarOnBottom", 0);
  g_app.surroundingGutter = ReadNumberSetting(kMakerKey, u"SurroundingGutter", 0);
  if (commandLine && commandLine[0] && plat::EqualFoldingAscii(commandLine, u"/today")) {
    g_app.todayRequested = 1;
  }

  if (!StartInstance(showMode)) {
    if (taskBarWasVisible && plat::IsLiveWindow(g_taskBarWindow)) {
      plat::ApplyShowMode(g_taskBarWindow, plat::ShowNormal);
    }
    return g_otherCopyBusy ? kExitReaderBusy : 0;
  }
  plat::AcceleratorTable* accelerators = plat::LoadAcceleratorTable(kAcceleratorTableId);
  plat::Message msg{};
  while (plat::NextMessage(&msg, nullptr, 0, 0) > 0) {
    if (plat::ApplyAccelerators(msg.window, accelerators, &msg)) continue;
    plat::PostCharacterMessage(&msg);
    plat::DeliverMessage(&msg);
  }
  plat::FreeAcceleratorTable(accelerators);
  if (taskBarWasVisible && plat::IsLiveWindow(g_taskBarWindow)) {
    plat::ApplyShowMode(g_taskBarWindow, plat::ShowNormal);
  }
  return static_cast<int32_t>(static_cast<intptr_t>(msg.wParam));
}
