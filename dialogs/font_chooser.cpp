/*
 * Runs a font dialog that fills a caller's FontChoice with a face name, a size and an ASCII base.
 * At MsgInitDialog the machine's font families are enumerated through AddFontFamily into a list of
 * nodes carved from fixed blocks and then copied into the family list box; the size list and base
 * buttons are set from the record. Each list or base change goes through ApplyFontSelection, which
 * rebuilds the preview font, and only OK writes the record. All of this state sits in the single
 * g_chooser, and OK, Cancel and destroy each release the family blocks.
 */
#include "dialogs/font_chooser.h"

#include <cstring>
#include <string_view>

#include "platform/base/memory.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialog.h"
#include "platform/window/window.h"
#include "shell/services/bar.h"

namespace {

// Holds all the dialog state: the family list, its block cursor and free count, the tail for
// appending, the working description, the preview font and the caller's record. ResetFontChooser
// must run before any family is added, since it sets the tail.
FontChooserState g_chooser;

intptr_t Item(plat::PlatWindow* dialog, uint32_t id, uint32_t message, uintptr_t wParam = 0,
              intptr_t lParam = 0) {
  return plat::SendItemMessage(dialog, id, message, wParam, lParam);
}

bool Checked(plat::PlatWindow* dialog, uint32_t id) {
  return Item(dialog, id, plat::MsgButtonGetCheck) == 1;
}

void SetCheck(plat::PlatWindow* dialog, uint32_t id, bool on) {
  Item(dialog, id, plat::MsgButtonSetCheck, on ? 1 : 0);
}

// Decimal text of a non-negative number, zero-terminated.
void DecimalText(int32_t value, char16_t (&out)[12]) {
  char16_t digits[12];
  int32_t n = 0;
  // Negative values print as 0. Eleven digits is more than any 32-bit value needs, so the cap
  // never cuts a number. 305 is built as 5, 0, 3 and then reversed.
  uint32_t v = value < 0 ? 0 : static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v != 0 && n < 11);
  for (int32_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  out[n] = 0;
}

void AddSize(plat::PlatWindow* dialog, int32_t size) {
  char16_t text[12];
  DecimalText(size, text);
  Item(dialog, kSizeListId, plat::MsgListAddString, 0, reinterpret_cast<intptr_t>(text));
}

// The text of the list's selected row, or false with none selected.
bool SelectedText(plat::PlatWindow* dialog, uint32_t id, char16_t* buffer, int32_t capacity) {
  const auto row = static_cast<int32_t>(Item(dialog, id, plat::MsgListGetCurrent));
  if (row == plat::kListNone) return false;
  plat::ListItemText item{buffer, capacity};
  // Emptied first so the caller reads an empty text if the list fills nothing in.
  buffer[0] = 0;
  Item(dialog, id, plat::MsgListGetItemText, static_cast<uintptr_t>(row),
       reinterpret_cast<intptr_t>(&item));
  return true;
}

// The preview box never keeps a font that is about to go.
void DropPreviewFont(plat::PlatWindow* dialog) {
  if (!g_chooser.previewFont) return;
  Item(dialog, kPreviewId, plat::MsgSetFont, 0, 0);
  plat::DeleteFont(g_chooser.previewFont);
  g_chooser.previewFont = nullptr;
}

const FontFamilyNode* FindFamily(const char16_t* faceName) {
  for (const FontFamilyNode* node = g_chooser.families; node; node = node->next) {
    if (std::u16string_view(node->faceName) == faceName) return node;
  }
  return nullptr;
}

}  // namespace

const FontChooserState* FontChooser() { return &g_chooser; }

intptr_t RunFontChooser(plat::PlatWindow* owner, FontChoice* choice) {
  return plat::RunDialogResource(kFontChooserDialogId, owner, FontChooserProc,
                                 reinterpret_cast<intptr_t>(choice));
}

