// List boxes: rows of text, at most one selected, kept in order when the
// style asks; scrolled by their own bar, the wheel, taps and keys.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "platform/widgets/controls_internal.h"

namespace plat {
namespace ctl {

namespace {

// Horizontal inset of each row's text from the left and right edges of the client, in pixels.
constexpr int32_t kTextIndent = 2;

// Per-window list data, created on MsgCreate and freed on MsgDestroy; current is an item index or
// kListNone, top is the first row drawn, held marks a stylus press inside the list.
struct ListState {
  Font* font;
  std::vector<std::u16string> items;
  int32_t current = kListNone;
  int32_t top = 0;
  bool held = false;
};

// Letter case is ignored for the Latin letters of the first 256 code points,
// which is what family names and sizes use.
char16_t Fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  // Turns the Latin-1 capitals 0xC0..0xDE into their small letters 32 units higher; 0xD7 is
  // skipped because it is not a letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

// Case-ignoring order first, so "arial" and "Arial" sit together; units break ties.
bool Before(const std::u16string& a, const std::u16string& b) {
  // Items compare by folded units first; equal folds fall back to length, then to raw units. For
  // example, "aB" sorts before "ab" because 'B' (0x42) is below 'b' (0x62).
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (Fold(a[i]) != Fold(b[i])) return Fold(a[i]) < Fold(b[i]);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool StartsWith(const std::u16string& s, std::u16string_view prefix) {
  if (prefix.size() > s.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Fold(s[i]) != Fold(prefix[i])) return false;
  }
  return true;
}

int32_t Count(const ListState* st) { return static_cast<int32_t>(st->items.size()); }

// Uses the row height of the list's font: text height plus 2 pixels, or 16 when no device context
// is available. It is never below 1, so the divisions in Rows and RowAt are safe.
int32_t RowHeight(PlatWindow* w, ListState* st) {
  DeviceContext* dc = AcquireWindowDC(w);
  if (!dc) return 16;
  SelectFont(dc, FontOrSystem(st->font));
  TextMetrics tm{};
  GetTextMetrics(dc, &tm);
  ReturnWindowDC(w, dc);
  return std::max(1, tm.height + 2);
}

// Whole rows that fit; at least one.
int32_t Rows(PlatWindow* w, ListState* st) { return std::max(1, w->client.height / RowHeight(w, st)); }

void UpdateBar(PlatWindow* w, ListState* st) {
  const int32_t rows = Rows(w, st);
  // Keeps the last page full. For example, with 20 items and 8 rows, top stays within 0..12. After
  // a reset or a resize this pulls a stale top back into range.
  st->top = std::clamp(st->top, 0, std::max(0, Count(st) - rows));
  if (!(w->style & WinStyleVScroll)) return;
  // The range spans every item and the page is one screenful, so the thumb size is rows out of
  // Count.
  ScrollInfo si{sizeof(ScrollInfo), ScrollMaskRange | ScrollMaskPage | ScrollMaskPos, 0,
                std::max(0, Count(st) - 1), static_cast<uint32_t>(rows), st->top, 0};
  WriteScrollBar(w, ScrollBarVertical, &si, true);
}

void Changed(PlatWindow* w, ListState* st) {
  UpdateBar(w, st);
  InvalidateWindowRect(w, nullptr, false);
}

// Scrolls only as far as needed to bring row i into view. For example, with 8 rows, top 0 and i
// 10, top becomes 3; kListNone leaves top alone.
void ShowRow(PlatWindow* w, ListState* st, int32_t i) {
  if (i < 0) return;
  const int32_t rows = Rows(w, st);
  if (i < st->top) st->top = i;
  if (i >= st->top + rows) st->top = i - rows + 1;
}

int32_t SetCurrent(PlatWindow* w, ListState* st, intptr_t i) {
  // Any out-of-range index, including a large wParam, clears the selection rather than failing.
  st->current = i >= 0 && i < Count(st) ? static_cast<int32_t>(i) : kListNone;
  ShowRow(w, st, st->current);
  Changed(w, st);
  return st->current;
}

// A selection the user made: the parent hears of it when it changed.
void UserSelect(PlatWindow* w, ListState* st, int32_t i) {
  // With no items there is nothing to select, and clamping would produce -1.
  if (Count(st) == 0) return;
  i = std::clamp(i, 0, Count(st) - 1);
  // An unchanged selection sends no notification, so holding Down on the last row stays quiet.
  if (i == st->current) return;
  SetCurrent(w, st, i);
  if (w->style & ListNotify) NotifyParent(w, NotifyListSelectionChanged);
}

int32_t Add(PlatWindow* w, ListState* st, const char16_t* text) {
  // Keeps the item count inside int32_t so that indexes and the returned index stay representable.
  if (!text || Count(st) >= INT32_MAX - 1) return kListNone;
  try {
    std::u16string item(text);
    auto at = st->items.end();
    // upper_bound places a new item after any equal ones, so duplicates keep the order in which
    // they were added.
    if (w->style & ListSorted) at = std::upper_bound(st->items.begin(), st->items.end(), item, Before);
    const auto index = static_cast<int32_t>(at - st->items.begin());
    st->items.insert(at, std::move(item));
    // An insertion at or before the selection shifts it. For example, with current 3 and an
    // insertion at index 2, current becomes 4.
    if (st->current >= index) ++st->current;  // the selected item stays selected
    Changed(w, st);
    return index;
  } catch (const std::bad_alloc&) {
    return kListNone;
  }
}

int32_t SelectPrefix(PlatWindow* w, ListState* st, intptr_t after, const char16_t* prefix) {
  const int32_t n = Count(st);
  if (!prefix || n == 0) return kListNone;
  const std::u16string_view p(prefix);
  // Starts just after `after`, wrapping to 0 when `after` is the last item or out of range. For
  // example, with n=5 and after=3, the search checks rows 4, 0, 1, 2 and 3.
  const int32_t first = after >= 0 && after < n - 1 ? static_cast<int32_t>(after) + 1 : 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = (first + k) % n;
    if (StartsWith(st->items[static_cast<std::size_t>(i)], p)) return SetCurrent(w, st, i);
  }
  return kListNone;
}

int32_t CopyItem(const ListState* st, intptr_t i, const ListItemText* out) {
  if (i < 0 || i >= Count(st) || !out || !out->buffer || out->capacity <= 0) return kListNone;
  const std::u16string& s = st->items[static_cast<std::size_t>(i)];
  // Leaves room for the terminating zero. For example, a capacity of 1 copies nothing, writes only
  // the zero and returns 0.
  const auto n = static_cast<int32_t>(std::min<std::size_t>(s.size(), static_cast<std::size_t>(out->capacity - 1)));
  std::copy_n(s.data(), n, out->buffer);
  out->buffer[n] = 0;
  return n;
}

void PaintList(PlatWindow* w, ListState* st) {
  PaintInfo info;
  DeviceContext* dc = StartPaint(w, &info);
  if (!dc) return;
  const int32_t width = w->client.width, height = w->client.height;
  FillClient(w, Rect{0, 0, width, height}, 0xFFFFFF);
  const int32_t rowH = RowHeight(w, st);
  const uint32_t ink = PrepareText(w, dc, st->font);
  // Drawing starts at top and stops at the client's bottom edge, so the last row may be only
  // partly shown.
  for (int32_t i = st->top, y = 0; i < Count(st) && y < height; ++i, y += rowH) {
    const Rect row{0, y, width, y + rowH};
    const bool selected = i == st->current;
    if (selected) FillClient(w, row, kSelectionPixel);
    // Selected rows are drawn in white on the selection fill, and the others in the enabled or
    // disabled ink from PrepareText.
    SetTextColour(dc, gfx::FromPixel(selected ? 0xFFFFFF : ink));
    const Rect text{kTextIndent, y, width - kTextIndent, y + rowH};
    const std::u16string& s = st->items[static_cast<std::size_t>(i)];
    DrawTextInRect(dc, s.data(), static_cast<int32_t>(s.size()), &text, DtLeft | DtSingleLine | DtVCenter | DtNoPrefix);
  }
  FinishPaint(w, &info);
}

void Scroll(PlatWindow* w, ListState* st, uint32_t code) {
  const int32_t rows = Rows(w, st);
  switch (code) {
    case ScrollLineUp: --st->top; break;
    case ScrollLineDown: ++st->top; break;
    case ScrollPageUp: st->top -= rows; break;
    case ScrollPageDown: st->top += rows; break;
    case ScrollTop: st->top = 0; break;
    // Count is deliberately past the end; UpdateBar, called through Changed, clamps it to the last
    // full page.
    case ScrollBottom: st->top = Count(st); break;
    case ScrollThumbTrack:
    case ScrollThumbPosition: {
      ScrollInfo si{sizeof(ScrollInfo), ScrollMaskTrackPos, 0, 0, 0, 0, 0};
      if (ReadScrollBar(w, ScrollBarVertical, &si)) st->top = si.trackPos;
      break;
    }
    // Unknown scroll codes return early and cause no redraw.
    default: return;
  }
  Changed(w, st);
}

int32_t RowAt(PlatWindow* w, ListState* st, intptr_t lParam) {
  // The y coordinate is clamped into the client area, so a drag above or below the list maps to
  // the first or last visible row. The result can still be past the last item, which is why
  // callers compare it with Count.
  const int32_t y = std::clamp<int32_t>(SignedHighWord(static_cast<uintptr_t>(lParam)), 0, std::max(0, w->client.height - 1));
  return st->top + y / RowHeight(w, st);
}

}  // namespace

intptr_t ListBoxProc(Window w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto* st = reinterpret_cast<ListState*>(WindowData(w));
  if (message == MsgCreate) {
    // Returning -1 here makes creation fail when the state cannot be allocated.
    st = new (std::nothrow) ListState{};
    if (!st) return -1;
    SetWindowData(w, reinterpret_cast<intptr_t>(st));
    return 0;
  }
  // Messages arriving before creation or after destruction go to the default handler.
  if (!st) return DefaultWindowProc(w, message, wParam, lParam);
  switch (message) {
    case MsgPaint:
      PaintList(w, st);
      return 0;
    case MsgSize:
      Changed(w, st);
      return 0;
    case MsgSetFont:
      st->font = reinterpret_cast<Font*>(wParam);
      // The row height follows the font, so the number of rows and the scroll bar change with it.
      UpdateBar(w, st);
      if (lParam) InvalidateWindowRect(w, nullptr, true);
      return 0;
    case MsgGetFont:
      return reinterpret_cast<intptr_t>(FontOrSystem(st->font));
    case MsgListAddString:
      return Add(w, st, reinterpret_cast<const char16_t*>(lParam));
    case MsgListReset:
      st->items.clear();
      st->current = kListNone;
      st->top = 0;
      Changed(w, st);
      return 0;
    case MsgListGetCount:
      return Count(st);
    case MsgListGetCurrent:
      return st->current;
    case MsgListSetCurrent:
      return SetCurrent(w, st, static_cast<intptr_t>(wParam));
    case MsgListSelectPrefix:
      return SelectPrefix(w, st, static_cast<intptr_t>(wParam), reinterpret_cast<const char16_t*>(lParam));
    case MsgListGetItemLength: {
      const auto i = static_cast<intptr_t>(wParam);
      return i >= 0 && i < Count(st) ? static_cast<intptr_t>(st->items[static_cast<std::size_t>(i)].size()) : kListNone;
    }
    case MsgListGetItemText:
      return CopyItem(st, static_cast<intptr_t>(wParam), reinterpret_cast<const ListItemText*>(lParam));
    case MsgListGetTopIndex:
      return st->top;
    case MsgVScroll:
      Scroll(w, st, LowWord(wParam));
      return 0;
    case MsgFocusGained:
    case MsgFocusLost:
      // Dropping held on any focus change stops a later move from dragging the selection.
      st->held = false;
      InvalidateWindowRect(w, nullptr, false);
      return 0;
    case MsgStylusDown: {
      // If taking focus destroyed the window, st must not be touched.
      if (!TakeFocus(w)) return 0;
      st->held = true;
      const int32_t row = RowAt(w, st, lParam);
      if (row < Count(st)) UserSelect(w, st, row);
      return 0;
    }
    case MsgStylusMove:
      if (st->held && (wParam & StylusButtonDown)) {
        const int32_t row = RowAt(w, st, lParam);
        if (row < Count(st)) UserSelect(w, st, row);
      }
      return 0;
    case MsgStylusUp:
      st->held = false;
      return 0;
    case MsgKeyDown: {
      // A page moves one row less than a screenful, so one row stays in view. For example, with 10
      // rows, page is 9, and with nothing selected PageDown selects row 9.
      const int32_t cur = st->current, page = std::max(1, Rows(w, st) - 1);
      switch (wParam) {
        case KeyUp: UserSelect(w, st, cur < 0 ? 0 : cur - 1); return 0;
        case KeyDown: UserSelect(w, st, cur + 1); return 0;
        case KeyPageUp: UserSelect(w, st, cur < 0 ? 0 : cur - page); return 0;
        case KeyPageDown: UserSelect(w, st, cur < 0 ? page : cur + page); return 0;
        case KeyHome: UserSelect(w, st, 0); return 0;
        case KeyEnd: UserSelect(w, st, Count(st) - 1); return 0;
        case KeyEnter:
        case KeyEscape:
        case KeyTab:
          // Dialog navigation keys are passed on to the parent.
          return w->parent ? SendToWindow(w->parent, message, wParam, lParam) : 0;
        default:
          return 0;
      }
    }
    case MsgDestroy:
      delete st;
      // Clearing the window data sends any later message to DefaultWindowProc instead of the freed
      // state.
      SetWindowData(w, 0);
      return 0;
    default: {
      intptr_t r = 0;
      // Title text messages are shared with the other controls.
      if (TextMessage(w, message, wParam, lParam, &r)) return r;
      return DefaultWindowProc(w, message, wParam, lParam);
    }
  }
}

}  // namespace ctl
}  // namespace plat
