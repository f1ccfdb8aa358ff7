/*
 * Tests how a laid-out article view is painted: which visual line tops the page and how many whole
 * lines fit, how a hit range is highlighted, and how the title banner is framed and centred. Each
 * test lays out records with LayoutArticle and then paints, while a recorder collects every text
 * draw call. The tests check both the recorded calls (text, rectangle, colour) and the pixels left
 * on the surface. Layout must come before Paint, and the recorder is set only around the draw
 * being checked. Derived fixtures add helpers for the highlight band, the banner frame and golden
 * pictures of whole pages.
 */
#include "view/layout/paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "codec/glyphs/glyph_drawing.h"
#include "codec/mapping/article_code.h"
#include "content/article_text.h"
#include "content/text_resource.h"
#include "platform/base/memory.h"
#include "platform/graphics/graphics.h"
#include "tests/common/golden.h"
#include "tests/view/view_fixture.h"
#include "tools/pack/hebrew_encoder.h"
#include "view/fonts/font_cache.h"
#include "view/layout/layout.h"

namespace {

using namespace view_test;

// Pixels read from the surface are compared with these exact colours. White is what the text area
// holds after painting, and grey marks surface that painting must leave untouched.
constexpr plat::Colour kWhite = plat::MakeColour(255, 255, 255);
constexpr plat::Colour kRed = plat::MakeColour(255, 0, 0);
constexpr plat::Colour kBlue = plat::MakeColour(0, 0, 255);
constexpr plat::Colour kYellow = plat::MakeColour(255, 255, 0);
constexpr plat::Colour kGrey = plat::MakeColour(128, 128, 128);

// SetUp makes a 400 by 320 surface and a 200 by 200 view. A test that needs another view size
// calls MakeView again before Layout.
class PaintTest : public ViewFixture {
 protected:
  void SetUp() override {
    StartSurface(400, 320);
    MakeView(200, 200);
  }

  void Layout(const std::vector<Record>& records) {
    // In gtest, a failed ASSERT inside a void helper returns only from the helper, so the calling
    // test keeps running after a failed layout.
    ASSERT_EQ(LayoutArticle(view_, MakeText(records), true), LayoutDone);
  }

  // Covers the whole surface, not just the view, so pixels outside the text area can later be
  // checked as unchanged. The brush is deleted once the fill is done.
  void FillSurface(plat::Colour colour) {
    plat::Brush* brush = plat::CreateSolidBrush(colour);
    const plat::Rect all{0, 0, surface_->width, surface_->height};
    plat::FillRect(dc_, &all, brush);
    plat::DeleteBrush(brush);
  }

  // Paints with every text call recorded.
  std::vector<plat::DrawTextCall> Paint() {
    std::vector<plat::DrawTextCall> calls;
    // The recorder points at this local vector only while PaintView runs. It is cleared before
    // returning, so later draws are not appended to a vector that no longer exists.
    plat::SetDrawTextRecorder(&calls);
    result_ = PaintView(view_, true);
    plat::SetDrawTextRecorder(nullptr);
    return calls;
  }

  plat::Colour Pixel(int32_t x, int32_t y) const { return plat::SurfacePixel(surface_, x, y); }

