/*
 * Runs the contents dialog. OpenContentsDialog zeroes the shared state g_dialog, seeds the result
 * with the current article, and runs the dialog resource with ContentsDialogProc. On init the
 * procedure takes the client rectangle, builds the list from the contents resource with the
 * bookmark section merged in front, and turns text input on. Keys, typed letters, taps and scroll
 * messages move, open or scroll rows and repaint. OK, Enter, a tap on a title and Cancel set
 * g_dialog.result before ending the dialog, and OpenContentsDialog returns that result.
 */
#include "contents/contents_dialog.h"

#include <algorithm>
#include <cstring>

#include "codec/mapping/article_code.h"
#include "content/text_resource.h"
#include "content/verse_places.h"
#include "contents/bookmarks.h"
#include "contents/outline.h"
#include "platform/base/memory.h"
#include "platform/base/resources.h"
#include "platform/desktop/handheld_shell.h"
#include "platform/graphics/graphics.h"
#include "platform/widgets/dialog.h"
#include "platform/window/screen.h"
#include "shell/services/bar.h"
#include "shell/state/app_globals.h"
#include "view/layout/layout.h"

namespace {

// The handlers here all read and write this state; OpenContentsDialog zeroes it before each run.
ContentsDialogState g_dialog;

// The client rectangle less room for the scroll bar. Once the window shows
// its bar the client already leaves that room.
void TakeClientRect() {
  if (!plat::WindowClientRect(g_dialog.window, &g_dialog.clientRect)) return;
  if (!(plat::WindowStyleBits(g_dialog.window) & plat::WinStyleVScroll))
    g_dialog.clientRect.right -= plat::SystemMetric(plat::MetricVScrollWidth);
}

void OnInitDialog(plat::PlatWindow* window) {
  g_dialog.window = window;
  g_dialog.dc = plat::AcquireWindowDC(window);
  TakeClientRect();
  // BuildContentsList uses the window, DC and client rectangle set just above, so it must come
  // after them.
  BuildContentsList();
  InitDialogForShell(window, kContentsDialogShellFlags);
  // Letters typed on the keyboard choose titles.
  g_dialog.textInputBefore = plat::TextInputOn();
  plat::SetTextInput(true);
}

// The list is laid out for the client less the bar's room, as when it was
// built, so that a bar appearing later never covers titles.
void OnSize() {
  TakeClientRect();
  // The list's state is taken before the relayout and put back after it; the block
  // SaveContentsState returns is freed here.
  ContentsState* state = SaveContentsState(g_dialog.list);
  const plat::Rect& r = g_dialog.clientRect;
  ResizeContentsList(g_dialog.list, r.right - r.left, r.bottom - r.top);
  RestoreContentsState(g_dialog.list, state);
  plat::MemFree(state);
  // When everything fits (lastPageFirst 0), the list is scrolled back to row 0.
  if (g_dialog.list && g_dialog.list->lastPageFirst == 0) g_dialog.list->firstRow = 0;
  PaintContentsList(g_dialog.list, true);
  UpdateContentsScrollBar();
}

// Turns a scroll-bar message into a row delta from firstRow. Thumb messages carry an absolute row,
// so firstRow is subtracted: a thumb at 12 with firstRow 5 gives 7. Without a list, page moves
// give 0.
int32_t ScrollDelta(uintptr_t wParam) {
  const ContentsList* list = g_dialog.list;
  const int32_t firstRow = list ? list->firstRow : 0;
  switch (plat::LowWord(wParam)) {
    case plat::ScrollLineUp: return -1;
    case plat::ScrollLineDown: return 1;
    case plat::ScrollPageUp: return list ? -list->paintedRows : 0;
    case plat::ScrollPageDown: return list ? list->paintedRows : 0;
    case plat::ScrollThumbPosition:
    case plat::ScrollThumbTrack: return plat::SignedHighWord(wParam) - firstRow;
    case plat::ScrollTop: return -firstRow;
    case plat::ScrollBottom: return 1;  // one row, not to the end
    default: return 0;
  }
}

// The section (or book) holding `row`: the nearest row above it that is
// less indented, when that opens and closes.
ContentsRow* ParentSection(ContentsList* list, ContentsRow* row) {
  const int32_t indent = RowIndent(list, row);
  // Walks upward from the row above `row`, skipping hidden rows and rows indented as deep or
  // deeper. The first shallower shown row decides: it is returned if it opens and closes, and
  // otherwise the result is null with no further search.
  for (ContentsRow* p = row; p-- > list->rows;) {
    if (!(p->style & ContentsShown) || RowIndent(list, p) >= indent) continue;
    return OpensAndCloses(list, p) ? p : nullptr;
  }
  return nullptr;
}

// Right opens the selected section or book (or, open, goes to its first
// child); Left closes it (or goes to the section or book holding the
// selection).
void OpenOrClose(ContentsList* list, bool open) {
  ContentsRow* row = SelectedContentsRow(list);
  if (!row) return;
  const bool section = OpensAndCloses(list, row);
  const bool isOpen = (row->style & ContentsOpen) != 0;
  // Right on a title that neither opens nor closes does nothing.
  if (section && open != isOpen) {
    ToggleContentsEntry(list, row);
  } else if (open && section) {
    MoveContentsSelection(list, 1);
  } else if (!open) {
    if (ContentsRow* parent = ParentSection(list, row)) SelectContentsEntry(list, parent);
  }
}

// Enter and OK: the selected title's article or chapter, or its section
// opened or closed; without a selection the article the dialog opened on.
// The two come as one command, so until a key moves the selection (which
// opens on the current chapter) they keep the reader where it is.
void Activate() {
  ContentsList* list = g_dialog.list;
  ContentsRow* row = SelectedContentsRow(list);
  // Section headings toggle even before the selection has moved, and the dialog stays open.
  if (row && IsSectionId(row->id)) {
    ToggleContentsEntry(list, row);
    UpdateContentsScrollBar();
    return;
  }
  // Without a moved selection, result keeps the value OpenContentsDialog seeded: the current
  // article, chapter and offset 0.
  if (row && g_dialog.selectionMoved) {
    if (IsChapterId(row->id)) {
      g_dialog.result = ChapterPlace(ChapterIdBook(row->id), ChapterIdNumber(row->id));
    } else if (IsArticleLinkId(row->id)) {
      g_dialog.result = {static_cast<uint16_t>(row->id & kContentsValueMask), 0, 0};
    }
  }
  plat::EndDialog(g_dialog.window, plat::CommandOk);
}

intptr_t OnKeyDown(uintptr_t key) {
  ContentsList* list = g_dialog.list;
  if (!list) return 1;
  // A page is one row less than painted, never below 1: 8 painted rows move 7, and 1 painted row
  // moves 1.
  const int32_t page = std::max(1, list->paintedRows - 1);
  switch (key) {
    case plat::KeyUp: MoveContentsSelection(list, -1); break;
    case plat::KeyDown: MoveContentsSelection(list, 1); break;
    case plat::KeyPageUp: MoveContentsSelection(list, -page); break;
    case plat::KeyPageDown: MoveContentsSelection(list, page); break;
    case plat::KeyHome: MoveContentsSelection(list, -list->rowCount); break;
    case plat::KeyEnd: MoveContentsSelection(list, list->rowCount); break;
    case plat::KeyRight: OpenOrClose(list, true); break;
    case plat::KeyLeft: OpenOrClose(list, false); break;
    // Other keys return 1 without marking the selection moved or repainting.
    default: return 1;
  }
  // Any handled key counts as a move, even Left or Right that only toggled a section, so a later
  // OK opens the selected title.
  g_dialog.selectionMoved = true;
  ScrollContentsList(list, 0, 0, 1);
  PaintContentsList(list, true);
  UpdateContentsScrollBar();
  return 0;
}

// A typed letter selects the next title that begins with it.
void OnChar(uintptr_t unit) {
  const int32_t base = CurrentTextMode().asciiBase;
  int32_t letter = -1;
  // A unit in the text mode's 27-unit ASCII range, or in U+05D0..U+05EA, becomes a letter index
  // 0..26; the Hebrew range is checked second, so it wins. For example, U+05D2 gives 2.
  if (unit >= static_cast<uintptr_t>(base) && unit < static_cast<uintptr_t>(base) + 27) letter = static_cast<int32_t>(unit) - base;
  if (unit >= 0x5D0 && unit <= 0x5EA) letter = static_cast<int32_t>(unit) - 0x5D0;
  // When no title begins with the letter, nothing is marked moved or repainted.
  if (letter < 0 || !SelectContentsByLetter(g_dialog.list, static_cast<uint8_t>(kFirstLetterCode + letter))) return;
  g_dialog.selectionMoved = true;
  PaintContentsList(g_dialog.list, true);
  UpdateContentsScrollBar();
}

void OnTap(intptr_t lParam) {
  uint16_t chapter = 0;
  // A positive result is the tapped title's article, with `chapter` set for a chapter row, and it
  // closes the dialog at once, whatever selectionMoved says. A negative result only rewrites the
  // scroll bar, and 0 does nothing.
  const int32_t r = HitTestContents(g_dialog.list, plat::LowWord(static_cast<uintptr_t>(lParam)),
                                    plat::HighWord(static_cast<uintptr_t>(lParam)), &chapter);
  if (r > 0) {
    const auto article = static_cast<uint16_t>(r);
    g_dialog.result = chapter ? ChapterPlace(article, chapter) : ContentsPlace{article, 0, 0};
    plat::EndDialog(g_dialog.window, plat::CommandOk);
  } else if (r < 0) {
    UpdateContentsScrollBar();
  }
}

}  // namespace

