#include "search/search_pattern.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "content/article_text.h"
#include "content/text_resource.h"
#include "platform/base/memory.h"
#include "tests/search/source_text.h"
#include "tests/view/view_fixture.h"
#include "tools/pack/hebrew_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Display-order ArticleCode of a paragraph written in reading order.
Bytes Display(std::string_view reading) {
  EncodeResult r = EncodeParagraph(reading);
  EXPECT_EQ(r.error, "") << reading;
  return r.bytes;
}

// The pattern the matcher is given, with room for kSearchPatternMax bytes
// and the terminating 0, and guard bytes after it.
class SearchTest : public ::testing::Test {
 protected:
  static constexpr uint8_t kGuard = 0x5A;
  void SetUp() override { std::memset(pattern_, kGuard, sizeof pattern_); }
  std::string Pattern() const { return reinterpret_cast<const char*>(pattern_); }
  void SetPatternBytes(const Bytes& bytes) {
    ASSERT_LE(bytes.size(), static_cast<size_t>(kSearchPatternMax));
    std::memcpy(pattern_, bytes.data(), bytes.size());
    pattern_[bytes.size()] = 0;
  }
  bool GuardIntact() const {
    for (size_t i = kSearchPatternMax + 1; i < sizeof pattern_; ++i)
      if (pattern_[i] != kGuard) return false;
    return true;
  }
  uint8_t pattern_[kSearchPatternMax + 1 + 8];
};

TEST_F(SearchTest, PatternMapsTheFontsLettersAndKeepsOneSpaceOfARun) {
  struct Case {
    int32_t base;
    std::u16string typed;
    std::string bytes;
  } cases[] = {
      {kAsciiBaseUnicode, u"\u05D0\u05D1\u05EA", "ab{"},         // alef, bet, tav
      {kAsciiBaseUnicode, u"\u05EB\u05CF", ""},                  // just outside: refused
      {kAsciiBaseUnicode, u"\u05B4x*?", "*?"},                   // a point dropped, a Latin letter refused
      {kAsciiBaseUnicode, u"A\u00F2Z", ""},                      // not taken for a letter by its low byte
      {kAsciiBaseCodePage, u"\u00E0\u00FA\u00FB\u00DF", "a{"},
      {kAsciiBaseLatin, u"az{|", "az{"},
      {kAsciiBaseLatin, u"1-2:3", "1-2:3"},
      {kAsciiBaseLatin, u"a  b", "a b"},
      {kAsciiBaseLatin, u"   a   b ", " a b "},
      {kAsciiBaseLatin, u" ", " "},
      {kAsciiBaseLatin, u"", ""},
  };
  for (const Case& c : cases) {
    SetSearchPattern(c.typed.c_str(), TextMode{c.base, false}, pattern_);
    EXPECT_EQ(Pattern(), c.bytes) << c.base;
  }
}

TEST_F(SearchTest, PatternStopsAfterThirtyThreeUnits) {
  const TextMode latin{kAsciiBaseLatin, false};
  std::memset(pattern_, 0x7F, kSearchPatternMax + 1);
  const std::u16string typed(40, u'k');
  SetSearchPattern(typed.c_str(), latin, pattern_);
  EXPECT_EQ(Pattern(), std::string(kSearchPatternMax, 'k'));
  EXPECT_TRUE(GuardIntact()) << "nothing written past the terminator";
  // What is dropped (a space of a run, a point) takes no room.
  const std::u16string spaced = u"  " + std::u16string(32, u'b');
  SetSearchPattern(spaced.c_str(), latin, pattern_);
  EXPECT_EQ(Pattern(), " " + std::string(32, 'b'));
  std::u16string pointed;
  for (int i = 0; i < 40; ++i) pointed += u"\u05D1\u05B8";  // bet with qamats
  SetSearchPattern(pointed.c_str(), TextMode{kAsciiBaseUnicode, false}, pattern_);
  EXPECT_EQ(Pattern(), std::string(kSearchPatternMax, 'b'));
  EXPECT_TRUE(GuardIntact());
}