void ResetFontChooser() {
  std::memset(&g_chooser, 0, sizeof g_chooser);
  g_chooser.tail = &g_chooser.families;
}

int AddFontFamily(const plat::FontDescription* desc, const plat::TextMetrics* metrics, uint32_t,
                  intptr_t) {
  if (!desc || !metrics) return 1;
  // Nodes come from blocks of kFamilyBlockNodes zeroed nodes, and only each block's first node is
  // marked blockStart, which FreeFontFamilies uses to find what to free. A failed allocation
  // returns 0 and adds nothing; a missing description or metrics skips the family and returns 1.
  if (g_chooser.remaining == 0) {
    auto* block = static_cast<FontFamilyNode*>(plat::MemAlloc(kFamilyBlockNodes * sizeof(FontFamilyNode)));
    if (!block) return 0;
    std::memset(block, 0, kFamilyBlockNodes * sizeof(FontFamilyNode));
    block->blockStart = 1;
    g_chooser.cursor = block;
    g_chooser.remaining = kFamilyBlockNodes;
  }
  FontFamilyNode* node = g_chooser.cursor++;
  --g_chooser.remaining;
  // The last unit stays zero whatever the description holds.
  std::memcpy(node->faceName, desc->faceName, sizeof node->faceName - sizeof(char16_t));
  // The character set is kept for the Hebrew check in ApplyFontSelection.
  node->charset = metrics->charSet;
  *g_chooser.tail = node;
  g_chooser.tail = &node->next;
  return 1;
}

void FreeFontFamilies() {
  FontFamilyNode* node = g_chooser.families;
  while (node) {
    // A block's nodes are linked one after another: the next block starts
    // at the first node past them that opens a block.
    FontFamilyNode* block = node;
    do {
      node = node->next;
    } while (node && !node->blockStart);
    plat::MemFree(block);
  }
  plat::Font* preview = g_chooser.previewFont;
  FontChoice* record = g_chooser.record;
  // The reset empties the list, so a second call (OK followed by destroy) frees nothing.
  ResetFontChooser();
  // The preview font and the record outlive the list: the dialog still
  // shows the one and OK has written the other.
  g_chooser.previewFont = preview;
  g_chooser.record = record;
}

void FillPreviewLetters(plat::PlatWindow* dialog, int32_t base) {
  char16_t letters[28];
  // Shows 27 code units from base+26 down to base, highest first.
  for (int32_t i = 0; i < 27; ++i) letters[i] = static_cast<char16_t>(base + 26 - i);
  letters[27] = 0;
  plat::SetItemText(dialog, kPreviewId, letters);
}

