// Where a search hit stands in the view, for the search tests.
#pragma once

#include <cstdint>

#include "content/article_text.h"
#include "view/fonts/article_view.h"
#include "view/layout/layout.h"

// The view's row (as topLine counts them: a blank after a paragraph that
// wants one is a row) of the first line holding the current hit; -1 when
// there is no hit or no line holds it.
inline int32_t HitRow(const ArticleView* view) {
  if (!view->lines || view->hitStart >= view->hitEnd) return -1;
  int32_t row = 0;
  for (const LineRecord* line = view->lines; line->style != 0; ++line) {
    if (LineHolds(view, line, view->hitStart, view->hitEnd - 1u)) return row;
    row += (line->style & StyleBlankAfter) ? 2 : 1;
  }
  return -1;
}
