#include "contents/outline.h"

#include <algorithm>

#include "codec/mapping/article_code.h"
#include "platform/base/memory.h"
#include "shell/state/out_of_memory.h"

namespace {

uint16_t RowValue(const ContentsRow* row) { return row->id & kContentsValueMask; }

bool HasRows(const ContentsList* list) { return list && list->text.bytes && list->rows; }

bool Shown(const ContentsRow* row) { return (row->style & ContentsShown) != 0; }

// The entry whose title holds the row's first byte.
bool EntryOf(const ContentsList* list, const ContentsRow* row, ContentsEntryInfo* entry) {
  for (uint32_t offset = 0; ReadContentsEntry(list->text, offset, entry); offset = entry->next) {
    if (row->textOffset >= entry->textOffset && row->textOffset <= entry->textOffset + entry->length)
      return true;
  }
  return false;
}

// The first row of the entry holding `row`.
ContentsRow* EntryStart(ContentsList* list, ContentsRow* row) {
  ContentsEntryInfo entry{};
  if (!EntryOf(list, row, &entry)) return row;
  while (row > list->rows && (row - 1)->id == row->id && (row - 1)->textOffset >= entry.textOffset) --row;
  return row;
}

// The first row after the rows of the entry starting at `row`.
ContentsRow* EntryEnd(ContentsList* list, ContentsRow* row) {
  ContentsEntryInfo entry{};
  const bool found = EntryOf(list, row, &entry);
  ++row;
  while (found && row->style != 0 && row->id == (row - 1)->id && row->textOffset < entry.next) ++row;
  return row;
}

// Shown rows before `row`: where the page starts when `row` is its first.
int32_t ShownBefore(const ContentsList* list, const ContentsRow* row) {
  int32_t n = 0;
  for (const ContentsRow* p = list->rows; p < row; ++p)
    if (Shown(p)) ++n;
  return n;
}

// Scrolls the least that shows the selected entry's rows on the page.
void FollowSelection(ContentsList* list, ContentsRow* first) {
  const int32_t top = ShownBefore(list, first);
  if (top < list->firstRow) {
    list->firstRow = static_cast<uint16_t>(top);
    return;
  }
  // The rows from the page's first to the entry's last must fit.
  ContentsRow* end = EntryEnd(list, first);
  int32_t height = 0;
  for (const ContentsRow* p = end - 1; p >= list->rows; --p) {
    if (!Shown(p)) continue;
    if (height + p->height > list->height) {
      const int32_t needed = ShownBefore(list, p) + 1;
      if (needed > list->firstRow) list->firstRow = static_cast<uint16_t>(std::min<int32_t>(needed, top));
      return;
    }
    height += p->height;
    if (ShownBefore(list, p) <= list->firstRow) return;
  }
}

// The key a letter is compared by: every form of a letter has its plain one.
uint8_t LetterKey(uint8_t code) {
  return code >= kFirstMappedCode && code <= kLastMappedCode ? CodePageMap[code - kFirstMappedCode] : code;
}

// The first letter, in reading order, of the entry's title: titles are
// stored in display order, and points ride before their letters.
uint8_t FirstLetterKey(const ContentsList* list, const ContentsRow* row) {
  ContentsEntryInfo entry{};
  if (!EntryOf(list, row, &entry)) return 0;
  for (uint32_t i = entry.length; i-- > 0;) {
    const uint8_t key = LetterKey(list->text.bytes[entry.textOffset + i]);
    if (key != 0 && key != ' ') return key;
  }
  return 0;
}

// Opens or closes the entry of `row` without painting; false, changing
// nothing, for an entry without children.
bool ToggleRows(ContentsList* list, ContentsRow* row) {
  // A section without children has nothing to open or close: the rows
  // after it belong to its neighbours.
  const ContentsRow* after = row + 1;
  while (after->style != 0 && after->id == row->id) ++after;
  if (after->style == 0 || RowIndent(list, after) <= RowIndent(list, row)) return false;
  const uint16_t shownBefore = list->shownCount;
  int32_t childIndent = RowIndent(list, row + 1);
  const bool wasOpen = (row->style & ContentsOpen) != 0;
  row->style ^= ContentsOpen;
  bool ownRows = true;
  for (ContentsRow* p = row + 1; p->style != 0; ++p) {
    const int32_t indent = RowIndent(list, p);
    if (indent < childIndent) break;
    if (RowValue(p) == RowValue(row) && indent == childIndent) childIndent = RowIndent(list, p + 1);
    // The further rows of the entry itself stay as they are.
    if (ownRows && p->id == row->id) continue;
    ownRows = false;
    if (wasOpen) {
      if (p->style & ContentsShown) {
        p->style &= static_cast<uint8_t>(~ContentsShown);
        --list->shownCount;
      }
    } else if (!(p->style & ContentsShown) && indent == childIndent) {
      p->style |= ContentsShown;
      ++list->shownCount;
    }
  }
  if (list->shownCount != shownBefore) ComputeLastPage(list);
  return true;
}

}  // namespace

