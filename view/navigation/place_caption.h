// The place of the view's top line in words, for the window's title: the
// book, and the chapter and verse in Hebrew letters as the text heads them.
#pragma once

#include <cstdint>

#include "view/fonts/article_view.h"

// "הושע ג:ה — Tovanel (Vowels)" for article `article` with Hosea 3:5 on the
// view's top line; only the chapter on a chapter's heading ("הושע ג — …"),
// only the book above the first chapter. Written into `out` (`capacity`
// units with the terminating 0, cut to fit); its length. Without a view or
// lines, the program's name.
int32_t PlaceCaption(const ArticleView* view, uint16_t article, char16_t* out, int32_t capacity);
