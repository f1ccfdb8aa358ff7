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

// An article number (1..16383), minus the value of the section (or book)
// that was opened or closed, 0 for nothing, or HitBelowRows. x and y in the
// list's coordinates. A tap on a chapter gives its book and sets *chapter
// (0 otherwise). A book with chapters opens from its title and opens or
// closes from its icon and indent.
int32_t HitTestContents(ContentsList* list, int32_t x, int32_t y, uint16_t* chapter = nullptr);
// The shown entries' open marks, or none (also after AllocOrAbort's message);
// released by the caller with plat::MemFree.
ContentsState* SaveContentsState(ContentsList* list);
// Shows and opens the saved entries again; only adds. 0, or -1 without
// text, rows or state.
int32_t RestoreContentsState(ContentsList* list, const ContentsState* state);
// Shows the article's entry, the entry after it and its ancestors.
void RevealArticle(ContentsList* list, uint16_t articleNumber);

// Opens or closes the section (or book) of `row`, repaints, returns minus
// its value; 0, changing nothing, for an entry without children.
int32_t ToggleContentsEntry(ContentsList* list, ContentsRow* row);
// The keyboard's selection: one shown entry, drawn in the selection
// colours, which the page follows.
// The selected entry's first row, or null (none selected, or not shown).
ContentsRow* SelectedContentsRow(ContentsList* list);
// Selects the entry holding `row` and scrolls the page to it, without painting.
void SelectContentsEntry(ContentsList* list, ContentsRow* row);
// Moves the selection `steps` shown entries down (up when negative),
// stopping at the first and last; without a selection, selects the first
// shown entry on the page. Without painting.
void MoveContentsSelection(ContentsList* list, int32_t steps);
// Selects the next shown entry after the selection, round to the start,
// whose title begins (in reading order) with the letter of ArticleCode
// `letter`, in any of its forms. False when none does.
bool SelectContentsByLetter(ContentsList* list, uint8_t letter);
// Selects the current article's entry (its link among the books, not a
// bookmark's copy), shown by RevealArticle.
void SelectArticleEntry(ContentsList* list, uint16_t articleNumber);
// Opens the chapters of the current article's entry among the books, without
// painting, and selects the row of `chapter` among them; the book itself
// when `chapter` is 0 or not listed.
void SelectArticleChapter(ContentsList* list, uint16_t articleNumber, uint16_t chapter);
// What the dialog shows at opening: the current article revealed, its book
// open with the current chapter selected.
void ShowCurrentPlace(ContentsList* list, uint16_t articleNumber, uint16_t chapter);

// Shows the rows of `row`'s entry from `row` on in the direction `step`
// (+1 or -1); hidden sections among them are shown closed.
void ShowEntryRows(ContentsList* list, ContentsRow* row, int32_t step);
