#include "content/place_reference.h"

#include "content/book_names.h"
#include "content/verse_places.h"
#include "platform/base/presentation_forms.h"

namespace {

constexpr char16_t kAlef = 0x05D0;
constexpr int32_t kLetterCount = 27;

bool IsSeparator(char16_t u) { return u == u' ' || u == u':' || u == u'.' || u == u',' || u == 0x05C3; }
bool IsHebrewLetter(char16_t u) { return u >= kAlef && u < kAlef + kLetterCount; }
bool IsDigit(char16_t u) { return u >= u'0' && u <= u'9'; }
bool IsLatin(char16_t u) { return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'); }
// The marks, the block's punctuation but sof pasuq (a separator), geresh,
// gershayim and their ASCII stand-ins: no part of a numeral's value.
bool IsIgnored(char16_t u) {
  return plat::IsHebrewMark(u) || u == 0x05BE || u == 0x05C0 || u == 0x05C6 || u == 0x05F3 || u == 0x05F4 ||
         u == u'\'' || u == u'"';
}

// A number in digits or Hebrew letters; 0 when the token is neither.
int32_t NumberValue(const char16_t* s, int32_t n) {
  int32_t value = 0;
  bool digits = false, letters = false;
  for (int32_t i = 0; i < n; ++i) {
    if (IsDigit(s[i])) {
      digits = true;
      value = value * 10 + (s[i] - u'0');
    } else if (IsHebrewLetter(s[i])) {
      letters = true;
      value += HebrewLetterValue(s[i] - kAlef);
    } else if (!IsIgnored(s[i])) {
      return 0;
    }
    if (value > 9999) return 0;
  }
  return digits == letters ? 0 : value;  // one kind, not both, not none
}

bool IsName(const char16_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (IsLatin(s[i])) return true;
  return false;
}

}  // namespace

bool ParsePlaceReference(const char16_t* text, int32_t length, PlaceReference* out) {
  if (!text || !out || length < 0) return false;
  PlaceReference ref{};
  int32_t numbers[2] = {0, 0};
  int32_t numberCount = 0;
  int32_t tokens = 0;
  for (int32_t i = 0; i < length;) {
    if (IsSeparator(text[i])) {
      ++i;
      continue;
    }
    int32_t end = i;
    while (end < length && !IsSeparator(text[end])) ++end;
    const char16_t* token = text + i;
    const int32_t n = end - i;
    i = end;
    // A book's name can only come first; a Hebrew word is a name before it
    // is a numeral (עמוס would read as 176).
    if (tokens++ == 0) {
      if (const int32_t book = FindBookByName(token, n)) {
        ref.article = book;
        continue;
      }
      if (IsName(token, n)) return false;
    }
    const int32_t value = NumberValue(token, n);
    if (value <= 0 || numberCount == 2) return false;
    numbers[numberCount++] = value;
  }
  if (numberCount == 0) return false;
  ref.chapter = numbers[0];
  ref.verse = numbers[1];
  *out = ref;
  return true;
}
