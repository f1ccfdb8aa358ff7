// The Find All command: every hit of the stored pattern in one list over
// the main window, and the hit chosen there shown as Search Again shows it.
#pragma once

#include <cstdint>

#include "platform/widgets/dialog.h"
#include "search/hit_list.h"

constexpr uint16_t kFindAllDialogId = 120;

// With no pattern, opens the search dialog; with a pattern found nowhere,
// "Not Found!" (owned by `owner`); otherwise the list. The hit opened, or
// -1 when none was.
int32_t FindAll(plat::PlatWindow* owner, const uint8_t* pattern);

// Shows hit `index` of `hits` in the main view, as Search Again would; the
// view takes the article's text over when it shows another article. 1 when
// shown.
int OpenHit(HitCollection* hits, int32_t index);

// Runs the list of `hits` over `owner` through `proc`: FindAllDialogProc,
// or a procedure that hands it every message. The hit opened, or -1.
int32_t RunHitList(plat::PlatWindow* owner, HitCollection* hits, plat::DialogProc proc);

intptr_t FindAllDialogProc(plat::PlatWindow* window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam);

// The open list, for tests and benchmarks.
HitList* FindAllList();
