#include "search/search_command.h"

#include <cstring>

#include "codec/mapping/article_code.h"
#include "content/text_resource.h"
#include "platform/base/memory.h"
#include "platform/base/message_box.h"
#include "platform/desktop/handheld_shell.h"
#include "platform/graphics/graphics.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialog.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "search/search_pattern.h"
#include "shell/state/app_globals.h"
#include "view/layout/layout.h"
#include "view/layout/paint.h"
#include "view/navigation/navigation.h"

const char kKeyboardLetters[] = "abcdefghijlkmonqprsutwvxyz{";

namespace {

constexpr int32_t kKeyColumns = 9;
constexpr int32_t kLetterRows = 3;
constexpr int32_t kSpaceFirstColumn = 2;
constexpr int32_t kSpaceLastColumn = 6;

// What the dialog keeps while it is open.
struct SearchDialogState {
  plat::Font* font;  // the edit box's, owned
};
SearchDialogState g_search;

// Lowers the input panel and its button, as the dialog closes.
void LowerInputPanel() {
  plat::ShowInputPanel(false);
  if (g_app.mainWindow) plat::SetFullScreenState(g_app.mainWindow, plat::FullScreenHideInputPanelButton);
}

// What the box takes of each unit typed or pasted: see SearchBoxUnit.
char16_t SearchBoxFilter(char16_t unit, void*) {
  const char16_t shown = SearchBoxUnit(unit, CurrentTextMode());
  return shown == kRefusedUnit ? plat::kEditRefusedUnit : shown;
}

void OnInitDialog(plat::PlatWindow* dialog) {
  const auto length = static_cast<int32_t>(
      strnlen(reinterpret_cast<const char*>(g_app.searchString), kSearchStringBytes - 1));
  // The box shows the pattern as it is stored, whatever Reverse says: OK
  // stores what the box shows, so that opening and OK change nothing.
  TextMode shown = CurrentTextMode();
  shown.reverse = false;
  char16_t* typed = ConvertArticleText(g_app.searchString, length, shown, nullptr, nullptr);
  g_search.font = UseReaderFontInBox(dialog);
  plat::SendItemMessage(dialog, kSearchEditId, plat::MsgEditSetLimit, kSearchPatternMax, 0);
  // Letters typed on a desktop keyboard arrive in reading order; inserted
  // leftward they build display order, as the picture's keys do.
  plat::SendItemMessage(dialog, kSearchEditId, plat::MsgEditSetTypingLeftward, 1, 0);
  const plat::EditFilter filter{SearchBoxFilter, nullptr};
  plat::SendItemMessage(dialog, kSearchEditId, plat::MsgEditSetFilter, 0, reinterpret_cast<intptr_t>(&filter));
  plat::SetItemText(dialog, kSearchEditId, typed ? typed : u"");
  plat::MemFree(typed);
  // The last pattern is selected, so that typing replaces it.
  plat::SendItemMessage(dialog, kSearchEditId, plat::MsgEditSetSelection, 0, -1);
  plat::SetTextInput(true);
}

void OnOk(plat::PlatWindow* dialog) {
  char16_t typed[kSearchPatternMax + 1] = {};
  plat::ItemText(dialog, kSearchEditId, typed, kSearchPatternMax + 1);
  SetSearchPattern(typed, CurrentTextMode(), g_app.searchString);
  if (g_app.searchString[0] && !SearchAgain(dialog, g_app.searchString)) {
    // Not found: the text is selected for typing over.
    plat::SendItemMessage(dialog, kSearchEditId, plat::MsgEditSetSelection, 0, -1);
    plat::SetFocusWindow(plat::DialogItem(dialog, kSearchEditId));
    return;
  }
  plat::EndDialog(dialog, plat::CommandOk);
  LowerInputPanel();
}

void OnActivate(uintptr_t wParam) {
  const uint16_t state = plat::LowWord(wParam);
  if (state == plat::ActivateOff) return;
  if (g_allowSipInHebrewSearch && g_app.mainWindow)
    plat::SetFullScreenState(g_app.mainWindow, plat::FullScreenShowInputPanelButton);
  if (state == plat::ActivateOn && g_fullScreen && g_taskBarWindow)
    plat::ApplyShowMode(g_taskBarWindow, plat::ShowHide);
}

}  // namespace

int ShowSearchHit(ArticleView* view, uint16_t lastByte, int32_t length) {
  ScrollToTextOffset(view, lastByte);
  // The hit is set before the page is drawn, so that it is drawn once.
  view->hitStart = static_cast<uint16_t>(lastByte - length + 1);
  view->hitEnd = static_cast<uint16_t>(lastByte + 1);
  RepaintArticleView(g_app.mainWindow, kPaintAll);
  TellArticleShown();
  DrawTitleBanner(view);
  return 1;
}

