/*
 * Tests the plat graphics layer: what a new device context holds, what selecting objects returns,
 * how stock objects behave, and exactly which pixels fills, rectangles and lines change. It also
 * tests how CopyBits clips, copies within one surface and reads from memory contexts. Each test
 * makes a surface, opens a context on it, draws, then reads pixels back with SurfacePixel or the
 * surface's pixel array. The shape cases turn the surface into text through Picture and kLegend
 * and compare it with an expected picture. Brushes and pens that a test creates are swapped back
 * out for stock ones before they are deleted.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "tests/platform/graphics_test_util.h"

namespace {

using gfxtest::BitmapPtr;
using gfxtest::DcPtr;
using gfxtest::Picture;
using gfxtest::SurfacePtr;

constexpr plat::Colour kWhite = plat::MakeColour(255, 255, 255);
constexpr plat::Colour kBlack = plat::MakeColour(0, 0, 0);
constexpr plat::Colour kRed = plat::MakeColour(255, 0, 0);
constexpr plat::Colour kBlue = plat::MakeColour(0, 0, 255);
// 0xC0 grey is the colour the StockLightGrayBrush fill is expected to give in StockObjectsByIndex.
constexpr plat::Colour kLightGray = plat::MakeColour(0xC0, 0xC0, 0xC0);

// Picture writes one character per pixel through this map and ends each row with '\n', as the
// expected pictures show; white, the colour of a new surface, shows as '.'.
const std::map<plat::Colour, char> kLegend = {
    {kWhite, '.'}, {kBlack, '#'}, {kRed, 'r'}, {kBlue, 'b'}, {kLightGray, 'g'}};

// A new context holds black text on a white opaque background. Its first selections hand back the
// system font, the white brush and the black pen.
TEST(DeviceContext, NewContextHoldsTheDocumentedDefaults) {
  SurfacePtr s(plat::CreateSurface(4, 4));
  DcPtr dc(plat::CreateSurfaceDC(s.get()));
  ASSERT_TRUE(dc);
  EXPECT_EQ(plat::GetTextColour(dc.get()), kBlack);
  EXPECT_EQ(plat::GetBackColour(dc.get()), kWhite);
  EXPECT_EQ(plat::GetBackMode(dc.get()), plat::BackOpaque);
  // Selecting something else hands back what a new context holds.
  plat::Font* font = gfxtest::MakeFont(u"DejaVu Sans", 12).release();
  EXPECT_EQ(plat::SelectFont(dc.get(), font), plat::GetStockFont(plat::StockSystemFont));
  EXPECT_EQ(plat::SelectBrush(dc.get(), plat::GetStockBrush(plat::StockNullBrush)),
            plat::GetStockBrush(plat::StockWhiteBrush));
  EXPECT_EQ(plat::SelectPen(dc.get(), plat::GetStockPen(plat::StockNullPen)),
            plat::GetStockPen(plat::StockBlackPen));
  // The stock font goes back in before DeleteFont, so the context never holds a deleted font.
  plat::SelectFont(dc.get(), plat::GetStockFont(plat::StockSystemFont));
  plat::DeleteFont(font);

  // The system font is a real face at the default height.
  plat::TextMetrics m{};
  ASSERT_TRUE(plat::GetTextMetrics(dc.get(), &m));
  // 16 is the height the system font is expected to report; DrawTextInRect on a context without a
  // bitmap returns the same 16 further down.
  EXPECT_EQ(m.height, 16);
  plat::Size size{};
  ASSERT_TRUE(plat::GetTextExtent(dc.get(), u"Ab", 2, &size));
  EXPECT_GT(size.cx, 0);
}

// Each Select call returns the object it replaced. Selecting null returns null and keeps the
// current object, so the next real selection still returns it.
TEST(DeviceContext, SelectingReturnsTheReplacedObject) {
  SurfacePtr s(plat::CreateSurface(4, 4));
  DcPtr dc(plat::CreateSurfaceDC(s.get()));
  DcPtr mem(plat::CreateMemoryDC(dc.get()));
  ASSERT_TRUE(dc && mem);
  plat::Brush* b1 = plat::CreateSolidBrush(kRed);
  plat::Brush* b2 = plat::CreateSolidBrush(kBlue);
  plat::Pen* p1 = plat::CreateSolidPen(1, kRed);
  plat::Font* f1 = gfxtest::MakeFont(u"DejaVu Sans", 14).release();
  plat::Font* f2 = gfxtest::MakeFont(u"Frank Ruehl CLM", 14).release();
  ASSERT_TRUE(b1 && b2 && p1 && f1 && f2);

  // The returned stock white brush is kept so it can be put back at the end; b2 comes out then,
  // proving the null selection did not displace it.
  plat::Brush* whiteBrush = plat::SelectBrush(dc.get(), b1);
  EXPECT_EQ(plat::SelectBrush(dc.get(), b2), b1);
  EXPECT_EQ(plat::SelectBrush(dc.get(), nullptr), nullptr);  // null changes nothing
  EXPECT_EQ(plat::SelectBrush(dc.get(), whiteBrush), b2);

  plat::Pen* blackPen = plat::SelectPen(dc.get(), p1);
  EXPECT_EQ(plat::SelectPen(dc.get(), nullptr), nullptr);
  EXPECT_EQ(plat::SelectPen(dc.get(), blackPen), p1);

  plat::Font* systemFont = plat::SelectFont(dc.get(), f1);
  EXPECT_EQ(plat::SelectFont(dc.get(), f2), f1);
  EXPECT_EQ(plat::SelectFont(dc.get(), nullptr), nullptr);
  EXPECT_EQ(plat::SelectFont(dc.get(), systemFont), f2);

  // Colour and mode setters likewise return the previous value, starting from the defaults checked
  // above.
  EXPECT_EQ(plat::SetTextColour(dc.get(), kRed), kBlack);
  EXPECT_EQ(plat::SetTextColour(dc.get(), kBlue), kRed);
  EXPECT_EQ(plat::SetBackColour(dc.get(), kRed), kWhite);
  EXPECT_EQ(plat::GetBackColour(dc.get()), kRed);
  EXPECT_EQ(plat::SetBackMode(dc.get(), plat::BackTransparent), plat::BackOpaque);
  EXPECT_EQ(plat::SetBackMode(dc.get(), plat::BackOpaque), plat::BackTransparent);

  // Bitmaps go into memory contexts only; what a new one holds can be
  // selected back.
  BitmapPtr bm1(plat::CreateCompatibleBitmap(dc.get(), 2, 2));
  BitmapPtr bm2(plat::CreateCompatibleBitmap(dc.get(), 3, 3));
  ASSERT_TRUE(bm1 && bm2);
  // A context on a surface refuses bitmaps: null comes back and nothing is replaced.
  EXPECT_EQ(plat::SelectBitmap(dc.get(), bm1.get()), nullptr);
  plat::Bitmap* initial = plat::SelectBitmap(mem.get(), bm1.get());
  ASSERT_NE(initial, nullptr);
  EXPECT_EQ(plat::SelectBitmap(mem.get(), bm2.get()), bm1.get());
  EXPECT_EQ(plat::SelectBitmap(mem.get(), initial), bm2.get());
  // The memory context's initial bitmap is a stock object; the two selections that follow show it
  // survives DeleteBitmap.
  plat::DeleteBitmap(initial);  // stock: stays usable
  EXPECT_EQ(plat::SelectBitmap(mem.get(), bm1.get()), initial);
  EXPECT_EQ(plat::SelectBitmap(mem.get(), initial), bm1.get());

  // By now every created brush, pen and font has been swapped out for a stock object, so deleting
  // them leaves nothing dangling in the context.
  plat::DeleteBrush(b1);
  plat::DeleteBrush(b2);
  plat::DeletePen(p1);
  plat::DeleteFont(f1);
  plat::DeleteFont(f2);
}

// Each stock brush index is checked by filling a 1x1 surface and reading its one pixel back.
TEST(DeviceContext, StockObjectsByIndex) {
  const struct {
    int index;
    plat::Colour colour;
  } brushes[] = {{plat::StockWhiteBrush, kWhite},
                 {plat::StockLightGrayBrush, kLightGray},
                 {plat::StockGrayBrush, plat::MakeColour(0x80, 0x80, 0x80)},
                 {plat::StockDarkGrayBrush, plat::MakeColour(0x40, 0x40, 0x40)},
                 {plat::StockBlackBrush, kBlack}};
  SurfacePtr s(plat::CreateSurface(1, 1));
  DcPtr dc(plat::CreateSurfaceDC(s.get()));
  plat::Rect all{0, 0, 1, 1};
  for (const auto& b : brushes) {
    plat::Brush* brush = plat::GetStockBrush(b.index);
    ASSERT_NE(brush, nullptr);
    plat::DeleteBrush(brush);  // does nothing to a stock object
    plat::FillRect(dc.get(), &all, brush);
    EXPECT_EQ(plat::SurfacePixel(s.get(), 0, 0), b.colour) << b.index;
  }
  // The last brush in the loop is black, so the pixel stays black only if the null brush paints
  // nothing.
  plat::FillRect(dc.get(), &all, plat::GetStockBrush(plat::StockNullBrush));
  EXPECT_EQ(plat::SurfacePixel(s.get(), 0, 0), kBlack);  // the null brush paints nothing

  EXPECT_NE(plat::GetStockPen(plat::StockWhitePen), nullptr);
  EXPECT_NE(plat::GetStockPen(plat::StockNullPen), nullptr);
  EXPECT_NE(plat::GetStockFont(plat::StockSystemFont), nullptr);
  // An index that belongs to another kind of stock object, or is out of range, gives null from the
  // wrong getter.
  EXPECT_EQ(plat::GetStockBrush(plat::StockWhitePen), nullptr);
  EXPECT_EQ(plat::GetStockBrush(-1), nullptr);
  EXPECT_EQ(plat::GetStockPen(plat::StockBlackBrush), nullptr);
  EXPECT_EQ(plat::GetStockPen(plat::StockSystemFont), nullptr);
  EXPECT_EQ(plat::GetStockFont(plat::StockBlackPen), nullptr);
}

// Each case draws on an 8x6 white surface and is compared pixel for pixel.
struct ShapeCase {
  // Also used as the generated test name, so it must be a valid test identifier.
  const char* name;
  // Runs with a red solid brush and a blue 1-pixel pen already selected, so 'r' marks brush pixels
  // and 'b' pen pixels.
  std::function<void(plat::DeviceContext*)> draw;
  // Six rows of eight characters, each ending in '\n', matching Picture's output for kLegend.
  const char* picture;
};

class Shapes : public testing::TestWithParam<ShapeCase> {};

// Selects the red brush and blue pen, runs the case and compares the picture. Stock objects are
// restored before deletion because a case may leave its own selections in place.
TEST_P(Shapes, DrawExactPixels) {
  SurfacePtr s(plat::CreateSurface(8, 6));
  DcPtr dc(plat::CreateSurfaceDC(s.get()));
  ASSERT_TRUE(dc);
  plat::Brush* brush = plat::CreateSolidBrush(kRed);
  plat::Pen* pen = plat::CreateSolidPen(1, kBlue);
  plat::SelectBrush(dc.get(), brush);
  plat::SelectPen(dc.get(), pen);
  GetParam().draw(dc.get());
  EXPECT_EQ(Picture(s.get(), kLegend), GetParam().picture);
  plat::SelectBrush(dc.get(), plat::GetStockBrush(plat::StockWhiteBrush));
  plat::SelectPen(dc.get(), plat::GetStockPen(plat::StockBlackPen));
  plat::DeleteBrush(brush);
  plat::DeletePen(pen);
}

// The rectangle is taken by value so its address can be passed to FillRect.
void Fill(plat::DeviceContext* dc, plat::Rect r, int stock) {
  plat::FillRect(dc, &r, plat::GetStockBrush(stock));
}

// After LineTo the current position is (x1, y1), which is why further LineTo calls continue from
// there.
void Line(plat::DeviceContext* dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  plat::MoveTo(dc, x0, y0);
  plat::LineTo(dc, x1, y1);
}

// Draws with a black pen of the given width, then puts back whatever pen was selected.
void WithPen(plat::DeviceContext* dc, int32_t width, const std::function<void()>& draw) {
  plat::Pen* pen = plat::CreateSolidPen(width, kBlack);
  plat::Pen* old = plat::SelectPen(dc, pen);
  draw();
  plat::SelectPen(dc, old);
  plat::DeletePen(pen);
}

const ShapeCase kShapeCases[] = {
    {"FillRectRightBottomExcluded",
     [](auto dc) {
       // Rect is left, top, right, bottom: {1,1,4,3} fills columns 1..3 and rows 1..2, leaving out
       // the right and bottom edges.
       Fill(dc, {1, 1, 4, 3}, plat::StockBlackBrush);
     },
     "........\n"
     ".###....\n"
     ".###....\n"
     "........\n"
     "........\n"
     "........\n"},
    {"FillRectClippedToSurface",
     [](auto dc) {
       // Only the part on the 8x6 surface is painted: columns 0..2, rows 4..5.
       Fill(dc, {-5, 4, 3, 100}, plat::StockBlackBrush);
     },
     "........\n"
     "........\n"
     "........\n"
     "........\n"
     "###.....\n"
     "###.....\n"},
    {"FillRectEmptyOrInverted",
     [](auto dc) {
       // A zero-width rectangle and one with left > right and top > bottom both paint nothing.
       Fill(dc, {3, 3, 3, 5}, plat::StockBlackBrush);
       Fill(dc, {5, 4, 2, 1}, plat::StockBlackBrush);
     },
     "........\n"
     "........\n"
     "........\n"
     "........\n"
     "........\n"
     "........\n"},
    {"RectangleOutlineInsideInteriorBrush", [](auto dc) { plat::DrawRectangle(dc, 1, 1, 6, 5); },
     "........\n"
     ".bbbbb..\n"
     ".brrrb..\n"
     ".brrrb..\n"
     ".bbbbb..\n"
     "........\n"},
    {"RectangleWidePen",
     [](auto dc) { WithPen(dc, 2, [&] { plat::DrawRectangle(dc, 0, 0, 7, 6); }); },
     "#######.\n"
     "#######.\n"
     "##rrr##.\n"
     "##rrr##.\n"
     "#######.\n"
     "#######.\n"},
    {"RectangleNullBrushLeavesInside",
     [](auto dc) {
       // Grey fill first, so pixels the null brush leaves alone stay visible as 'g'.
       Fill(dc, {0, 0, 8, 6}, plat::StockLightGrayBrush);
       plat::SelectBrush(dc, plat::GetStockBrush(plat::StockNullBrush));
       plat::DrawRectangle(dc, 1, 1, 5, 5);
     },
     "gggggggg\n"
     "gbbbbggg\n"
     "gbggbggg\n"
     "gbggbggg\n"
     "gbbbbggg\n"
     "gggggggg\n"},
    {"RectangleNullPenAllBrush",
     [](auto dc) {
       // With the null pen, the brush fills the whole bounds, columns 2..4 and rows 1..2, with no
       // outline taking its place.
       plat::SelectPen(dc, plat::GetStockPen(plat::StockNullPen));
       plat::DrawRectangle(dc, 2, 1, 5, 3);
     },
     "........\n"
     "..rrr...\n"
     "..rrr...\n"
     "........\n"
     "........\n"
     "........\n"},
    {"RectangleClipped", [](auto dc) { plat::DrawRectangle(dc, -2, 3, 3, 9); },
     "........\n"
     "........\n"
     "........\n"
     "bbb.....\n"
     "rrb.....\n"
     "rrb.....\n"},
    {"LineHorizontalEndExcluded", [](auto dc) { Line(dc, 1, 1, 5, 1); },
     "........\n"
     ".bbbb...\n"
     "........\n"
     "........\n"
     "........\n"
     "........\n"},
    {"LineLeftwardsEndExcluded", [](auto dc) { Line(dc, 6, 2, 2, 2); },
     "........\n"
     "........\n"
     "...bbbb.\n"
     "........\n"
     "........\n"
     "........\n"},
    {"LineVerticalBothWays",
     [](auto dc) {
       // Downwards from row 0 to 4 draws rows 0..3; upwards from row 5 to 1 draws rows 5..2.
       Line(dc, 1, 0, 1, 4);
       Line(dc, 3, 5, 3, 1);
     },
     ".b......\n"
     ".b......\n"
     ".b.b....\n"
     ".b.b....\n"
     "...b....\n"
     "...b....\n"},
    {"LineContinuesFromTheEnd",
     [](auto dc) {
       // Each segment leaves out its end, but the next one starts there, so the corners are drawn;
       // only the final end (0,3) stays blank.
       plat::MoveTo(dc, 0, 0);
       plat::LineTo(dc, 4, 0);
       plat::LineTo(dc, 4, 3);
       plat::LineTo(dc, 0, 3);
     },
     "bbbbb...\n"
     "....b...\n"
     "....b...\n"
     ".bbbb...\n"
     "........\n"
     "........\n"},
    {"LineDiagonal", [](auto dc) { Line(dc, 0, 0, 4, 4); },
     "b.......\n"
     ".b......\n"
     "..b.....\n"
     "...b....\n"
     "........\n"
     "........\n"},
    {"LineWidePenCentred", [](auto dc) { WithPen(dc, 3, [&] { Line(dc, 1, 2, 5, 2); }); },
     "........\n"
     "######..\n"
     "######..\n"
     "######..\n"
     "........\n"
     "........\n"},
    {"LineNullPenOnlyMoves",
     [](auto dc) {
       // The null pen draws nothing but still moves the position to (7,1); the blue pen, once
       // restored, then draws from there down column 7, rows 1..3.
       plat::Pen* old = plat::SelectPen(dc, plat::GetStockPen(plat::StockNullPen));
       Line(dc, 0, 1, 7, 1);
       plat::SelectPen(dc, old);
       plat::LineTo(dc, 7, 4);
     },
     "........\n"
     ".......b\n"
     ".......b\n"
     ".......b\n"
     "........\n"
     "........\n"},
    {"LineFarOutsideClipped", [](auto dc) { Line(dc, -2000000000, 4, 2000000000, 4); },
     "........\n"
     "........\n"
     "........\n"
     "........\n"
     "bbbbbbbb\n"
     "........\n"},
};

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Drawing, Shapes, testing::ValuesIn(kShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A source whose every pixel is distinct, copied at offsets that cross the
// edges of both surfaces: each destination pixel is either its source pixel
// or untouched.
TEST(CopyBits, CopiesTheOverlapOfBothSurfacesOnly) {
  struct Case {
    // x, y, w, h are the destination rectangle; sx, sy is the source point copied to (x, y).
    int32_t x, y, w, h, sx, sy;
  };
  // The cases include copies off each edge, a negative source point, zero width and a destination
  // wholly off the surface.
  const Case cases[] = {
      {0, 0, 5, 4, 0, 0},   {2, 1, 10, 10, 0, 0}, {-2, -1, 4, 4, 0, 0}, {0, 0, 6, 5, 3, 2},
      {1, 1, 3, 3, -2, -2}, {4, 3, 3, 3, 4, 2},   {0, 0, 0, 5, 0, 0},   {9, 9, 2, 2, 0, 0},
  };
  SurfacePtr src(plat::CreateSurface(5, 4));
  DcPtr srcDc(plat::CreateSurfaceDC(src.get()));
  // Every source pixel gets a distinct value, none of them white, so a misplaced or missing copy
  // shows.
  for (int32_t i = 0; i < 20; ++i) src->pixels[i] = 0x010000u * (i + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " from "
                                    << c.sx << "," << c.sy);
    SurfacePtr dst(plat::CreateSurface(6, 5));
    DcPtr dstDc(plat::CreateSurfaceDC(dst.get()));
    ASSERT_TRUE(plat::CopyBits(dstDc.get(), c.x, c.y, c.w, c.h, srcDc.get(), c.sx, c.sy,
                               plat::RopSourceCopy));
    for (int32_t y = 0; y < 5; ++y) {
      for (int32_t x = 0; x < 6; ++x) {
        // Source point for destination (x, y). For {0,0,6,5,3,2}, destination (0,0) reads source
        // (3,2); fx < 5 and fy < 4 limit the copy to destination columns 0..1 and rows 0..1.
        const int32_t fx = x - c.x + c.sx, fy = y - c.y + c.sy;
        const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && fx >= 0 &&
                            fx < 5 && fy >= 0 && fy < 4;
        // Pixels outside the overlap must keep the new surface's white.
        const uint32_t want = inside ? src->pixels[fy * 5 + fx] : 0xFFFFFFu;
        EXPECT_EQ(dst->pixels[y * 6 + x], want) << "at " << x << "," << y;
      }
    }
  }
}

// Copying rows 1..3 one row up and one row down within the same surface must give the rows that
// were there before the copy, even though source and destination overlap.
TEST(CopyBits, ScrollsWithinOneSurfaceBothWays) {
  for (int32_t dy : {-1, 1}) {
    SurfacePtr s(plat::CreateSurface(3, 5));
    DcPtr dc(plat::CreateSurfaceDC(s.get()));
    for (int32_t i = 0; i < 15; ++i) s->pixels[i] = 0x100u * (i + 1);
    // A snapshot is needed because the copy overwrites part of its own source.
    std::vector<uint32_t> before(s->pixels, s->pixels + 15);
    // Move rows 1..3 by dy.
    ASSERT_TRUE(plat::CopyBits(dc.get(), 0, 1 + dy, 3, 3, dc.get(), 0, 1, plat::RopSourceCopy));
    for (int32_t row = 1; row <= 3; ++row) {
      for (int32_t x = 0; x < 3; ++x)
        EXPECT_EQ(s->pixels[(row + dy) * 3 + x], before[row * 3 + x]) << dy << " row " << row;
    }
  }
}

// A memory context draws into its selected bitmap and, until one is selected, can neither draw nor
// be copied from.
TEST(CopyBits, MemoryContextsDrawIntoTheirBitmap) {
  SurfacePtr screen(plat::CreateSurface(6, 4));
  DcPtr dc(plat::CreateSurfaceDC(screen.get()));
  DcPtr mem(plat::CreateMemoryDC(dc.get()));
  plat::Rect all{0, 0, 6, 4};

  // Without a bitmap nothing is drawn and nothing can be copied.
  plat::FillRect(mem.get(), &all, plat::GetStockBrush(plat::StockBlackBrush));
  plat::DrawRectangle(mem.get(), 0, 0, 6, 4);
  plat::MoveTo(mem.get(), 0, 0);
  plat::LineTo(mem.get(), 5, 0);
  // With no bitmap the text still reports a height of 16, but nothing is drawn.
  EXPECT_EQ(plat::DrawTextInRect(mem.get(), u"x", 1, &all, plat::DtSingleLine), 16);
  EXPECT_FALSE(plat::CopyBits(dc.get(), 0, 0, 6, 4, mem.get(), 0, 0, plat::RopSourceCopy));

  BitmapPtr bm(plat::CreateCompatibleBitmap(dc.get(), 3, 2));
  ASSERT_TRUE(bm);
  EXPECT_EQ(plat::BitmapSize(bm.get()).cx, 3);
  EXPECT_EQ(plat::BitmapSize(bm.get()).cy, 2);
  plat::Bitmap* old = plat::SelectBitmap(mem.get(), bm.get());
  plat::Rect one{1, 0, 2, 2};
  plat::FillRect(mem.get(), &one, plat::GetStockBrush(plat::StockBlackBrush));
  // Only RopSourceCopy is accepted; any other raster operation makes CopyBits fail.
  EXPECT_FALSE(plat::CopyBits(dc.get(), 0, 0, 3, 2, mem.get(), 0, 0, 0x00EE0086));  // no other rop
  // The 6x6 copy is cut to the 3x2 bitmap, so bitmap column 1, which is black, lands on screen
  // column 3, rows 1..2.
  ASSERT_TRUE(plat::CopyBits(dc.get(), 2, 1, 6, 6, mem.get(), 0, 0, plat::RopSourceCopy));
  EXPECT_EQ(Picture(screen.get(), kLegend),
            "......\n"
            "...#..\n"
            "...#..\n"
            "......\n");
  // The initial bitmap goes back in before bm is destroyed, so the context never holds a deleted
  // bitmap.
  plat::SelectBitmap(mem.get(), old);
}

}  // namespace
