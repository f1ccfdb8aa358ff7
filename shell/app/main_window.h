// The program's entry, its single-instance rule, the main window and its
// message handling.
#pragma once

#include <cstdint>

#include "platform/desktop/handheld_shell.h"
#include "shell/state/app_globals.h"

namespace plat {
struct PlatWindow;
}

extern const char16_t kMainWindowClass[];  // "Tovanel (Vowels)", also its title
constexpr uint16_t kMainIconId = 101;
constexpr uint16_t kAcceleratorTableId = 3;
// The shell's state for the reader in full-screen mode.
constexpr uint32_t kFullScreenFlags = plat::FullScreenHideTaskBar | plat::FullScreenHideInputPanelButton |
                                      plat::FullScreenHideStartIcon;

// The program's exit status when another copy of this user runs but could
// not be reached (a second start, or --close).
constexpr int32_t kExitReaderBusy = 3;

// 0, or kExitReaderBusy when another copy runs but did not answer.
int32_t ProgramEntry(plat::PlatModule* instance, plat::PlatModule* previous,
                     const char16_t* commandLine, int32_t showMode);
// The main window, or null when another copy runs or the window cannot be
// created.
plat::PlatWindow* StartInstance(int32_t showMode);
void RegisterMainWindowClass(plat::PlatModule* instance, const char16_t* className);
intptr_t MainWindowProc(plat::PlatWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Keeps the screen from shrinking below the size at which the bar still
// shows both menus and the text one line in its font: after the window is
// made and whenever the font changes.
void UpdateMinimumWindowSize(plat::PlatWindow* window);
// After `fontChoice` changed: the view in the new font, its scroll bar and
// the window's minimum size.
void ApplyFontChoice(plat::PlatWindow* window);
// Names the place of the view's top line in the desktop's title for the
// window ("הושע ג:ה — Tovanel (Vowels)"), when it changed since the last time.
void ShowPlaceInCaption();
constexpr int32_t kPlaceCaptionUnits = 96;
