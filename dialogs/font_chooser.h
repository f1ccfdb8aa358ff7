// "Choose Font": the face, the size and the character base of the text, picked
// from the installed families, a fixed list of sizes and three base buttons,
// with the Hebrew alphabet previewed in the choice. The dialog edits the
// caller's FontChoice in place, and only on OK.
#pragma once

#include <cstdint>

#include "platform/graphics/graphics.h"
#include "shell/state/app_globals.h"

namespace plat {
struct PlatWindow;
}

constexpr uint16_t kFontChooserDialogId = 105;

enum FontChooserControl : uint16_t {
  kFamilyListId = 1001,
  kPreviewId = 1002,
  kBase97Id = 1003,
  kBase224Id = 1004,
  kBase1488Id = 1005,
  kSizeListId = 1006,
};

// The character set a family that covers the Hebrew letters reports.
constexpr uint8_t HebrewCharset = 177;

// The sizes offered, in list order.
constexpr int32_t kFontSizes[] = {10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 32, 52, 72};
constexpr int32_t kFontSizeCount = sizeof kFontSizes / sizeof kFontSizes[0];

// Family nodes come from the allocator this many at a time.
constexpr int32_t kFamilyBlockNodes = 25;

struct FontFamilyNode {
  FontFamilyNode* next;
  char16_t faceName[32];
  uint8_t charset;
  uint8_t blockStart;  // 1 on the first node of an allocation block
};

struct FontChooserState {
  FontFamilyNode* families;
  FontFamilyNode** tail;  // where the next node is linked in
  FontFamilyNode* cursor;  // the next free node of the current block
  plat::Font* previewFont;  // owned
  int32_t remaining;        // free nodes left in the current block
  plat::FontDescription description;
  FontChoice* record;
};

// What ApplyFontSelection follows.
enum FontSelectionMode : int32_t {
  SelectionAfterBase = 0,
  SelectionConfirmed = 1,
  SelectionAfterList = 2,
};

// How the shell shows the dialog: full screen, input panel down, a Done
// button unless in full-screen mode.
constexpr uint32_t kFontChooserShellFlags = 0x1E;

// Runs the dialog over `owner` on `choice`: 1 confirmed (the record holds
// the new choice), 2 cancelled (the record as it was, but a base of 0 has
// become 1488); the dialog call's failure value when it cannot run.
intptr_t RunFontChooser(plat::PlatWindow* owner, FontChoice* choice);

intptr_t FontChooserProc(plat::PlatWindow* dialog, uint32_t message, uintptr_t wParam,
                         intptr_t lParam);
void InitFontChooser(plat::PlatWindow* dialog, FontChoice* record);
// A family from the platform's walk; 0 stops the walk (no memory for nodes).
int AddFontFamily(const plat::FontDescription* desc, const plat::TextMetrics* metrics,
                  uint32_t fontType, intptr_t param);
// The 27 letters from base + 26 down to base, so that right-aligned they
// read from alef on the right.
void FillPreviewLetters(plat::PlatWindow* dialog, int32_t base);
void ApplyFontSelection(plat::PlatWindow* dialog, int32_t mode);
void ResetFontChooser();
void FreeFontFamilies();
// Places the controls for a client of width x height pixels.
void LayoutFontChooser(plat::PlatWindow* dialog, int32_t width, int32_t height);

// The state of the dialog now open (or last open).
const FontChooserState* FontChooser();
