/*
 * Holds the program-wide record and the globals kept outside it; clearing zeroes only the record.
 */
#include "shell/state/app_globals.h"

#include <cstring>

AppGlobals g_app;

int32_t g_fullScreen = 0;
plat::PlatWindow* g_taskBarWindow = nullptr;
int32_t g_ignoreActivate = 0;
int32_t g_allowSipInHebrewSearch = 1;

void ClearAppGlobals() { std::memset(&g_app, 0, sizeof g_app); }

TextMode CurrentTextMode() {
  return {g_app.fontChoice.asciiBase, (g_app.displayFlags & FlagReverse) != 0};
}
