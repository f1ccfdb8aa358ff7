// The twelve books' names: Hebrew without points, as a reader types them,
// and English, as the window's title, Go To and the lists name a book.
#pragma once

#include <cstdint>

#include "content/text_resource.h"

struct BookName {
  const char16_t* hebrew;
  const char* english;
};

// Article n's names at [n - 1].
extern const BookName kBookNames[kArticleCount];

// The article named by `name` (`length` units): a Hebrew name (points and
// other marks in it ignored), or an English name or a prefix of it of at
// least two letters that names one book only, in any case. 0 for none.
int32_t FindBookByName(const char16_t* name, int32_t length);
