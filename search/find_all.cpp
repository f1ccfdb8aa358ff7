/*
 * Runs the Find All list as a modal dialog. FindAll collects every hit of a pattern, and
 * RunHitList resets the file's single shared state and runs the dialog. FindAllDialogProc then
 * sends key, scroll-bar and stylus messages to handlers that move the HitList's first row and
 * selection, then repaint the list and the bar. Enter or a tap opens a hit through OpenHit,
 * records its row and ends the dialog; RunHitList returns that row. The hit collection is borrowed
 * for the dialog's run and released by FindAll afterward, while the list and device context are
 * made at init and freed at destroy.
 */
#include "search/find_all.h"

#include <algorithm>
#include <cstdlib>

#include "platform/base/message_box.h"
#include "platform/graphics/graphics.h"
#include "platform/widgets/dialog.h"
#include "platform/window/window.h"
#include "search/search_command.h"
#include "platform/desktop/handheld_shell.h"
#include "shell/state/app_globals.h"
#include "view/layout/layout.h"
#include "view/navigation/navigation.h"

namespace {

// The shell's sizing of a dialog that fills the screen, as the contents'.
constexpr uint32_t kFindAllShellFlags = 30;
// A stylus that moves this far from where it went down drags the list.
constexpr int32_t kDragSlop = 6;
// Room for the title in UTF-16 units, terminator included; HitCountHeading cuts a longer heading
// to fit.
constexpr int32_t kHeadingUnits = 40;

// Every handler reads and writes this one instance, and RunHitList resets it before each run.
struct FindAllState {
  plat::PlatWindow* window;
  plat::DeviceContext* dc;
  plat::Rect clientRect;  // without room for the scroll bar
  HitCollection* hits;    // borrowed from FindAll
  HitList* list;          // owned
  // Row whose hit OpenHit showed, or -1; RunHitList returns it.
  int32_t opened;
  // Stylus state kept from down to up: whether a drag began, where the stylus went down, the row
  // under it then and the first row shown then.
  bool down, dragging;
  int32_t downY, downRow, downFirstRow;
};
FindAllState g_findAll;

// Keeps the previous rect when the query fails. When the window's style lacks the vertical-scroll
// bit, the system scroll-bar width is taken off the right edge so rows leave room for the bar.
void TakeClientRect() {
  if (!plat::WindowClientRect(g_findAll.window, &g_findAll.clientRect)) return;
  if (!(plat::WindowStyleBits(g_findAll.window) & plat::WinStyleVScroll))
    g_findAll.clientRect.right -= plat::SystemMetric(plat::MetricVScrollWidth);
}

// One bar position per hit, a page of the rows that fit and the thumb at the first row shown: 30
// hits with 9 rows a page give range 0..29, page 9. With no list the bar is set to 0..0.
void UpdateBar() {
  const HitList* list = g_findAll.list;
  plat::ScrollInfo info{};
  info.size = sizeof info;
  info.mask = plat::ScrollMaskRange | plat::ScrollMaskPage | plat::ScrollMaskPos;
  info.min = 0;
  info.max = list ? list->hits->count - 1 : 0;
  info.page = list ? static_cast<uint32_t>(list->pageRows) : 0;
  info.pos = list ? list->firstRow : 0;
  plat::WriteScrollBar(g_findAll.window, plat::ScrollBarVertical, &info, true);
}

// The bar is updated after each paint, so the thumb follows every scroll or selection change made
// through here.
void Repaint() {
  PaintHitList(g_findAll.list);
  UpdateBar();
}

// Shows the chosen hit under the list, then closes it.
void Open(int32_t row) {
  // -1 means no selection or no row under the stylus; the dialog stays open.
  if (row < 0) return;
  // The dialog ends even when OpenHit fails, and opened then stays -1.
  if (OpenHit(g_findAll.hits, row)) g_findAll.opened = row;
  plat::EndDialog(g_findAll.window, plat::CommandOk);
}

// The DC and client rect must exist before CreateHitList measures rows; the title comes from the
// borrowed hits, e.g. "12 in 3 books".
void OnInitDialog(plat::PlatWindow* window) {
  g_findAll.window = window;
  g_findAll.dc = plat::AcquireWindowDC(window);
  plat::InitFillingDialog(window, kFindAllShellFlags, g_fullScreen != 0);
  TakeClientRect();
  g_findAll.list = CreateHitList(g_findAll.dc, &g_findAll.clientRect, &g_app.fontChoice, g_findAll.hits);
  char16_t heading[kHeadingUnits];
  HitCountHeading(*g_findAll.hits, heading, kHeadingUnits);
  plat::SetWindowTitle(window, heading);
  UpdateBar();
}

// Re-reads the client rect, then resizes the list, which remeasures its page and clamps its first
// row and selection.
void OnSize() {
  TakeClientRect();
  const plat::Rect& r = g_findAll.clientRect;
  ResizeHitList(g_findAll.list, r.right - r.left, r.bottom - r.top);
  Repaint();
}

// Returns 0 for a key that moves the selection and 1 otherwise. Page keys scroll a page and move
// the selection by the same amount: with first row 10, 5 rows a page and row 12 selected, Page Up
// scrolls to 5 and selects 7. SelectHitRow clamps the row and scrolls it onto the page.
intptr_t OnKeyDown(uintptr_t key) {
  HitList* list = g_findAll.list;
  // Before init or after destroy there is no list, so the key is left unhandled.
  if (!list) return 1;
  int32_t row = list->selected;
  switch (key) {
    case plat::KeyUp: --row; break;
    case plat::KeyDown: ++row; break;
    case plat::KeyPageUp:
      ScrollHitList(list, list->firstRow - list->pageRows);
      row -= list->pageRows;
      break;
    case plat::KeyPageDown:
      ScrollHitList(list, list->firstRow + list->pageRows);
      row += list->pageRows;
      break;
    case plat::KeyHome: row = 0; break;
    case plat::KeyEnd: row = list->hits->count - 1; break;
    default: return 1;
  }
  SelectHitRow(list, row);
  Repaint();
  return 0;
}

// Works out the wanted first row from the scroll code and lets ScrollHitList clamp it to
// 0..LastFirstRow; it repaints only when the first row changed.
void OnScroll(uintptr_t wParam) {
  HitList* list = g_findAll.list;
  if (!list) return;
  int32_t first = list->firstRow;
  switch (plat::LowWord(wParam)) {
    case plat::ScrollLineUp: --first; break;
    case plat::ScrollLineDown: ++first; break;
    case plat::ScrollPageUp: first -= list->pageRows; break;
    case plat::ScrollPageDown: first += list->pageRows; break;
    case plat::ScrollTop: first = 0; break;
    case plat::ScrollBottom: first = LastFirstRow(list); break;
    case plat::ScrollThumbPosition:
    case plat::ScrollThumbTrack: {
      // The track position in full: the message's word holds 16 bits.
      plat::ScrollInfo info{};
      info.size = sizeof info;
      info.mask = plat::ScrollMaskTrackPos;
      // Falls back to the message's 16-bit word when the bar cannot be read.
      first = plat::ReadScrollBar(g_findAll.window, plat::ScrollBarVertical, &info)
                  ? info.trackPos
                  : plat::SignedHighWord(wParam);
      break;
    }
    default: return;
  }
  if (ScrollHitList(list, first)) Repaint();
}

// HitRowAt gives -1 outside the rows or with no list; the move then decides whether this is a
// drag, and the up whether it was a tap.
void OnStylusDown(intptr_t lParam) {
  const auto p = static_cast<uintptr_t>(lParam);
  g_findAll.down = true;
  g_findAll.dragging = false;
  g_findAll.downY = plat::SignedHighWord(p);
  g_findAll.downRow = HitRowAt(g_findAll.list, plat::SignedLowWord(p), g_findAll.downY);
  g_findAll.downFirstRow = g_findAll.list ? g_findAll.list->firstRow : 0;
}

// The list follows the stylus by whole rows.
void OnStylusMove(intptr_t lParam) {
  HitList* list = g_findAll.list;
  if (!g_findAll.down || !list) return;
  const int32_t dy = plat::SignedHighWord(static_cast<uintptr_t>(lParam)) - g_findAll.downY;
  // Moves under kDragSlop pixels before a drag starts are ignored, so a shaky tap still opens its
  // row; once dragging, every move scrolls.
  if (!g_findAll.dragging && std::abs(dy) < kDragSlop) return;
  g_findAll.dragging = true;
  // Scrolls by whole rows of the distance, truncated toward zero, from the first row at the down:
  // with rows 20 high, dragging 45 down from first row 10 shows row 8 first, and 45 up shows 12.
  if (ScrollHitList(list, g_findAll.downFirstRow - dy / list->rowHeight)) Repaint();
}

// Opens a row only when the stylus comes up on the row it went down on, so lifting over another
// row opens nothing.
void OnStylusUp(intptr_t lParam) {
  const auto p = static_cast<uintptr_t>(lParam);
  const bool tap = g_findAll.down && !g_findAll.dragging;
  g_findAll.down = false;
  if (!tap) return;
  const int32_t row = HitRowAt(g_findAll.list, plat::SignedLowWord(p), plat::SignedHighWord(p));
  if (row >= 0 && row == g_findAll.downRow) Open(row);
}

}  // namespace