ContentsRow* SelectedContentsRow(ContentsList* list) {
  if (!HasRows(list) || list->selected == 0) return nullptr;
  for (ContentsRow* row = list->rows; row->style != 0; ++row)
    if (row->textOffset == list->selected) return Shown(row) ? row : nullptr;
  return nullptr;
}

void SelectContentsEntry(ContentsList* list, ContentsRow* row) {
  if (!HasRows(list) || !row || row->style == 0) return;
  row = EntryStart(list, row);
  list->selected = row->textOffset;
  FollowSelection(list, row);
}

void MoveContentsSelection(ContentsList* list, int32_t steps) {
  if (!HasRows(list)) return;
  ContentsRow* at = SelectedContentsRow(list);
  if (!at) {
    at = const_cast<ContentsRow*>(FirstPageRow(list));
    while (at->style != 0 && !Shown(at)) ++at;
    if (at->style != 0) SelectContentsEntry(list, at);
    return;
  }
  for (; steps > 0; --steps) {
    ContentsRow* next = EntryEnd(list, at);
    while (next->style != 0 && !Shown(next)) ++next;
    if (next->style == 0) break;
    at = next;
  }
  for (; steps < 0; ++steps) {
    ContentsRow* previous = at;
    do {
      --previous;
    } while (previous >= list->rows && !Shown(previous));
    if (previous < list->rows) break;
    at = EntryStart(list, previous);
  }
  SelectContentsEntry(list, at);
}

bool SelectContentsByLetter(ContentsList* list, uint8_t letter) {
  if (!HasRows(list) || list->rowCount == 0) return false;
  const uint8_t want = LetterKey(letter);
  ContentsRow* start = SelectedContentsRow(list);
  ContentsRow* row = start ? EntryEnd(list, start) : list->rows;
  // Once round the table, from after the selection back to it.
  for (int32_t passed = 0; passed <= list->rowCount; ++passed) {
    if (row->style == 0) row = list->rows;
    if (Shown(row) && EntryStart(list, row) == row && FirstLetterKey(list, row) == want) {
      SelectContentsEntry(list, row);
      return true;
    }
    ++row;
  }
  return false;
}

void SelectArticleEntry(ContentsList* list, uint16_t articleNumber) {
  if (!HasRows(list) || articleNumber == 0) return;
  // Bookmarks copy the books' entries above them: the books' own is the last.
  ContentsRow* found = nullptr;
  for (ContentsRow* row = list->rows; row->style != 0; ++row) {
    if (IsArticleLinkId(row->id) && RowValue(row) == articleNumber && Shown(row)) found = row;
  }
  if (found) SelectContentsEntry(list, found);
}

void SelectArticleChapter(ContentsList* list, uint16_t articleNumber, uint16_t chapter) {
  if (!HasRows(list) || articleNumber == 0) return;
  ContentsRow* book = nullptr;
  for (ContentsRow* row = list->rows; row->style != 0; ++row) {
    if (IsArticleLinkId(row->id) && RowValue(row) == articleNumber && Shown(row)) book = row;
  }
  if (!book) return;
  book = EntryStart(list, book);
  if (HasChapterRows(list, book) && !(book->style & ContentsOpen)) ToggleRows(list, book);
  for (ContentsRow* row = const_cast<ContentsRow*>(NextEntryRow(book));
       row->style != 0 && IsChapterId(row->id) && ChapterIdBook(row->id) == articleNumber; ++row) {
    if (chapter != 0 && ChapterIdNumber(row->id) == chapter && Shown(row)) {
      SelectContentsEntry(list, row);
      return;
    }
  }
  SelectContentsEntry(list, book);
}

void ShowCurrentPlace(ContentsList* list, uint16_t articleNumber, uint16_t chapter) {
  RevealArticle(list, articleNumber);
  SelectArticleChapter(list, articleNumber, chapter);
}