  int result_ = 0;
};

// Maps 'a' to U+05D0, 'b' to U+05D1 and so on. The Rtl test strings use the same letters, so
// recorded text can be compared with them.
std::u16string Letter(char c) { return std::u16string(1, static_cast<char16_t>(0x5D0 + c - 'a')); }

// A null view and a view with no laid-out text both give -1 from PaintView and PaintHitHighlight.
// DrawTitleBanner with a null view must simply return.
TEST_F(PaintTest, NothingToPaintWithoutViewTextOrLines) {
  EXPECT_EQ(PaintView(nullptr, true), -1);
  EXPECT_EQ(PaintHitHighlight(nullptr), -1);
  EXPECT_EQ(PaintView(view_, true), -1);
  EXPECT_EQ(PaintHitHighlight(view_), -1);
  DrawTitleBanner(nullptr);
  // Without a title or subtitle the banner draws nothing.
  Layout({{0x31, 0, Rtl("aa")}});
  FillSurface(kGrey);
  DrawTitleBanner(view_);
  // This point near the bottom middle is where a banner frame would lie, so it must still hold the
  // grey fill.
  EXPECT_EQ(Pixel(kLeft + 100, kTop + 190), kGrey);
}

// Ten one-letter lines in a view three lines tall give lastPageStart 7, which is 10 minus 3. A
// topLine of 11 or 500 is pulled back to 7 and draws three lines. A topLine of 10, equal to the
// line count, is kept and draws nothing. A topLine of 8 draws the two lines that remain.
TEST_F(PaintTest, TopLinePastTheEndStartsTheLastPage) {
  const int32_t H = Metrics(0x11).height;
  MakeView(200, 3 * H);
  std::vector<Record> records;
  for (char c = 'a'; c < 'a' + 10; ++c) records.push_back({0x31, 0, Rtl(std::string(1, c))});
  Layout(records);
  ASSERT_EQ(view_->visualLineCount, 10);
  ASSERT_EQ(view_->lastPageStart, 7);
  struct Case {
    uint16_t topLine, expected;
    int linesDrawn;
  } cases[] = {{11, 7, 3}, {500, 7, 3}, {10, 10, 0}, {3, 3, 3}, {8, 8, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topLine);
    view_->topLine = c.topLine;
    auto calls = Paint();
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(view_->topLine, c.expected);
    EXPECT_EQ(view_->linesDrawn, c.linesDrawn);
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(c.linesDrawn));
    for (int i = 0; i < c.linesDrawn; ++i) {
      // The line at page row i holds letter 'a' + topLine + i. For example, topLine 3 draws d, e
      // and f at kTop, kTop + H and kTop + 2H.
      EXPECT_EQ(calls[i].text, Letter(static_cast<char>('a' + c.expected + i)));
      EXPECT_EQ(calls[i].rect.top, kTop + i * H);
    }
  }
}

// Style 0xB1 puts an empty visual line after its text. When topLine is that empty line, its row
// stays blank, so 'b' is drawn at kTop + H. Even so, linesDrawn is 2, the same as when the page
// starts at 'b'.
TEST_F(PaintTest, PageThatStartsOnAnEmptyLine) {
  const int32_t H = Metrics(0x11).height;
  // Visual lines: a, (empty), b, c.
  Layout({{0xB1, 0, Rtl("a")}, {0x31, 0, Rtl("b")}, {0x31, 0, Rtl("c")}});
  struct Case {
    uint16_t topLine;
    char first;
    int32_t y;
    int linesDrawn;
  } cases[] = {{0, 'a', kTop, 4}, {1, 'b', kTop + H, 2}, {2, 'b', kTop, 2}, {3, 'c', kTop, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topLine);
    view_->topLine = c.topLine;
    auto calls = Paint();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].text, Letter(c.first));
    EXPECT_EQ(calls[0].rect.top, c.y);
    EXPECT_EQ(view_->linesDrawn, c.linesDrawn);
  }
}

// With two and a half lines of height, only two whole lines are drawn. Each letter is its own
// recorded call, so two lines of three letters give six calls.
TEST_F(PaintTest, OnlyWholeLinesAreDrawnInsideTheTextArea) {
  const int32_t H = Metrics(0x11).height;
  const int32_t height = 2 * H + H / 2;
  MakeView(200, height);
  Layout({{0x31, 0, Rtl("aaa")}, {0x31, 0, Rtl("bbb")}, {0x31, 0, Rtl("ddd")}});
  FillSurface(kGrey);
  auto calls = Paint();
  EXPECT_EQ(view_->linesDrawn, 2);
  for (const auto& call : calls) EXPECT_LT(call.rect.top, kTop + 2 * H) << "a cut line was drawn";
  EXPECT_EQ(calls.size(), 6u);
  // The strip below the last whole line stays white; outside the text area
  // nothing changes.
  for (int32_t y = kTop + 2 * H; y < kTop + height; ++y)
    for (int32_t x = kLeft; x < kLeft + 200; ++x) ASSERT_EQ(Pixel(x, y), kWhite) << x << "," << y;
  EXPECT_EQ(Pixel(kLeft - 1, kTop), kGrey);
  EXPECT_EQ(Pixel(kLeft + 200, kTop), kGrey);
  EXPECT_EQ(Pixel(kLeft, kTop - 1), kGrey);
  EXPECT_EQ(Pixel(kLeft, kTop + height), kGrey);
  // Black ink was drawn for the two lines.
  int ink = 0;
  for (int32_t y = kTop; y < kTop + 2 * H; ++y)
    for (int32_t x = kLeft; x < kLeft + 200; ++x) ink += Pixel(x, y) == plat::MakeColour(0, 0, 0);
  EXPECT_GT(ink, 10);
}

