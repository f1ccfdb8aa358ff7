// The Hebrew presentation forms and their canonical decompositions (Unicode
// data, fully decomposed): the codec takes the forms its mapping produces
// apart again, and the fonts draw a form as letter and marks when no
// installed face has it.
#pragma once

#include <cstddef>

namespace plat {

// A form and the units it stands for: the base letter, then its marks; 0
// ends them.
struct HebrewDecomposition {
  char16_t key;
  char16_t units[3];
};

// Every Hebrew presentation form that decomposes, in order of key.
inline constexpr HebrewDecomposition kPresentationForms[] = {
    {0xFB1D, {0x05D9, 0x05B4, 0}},      {0xFB1F, {0x05F2, 0x05B7, 0}},
    {0xFB2A, {0x05E9, 0x05C1, 0}},      {0xFB2B, {0x05E9, 0x05C2, 0}},
    {0xFB2C, {0x05E9, 0x05BC, 0x05C1}}, {0xFB2D, {0x05E9, 0x05BC, 0x05C2}},
    {0xFB2E, {0x05D0, 0x05B7, 0}},      {0xFB2F, {0x05D0, 0x05B8, 0}},
    {0xFB30, {0x05D0, 0x05BC, 0}},      {0xFB31, {0x05D1, 0x05BC, 0}},
    {0xFB32, {0x05D2, 0x05BC, 0}},      {0xFB33, {0x05D3, 0x05BC, 0}},
    {0xFB34, {0x05D4, 0x05BC, 0}},      {0xFB35, {0x05D5, 0x05BC, 0}},
    {0xFB36, {0x05D6, 0x05BC, 0}},      {0xFB38, {0x05D8, 0x05BC, 0}},
    {0xFB39, {0x05D9, 0x05BC, 0}},      {0xFB3A, {0x05DA, 0x05BC, 0}},
    {0xFB3B, {0x05DB, 0x05BC, 0}},      {0xFB3C, {0x05DC, 0x05BC, 0}},
    {0xFB3E, {0x05DE, 0x05BC, 0}},      {0xFB40, {0x05E0, 0x05BC, 0}},
    {0xFB41, {0x05E1, 0x05BC, 0}},      {0xFB43, {0x05E3, 0x05BC, 0}},
    {0xFB44, {0x05E4, 0x05BC, 0}},      {0xFB46, {0x05E6, 0x05BC, 0}},
    {0xFB47, {0x05E7, 0x05BC, 0}},      {0xFB48, {0x05E8, 0x05BC, 0}},
    {0xFB49, {0x05E9, 0x05BC, 0}},      {0xFB4A, {0x05EA, 0x05BC, 0}},
    {0xFB4B, {0x05D5, 0x05B9, 0}},      {0xFB4C, {0x05D1, 0x05BF, 0}},
    {0xFB4D, {0x05DB, 0x05BF, 0}},      {0xFB4E, {0x05E4, 0x05BF, 0}},
};

// Cantillation, the vowel points, dagesh, meteg, rafe, the shin and sin dots
// and the upper and lower dots: what rides on a letter, as against the
// block's punctuation (maqaf, paseq, sof pasuq, nun hafukha) and letters.
constexpr bool IsHebrewMark(char32_t u) {
  return (u >= 0x0591 && u <= 0x05BD) || u == 0x05BF || u == 0x05C1 || u == 0x05C2 || u == 0x05C4 ||
         u == 0x05C5 || u == 0x05C7;
}

// The decomposition of `c`, or null when it is not in kPresentationForms.
const HebrewDecomposition* FindPresentationForm(char32_t c);

}  // namespace plat