void InitFontChooser(plat::PlatWindow* dialog, FontChoice* record) {
  plat::PlatWindow* parent = plat::WindowOwner(dialog);
  // Falls back to the dialog itself when it has no owner. The DC is used only to enumerate
  // families and is returned on every path.
  if (!parent) parent = dialog;
  plat::DeviceContext* dc = plat::AcquireWindowDC(parent);
  InitDialogForShell(dialog, kFontChooserShellFlags);
  ResetFontChooser();
  g_chooser.record = record;
  if (!record) {
    plat::ReturnWindowDC(parent, dc);
    return;
  }
  // A zero base is taken as the Unicode base; an unknown non-zero base checks no button.
  if (record->asciiBase == 0) record->asciiBase = kAsciiBaseUnicode;
  FillPreviewLetters(dialog, record->asciiBase);
  switch (record->asciiBase) {
    case kAsciiBaseLatin: SetCheck(dialog, kBase97Id, true); break;
    case kAsciiBaseCodePage: SetCheck(dialog, kBase224Id, true); break;
    case kAsciiBaseUnicode: SetCheck(dialog, kBase1488Id, true); break;
    default: break;
  }
  // The family list must be built before the list box is filled, since the box is filled from
  // g_chooser.families.
  plat::WalkFontFamilies(dc, AddFontFamily, 0);
  plat::ReturnWindowDC(parent, dc);

  Item(dialog, kFamilyListId, plat::MsgListReset);
  for (const FontFamilyNode* node = g_chooser.families; node; node = node->next) {
    Item(dialog, kFamilyListId, plat::MsgListAddString, 0, reinterpret_cast<intptr_t>(node->faceName));
  }
  // The stored name is at most 31 units: copy it with its end, whatever the
  // settings held.
  char16_t face[32] = {};
  std::memcpy(face, record->faceName, sizeof face - sizeof(char16_t));
  Item(dialog, kFamilyListId, plat::MsgListSelectPrefix, static_cast<uintptr_t>(plat::kListNone),
       reinterpret_cast<intptr_t>(face));

  Item(dialog, kSizeListId, plat::MsgListReset);
  for (int32_t i = 0; i < kFontSizeCount; ++i) {
    // A stored size below the smallest is offered first.
    if (i == 0 && record->size != 0 && record->size < kFontSizes[0]) AddSize(dialog, record->size);
    AddSize(dialog, kFontSizes[i]);
  }
  // A size of 0 selects no size row.
  if (record->size != 0) {
    char16_t text[12];
    DecimalText(record->size, text);
    Item(dialog, kSizeListId, plat::MsgListSelectPrefix, static_cast<uintptr_t>(plat::kListNone),
         reinterpret_cast<intptr_t>(text));
  }
  plat::SetFocusWindow(plat::DialogItem(dialog, kFamilyListId));
}

void ApplyFontSelection(plat::PlatWindow* dialog, int32_t mode) {
  plat::FontDescription& d = g_chooser.description;
  char16_t text[32];
  // When a list has no selection the description keeps its earlier face or height, since
  // g_chooser.description persists between calls.
  if (SelectedText(dialog, kFamilyListId, text, 32)) std::memcpy(d.faceName, text, sizeof d.faceName);
  if (SelectedText(dialog, kSizeListId, text, 32)) {
    int32_t height = 0;
    // Sizes are the list's own decimal texts; the cap only keeps a
    // malformed row from overflowing.
    for (int32_t i = 0; text[i] != 0 && height < 100000; ++i) height = height * 10 + (text[i] - u'0');
    d.height = height;
  }
  // Any earlier preview font is released before a new one may be made below, so only one is held.
  DropPreviewFont(dialog);

  if (mode == SelectionAfterList && d.faceName[0] != 0 && g_chooser.families) {
    const FontFamilyNode* family = FindFamily(d.faceName);
    // Choosing a Hebrew-charset family from a list switches the buttons to the Unicode base and
    // refills the preview letters, unless that base is already checked.
    if (family && family->charset == HebrewCharset && !Checked(dialog, kBase1488Id)) {
      SetCheck(dialog, kBase224Id, false);
      SetCheck(dialog, kBase97Id, false);
      SetCheck(dialog, kBase1488Id, true);
      FillPreviewLetters(dialog, kAsciiBaseUnicode);
    }
  }
  // Both preview modes build a font from the face and height alone and return without touching the
  // record.
  if (mode == SelectionAfterBase || mode == SelectionAfterList) {
    plat::FontDescription preview{};
    std::memcpy(preview.faceName, d.faceName, sizeof preview.faceName);
    preview.height = d.height;
    g_chooser.previewFont = plat::CreateFontFromDescription(&preview);
    Item(dialog, kPreviewId, plat::MsgSetFont, reinterpret_cast<uintptr_t>(g_chooser.previewFont), 1);
    return;
  }
  FontChoice* record = g_chooser.record;
  if (mode != SelectionConfirmed || !record) return;
  // Only OK writes the record. A zero height keeps the stored size and an empty face keeps the
  // stored name. If several bases are checked, kBase224Id wins over kBase97Id, which wins over
  // kBase1488Id.
  if (d.height != 0) record->size = d.height;
  if (Checked(dialog, kBase224Id)) {
    record->asciiBase = kAsciiBaseCodePage;
  } else if (Checked(dialog, kBase97Id)) {
    record->asciiBase = kAsciiBaseLatin;
  } else if (Checked(dialog, kBase1488Id)) {
    record->asciiBase = kAsciiBaseUnicode;
  }
  if (d.faceName[0] != 0) std::memcpy(record->faceName, d.faceName, sizeof record->faceName);
}