// Four 0xB1 records give seven visual lines: a, empty, a, empty, a, empty, a. The table shows that
// an empty line right after the last whole line is counted even without room for it. So 5H counts
// 6 and H counts 2, while H - 1 fits nothing and counts 0.
TEST_F(PaintTest, LinesDrawnCountsTheEmptyLines) {
  const int32_t H = Metrics(0x11).height;
  // Four lines with an empty line after each of the first three.
  const std::vector<Record> records(4, Record{0xB1, 0, Rtl("a")});
  struct Case {
    int32_t height;
    int linesDrawn;
  } cases[] = {{5 * H, 6}, {6 * H, 6}, {7 * H - 1, 6}, {7 * H, 7}, {H, 2}, {H - 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    MakeView(200, c.height);
    Layout(records);
    view_->topLine = 0;
    Paint();
    EXPECT_EQ(view_->linesDrawn, c.linesDrawn);
  }
}

// The yellow band of a highlight: rows y - 1 .. y + H inclusive.
struct Band {
  int32_t left, right, y;
};

// Under the test widths, "ab" measures 18 pixels: alef 10 and bet 8. Trailing spaces or a second
// word do not change the one line or its hang width. Alef ends at the view's right edge, and bet
// ends 10 pixels further left.
TEST_F(PaintTest, HangingWordOfAOneWordParagraphIsDrawn) {
  // Hanging factor 3: a column 2 W wide, room for the 18 pixels of "ab".
  const int32_t L = 2 * Metrics(0x11).maxCharWidth;
  ASSERT_GE(L, 18);
  UseTestWidths(0x11);
  struct Case {
    const char* name;
    std::vector<uint8_t> text;
  } cases[] = {
      {"one word", Rtl("ab")},
      {"one word and spaces", Rtl("ab  ")},
      {"two words", Rtl("ab c")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout({{0x31, 0xC0, c.text}});
    ASSERT_EQ(view_->lineCount, 1);
    ASSERT_EQ(view_->lines[0].hangWidth, L);
    auto calls = Paint();
    // The word, right-aligned in the column at the right edge: alef first.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, Letter('a'));
    EXPECT_EQ(calls[0].rect.right, kLeft + 200);
    EXPECT_EQ(calls[1].text, Letter('b'));
    EXPECT_EQ(calls[1].rect.right, kLeft + 200 - 10);
  }
}

class HighlightTest : public PaintTest {
 protected:
  bool Yellow(int32_t x, int32_t y) const { return Pixel(x, y) == kYellow; }

  // The band's edges on its top and bottom rows, where no ink lies.
  void ExpectBand(const Band& b, int32_t H) {
    for (int32_t row : {b.y - 1, b.y + H}) {
      SCOPED_TRACE(testing::Message() << "row " << row);
      EXPECT_FALSE(Yellow(b.left - 1, row));
      EXPECT_TRUE(Yellow(b.left, row));
      EXPECT_TRUE(Yellow(b.right - 1, row));
      EXPECT_FALSE(Yellow(b.right, row));
    }
    EXPECT_FALSE(Yellow(b.left, b.y - 2));
    EXPECT_FALSE(Yellow(b.left, b.y + H + 1));
  }

  // Keeps only the calls drawn in blue, the colour used for hit text.
  static std::vector<plat::DrawTextCall> Blue(const std::vector<plat::DrawTextCall>& calls) {
    std::vector<plat::DrawTextCall> out;
    for (const auto& c : calls)
      if (c.textColour == kBlue) out.push_back(c);
    return out;
  }
};

// The line is stored at offsets 2 to 15, laid out left to right as c (12 each), space, b (8 each),
// space, a (10 each). For example, hit 7..11 skips cccc and a space (48 + 5 = 53) and covers bbbb
// (4 × 8 = 32). A hit starting at 0 is clipped to offsets 2 and 3, which gives 24 pixels.
TEST_F(HighlightTest, OnlyTheHitIsHighlighted) {
  UseTestWidths(0x11);
  const int32_t H = Metrics(0x11).height;
  // Stored from offset 2: "cccc bbbb aaaa" (c 12, b 8, a 10, space 5).
  Layout({{0x11, 0, Rtl("aaaa bbbb cccc")}});
  ASSERT_EQ(view_->lineCount, 1);
  struct Case {
    uint16_t hitStart, hitEnd;
    int32_t left, width;  // from the line's x
    std::u16string letters;
  } cases[] = {
      {7, 11, 53, 32, u"\u05D1\u05D1\u05D1\u05D1"},             // bbbb
      {2, 6, 0, 48, u"\u05D2\u05D2\u05D2\u05D2"},               // cccc
      {11, 16, 85, 45, u"\u05D0\u05D0\u05D0\u05D0 "},          // " aaaa", drawn right to left
      {0, 4, 0, 24, u"\u05D2\u05D2"},                           // starts before the line
      {13, 14, 100, 10, u"\u05D0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hitStart << ".." << c.hitEnd);
    view_->hitStart = c.hitStart;
    view_->hitEnd = c.hitEnd;
    // The band reaches one row above kTop, outside what painting clears, so without this refill an
    // earlier case's yellow would remain.
    FillSurface(kWhite);  // the band reaches above the text area
    auto calls = Paint();
    EXPECT_EQ(result_, 0);
    const int32_t x = view_->lines[0].x;
    ExpectBand({x + c.left, x + c.left + c.width, kTop}, H);
    auto blue = Blue(calls);
    std::u16string drawn;
    for (const auto& call : blue) {
      drawn += call.text;
      EXPECT_GE(call.rect.left, x + c.left);
      EXPECT_LE(call.rect.right, x + c.left + c.width);
    }
    EXPECT_EQ(drawn, c.letters);
  }
}

// A 100-pixel view breaks the text into two lines. The hit covers bbbb at the left of line one (32
// pixels) and cccc on line two (48 pixels). The space at the break draws no blue letter.
TEST_F(HighlightTest, HitAcrossTwoLinesIsHighlightedOnBoth) {
  MakeView(100, 200);
  UseTestWidths(0x11);
  const int32_t H = Metrics(0x11).height;
  // Lines "aaaa bbbb" (stored 7..15) and "cccc" (stored 2..5); the hit is
  // "bbbb cccc" in reading order, stored 2..10.
  Layout({{0x11, 0, Rtl("aaaa bbbb cccc")}});
  ASSERT_EQ(view_->lineCount, 2);
  view_->hitStart = 2;
  view_->hitEnd = 11;
  auto calls = Paint();
  // The bands overlap on two rows: the first is seen on its top row, the
  // second on its bottom row.
  for (int32_t x : {kLeft, kLeft + 31}) EXPECT_TRUE(Yellow(x, kTop - 1)) << x;
  for (int32_t x : {kLeft - 1, kLeft + 32}) EXPECT_FALSE(Yellow(x, kTop - 1)) << x;
  for (int32_t x : {kLeft, kLeft + 47}) EXPECT_TRUE(Yellow(x, kTop + 2 * H)) << x;
  for (int32_t x : {kLeft - 1, kLeft + 48}) EXPECT_FALSE(Yellow(x, kTop + 2 * H)) << x;
  std::u16string drawn;
  for (const auto& call : Blue(calls)) drawn += call.text;
  EXPECT_EQ(drawn, u"\u05D1\u05D1\u05D1\u05D1\u05D2\u05D2\u05D2\u05D2");
}

// The view is L pixels wider than the 100-pixel text column, which leaves room for the hanging
// column at the right. Hits at 7..10 and 12 lie on the first line and draw the whole hanging word
// "21" in blue. A hit at 2..5 lies only on the second line and does not. A hit at 17..18 lies
// inside the word alone.
TEST_F(HighlightTest, FirstLineHitTakesTheWholeHangingWord) {
  // Hanging factor 3: a column 2 W wide, room for the 20 pixels of "12".
  const int32_t L = 2 * Metrics(0x11).maxCharWidth;
  ASSERT_GE(L, 20);
  MakeView(L + 100, 200);
  UseTestWidths(0x11);
  // Lines "aaaa bbbb" (stored 7..15) and "cccc" (stored 2..5); "12" hangs
  // (stored "21" at 17..18).
  Layout({{0x31, 0xC0, Rtl("12 aaaa bbbb cccc")}});
  ASSERT_EQ(view_->lineCount, 2);
  ASSERT_EQ(view_->lines[0].hangWidth, L);
  struct Case {
    uint16_t hitStart, hitEnd;
    bool hanging;
  } cases[] = {{7, 11, true}, {12, 13, true}, {2, 6, false},
               {17, 19, true}};  // a hit in the hanging word alone
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hitStart << ".." << c.hitEnd);
    view_->hitStart = c.hitStart;
    view_->hitEnd = c.hitEnd;
    auto blue = Blue(Paint());
    auto word = std::find_if(blue.begin(), blue.end(),
                             [](const plat::DrawTextCall& call) { return call.text == u"21"; });
    ASSERT_EQ(word != blue.end(), c.hanging);
    if (!c.hanging) continue;
    // Right-aligned in the column right of the line.
    EXPECT_EQ(word->rect.right, kLeft + 100 + L);
    EXPECT_EQ(word->rect.left, kLeft + 100 + L - 20);
    EXPECT_EQ(word->rect.top, kTop);
    // The recorded colour alone is not enough evidence, so bluish pixels are counted inside the
    // word's rectangle on the first line.
    int blueInk = 0;
    for (int32_t y = kTop; y < kTop + view_->lines[0].height; ++y)
      for (int32_t x = word->rect.left; x < word->rect.right; ++x) {
        plat::Colour p = Pixel(x, y);
        blueInk += plat::ColourBlue(p) > 200 && plat::ColourRed(p) < 128;
      }
    EXPECT_GT(blueInk, 5) << "the hanging word is not drawn in blue";
  }
}

// Helpers for checking the title banner's frame, its colour layers and the width of its text.
class BannerTest : public PaintTest {
 protected:
  struct Frame {
    int32_t left, top, right, bottom;  // outer rectangle, right and bottom excluded
  };

  // The outer frame found from the first red pixels on the page.
  Frame FindFrame(int32_t probeX, int32_t probeY) const {
    // A field stays -1 when no red pixel is found on the probe row or column. right and bottom are
    // one past the last red pixel.
    Frame f{-1, -1, -1, -1};
    for (int32_t x = 0; x < surface_->width; ++x)
      if (Pixel(x, probeY) == kRed) {
        if (f.left < 0) f.left = x;
        f.right = x + 1;
      }
    for (int32_t y = 0; y < surface_->height; ++y)
      if (Pixel(probeX, y) == kRed) {
        if (f.top < 0) f.top = y;
        f.bottom = y + 1;
      }
    return f;
  }

  // From outside in: red, red, white, blue, blue, then yellow.
  void ExpectLayers(int32_t x, int32_t y, int dx, int dy) const {
    // Steps six pixels inward from (x, y) by (dx, dy). The layers are two red, one white and two
    // blue, then the yellow fill, which makes the border five pixels thick.
    const plat::Colour layers[] = {kRed, kRed, kWhite, kBlue, kBlue, kYellow};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(Pixel(x + i * dx, y + i * dy), layers[i]) << "layer " << i << " from " << x << "," << y;
  }

  // Measures text in the font of style 0x02, starting from the whole view width as the extent. The
  // previous font is selected again afterwards.
  int32_t MeasureSmall(const std::vector<uint8_t>& text) {
    plat::Font* old = SelectStyleFont(view_, 0x02);
    int32_t extent = view_->width, count = static_cast<int32_t>(text.size());
    MeasureRun(dc_, CurrentTextMode(), text.data(), &extent, &count);
    if (old) plat::SelectFont(dc_, old);
    return extent;
  }
};

// The frame is rows × H + 10 tall, with a five-pixel border above and below, and its bottom sits
// two rows above the view's bottom. Its width is the widest title or subtitle plus 2 × (H + 4),
// and it falls back to the full 300 pixels when that would not fit. For example, widest 60 and H
// 12 give a width of 92 and a left edge at kLeft + 104.
TEST_F(BannerTest, FramedRowsCentredAtTheBottom) {
  const EncodeResult title = EncodeParagraph("יוֹנָה");
  const EncodeResult subtitle = EncodeParagraph("נָבִיא");
  std::string longWords;
  for (int i = 0; i < 8; ++i) longWords += "וּבֵית־אֵל ";
  const EncodeResult longTitle = EncodeParagraph(longWords + "אֵל");
  const int32_t H = Metrics(0x02).height;
  struct Case {
    const char* name;
    std::vector<Record> records;
    int rows;
    bool wide;
  } cases[] = {
      {"title", {{0xDC, 0, title.bytes}, {0x31, 0, Rtl("aa")}}, 1, false},
      {"title and subtitle", {{0xDC, 0, title.bytes}, {0xD1, 0, subtitle.bytes}}, 2, false},
      {"subtitle", {{0xD1, 0, subtitle.bytes}, {0x31, 0, Rtl("aa")}}, 1, false},
      {"too wide", {{0xDC, 0, longTitle.bytes}}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeView(300, 200);
    Layout(c.records);
    // The page is painted first, so the banner lies over it. Only the banner's draw calls are
    // recorded.
    Paint();
    std::vector<plat::DrawTextCall> calls;
    plat::SetDrawTextRecorder(&calls);
    DrawTitleBanner(view_);
    plat::SetDrawTextRecorder(nullptr);

    // Probed on the frame's second row, which no text reaches.
    const int32_t bottom = kTop + 200 - 2;
    // The probe row is bottom minus the frame height plus one, which is the frame's second row.
    const Frame f = FindFrame(kLeft + 150, bottom - (c.rows * H + 10) + 1);
    EXPECT_EQ(f.bottom, bottom);
    EXPECT_EQ(f.bottom - f.top, c.rows * H + 10);
    int32_t widest = 0;
    for (const auto& r : c.records)
      if (r.style == TitleStyle || r.style == SubtitleStyle) widest = std::max(widest, MeasureSmall(r.text));
    const int32_t B = c.wide ? 300 : widest + 2 * (H + 4);
    // Guards the test data itself, so that each case really is, or is not, too wide.
    ASSERT_EQ(widest + 2 * (H + 4) >= 300, c.wide) << "the case's title has the wrong width";
    EXPECT_EQ(f.right - f.left, B);
    EXPECT_EQ(f.left, kLeft + (300 - B) / 2);

    // The layers are checked six pixels in from a corner on each side. They are checked only when
    // the frame does not fill the view's width.
    if (!c.wide) {
      ExpectLayers(f.left, f.top + 6, 1, 0);
      ExpectLayers(f.right - 1, f.top + 6, -1, 0);
      ExpectLayers(f.left + 6, f.top, 0, 1);
      ExpectLayers(f.left + 6, f.bottom - 1, 0, -1);
    }
    // Each row in red, centred on the inner area (left of it when wider).
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(c.rows));
    const int32_t inner = B - 10;
    for (int row = 0; row < c.rows; ++row) {
      SCOPED_TRACE(row);
      const plat::DrawTextCall& call = calls[row];
      EXPECT_EQ(call.textColour, kRed);
      EXPECT_EQ(call.rect.top, f.top + 5 + row * H);
      EXPECT_EQ(call.rect.bottom - call.rect.top, H);
      const int32_t w = call.rect.right - call.rect.left;
      EXPECT_EQ(call.rect.left, f.left + 5 + (inner - w) / 2);
    }
    // A too-wide banner is limited to the view's width and draws no red outside it.
    if (c.wide) {
      EXPECT_NE(Pixel(kLeft - 1, f.top), kRed);
      EXPECT_NE(Pixel(kLeft + 300, f.top), kRed);
    }
  }
}

TEST_F(BannerTest, LeavesTheTextColourAndFontAsFound) {
  const EncodeResult title = EncodeParagraph("יוֹנָה");
  Layout({{0xDC, 0, title.bytes}, {0x31, 0, Rtl("aa")}});
  plat::Font* font = plat::GetStockFont(plat::StockSystemFont);
  plat::SelectFont(dc_, font);
  plat::SetTextColour(dc_, kGrey);
  DrawTitleBanner(view_);
  EXPECT_EQ(plat::GetTextColour(dc_), kGrey);
  // SelectFont returns the font it replaces, so getting back the same font shows it was still
  // selected after the banner.
  EXPECT_EQ(plat::SelectFont(dc_, font), font);
  // The banner was drawn: its frame is red.
  EXPECT_EQ(Pixel(kLeft + 100, kTop + 200 - 3), kRed);
}

// Golden pictures of whole pages. TOVANEL_UPDATE_GOLDEN=1 writes new ones; on
// a mismatch the picture made is written next to the build.
class GoldenTest : public PaintTest {
 protected:
  // The stock font is selected and the view destroyed before its DC and surface are released. Then
  // a surface of the requested size is made, with a view over all of it, and text resource 1 is
  // laid out in it.
  void ShowArticle(int32_t width, int32_t height, int32_t size) {
    plat::SelectFont(dc_, plat::GetStockFont(plat::StockSystemFont));
    DestroyView(view_, true);
    view_ = nullptr;
    plat::DeleteDC(dc_);
    plat::DestroySurface(surface_);
    surface_ = plat::CreateSurface(width, height);
    dc_ = plat::CreateSurfaceDC(surface_);
    FontChoice choice{};
    // kFace is copied without its terminator, so the zero fill from choice{} is what ends the
    // name.
    std::char_traits<char16_t>::copy(choice.faceName, kFace, std::char_traits<char16_t>::length(kFace));
    choice.size = size;
    choice.asciiBase = kAsciiBaseUnicode;
    const plat::Rect rect{0, 0, width, height};
    view_ = CreateView(dc_, &rect, &choice, 100);
    ASSERT_NE(view_, nullptr);
    int32_t error = 0;
    TextBuffer article = LoadTextResource(1, &error);
    ASSERT_NE(article.bytes, nullptr) << error;
    ASSERT_EQ(LayoutArticle(view_, article, true), LayoutDone);
  }

  // Compares the surface with the stored picture of that name under tests/view/golden.
  void ExpectGolden(const char* name) { ::ExpectGolden(surface_, "tests/view/golden", name); }
};

TEST_F(GoldenTest, FirstPageOnASmallScreen) {
  ShowArticle(240, 320, 18);
  ASSERT_EQ(PaintView(view_, true), 0);
  ExpectGolden("article1_240x320");
}

TEST_F(GoldenTest, FirstPageOnALargeScreen) {
  ShowArticle(480, 800, 26);
  ASSERT_EQ(PaintView(view_, true), 0);
  ExpectGolden("article1_480x800");
}

TEST_F(GoldenTest, HitAcrossTwoLines) {
  ShowArticle(240, 320, 18);
  // The last word of verse 1's first line and the first word of its second,
  // with the space between (the first verse line is the third line).
  const LineRecord& first = view_->lines[2];
  const LineRecord& second = view_->lines[3];
  ASSERT_NE(first.hangWidth, 0);
  ASSERT_EQ(second.hangWidth, 0);
  const uint8_t* text = view_->text.bytes;
  // The second line's stored text ends where the first line's begins. Scanning back from that end
  // to a space finds the second line's last stored word. Scanning forward from the first line's
  // start to a space ends the hit just before that space, since hitEnd is not included.
  uint16_t start = second.textOffset + second.length;
  while (text[start - 1] != ' ') --start;
  uint16_t end = first.textOffset;
  while (text[end] != ' ') ++end;
  view_->hitStart = start;
  view_->hitEnd = end;
  ASSERT_EQ(PaintView(view_, true), 0);
  ExpectGolden("article1_hit");
}

// The banner is drawn over the painted first page, so the golden picture shows both.
TEST_F(GoldenTest, TitleBannerOverAPage) {
  ShowArticle(240, 320, 18);
  ASSERT_EQ(PaintView(view_, true), 0);
  DrawTitleBanner(view_);
  ExpectGolden("article1_banner");
}

}  // namespace
