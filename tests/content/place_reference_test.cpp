// Go To's reading of a place as typed: a chapter, or a chapter and verse,
// in digits or Hebrew letters, after a book's Hebrew or English name.
#include "content/place_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PlaceReference, ChaptersVersesAndBooksAsTheyAreTyped) {
  struct Case {
    std::u16string typed;
    bool read;
    PlaceReference want;
  } cases[] = {
      {u"\u05D2", true, {0, 3, 0}},                                  // ג
      {u"\u05D2:\u05D4", true, {0, 3, 5}},                           // ג:ה
      {u"3", true, {0, 3, 0}},
      {u"3:5", true, {0, 3, 5}},
      {u"3 5", true, {0, 3, 5}},
      {u" 3.5 ", true, {0, 3, 5}},
      {u"\u05E2\u05DE\u05D5\u05E1 \u05D2 \u05D4", true, {3, 3, 5}},  // עמוס ג ה
      {u"\u05E2\u05B8\u05DE\u05D5\u05B9\u05E1 \u05D8", true, {3, 9, 0}},  // pointed name
      {u"Amos 3:5", true, {3, 3, 5}},
      {u"am 3.5", true, {3, 3, 5}},
      {u"Zechariah 9", true, {11, 9, 0}},
      {u"zech 9:1", true, {11, 9, 1}},
      {u"\u05D6\u05DB\u05E8\u05D9\u05D4 \u05D8", true, {11, 9, 0}},  // זכריה ט
      {u"\u05D8\u05F4\u05D5", true, {0, 15, 0}},                     // ט״ו with gershayim
      {u"\u05D9\u05D2:\u05D8\u05D5", true, {0, 13, 15}},             // יג:טו
      {u"", false, {}},
      {u"Amos", false, {}},                                          // no chapter
      {u"Ze 3", false, {}},                                          // Zechariah or Zephaniah
      {u"Jo 1", false, {}},                                          // Joel or Jonah
      {u"3:5:7", false, {}},
      {u"3a", false, {}},
      {u"x 3", false, {}},
      {u"3 Amos", false, {}},                                        // the name comes first
      {u"0", false, {}},
  };
  for (const Case& c : cases) {
    PlaceReference got{-1, -1, -1};
    EXPECT_EQ(ParsePlaceReference(c.typed.data(), static_cast<int32_t>(c.typed.size()), &got), c.read)
        << std::string(c.typed.begin(), c.typed.end());
    if (!c.read) continue;
    EXPECT_EQ(got.article, c.want.article);
    EXPECT_EQ(got.chapter, c.want.chapter);
    EXPECT_EQ(got.verse, c.want.verse);
  }
  EXPECT_FALSE(ParsePlaceReference(nullptr, 3, nullptr));
}

}  // namespace