ContentsDialogState* ContentsDialog() { return &g_dialog; }

ContentsPlace OpenContentsDialog(plat::PlatModule*, plat::PlatWindow* owner, uint16_t currentArticle,
                                 uint16_t currentChapter, const FontChoice* fontChoice) {
  std::memset(&g_dialog, 0, sizeof g_dialog);
  g_dialog.fontChoice = fontChoice;
  g_dialog.currentArticle = currentArticle;
  g_dialog.currentChapter = currentChapter;
  // Seeded so that OK without a moved selection returns the current article; Cancel overwrites it
  // with zeros.
  g_dialog.result = {currentArticle, 0, 0};
  plat::RunDialogResource(kContentsDialogId, owner, ContentsDialogProc, 0);
  return g_dialog.result;
}

// Loads the article to find the chapter's heading by its numeral, and places the reader at the
// heading's reading start. When the article fails to load or has no such chapter, chapter and
// offset stay 0 and only the article is returned.
ContentsPlace ChapterPlace(uint16_t article, uint16_t chapter) {
  ContentsPlace place{article, 0, 0};
  TextBuffer text = LoadTextResource(article, nullptr);
  ParagraphRecord heading{};
  // length + 2 takes in the two zero bytes the loader puts after the text.
  if (text.bytes && FindChapterHeading(text.bytes, text.length + 2, chapter, &heading)) {
    place.chapter = chapter;
    place.offset = static_cast<uint16_t>(RecordReadingStart(heading));
  }
  ReleaseText(&text);
  return place;
}

