// The on-screen keyboard's picture (bitmap 119): three rows of nine letter
// keys and a space bar, drawn with an installed Hebrew face and cut to black
// and white, then written as an art file for resources/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kKeyboardWidth = 154;
constexpr int32_t kKeyboardHeight = 95;
constexpr int32_t kKeyWidth = 17;
constexpr int32_t kKeyHeight = 25;
constexpr int32_t kKeyRows = 3;
constexpr int32_t kKeyColumns = 9;

// The letter on the key in row r, column c (0 = leftmost): keys are numbered
// right to left from 1, and key p carries ArticleCode kKeyOrder[p - 1]. The
// order puts each final form right after its letter.
constexpr char kKeyOrder[] = "abcdefghijlkmonqprsutwvxyz{";
char16_t KeyLetter(int32_t row, int32_t column);

struct KeyboardPicture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> ink;  // 1 black, 0 white, row by row from the top
};

// False when the face cannot be loaded or a surface cannot be made.
bool DrawKeyboard(const char16_t* face, KeyboardPicture* out);
std::string KeyboardArt(const KeyboardPicture& picture);
