// The search commands: Search Again over the article on screen, the
// following articles and the current one from its beginning; the search
// dialog with its edit box and the picture of the Hebrew keyboard.
#pragma once

#include <cstdint>

namespace plat {
struct PlatWindow;
struct Font;
}
struct ArticleView;

constexpr uint16_t kSearchDialogId = 115;
constexpr uint16_t kSearchEditId = 1013;

// The keyboard picture: three rows of nine keys, right to left, and a
// space bar under columns 2..6.
constexpr int32_t kKeyWidth = 17;
constexpr int32_t kKeyHeight = 25;
constexpr int32_t kKeyboardWidth = 153;  // the columns that hold keys
constexpr int32_t kKeyboardHeight = 95;
constexpr int32_t kKeyboardLeftUnits = 7;   // the picture's place in dialog units
constexpr int32_t kKeyboardTopUnits = 71;
extern const char kKeyboardLetters[];  // ArticleCode of positions 1..27

// Searches for the zero-terminated ArticleCode `pattern` from the view's
// page on, then in the following articles and the current one from its
// start. 1 when a match was found and shown. `owner` owns "Not Found!".
int SearchAgain(plat::PlatWindow* owner, const uint8_t* pattern);
// Shows the hit whose last byte is at `lastByte`, `length` bytes long: its
// line on top as far as the last page allows, highlighted, with the title
// banner; the next search goes on below it. Returns 1.
int ShowSearchHit(ArticleView* view, uint16_t lastByte, int32_t length);
void OpenSearchDialog();
intptr_t SearchDialogProc(plat::PlatWindow* dialog, uint32_t message, uintptr_t wParam,
                          intptr_t lParam);
// Gives the edit box (kSearchEditId) of a dialog with the keyboard picture
// (Search, Go To) the reader's face and size; the font, or null, is the
// caller's to delete when the dialog ends.
plat::Font* UseReaderFontInBox(plat::PlatWindow* dialog);
// 0 when (x, y) lies on a key and its character was inserted, else 1.
int KeyboardHitTest(plat::PlatWindow* dialog, int32_t x, int32_t y);
// Inserts the character of key position 0..27 left of the caret.
void InsertKeyboardKey(plat::PlatWindow* dialog, int32_t position);