int32_t HitTestContents(ContentsList* list, int32_t x, int32_t y, uint16_t* chapter) {
  if (chapter) *chapter = 0;
  if (!HasRows(list)) return 0;
  if (x < list->left || x > list->left + list->width) return 0;
  if (y < list->top || y > list->top + list->height) return 0;
  ContentsRow* row = const_cast<ContentsRow*>(FirstPageRow(list));
  int32_t bottom = list->top;
  int32_t remaining = list->height;
  for (; row->style != 0; ++row) {
    if (remaining < row->height) return HitBelowRows;
    if (!(row->style & ContentsShown)) continue;
    remaining -= row->height;
    bottom += row->height;
    if (y <= bottom) break;
  }
  if (row->style == 0) return HitBelowRows;
  const int32_t x0 = row->x;
  const int32_t x1 = row->x + row->width;
  if (x < x0) return 0;
  const bool onText = x <= x1 + kRowTapReach;
  if (IsChapterId(row->id)) {
    if (!onText || ChapterIdBook(row->id) == 0) return 0;
    if (chapter) *chapter = ChapterIdNumber(row->id);
    return ChapterIdBook(row->id);
  }
  if (row->id & ContentsArticle) {
    // A book with chapters opens from its title and opens or closes its
    // chapters from its icon and indent.
    if (x > x1 && HasChapterRows(list, row)) return ToggleContentsEntry(list, EntryStart(list, row));
    return onText ? RowValue(row) : 0;
  }
  // A section also toggles from its indent; other rows only on the text.
  if (onText || (row->id & ContentsSection)) return ToggleContentsEntry(list, row);
  return 0;
}

int32_t ToggleContentsEntry(ContentsList* list, ContentsRow* row) {
  if (!HasRows(list) || !row || row->style == 0) return 0;
  if (!ToggleRows(list, row)) return 0;
  PaintContentsList(list, true);
  return -static_cast<int32_t>(RowValue(row));
}

ContentsState* SaveContentsState(ContentsList* list) {
  if (!HasRows(list) || list->rows[0].style == 0) return nullptr;
  uint32_t count = 0;
  uint16_t last = 0;
  for (const ContentsRow* row = list->rows; row->style != 0; ++row) {
    if ((row->style & ContentsShown) && row->id != last) {
      ++count;
      last = row->id;
    }
  }
  if (count == 0) return nullptr;
  auto* state = static_cast<ContentsState*>(AllocOrAbort((count + 1) * sizeof(ContentsState)));
  if (!state) return nullptr;
  uint32_t i = 0;
  last = 0;
  for (const ContentsRow* row = list->rows; row->style != 0; ++row) {
    if ((row->style & ContentsShown) && row->id != last) {
      state[i++] = {row->id, static_cast<uint16_t>(row->style & ContentsOpen)};
      last = row->id;
    }
  }
  state[i] = {0, 0};
  return state;
}

int32_t RestoreContentsState(ContentsList* list, const ContentsState* state) {
  if (!HasRows(list) || !state) return -1;
  ContentsRow* position = list->rows;
  for (const ContentsState* pair = state; pair->id != 0; ++pair) {
    while (position->style != 0 && position->id != pair->id) ++position;
    // Not found: this pair and every later one are dropped.
    if (position->style == 0) continue;
    for (ContentsRow* row = position; row->style != 0 && row->id == pair->id; ++row) {
      const uint8_t wanted = static_cast<uint8_t>(ContentsShown | pair->open);
      if ((row->style & wanted) != wanted) {
        if (!(row->style & ContentsShown)) ++list->shownCount;
        row->style |= wanted;
      }
      position = row;
    }
  }
  ComputeLastPage(list);
  return 0;
}

void ShowEntryRows(ContentsList* list, ContentsRow* row, int32_t step) {
  if (!HasRows(list) || !row) return;
  const uint16_t id = row->id;
  for (int32_t i = static_cast<int32_t>(row - list->rows);
       i >= 0 && i < list->rowCount && list->rows[i].id == id; i += step) {
    ContentsRow& p = list->rows[i];
    if (p.style & ContentsShown) continue;
    p.style |= ContentsShown;
    ++list->shownCount;
    if (p.id & ContentsSection) p.style &= static_cast<uint8_t>(~ContentsOpen);
  }
}

void RevealArticle(ContentsList* list, uint16_t articleNumber) {
  if (!HasRows(list) || articleNumber == 0) return;
  int32_t article = 0;
  const ContentsRow* rows = list->rows;
  while (rows[article].style != 0 &&
         (RowValue(&rows[article]) != articleNumber || (rows[article].id & ContentsSection))) {
    ++article;
  }
  if (rows[article].style == 0 || (rows[article].style & ContentsShown)) return;
  ShowEntryRows(list, &list->rows[article], 1);
  int32_t after = article + 1;
  while (rows[after].style != 0 && rows[after].id == rows[article].id) ++after;
  if (rows[after].style != 0) ShowEntryRows(list, &list->rows[after], 1);
  // Ancestors are the rows above that are less indented than the last one found.
  int32_t threshold = RowIndent(list, &rows[article]);
  for (int32_t i = article; i >= 0; --i) {
    const int32_t indent = RowIndent(list, &rows[i]);
    if (indent >= threshold) continue;
    ShowEntryRows(list, &list->rows[i], -1);
    threshold = indent;
  }
}