// The chapter of the view's top line, found by walking the records from the start to the offset
// TopTextOffset gives. It is 0 for a negative offset, for no text, or when no record holds the
// offset.
uint16_t TopLineChapter(const ArticleView* view) {
  const int32_t top = TopTextOffset(view);
  if (top < 0 || !view->text.bytes) return 0;
  VersePlace place{};
  if (!FindVersePlace(view->text.bytes, view->text.length + 2, static_cast<uint32_t>(top), &place)) return 0;
  return static_cast<uint16_t>(place.chapter);
}

void BuildContentsList() {
  TextBuffer loaded = LoadTextResource(ContentsResourceNumber, nullptr);
  ContentsText merged = MergeBookmarks(ContentsText{loaded.bytes, loaded.length});
  g_dialog.list = CreateContentsList(g_dialog.dc, &g_dialog.clientRect, g_dialog.fontChoice,
                                     kContentsInitialRows);
  // The list is laid out before ShowCurrentPlace, and the scroll bar is written last, from
  // lastPageFirst and firstRow as they then stand.
  LayoutContents(g_dialog.list, merged);
  ShowCurrentPlace(g_dialog.list, g_dialog.currentArticle, g_dialog.currentChapter);
  UpdateContentsScrollBar();
}

void UpdateContentsScrollBar() {
  plat::ScrollInfo info{};
  info.size = sizeof info;
  info.mask = plat::ScrollMaskRange | plat::ScrollMaskPos;
  info.min = 0;
  // Range 0..lastPageFirst and position firstRow, both 0 without a list.
  info.max = g_dialog.list ? g_dialog.list->lastPageFirst : 0;
  info.pos = g_dialog.list ? g_dialog.list->firstRow : 0;
  plat::WriteScrollBar(g_dialog.window, plat::ScrollBarVertical, &info, true);
}

