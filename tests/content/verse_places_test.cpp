// Chapter and verse of an offset, against the source texts the packer
// reads: every record of every shipped article, walked in order and asked
// afresh, names the chapter and verse (and their letters) of the source line
// it was packed from.
#include "content/verse_places.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/text_resource.h"
#include "tools/pack/book_source.h"
#include "tools/pack/hebrew_encoder.h"

namespace {

std::vector<uint8_t> Display(const std::string& reading) { return EncodeParagraph(reading).bytes; }

std::vector<uint8_t> Bytes(const TextSpan& span) {
  return span.text ? std::vector<uint8_t>(span.text, span.text + span.length) : std::vector<uint8_t>{};
}

TEST(VersePlaces, NumeralsReadBackEveryNumberThePackerWrites) {
  for (int n = 1; n <= 999; ++n) {
    const std::vector<uint8_t> letters = Display(HebrewNumeral(n));
    ASSERT_EQ(HebrewNumeralValue(letters.data(), static_cast<uint32_t>(letters.size())), n) << n;
  }
  const uint8_t notLetters[] = {'a', '1'};
  EXPECT_EQ(HebrewNumeralValue(notLetters, 2), 0);
}

class ShippedPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(ReadBooks(TOVANEL_SOURCE_DIR "/resources/text", &books_, &error)) << error;
  }
  std::vector<Book> books_;
};

// What one record is expected to be: its chapter and verse, 0 where none.
struct Expected {
  int chapter, verse;
};

TEST_F(ShippedPlaces, EveryByteOfEveryRecordNamesItsSourceLine) {
  for (const Book& book : books_) {
    SCOPED_TRACE(book.file);
    TextBuffer text = LoadTextResource(book.number, nullptr);
    ASSERT_NE(text.bytes, nullptr);
    const uint32_t size = text.length + 2;
    // The records as the packer writes them: the title, then a heading
    // before each chapter's first verse.
    std::vector<Expected> records = {{0, 0}};
    for (std::size_t i = 0; i < book.verses.size(); ++i) {
      const Verse& v = book.verses[i];
      if (i == 0 || book.verses[i - 1].chapter != v.chapter) records.push_back({v.chapter, 0});
      records.push_back({v.chapter, v.verse});
    }
    VerseWalk walk{};
    ParagraphRecord r{};
    std::size_t k = 0;
    for (uint32_t o = 0; ReadRecord(text.bytes, size, o, &r); o = r.next, ++k) {
      ASSERT_LT(k, records.size());
      const Expected& want = records[k];
      // The style byte, the first and last text bytes and the terminator.
      for (uint32_t at : {r.offset, r.textOffset, r.textOffset + r.textLength - 1, r.next - 1}) {
        VersePlace walked{}, fresh{};
        ASSERT_TRUE(FindVersePlace(text.bytes, size, at, &walked, &walk)) << at;
        ASSERT_TRUE(FindVersePlace(text.bytes, size, at, &fresh)) << at;
        EXPECT_EQ(walked.chapter, want.chapter) << "record " << k << " at " << at;
        EXPECT_EQ(walked.verse, want.verse) << "record " << k << " at " << at;
        EXPECT_EQ(fresh.chapter, walked.chapter);
        EXPECT_EQ(fresh.verse, walked.verse);
        EXPECT_EQ(walked.record.offset, r.offset);
        EXPECT_EQ(Bytes(walked.chapterNumeral),
                  want.chapter ? Display(HebrewNumeral(want.chapter)) : std::vector<uint8_t>{});
        EXPECT_EQ(Bytes(walked.verseNumeral),
                  want.verse ? Display(HebrewNumeral(want.verse)) : std::vector<uint8_t>{});
      }
    }
    EXPECT_EQ(k, records.size());
    VersePlace place{};
    EXPECT_FALSE(FindVersePlace(text.bytes, size, r.next, &place)) << "the end marker";
    EXPECT_FALSE(FindVersePlace(text.bytes, size, size + 10, &place));
    // A walk that stands past the offset starts again from the top.
    const Verse& first = book.verses.front();
    ASSERT_TRUE(FindVersePlace(text.bytes, size, 0, &place, &walk));
    EXPECT_EQ(place.chapter, 0);
    ReadRecord(text.bytes, size, 0, &r);
    ReadRecord(text.bytes, size, r.next, &r);
    ReadRecord(text.bytes, size, r.next, &r);
    ASSERT_TRUE(FindVersePlace(text.bytes, size, r.textOffset, &place, &walk));
    EXPECT_EQ(place.chapter, first.chapter);
    EXPECT_EQ(place.verse, first.verse);
    ReleaseText(&text);
  }
}

// Every verse of the source is found by its chapter and number, at the
// record the packer wrote for it; a verse or chapter past the last is not.
TEST_F(ShippedPlaces, EveryVerseIsFoundByItsChapterAndNumber) {
  for (const Book& book : books_) {
    SCOPED_TRACE(book.file);
    TextBuffer text = LoadTextResource(book.number, nullptr);
    ASSERT_NE(text.bytes, nullptr);
    const uint32_t size = text.length + 2;
    int lastChapter = 0;
    for (const Verse& v : book.verses) {
      ParagraphRecord found{};
      ASSERT_TRUE(FindVerse(text.bytes, size, v.chapter, v.verse, &found)) << v.chapter << ":" << v.verse;
      VersePlace place{};
      ASSERT_TRUE(FindVersePlace(text.bytes, size, found.textOffset, &place));
      EXPECT_EQ(place.chapter, v.chapter);
      EXPECT_EQ(place.verse, v.verse);
      lastChapter = v.chapter;
    }
    ParagraphRecord none{};
    EXPECT_FALSE(FindVerse(text.bytes, size, lastChapter, 999, &none));
    EXPECT_FALSE(FindVerse(text.bytes, size, lastChapter + 1, 1, &none));
    EXPECT_FALSE(FindVerse(text.bytes, size, 1, 0, &none));
    ReleaseText(&text);
  }
}

}  // namespace
