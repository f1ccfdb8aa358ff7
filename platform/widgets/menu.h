// Menus on the screen: pop-up menus that the platform draws and runs
// modally (popup_menu.cpp), over the menu records of the base layer.
#pragma once

#include <cstdint>

#include "platform/base/menu_records.h"
#include "platform/window/window.h"

namespace plat {

// ---- Pop-up menus ---------------------------------------------------------------------

// Shows `menu` as a pop-up and runs it modally until an item is chosen or
// the menu is dismissed (Escape, a tap outside it, the owner's end or a quit
// request, which is passed on to the outer loop). A chosen item's command is
// posted to `owner` as MsgCommand (id in the low word, 0 in the high) and
// returned; 0 when nothing was chosen, there is no screen, or `menu` has no
// items. Keys: Up and Down move the selection (past separators and grayed
// items), Enter chooses it, Escape dismisses, a mnemonic letter chooses its
// item (or selects the next of several with that letter). An item with a
// pop-up opens it beside itself.
//
// At: top-left corner at the screen point, moved so that it stays on the
// screen.
uint16_t RunPopupMenuAt(const Menu* menu, Window owner, int32_t x, int32_t y);
// Under: below `button` (screen coordinates), left edges together; above it
// when there is no room below (a bar at the bottom of the screen).
uint16_t RunPopupMenuUnder(const Menu* menu, Window owner, const Rect* button);

}  // namespace plat
