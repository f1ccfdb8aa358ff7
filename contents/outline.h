// The outline kept in a laid-out contents list: a tap turned into an
// article or into opening or closing a section, the current article's
// entry shown with its ancestors, and the open sections carried over a
// re-layout.
#pragma once

#include <cstdint>

#include "contents/contents_list.h"

constexpr int32_t HitBelowRows = static_cast<int32_t>(0x80000000u);
// A row's tap zone reaches past its text over the gap and the icon.
constexpr int32_t kRowTapReach = kRowIconGap + kRowIconSize;

// Pairs of an id and its open mark (0 or ContentsOpen), ended by an id of 0.
struct ContentsStatePair {
  uint16_t id;
  uint16_t open;
};
using ContentsState = ContentsStatePair;

// An article number (1..16383), minus the value of the section that was
// opened or closed, 0 for nothing, or HitBelowRows. x and y in the list's
// coordinates.
int32_t HitTestContents(ContentsList* list, int32_t x, int32_t y);
// The shown entries' open marks, or none (also after AllocOrAbort's message);
// released by the caller with plat::MemFree.
ContentsState* SaveContentsState(ContentsList* list);
// Shows and opens the saved entries again; only adds. 0, or -1 without
// text, rows or state.
int32_t RestoreContentsState(ContentsList* list, const ContentsState* state);
// Shows the article's entry, the entry after it and its ancestors.
void RevealArticle(ContentsList* list, uint16_t articleNumber);

// Opens or closes the section of `row`, repaints, returns minus its value.
int32_t ToggleContentsEntry(ContentsList* list, ContentsRow* row);
// Shows the rows of `row`'s entry from `row` on in the direction `step`
// (+1 or -1); hidden sections among them are shown closed.
void ShowEntryRows(ContentsList* list, ContentsRow* row, int32_t step);
