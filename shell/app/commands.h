// The main window's commands: menu items, toolbar buttons and a second
// start of the program.
#pragma once

#include <cstdint>

namespace plat {
struct PlatWindow;
}

// 0 when the command was handled, 1 when it was not. The command is the
// low word of the command message's first parameter.
int DispatchCommand(plat::PlatWindow* window, uintptr_t wParam);

// Steps the text's size through the font chooser's list (+1 larger, -1
// smaller), lays the view out again in it and keeps it in the choice that
// the exit saves; false at either end of the list.
bool StepFontSize(plat::PlatWindow* window, int32_t direction);
