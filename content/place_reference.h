// A place as a reader types it for Go To: a chapter, or a chapter and
// verse, in digits or Hebrew letters, optionally after a book's name.
#pragma once

#include <cstdint>

struct PlaceReference {
  int32_t article;  // 0: no book named (the one on screen)
  int32_t chapter;  // 1 and up
  int32_t verse;    // 0: the chapter's heading
};

// Reads "ג", "ג:ה", "3", "3:5", "3 5", "3.5", and the same after a book's
// name: "עמוס ג ה", "Amos 3:5", "am 3.5" (Hebrew names exactly, points
// aside; English ones or a prefix of two letters or more that names one
// book). Hebrew numerals may carry a geresh or gershayim. `text` is in
// reading order. False for anything else.
bool ParsePlaceReference(const char16_t* text, int32_t length, PlaceReference* out);