// Words as Hebrew readers type or paste them: with their points, maqaf and
// sof pasuq, in presentation forms, or from a desktop keyboard while the
// face is a code-page one. Each is stored as the bare letters (and the
// punctuation the text stores) that the matcher compares.
TEST_F(SearchTest, PatternIsFoundHoweverItWasTyped) {
  struct Case {
    const char* what;
    int32_t base;
    std::u16string typed;
    std::string bytes;
  } cases[] = {
      {"pointed", kAsciiBaseUnicode, u"\u05E0\u05B4\u05D9\u05E0\u05B0\u05D5\u05B5\u05D4", "qjqfe"},
      {"shin dot, holam, dagesh", kAsciiBaseUnicode, u"\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD", "zmfn"},
      {"cantillation and meteg", kAsciiBaseUnicode, u"\u05D0\u0591\u05BD\u05D1\u05AF", "ab"},
      {"maqaf and sof pasuq", kAsciiBaseUnicode, u"\u05D1\u05BE\u05D0\u05C3", "b-a:"},
      {"geresh and gershayim", kAsciiBaseUnicode, u"\u05D0\u05F3\u05D1\u05F4", "a'b\""},
      {"presentation forms", kAsciiBaseUnicode, u"\uFB2A\uFB35\uFB4B\uFB31", "zffb"},
      {"Unicode letters, code-page face", kAsciiBaseCodePage, u"\u05E0\u05D9\u05E0\u05D5\u05D4", "qjqfe"},
      {"Unicode letters, Latin face", kAsciiBaseLatin, u"\u05E0\u05D9\u05E0\u05D5\u05D4", "qjqfe"},
      {"pointed, code-page face", kAsciiBaseCodePage, u"\u05D1\u05BC\u05B0", "b"},
  };
  for (const Case& c : cases) {
    SetSearchPattern(c.typed.c_str(), TextMode{c.base, false}, pattern_);
    EXPECT_EQ(Pattern(), c.bytes) << c.what;
  }
}

// What the box takes as each unit is typed or pasted: the letter as the
// face has it, nothing for a mark, and a refusal for what no article holds.
TEST_F(SearchTest, TheBoxShowsLettersInTheFacesBaseAndRefusesTheRest) {
  struct Case {
    int32_t base;
    char16_t typed, shown;
  } cases[] = {
      {kAsciiBaseUnicode, u'\u05E0', u'\u05E0'},   // nun
      {kAsciiBaseCodePage, u'\u05E0', u'\u00F0'},  // a desktop keyboard's nun in a code-page face
      {kAsciiBaseLatin, u'\u05E0', u'q'},
      {kAsciiBaseUnicode, u'\uFB35', u'\u05D5'},   // vav with dagesh: its letter
      {kAsciiBaseCodePage, u'\u00F2', u'\u00F2'},  // ayin as the face types it
      {kAsciiBaseUnicode, u'\u05B4', 0},            // hiriq: dropped
      {kAsciiBaseUnicode, u'\u0591', 0},            // a cantillation mark: dropped
      {kAsciiBaseUnicode, u'\u05BE', u'-'},         // maqaf
      {kAsciiBaseUnicode, u'\u05C3', u':'},         // sof pasuq
      {kAsciiBaseUnicode, u'*', u'*'},
      {kAsciiBaseLatin, u'?', u'?'},
      {kAsciiBaseUnicode, u'x', kRefusedUnit},
      {kAsciiBaseCodePage, u'A', kRefusedUnit},      // 65 is a letter's code: never by its byte
      {kAsciiBaseUnicode, u'\u00F2', kRefusedUnit},  // ayin's code-page byte in a Unicode face
      {kAsciiBaseLatin, u'\u00E0', kRefusedUnit},
      {kAsciiBaseLatin, u'|', kRefusedUnit},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SearchBoxUnit(c.typed, TextMode{c.base, false}), c.shown)
        << c.base << " " << static_cast<int>(c.typed);
}

// One record's text, its reading-order pattern and the reading-order text of
// the hit ("" for none). The first hit is the one nearest the reading start.
struct MatchCase {
  const char* text;
  const char* pattern;
  const char* hit;
};