HitList* FindAllList() { return g_findAll.list; }

// Returns 0 without a view or hits, for an index outside 0..count-1, or when the article cannot be
// laid out. The jump source is noted before the view moves.
int OpenHit(HitCollection* hits, int32_t index) {
  ArticleView* view = g_app.view;
  if (!view || !hits || index < 0 || index >= hits->count) return 0;
  const SearchHit& hit = hits->hits[index];
  NoteJumpFrom(CurrentPlace());
  // The collection's text for the article is handed to the layout and its slot emptied, so
  // ReleaseHits does not release it again.
  if (hit.article != g_app.currentArticle || !view->text.bytes) {
    // hit.article counts from 1, texts from 0.
    TextBuffer& text = hits->texts[hit.article - 1];
    SelectArticle(hit.article);
    // The view takes the text over (or releases it when it cannot).
    const uint16_t laid = LayoutArticle(view, text, true);
    text = TextBuffer{};
    if (laid != LayoutDone) return 0;
  }
  return ShowSearchHit(view, hit.last, hit.length);
}

// An empty pattern opens the search dialog instead, and a pattern with no hits shows the message
// box after releasing what was collected. Otherwise the hits live in this frame for the dialog's
// run and are released after it, whether or not one was opened.
int32_t FindAll(plat::PlatWindow* owner, const uint8_t* pattern) {
  if (!pattern || pattern[0] == 0) {
    OpenSearchDialog();
    return -1;
  }
  HitCollection hits{};
  CollectHits(pattern, &hits);
  if (hits.count == 0) {
    ReleaseHits(&hits);
    plat::ShowMessageBox(owner, u"Not Found!", u"Tovanel (Vowels)", plat::MsgBoxOk);
    return -1;
  }
  const int32_t opened = RunHitList(owner, &hits, FindAllDialogProc);
  ReleaseHits(&hits);
  return opened;
}