intptr_t ContentsDialogProc(plat::PlatWindow* window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) {
  // Messages that FillingDialogMessage handles are answered with its result and never reach the
  // switch.
  if (intptr_t r = 0; plat::FillingDialogMessage(window, message, wParam, g_dialog.clientRect, g_taskBarWindow, &r)) return r;
  switch (message) {
    case plat::MsgInitDialog:
      OnInitDialog(window);
      return 0;
    case plat::MsgSize:
      OnSize();
      return 0;
    case plat::MsgPaint: {
      // Painting inside the platform's paint, so a pending erase comes first.
      plat::PaintInfo info{};
      // The list is painted whether or not StartPaint succeeded; FinishPaint runs only when it
      // did.
      const bool painting = plat::StartPaint(window, &info) != nullptr;
      PaintContentsList(g_dialog.list, true);
      if (painting) plat::FinishPaint(window, &info);
      return 0;
    }
    case plat::MsgKeyDown:
      return OnKeyDown(wParam);
    case plat::MsgChar:
      OnChar(wParam);
      return 0;
    case plat::MsgVScroll: {
      const int32_t delta = ScrollDelta(wParam);
      // The list scrolls before the default procedure sees the message, and the bar is rewritten
      // after it runs.
      if (delta != 0) ScrollContentsList(g_dialog.list, delta, 1, 1);
      plat::DefaultWindowProc(window, message, wParam, lParam);
      if (delta != 0) UpdateContentsScrollBar();
      return 1;
    }
    case plat::MsgStylusDown:
      OnTap(lParam);
      return 0;
    case plat::MsgCommand:
      if (plat::LowWord(wParam) == plat::CommandOk) {
        Activate();
      } else if (plat::LowWord(wParam) == plat::CommandCancel) {
        // Cancel zeroes result, so the caller gets article 0.
        g_dialog.result = {};
        plat::EndDialog(window, plat::CommandCancel);
      }
      return 1;
    case plat::MsgDestroy:
      // Undoes OnInitDialog: text input as it was, the DC given back, the list destroyed, and both
      // pointers cleared.
      plat::SetTextInput(g_dialog.textInputBefore);
      plat::ReturnWindowDC(window, g_dialog.dc);
      g_dialog.dc = nullptr;
      DestroyContentsList(g_dialog.list, true);
      g_dialog.list = nullptr;
      return 0;
    default:
      return 0;
  }
}
