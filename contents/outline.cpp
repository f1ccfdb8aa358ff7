#include "contents/outline.h"

#include "platform/base/memory.h"
#include "shell/state/out_of_memory.h"

namespace {

uint16_t RowValue(const ContentsRow* row) { return row->id & kContentsValueMask; }

bool HasRows(const ContentsList* list) { return list && list->text.bytes && list->rows; }

}  // namespace

int32_t HitTestContents(ContentsList* list, int32_t x, int32_t y) {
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
  if (row->id & ContentsArticle) return onText ? RowValue(row) : 0;
  // A section also toggles from its indent; other rows only on the text.
  if (onText || (row->id & ContentsSection)) return ToggleContentsEntry(list, row);
  return 0;
}

int32_t ToggleContentsEntry(ContentsList* list, ContentsRow* row) {
  if (!HasRows(list) || !row || row->style == 0) return 0;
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