void ExpectMatches(const MatchCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const MatchCase& c = cases[i];
    const Bytes text = Display(c.text);
    const Bytes pattern = Display(c.pattern);
    // An exactly sized copy, so that any read outside it is caught.
    std::vector<uint8_t> copy(text);
    int32_t length = -1;
    const uint8_t* hit = MatchBackward(copy.data(), pattern.data(), static_cast<int32_t>(pattern.size()),
                                       copy.data() + copy.size() - 1, &length);
    if (*c.hit == 0) {
      EXPECT_EQ(hit, nullptr) << c.text << " / " << c.pattern;
      continue;
    }
    ASSERT_NE(hit, nullptr) << c.text << " / " << c.pattern;
    ASSERT_GT(length, 0);
    const Bytes got(hit - length + 1, hit + 1);
    EXPECT_EQ(got, Display(c.hit)) << c.text << " / " << c.pattern;
  }
}

TEST_F(SearchTest, LettersMatchEveryFormButFinalAndPlainStayApart) {
  const MatchCase cases[] = {
      {"דְּבַר־יְהוָה", "דבר", "דְּבַר"},
      {"שָׁלוֹם שִׂים", "שלום", "שָׁלוֹם"},    // shin dot, vav with holam
      {"שָׁלוֹם שִׂים", "שים", "שִׂים"},        // sin dot
      {"רוּחַ גָּדוֹל", "רוח", "רוּחַ"},         // the point before the last letter is in the hit
      {"בַּת וּבֵן", "ובן", "וּבֵן"},
      {"מֶלֶךְ", "מלך", "מֶלֶךְ"},             // final kaf with sheva (18)
      {"לִבְּךָ", "לבך", "לִבְּךָ"},           // final kaf with qamats (16)
      {"לָךָּ", "לך", "לָךָּ"},                // with dagesh and qamats (17)
      {"לָךְּ", "לך", "לָךְּ"},                // with dagesh and sheva (19)
      {"מַלְכֵי", "מלך", ""},                  // kaf is not final kaf
      {"מֶלֶךְ", "מלכ", ""},                   // nor final kaf kaf
      {"מֶלֶךְ", "מלן", ""},
      {"עַל־בֵּית", "על־בית", "עַל־בֵּית"},
      {"עַל בֵּית", "על־בית", ""},             // punctuation is its own key
  };
  ExpectMatches(cases, std::size(cases));
}

TEST_F(SearchTest, WildcardsInTheMiddleAndAtTheEnds) {
  const MatchCase cases[] = {
      {"דְּבַר־יְהוָה", "ד?ר", "דְּבַר"},
      {"דְּבַר־יְהוָה", "ד??ר", ""},
      {"דְּבַר־יְהוָה", "ד*ה", "דְּבַר־יְה"},      // the shortest run
      {"דְּבַר־יְהוָה", "ד*ו*ה", "דְּבַר־יְהוָה"},
      {"דְּבַר־יְהוָה", "ד**ר", "דְּבַר"},          // the empty run
      {"דְּבַר־יְהוָה", "ר*ד", ""},
      {"שָׁלוֹם", "*לו*", "לוֹ"},
      {"שָׁלוֹם", "*שלום*", "שָׁלוֹם"},
      {"שָׁלוֹם", "?לו", "שָׁלוֹ"},
      {"שָׁלוֹם", "לו?", "לוֹם"},
      {"שָׁלוֹם", "????", "שָׁלוֹם"},
      {"שָׁלוֹם", "?????", ""},
      {"שָׁלוֹם", "ש?*?ם", "שָׁלוֹם"},
      {"שָׁלוֹם", "שלום?", ""},
      {"שָׁלוֹם", "*", ""},
      {"שָׁלוֹם", "***", ""},
  };
  ExpectMatches(cases, std::size(cases));
}

TEST_F(SearchTest, PatternOfPointsOrNothingStaysInside) {
  const Bytes text = Display("שָׁלוֹם");
  const Bytes patterns[] = {{22}, {22, 22}, {'*', 22, '*'}, {'?', 22}, {200, '*', '?'}};
  for (const Bytes& p : patterns) {
    int32_t length = 0;
    const uint8_t* hit = MatchBackward(text.data(), p.data(), static_cast<int32_t>(p.size()),
                                       text.data() + text.size() - 1, &length);
    if (hit) {
      EXPECT_GE(hit - length + 1, text.data());
      EXPECT_LT(hit, text.data() + text.size());
    }
  }
  int32_t length = 0;
  EXPECT_EQ(MatchBackward(text.data(), text.data(), 0, text.data() + 1, &length), nullptr);
  EXPECT_EQ(MatchBackward(text.data() + 1, text.data(), 1, text.data(), &length), nullptr);
}

