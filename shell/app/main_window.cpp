// The main window: its class and its message handling, which hands the
// view's messages to the view, commands to the dispatch and ends the
// program when the window goes.
#include "shell/app/main_window.h"

#include <algorithm>
#include <cstdlib>

#include "dialogs/about_box.h"
#include "platform/base/memory.h"
#include "platform/desktop/handheld_shell.h"
#include "platform/graphics/graphics.h"
#include "platform/widgets/command_bar.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "search/search_command.h"
#include "shell/app/commands.h"
#include "shell/services/bar.h"
#include "shell/services/settings.h"
#include "shell/state/app_globals.h"
#include "shell/state/out_of_memory.h"
#include "view/layout/layout.h"
#include "view/navigation/navigation.h"
#include "view/navigation/place_caption.h"

const char16_t kMainWindowClass[] = u"Tovanel (Vowels)";

namespace {

constexpr uint32_t kMainClassStyle = plat::ClassRedrawOnHeight | plat::ClassRedrawOnWidth;
// A position change with one of these and no activation closes the window.
constexpr uint32_t kPositionHighFlags = 0xFFFF0000u;

// Handed to the shell's setting-change handling; the shell keeps what it
// needs in it between calls.
plat::ShellActivationInfo g_activationInfo{sizeof(plat::ShellActivationInfo), 0, {0, 0, 0, 0}};

void OnCreate(plat::PlatWindow* window) {
  g_app.mainWindow = window;
  CreateBar();
  OpenArticleView(window);
  UpdateReverseCheck(kCheckSet);
  UpdateBookmarkCheck(kCheckSet);
  UpdateMinimumWindowSize(window);
}

// The tallest line of the article (its title, in the large style).
int32_t TallestLine(const ArticleView* view) {
  int32_t tallest = 0;
  if (view && view->lines) {
    for (const LineRecord* line = view->lines; line->style != 0; ++line) tallest = std::max<int32_t>(tallest, line->height);
  }
  return tallest;
}

void OnDestroy(plat::PlatWindow* window) {
  if (g_app.view) plat::ReturnWindowDC(window, g_app.view->dc);
  if (g_app.bar) plat::DisposeWindow(g_app.bar);
  g_app.bar = nullptr;
  SaveSettingsAndQuit();
}

intptr_t OnActivate(plat::PlatWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (g_ignoreActivate) return plat::DefaultWindowProc(window, message, wParam, lParam);
  if (plat::LowWord(wParam) == plat::ActivateOff) return 0;
  plat::SetFullScreenState(window, g_fullScreen ? kFullScreenFlags
                                                : plat::FullScreenHideInputPanelButton);
  return 0;
}

intptr_t OnKeyDown(plat::PlatWindow* window, uintptr_t key) {
  // Enter repeats the last search.
  if (key == plat::KeyEnter) {
    if (g_app.searchString[0]) SearchAgain(window, g_app.searchString);
    return 0;
  }
  return HandleViewKey(window, static_cast<uint32_t>(key)) ? 0 : 1;
}

}  // namespace

void UpdateMinimumWindowSize(plat::PlatWindow* window) {
  plat::Rect client{};
  if (!window || !plat::WindowClientRect(window, &client)) return;
  // What the screen has beside the client area: the scroll bar, a frame.
  const int32_t besideX = plat::SystemMetric(plat::MetricScreenWidth) - client.right;
  const int32_t besideY = plat::SystemMetric(plat::MetricScreenHeight) - client.bottom;
  const int32_t bar = g_app.bar ? static_cast<int32_t>(plat::SendToWindow(g_app.bar, plat::MsgBarMenuWidth, 0, 0)) : 0;
  const int32_t line = TallestLine(g_app.view);
  const int32_t g = g_app.surroundingGutter;
  plat::SetMinimumScreenSize(besideX + std::max(bar, 2 * g + 1), besideY + g_app.barHeight + 2 * g + line);
}

void ApplyFontChoice(plat::PlatWindow* window) {
  SetViewFont(g_app.view, &g_app.fontChoice);
  UpdateScrollBar(window);
  UpdateMinimumWindowSize(window);
}

