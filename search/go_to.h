// Go To: a small dialog where the reader types a chapter, or a chapter and
// verse, optionally after a book's name, in Hebrew letters or digits (the
// search dialog's keyboard picture types here too); Enter shows that
// chapter's heading or that verse's first line on top.
#pragma once

#include <cstdint>

#include "content/place_reference.h"

namespace plat {
struct PlatWindow;
}

constexpr uint16_t kGoToDialogId = 121;
constexpr uint16_t kGoToHeadingId = 1015;

extern const char16_t kGoToHeading[];      // "Go To"
extern const char16_t kGoToUnreadable[];   // told when the box holds no place
extern const char16_t kGoToNoSuchPlace[];  // told when the place is not in the book

// Where `ref` is: the article (the current one when none is named) and the
// text offset to put on top. False when the book has no such chapter or
// verse, or the article cannot be loaded.
bool ResolvePlaceReference(const PlaceReference& ref, uint16_t currentArticle, uint16_t* article,
                           uint16_t* offset);

// Reads the box's text (`length` units, display order when `leftward`) as a
// place: first as typed, then with the face's letters (base `asciiBase`,
// as the keyboard picture types them) taken as Hebrew letters.
bool ReadGoToBox(const char16_t* text, int32_t length, bool leftward, int32_t asciiBase, PlaceReference* out);

void OpenGoToDialog();
intptr_t GoToDialogProc(plat::PlatWindow* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