// An article of right-to-left records written in reading order.
TextBuffer Article(const std::vector<std::pair<uint8_t, const char*>>& records) {
  std::vector<view_test::Record> list;
  for (const auto& [style, reading] : records) list.push_back({style, 0, Display(reading)});
  return view_test::MakeText(list);
}

struct Hit {
  uint16_t offset;
  int32_t length;
  bool operator==(const Hit&) const = default;
};

// Every hit from the article's start, each search going on below the last
// hit (or in the next record when the hit began its record). `fresh` makes
// every search walk the article from its first record.
std::vector<Hit> AllHits(const TextBuffer& text, const uint8_t* pattern, bool fresh = false) {
  std::vector<Hit> hits;
  uint16_t start = 0;
  for (int guard = 0; guard < 10000; ++guard) {
    int32_t length = 0;
    if (fresh) text.resumeRecord = 0;
    const uint16_t at = SearchArticle(text, pattern, start, &length);
    if (at == 0) break;
    hits.push_back({at, length});
    const uint32_t first = at - length + 1;
    ParagraphRecord r{};
    for (uint32_t o = 0; ReadRecord(text.bytes, text.length + 2, o, &r); o = r.next)
      if (first >= r.textOffset && first <= r.textOffset + r.textLength) break;
    start = static_cast<uint16_t>(first == r.textOffset ? r.next : first - 1);
  }
  return hits;
}

TEST_F(SearchTest, SearchGoesOnFromTheLastHitAndNeverAcrossRecords) {
  // Stored: 2..9 ב א _ ד ג _ ב א, 10 0, then style 0x15 (a point's code)
  // and metrics 0, 13..14 ו ה, 15 0, 0x15 0, 18..20 : ב א. Between the
  // records lie only bytes the matcher skips: the record edge must stop it.
  TextBuffer text = Article({{0x91, "אב גד אב"}, {0x15, "הו"}, {0x15, "אב:"}});
  SetPatternBytes(Display("אב"));
  const std::vector<Hit> expected = {{9, 2}, {3, 2}, {20, 2}};
  EXPECT_EQ(AllHits(text, pattern_), expected);
  int32_t length = 0;
  EXPECT_EQ(SearchArticle(text, pattern_, 10, &length), 9);   // on the first record's terminator
  EXPECT_EQ(SearchArticle(text, pattern_, 11, &length), 20);  // on the second record's style byte
  EXPECT_EQ(SearchArticle(text, pattern_, 19, &length), 0);   // below the last one
  EXPECT_EQ(SearchArticle(text, pattern_, 22, &length), 0);   // past every record
  EXPECT_EQ(SearchArticle(text, pattern_, 0xFFFF, &length), 0);

  const Bytes across[] = {{'a', 'f'}, {'e', ':'}, {'b', 'a', 'f', 'e'}, {'a', '*', 'e'}, {'a', '?', 'e'}};
  for (const Bytes& p : across) {
    SetPatternBytes(p);
    EXPECT_EQ(SearchArticle(text, pattern_, 0, &length), 0) << p.size();
  }
  plat::MemFree(text.bytes);

  // The same bytes in one record do match.
  TextBuffer joined = Article({{0x11, "הואב"}});  // stored ב א ו ה
  SetPatternBytes({'a', 'f'});
  EXPECT_EQ(SearchArticle(joined, pattern_, 0, &length), 4);
  EXPECT_EQ(length, 2);
  SetPatternBytes({'a', '?'});
  EXPECT_EQ(SearchArticle(joined, pattern_, 0, &length), 4);
  plat::MemFree(joined.bytes);
}