void RegisterMainWindowClass(plat::PlatModule*, const char16_t* className) {
  plat::WindowClassDescription c{};
  c.name = className;
  c.style = kMainClassStyle;
  c.proc = MainWindowProc;
  c.iconId = kMainIconId;
  c.background = plat::GetStockBrush(plat::StockWhiteBrush);
  plat::AddWindowClass(&c);
}

namespace {

intptr_t HandleMainMessage(plat::PlatWindow* window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) {
  switch (message) {
    case plat::MsgCreate:
      OnCreate(window);
      return 0;
    case plat::MsgDestroy:
      OnDestroy(window);
      return 0;
    case plat::MsgSize:
      ResizeArticleView(window, plat::LowWord(static_cast<uintptr_t>(lParam)),
                        plat::HighWord(static_cast<uintptr_t>(lParam)));
      return 0;
    case plat::MsgActivate:
      return OnActivate(window, message, wParam, lParam);
    case plat::MsgPaint:
      PaintArticleWindow(window, reinterpret_cast<plat::DeviceContext*>(wParam), kPaintAll);
      return 0;
    case plat::MsgSettingChange:
      plat::HandleShellSettingChange(window, wParam, lParam, &g_activationInfo);
      return 0;
    case plat::MsgPositionChanged: {
      const auto* pos = reinterpret_cast<const plat::WindowPosition*>(lParam);
      if (pos && (pos->flags & kPositionHighFlags) && (pos->flags & plat::PositionNoActivate)) {
        plat::DisposeWindow(window);
      }
      return 0;
    }
    case plat::MsgHelp:
      RunAboutBox(window);
      return 0;
    case plat::MsgKeyDown:
      return OnKeyDown(window, wParam);
    case plat::MsgCommand:
      if (DispatchCommand(window, wParam) == 0) return 0;
      return plat::DefaultWindowProc(window, message, wParam, lParam);
    case plat::MsgVScroll:
      HandleViewScrollBar(window, wParam, lParam);
      return 1;
    case plat::MsgWheel:
      // Ctrl+wheel zooms, a notch a size; the plain wheel scrolls.
      if (plat::LowWord(wParam) & plat::KeyStateControl) {
        const int32_t notches = plat::SignedHighWord(wParam) / 120;
        for (int32_t i = 0; i < std::abs(notches); ++i) {
          if (!StepFontSize(window, notches > 0 ? 1 : -1)) break;
        }
        return 0;
      }
      return plat::DefaultWindowProc(window, message, wParam, lParam);
    case plat::MsgStylusDown:
      if (g_app.view) {
        TapToPage(window, g_app.view, plat::SignedLowWord(static_cast<uintptr_t>(lParam)),
                  plat::SignedHighWord(static_cast<uintptr_t>(lParam)), true);
      }
      return 0;
    case plat::MsgCloseRequest:
      plat::DisposeWindow(window);
      return 0;
    default:
      return plat::DefaultWindowProc(window, message, wParam, lParam);
  }
}

// The place the title names last, so that it is worked out again only
// when the top line shows other text.
struct CaptionPlace {
  bool shown;
  uint16_t article;
  int32_t topOffset;
};
CaptionPlace g_captionPlace;

}  // namespace

void ShowPlaceInCaption() {
  const ArticleView* view = g_app.view;
  if (!view || !view->lines) return;
  const CaptionPlace now{true, g_app.currentArticle, TopTextOffset(view)};
  if (g_captionPlace.shown && now.article == g_captionPlace.article && now.topOffset == g_captionPlace.topOffset)
    return;
  g_captionPlace = now;
  char16_t caption[kPlaceCaptionUnits];
  PlaceCaption(view, now.article, caption, kPlaceCaptionUnits);
  plat::SetDesktopCaption(caption);
}

intptr_t MainWindowProc(plat::PlatWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const intptr_t result = HandleMainMessage(window, message, wParam, lParam);
  // Every scroll and jump runs under one of this window's messages: the
  // title follows the top line after each.
  if (message == plat::MsgDestroy)
    g_captionPlace = CaptionPlace{};  // a window made later names its place afresh
  else if (plat::IsLiveWindow(window))
    ShowPlaceInCaption();
  // Measuring, drawing and the fonts cannot tell the user that memory ran
  // out; every layout and paint of the view runs under this window's
  // messages.
  if (plat::TakeMemoryShortage()) AbortOutOfMemory();
  return result;
}
