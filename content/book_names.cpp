/*
 * Maps a typed book name to its article number. FindBookByName first compares the input with each
 * table entry's Hebrew name, skipping marks in the input. Only when no Hebrew name matches does it
 * try the English names, as a prefix compared case-blind on ASCII letters. A prefix counts only
 * when exactly one book starts with it.
 */
#include "content/book_names.h"

#include "platform/base/presentation_forms.h"

const BookName kBookNames[kArticleCount] = {
    {u"הושע", "Hosea"},     {u"יואל", "Joel"},      {u"עמוס", "Amos"},     {u"עובדיה", "Obadiah"},
    {u"יונה", "Jonah"},     {u"מיכה", "Micah"},     {u"נחום", "Nahum"},    {u"חבקוק", "Habakkuk"},
    {u"צפניה", "Zephaniah"}, {u"חגי", "Haggai"},     {u"זכריה", "Zechariah"}, {u"מלאכי", "Malachi"},
};

namespace {

// The marks (and nun hafukha): typed or pasted with a name, they do not
// change which book it is.
bool IsMark(char16_t u) { return plat::IsHebrewMark(u) || u == 0x05C6; }

char16_t Lower(char16_t u) { return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u - u'A' + u'a') : u; }

bool IsHebrewName(const char16_t* name, int32_t length, const char16_t* hebrew) {
  int32_t j = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (IsMark(name[i])) continue;
    // j advances only on kept units, since the table's Hebrew names hold no marks; reaching the
    // name's end first means the input is longer.
    if (hebrew[j] == 0 || hebrew[j] != name[i]) return false;
    ++j;
  }
  // The whole table name must be used up, so an input missing the name's last letter fails.
  return hebrew[j] == 0;
}

bool StartsEnglishName(const char16_t* name, int32_t length, const char* english) {
  for (int32_t i = 0; i < length; ++i) {
    if (english[i] == 0 || Lower(name[i]) != Lower(static_cast<char16_t>(english[i]))) return false;
  }
  return true;
}

}  // namespace

int32_t FindBookByName(const char16_t* name, int32_t length) {
  if (!name || length <= 0) return 0;
  for (int32_t n = 0; n < kArticleCount; ++n)
    if (IsHebrewName(name, length, kBookNames[n].hebrew)) return n + 1;
  // A single letter never matches by English prefix, even one that only one book starts with.
  if (length < 2) return 0;
  int32_t found = 0;
  for (int32_t n = 0; n < kArticleCount; ++n) {
    if (!StartsEnglishName(name, length, kBookNames[n].english)) continue;
    if (found) return 0;  // more than one book begins so
    found = n + 1;
  }
  return found;
}