TEST_F(SearchTest, ShippedArticlesGiveEveryOccurrenceOfAWord) {
  for (int32_t article : {1, 5, 11}) {
    TextBuffer text = LoadTextResource(article, nullptr);
    ASSERT_NE(text.bytes, nullptr);
    for (const char* word : {"יהוה", "ישראל", "מלך"}) {
      size_t expected = 0;
      ParagraphRecord r{};
      for (uint32_t o = 0; ReadRecord(text.bytes, text.length + 2, o, &r); o = r.next)
        expected += CountIn(Consonants(DecodeParagraph(text.bytes + r.textOffset, r.textLength)), word);
      SetPatternBytes(Display(word));
      const std::vector<Hit> hits = AllHits(text, pattern_);
      EXPECT_EQ(hits.size(), expected) << article << " " << word;
      EXPECT_EQ(AllHits(text, pattern_, true), hits) << article << " " << word;
      for (const Hit& h : hits) {
        const std::string found = DecodeParagraph(text.bytes + h.offset - h.length + 1, h.length);
        EXPECT_EQ(Consonants(found), word) << article;
      }
    }
    ReleaseText(&text);
  }
}

class SearchStartTest : public view_test::ViewFixture {
 protected:
  void SetUp() override {
    StartSurface(400, 300);
    MakeView(100, 200);
    UseTestWidths(0x11);
    TextBuffer text = Article({{0x91, "אבגד הוזח טיכל מנסע פצקר שתאב"}, {0x11, "גדהו זחטי כלמנ"}});
    ASSERT_EQ(LayoutArticle(view_, text, true), 0);
    for (int i = 0; i < view_->lineCount; ++i)
      if (view_->lines[i].style & StyleBlankAfter) blank_ = i;
    // Lines of the first record, the empty line after it, then the second's.
    ASSERT_GE(blank_, 1);
    ASSERT_GE(view_->lineCount, blank_ + 2);
  }
  int32_t EndOf(int line) const { return view_->lines[line].textOffset + view_->lines[line].length; }
  int32_t A(int line) const { return view_->lines[line].textOffset; }
  int blank_ = -1;
};

// The page holds two lines. The next search goes on just below a hit that is
// on the page, and from the page's first line when the hit has left it.
TEST_F(SearchStartTest, StartsBelowAHitOnThePageOrAtThePagesFirstLine) {
  view_->height = view_->lines[0].height + view_->lines[1].height;
  view_->lastPageStart = static_cast<uint16_t>(blank_ + 2);
  const int32_t secondRecord = blank_ + 2;  // its first line's visual line
  struct Case {
    const char* what;
    int32_t topLine, hitStart, hitEnd, expected;
  } cases[] = {
      {"no hit: the first line's end", 0, 0, 0, EndOf(0) - 1},
      {"hit on the first line: just below it", 0, A(0) + 1, A(0) + 2, A(0)},
      {"hit ending where the line ends", 0, EndOf(0) - 1, EndOf(0), EndOf(0) - 2},
      {"hit opening the first line: below it, never inside", 0, A(0), A(0) + 1, A(0) - 1},
      {"hit on the page's second line", 0, A(1) + 1, A(1) + 2, A(1)},
      {"hit below the page: the first line's end", 0, A(blank_ + 1), A(blank_ + 1) + 1, EndOf(0) - 1},
      {"hit above the page: the first line's end", secondRecord, A(0), A(0) + 1, EndOf(blank_ + 1) - 1},
      {"on the empty line: the next record's line", blank_ + 1, A(0), A(0) + 1, EndOf(blank_ + 1) - 1},
      // The first record's last line in reading order opens its text; its
      // first line ends at the record's terminating 0.
      {"hit opening its record's text: the next record", blank_, A(blank_), A(blank_) + 1, EndOf(0) + 1},
      {"topLine past the end: the last page", 200, 0, 0, EndOf(blank_ + 1) - 1},
  };
  for (const Case& c : cases) {
    view_->topLine = static_cast<uint16_t>(c.topLine);
    view_->hitStart = static_cast<uint16_t>(c.hitStart);
    view_->hitEnd = static_cast<uint16_t>(c.hitEnd);
    EXPECT_EQ(SearchStartOffset(view_), c.expected) << c.what;
  }
  EXPECT_EQ(SearchStartOffset(nullptr), 0);
}

}  // namespace