void LayoutFontChooser(plat::PlatWindow* dialog, int32_t width, int32_t height) {
  // Leaves margins of 7 on each side. The family list takes the top-left two thirds and the three
  // base buttons stack at y 7, 24 and 41 on the right. The size list fills the right column below
  // 59 and the preview spans the bottom third. For a width of 314, w is 300 and d is 200, so the
  // right column starts at x 207 and is 100 wide.
  const int32_t w = width - 14;
  const int32_t h = height - 14;
  const int32_t d = (2 * w) / 3;
  const int32_t f = (2 * h) / 3;
  struct Place {
    uint32_t id;
    int32_t x, y, width, height;
  };
  const Place places[] = {
      {kFamilyListId, 7, 7, d - 7, f - 7},   {kSizeListId, d + 7, 59, w - d, f - 59},
      {kPreviewId, 7, f, w, h - f},          {kBase97Id, d + 7, 7, w - d, 10},
      {kBase224Id, d + 7, 24, w - d, 10},    {kBase1488Id, d + 7, 41, w - d, 10},
  };
  for (const Place& p : places) {
    if (plat::PlatWindow* control = plat::DialogItem(dialog, p.id))
      plat::PlaceWindow(control, p.x, p.y, p.width, p.height, true);
  }
}

intptr_t FontChooserProc(plat::PlatWindow* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case plat::MsgInitDialog:
      InitFontChooser(dialog, reinterpret_cast<FontChoice*>(lParam));
      return 0;
    case plat::MsgCommand:
      switch (plat::LowWord(wParam)) {
        case plat::CommandOk:
          ApplyFontSelection(dialog, SelectionConfirmed);
          // The selection is written before the family list is freed; the result 1 marks OK and 2
          // marks Cancel.
          FreeFontFamilies();
          plat::EndDialog(dialog, 1);
          return 1;
        case plat::CommandCancel:
          FreeFontFamilies();
          plat::EndDialog(dialog, 2);
          return 1;
        case kFamilyListId:
        case kSizeListId:
          ApplyFontSelection(dialog, SelectionAfterList);
          return 0;
        case kBase97Id:
        case kBase224Id:
        case kBase1488Id: {
          const uint16_t id = plat::LowWord(wParam);
          // The letters follow the clicked button here, since ApplyFontSelection's preview mode
          // does not refill them.
          FillPreviewLetters(dialog, id == kBase97Id    ? kAsciiBaseLatin
                                     : id == kBase224Id ? kAsciiBaseCodePage
                                                        : kAsciiBaseUnicode);
          ApplyFontSelection(dialog, SelectionAfterBase);
          return 0;
        }
        default:
          return 0;
      }
    case plat::MsgSize:
      LayoutFontChooser(dialog, plat::LowWord(static_cast<uintptr_t>(lParam)),
                        plat::HighWord(static_cast<uintptr_t>(lParam)));
      return 0;
    case plat::MsgActivate:
      // Whenever the dialog becomes active, the task bar window, if there is one, is hidden.
      if (plat::LowWord(wParam) == plat::ActivateOn && g_taskBarWindow)
        plat::ApplyShowMode(g_taskBarWindow, plat::ShowHide);
      return 0;
    case plat::MsgDestroy:
      DropPreviewFont(dialog);
      // A dialog ended by other than OK or Cancel (a quit request) still
      // gives its families back.
      FreeFontFamilies();
      return 1;
    default:
      return 0;
  }
}