int32_t RunHitList(plat::PlatWindow* owner, HitCollection* hits, plat::DialogProc proc) {
  // Resets every field, so no list, DC or stylus state carries over from an earlier run.
  g_findAll = FindAllState{};
  g_findAll.hits = hits;
  g_findAll.opened = -1;
  // Blocks until the dialog ends; its handlers set opened.
  plat::RunDialogResource(kFindAllDialogId, owner, proc, 0);
  // The collection belongs to the caller, so the pointer is dropped before returning.
  g_findAll.hits = nullptr;
  return g_findAll.opened;
}

intptr_t FindAllDialogProc(plat::PlatWindow* window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) {
  // The full-screen helper sees each message first; when it answers one, its result is returned at
  // once.
  if (intptr_t r = 0; plat::FillingDialogMessage(window, message, wParam, g_findAll.clientRect, g_taskBarWindow, &r)) return r;
  switch (message) {
    case plat::MsgInitDialog:
      OnInitDialog(window);
      return 0;
    case plat::MsgSize:
      OnSize();
      return 0;
    case plat::MsgPaint: {
      plat::PaintInfo info{};
      // The list is painted even when StartPaint fails; FinishPaint runs only for a started paint.
      const bool painting = plat::StartPaint(window, &info) != nullptr;
      PaintHitList(g_findAll.list);
      if (painting) plat::FinishPaint(window, &info);
      return 0;
    }
    case plat::MsgKeyDown:
      return OnKeyDown(wParam);
    case plat::MsgVScroll:
      OnScroll(wParam);
      // The scroll message still goes to the default window procedure after the list has moved.
      plat::DefaultWindowProc(window, message, wParam, lParam);
      return 1;
    case plat::MsgStylusDown:
      OnStylusDown(lParam);
      return 0;
    case plat::MsgStylusMove:
      OnStylusMove(lParam);
      return 0;
    case plat::MsgStylusUp:
      OnStylusUp(lParam);
      return 0;
    case plat::MsgCommand:
      if (plat::LowWord(wParam) == plat::CommandOk) {
        // Enter opens the selected row; with no list there is nothing to open, so the dialog ends
        // as cancelled.
        Open(g_findAll.list ? g_findAll.list->selected : -1);
        if (!g_findAll.list) plat::EndDialog(window, plat::CommandCancel);
      } else if (plat::LowWord(wParam) == plat::CommandCancel) {
        plat::EndDialog(window, plat::CommandCancel);
      }
      return 1;
    case plat::MsgDestroy:
      // Frees the list and DC made at init; the hits are left for FindAll to release.
      DestroyHitList(g_findAll.list);
      g_findAll.list = nullptr;
      plat::ReturnWindowDC(window, g_findAll.dc);
      g_findAll.dc = nullptr;
      return 0;
    default:
      return 0;
  }
}
