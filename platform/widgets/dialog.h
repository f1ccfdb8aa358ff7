// Modal dialogs built from templates: a captioned pop-up window holding
// child controls (platform/widgets/controls.h) laid out in dialog units, run over
// its disabled owner until the dialog procedure ends it.
//
// Dialog units: one horizontal unit is a quarter of the dialog font's
// average character width, one vertical unit an eighth of its height. The
// template's font "System" (or no font) is DejaVu Sans, the face the
// platform draws its own captions and message boxes with; point sizes count
// at 96 pixels an inch, so 8 points is an 11-pixel em.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/dialog_records.h"  // the templates and their bytes
#include "platform/window/window.h"

namespace plat {

// Returns non-zero when it handled the message; 0 lets the dialog's default
// handling run. For MsgInitDialog, non-zero asks the platform to put the focus
// on the first control that takes it.
using DialogProc = intptr_t (*)(Window dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Window style bits of dialogs and their controls, besides those of window.h.
constexpr uint32_t WinStyleSystemMenu = 0x80000;
constexpr uint32_t WinStyleGroup = 0x20000;    // starts a group of controls (radio buttons)
constexpr uint32_t WinStyleTabStop = 0x10000;  // Tab stops on it

// The commands of the dialog's own buttons and keys: the caption OK button
// and Enter send CommandOk (Enter not while a multi-line edit has the
// focus), Escape and closing send CommandCancel.
constexpr uint16_t CommandOk = 1;
constexpr uint16_t CommandCancel = 2;

// Runs the dialog modally: the owner's top-level window is disabled, the
// window and its controls are made, MsgInitDialog goes to the procedure
// (wParam: the first control that takes the focus, lParam: `param`), then
// messages are handled until EndDialog. The owner is enabled again before the
// dialog is destroyed (MsgDestroy reaches the procedure). Returns the value
// given to EndDialog; -1 when there is no screen, the template is invalid or
// the window cannot be made; a quit request ends the dialog with 0 and is
// passed on to the outer loop.
intptr_t RunDialog(const DialogTemplate* tmpl, Window owner, DialogProc proc, intptr_t param);
// From template bytes; -1 as well when they do not decode.
intptr_t RunDialogFromBytes(const uint8_t* bytes, std::size_t size, Window owner, DialogProc proc,
                            intptr_t param);
// From dialog resource `id` of the program; -1 as well when it is missing.
intptr_t RunDialogResource(uint16_t id, Window owner, DialogProc proc, intptr_t param);

// Ends a running dialog with `result` once the current message is handled.
// False when `dialog` is not a running dialog.
bool EndDialog(Window dialog, intptr_t result);
bool IsDialog(Window window);

// Controls by id (the first in template order); null when none.
Window DialogItem(Window dialog, uint32_t id);
uint32_t DialogItemId(Window item);
intptr_t SendItemMessage(Window dialog, uint32_t id, uint32_t message, uintptr_t wParam, intptr_t lParam);
// A control's text; the getter copies at most capacity - 1 units and a zero,
// and returns the units copied (0 for no such control).
bool SetItemText(Window dialog, uint32_t id, const char16_t* text);
int32_t ItemText(Window dialog, uint32_t id, char16_t* buffer, int32_t capacity);

// The dialog base units of the "System" 8-point font: horizontal in the low
// word, vertical in the high word (pixels).
uint32_t DialogBaseUnits();
// A running dialog's own base units; false when `dialog` is not one.
bool DialogUnits(Window dialog, int32_t* baseX, int32_t* baseY);
// Converts a rectangle in the dialog's units to pixels.
bool DialogUnitsToPixels(Window dialog, Rect* rect);
// The font the dialog's template named (owned by the dialog).
Font* DialogFont(Window dialog);

}  // namespace plat
