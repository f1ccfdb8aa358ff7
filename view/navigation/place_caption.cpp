/*
 * Writes the window title for the view's top line into the caller's UTF-16 buffer. FindVersePlace
 * locates the chapter and verse at the top text offset; the book name, the numerals and a dash
 * then go in front of the program name. Writer always leaves one unit free, so the terminating 0
 * fits and any longer text is cut.
 */
#include "view/navigation/place_caption.h"

#include "codec/mapping/article_code.h"
#include "content/book_names.h"
#include "content/verse_places.h"
#include "view/layout/layout.h"

namespace {

constexpr char16_t kProgramName[] = u"Tovanel (Vowels)";
constexpr char16_t kDash[] = u" \u2014 ";
constexpr uint8_t kFirstCodePageLetter = 224;  // alef in Windows-1255
constexpr uint8_t kLastCodePageLetter = 250;   // tav

struct Writer {
  char16_t* out;
  int32_t capacity;
  int32_t length;
  void Put(char16_t u) {
    // Writes only while length + 1 < capacity: capacity 5 holds 4 units plus the 0.
    if (length + 1 < capacity) out[length++] = u;
  }
  void Put(const char16_t* s) {
    while (*s) Put(*s++);
  }
};

// A numeral's letters in reading order (the text stores them in display
// order); a letter with dagesh is its letter.
void PutNumeral(Writer* w, const TextSpan& numeral) {
  // Walks the numeral from its end. A byte outside the mapped range, or one that maps outside
  // alef..tav, is skipped. A mapped letter 225 becomes U+05D1, one past U+05D0 just as 225 is one
  // past 224.
  for (uint32_t i = numeral.length; i-- > 0;) {
    const uint8_t c = numeral.text[i];
    if (c < kFirstMappedCode || c > kLastMappedCode) continue;
    const uint8_t letter = CodePageMap[c - kFirstMappedCode];
    if (letter >= kFirstCodePageLetter && letter <= kLastCodePageLetter)
      w->Put(static_cast<char16_t>(0x05D0 + (letter - kFirstCodePageLetter)));
  }
}

}  // namespace

int32_t PlaceCaption(const ArticleView* view, uint16_t article, char16_t* out, int32_t capacity) {
  if (!out || capacity <= 0) return 0;
  Writer w{out, capacity, 0};
  const int32_t top = view && view->text.bytes ? TopTextOffset(view) : -1;
  VersePlace place{};
  if (top >= 0 && article >= 1 && article <= kArticleCount &&
      FindVersePlace(view->text.bytes, view->text.length + 2, static_cast<uint32_t>(top), &place)) {
    w.Put(kBookNames[article - 1].hebrew);
    // Chapter 0 gives the book alone; verse 0 gives the book and chapter without a verse.
    if (place.chapter > 0) {
      w.Put(u' ');
      PutNumeral(&w, place.chapterNumeral);
      if (place.verse > 0) {
        w.Put(u':');
        PutNumeral(&w, place.verseNumeral);
      }
    }
    w.Put(kDash);
  }
  w.Put(kProgramName);
  out[w.length] = 0;
  return w.length;
}
