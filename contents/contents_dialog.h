// The "Choose Section" dialog: the contents list over the whole screen. A
// tap on a title ends it with that article; a tap on a section heading
// opens or closes the section; keys, the scroll bar and the wheel move the
// list by rows.
#pragma once

#include <cstdint>

#include "contents/contents_list.h"
#include "platform/window/window.h"

namespace plat {
struct PlatModule;
}

constexpr uint16_t kContentsDialogId = 118;
constexpr uint16_t kContentsInitialRows = 100;
// The shell's sizing of a dialog that fills the screen.
constexpr uint32_t kContentsDialogShellFlags = 30;

struct ContentsDialogState {
  uint16_t result;
  uint16_t currentArticle;
  plat::PlatWindow* window;
  plat::DeviceContext* dc;
  plat::Rect clientRect;  // without room for the scroll bar
  ContentsList* list;     // owned
  const FontChoice* fontChoice;
  bool textInputBefore;   // the platform's text input, given back at close
};

// The chosen article; the current one when closed with OK, 0 when cancelled.
uint16_t OpenContentsDialog(plat::PlatModule* instance, plat::PlatWindow* owner,
                            uint16_t currentArticle, const FontChoice* fontChoice);
intptr_t ContentsDialogProc(plat::PlatWindow* window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam);
void BuildContentsList();
void UpdateContentsScrollBar();

// The open dialog's state, for tests and benchmarks.
ContentsDialogState* ContentsDialog();