int SearchAgain(plat::PlatWindow* owner, const uint8_t* pattern) {
  if (pattern[0] == 0) return 0;
  ArticleView* view = g_app.view;
  // Without a view there is nowhere to show a match.
  if (!view) return 0;
  // Back returns to where the reader was before the hit.
  const ReadingPlace from = CurrentPlace();
  auto show = [&](uint16_t last, int32_t length) {
    NoteJumpFrom(from);
    return ShowSearchHit(view, last, length);
  };
  int32_t length = 0;
  if (view->text.bytes) {
    if (const uint16_t r = SearchArticle(view->text, pattern, SearchStartOffset(view), &length))
      return show(r, length);
  }
  const uint16_t current = g_app.currentArticle;
  for (uint16_t i = NeighbourArticle(current, 1); i != current; i = NeighbourArticle(i, 1)) {
    TextBuffer text = LoadTextResource(i, nullptr);
    if (!text.bytes) continue;
    const uint16_t r = SearchArticle(text, pattern, 0, &length);
    if (!r) {
      ReleaseText(&text);
      continue;
    }
    SelectArticle(i);
    // The view takes the text over (or releases it when it cannot).
    if (LayoutArticle(view, text, true) != LayoutDone) return 0;
    return show(r, length);
  }
  if (view->text.bytes) {
    if (const uint16_t r = SearchArticle(view->text, pattern, 0, &length))
      return show(r, length);
  }
  plat::ShowMessageBox(owner, u"Not Found!", u"Tovanel (Vowels)", plat::MsgBoxOk);
  return 0;
}

void OpenSearchDialog() {
  plat::RunDialogResource(kSearchDialogId, g_app.mainWindow, SearchDialogProc, 0);
}

intptr_t SearchDialogProc(plat::PlatWindow* dialog, uint32_t message, uintptr_t wParam,
                          intptr_t lParam) {
  switch (message) {
    case plat::MsgInitDialog:
      OnInitDialog(dialog);
      return 1;
    case plat::MsgCommand:
      if (plat::LowWord(wParam) == plat::CommandOk) {
        OnOk(dialog);
        return 1;
      }
      if (plat::LowWord(wParam) == plat::CommandCancel) {
        plat::EndDialog(dialog, plat::CommandCancel);
        LowerInputPanel();
        return 1;
      }
      return 0;
    case plat::MsgActivate:
      OnActivate(wParam);
      return 0;
    case plat::MsgDestroy:
      plat::DeleteFont(g_search.font);
      g_search.font = nullptr;
      return 1;
    case plat::MsgStylusDown:
      return KeyboardHitTest(dialog, plat::LowWord(static_cast<uintptr_t>(lParam)),
                             plat::HighWord(static_cast<uintptr_t>(lParam)));
    default:
      return 0;
  }
}

plat::Font* UseReaderFontInBox(plat::PlatWindow* dialog) {
  plat::FontDescription desc{};
  std::memcpy(desc.faceName, g_app.fontChoice.faceName, sizeof desc.faceName);
  desc.faceName[31] = 0;
  desc.height = g_app.fontChoice.size;
  plat::Font* font = plat::CreateFontFromDescription(&desc);
  if (font) plat::SendItemMessage(dialog, kSearchEditId, plat::MsgSetFont, reinterpret_cast<uintptr_t>(font), 1);
  return font;
}

int KeyboardHitTest(plat::PlatWindow* dialog, int32_t x, int32_t y) {
  int32_t baseX = 0, baseY = 0;
  if (!plat::DialogUnits(dialog, &baseX, &baseY)) {
    const uint32_t units = plat::DialogBaseUnits();
    baseX = plat::LowWord(units);
    baseY = plat::HighWord(units);
  }
  const int32_t dx = x - baseX * kKeyboardLeftUnits / 4;
  const int32_t dy = y - baseY * kKeyboardTopUnits / 8;
  if (dx < 0 || dy < 0 || dy >= kKeyboardHeight || dx >= kKeyboardWidth) return 1;
  const int32_t row = dy / kKeyHeight, column = dx / kKeyWidth;
  int32_t position = 0;
  if (row < kLetterRows) {
    position = (row + 1) * kKeyColumns - column;
  } else if (column < kSpaceFirstColumn || column > kSpaceLastColumn) {
    return 1;
  }
  InsertKeyboardKey(dialog, position);
  return 0;
}

void InsertKeyboardKey(plat::PlatWindow* dialog, int32_t position) {
  if (position < 0 || position > kLetterRows * kKeyColumns) return;
  char16_t key[2] = {u' ', 0};
  if (position > 0) {
    const auto letter = static_cast<uint8_t>(kKeyboardLetters[position - 1]);
    key[0] = static_cast<char16_t>(letter + CurrentTextMode().asciiBase - kFirstLetterCode);
  }
  // A full box takes nothing, and the caret stays where it is.
  if (plat::SendItemMessage(dialog, kSearchEditId, plat::MsgEditReplaceSelection, 1,
                            reinterpret_cast<intptr_t>(key)) == 0) {
    return;
  }
  int32_t start = 0;
  plat::SendItemMessage(dialog, kSearchEditId, plat::MsgEditGetSelection,
                        reinterpret_cast<uintptr_t>(&start), 0);
  plat::SendItemMessage(dialog, kSearchEditId, plat::MsgEditSetSelection, start - 1, start - 1);
}
