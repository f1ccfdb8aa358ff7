/*
 * Parses the text pixel-art format into a grid of standard-palette indices and writes that grid as
 * an uncompressed 4-bit or 1-bit device-independent bitmap. ParsePixelArt runs an ArtParser over
 * the text line by line. Lines before the first 'picture' set the size and map characters to
 * palette indices, and each later non-comment line is a row of the current picture. After the last
 * line the pictures are laid side by side into one image. EncodeDib4 and EncodeDib1 share one
 * template that writes the header, the palette and the bottom-up packed rows. They differ only in
 * bit depth, palette and how an index becomes a pixel value.
 */
#include "tools/rc/pixel_art.h"
#include "platform/base/bytes.h"
#include "tools/common/text.h"

#include <array>
#include <sstream>

// The position of a colour in this table is the index stored in PixelArt::indices, and EncodeDib4
// writes that index unchanged as the pixel value.
const uint8_t kStandardPalette[16][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},   {128, 128, 0},
    {0, 0, 128},     {128, 0, 128},   {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},     {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255},
};

namespace {

// Large enough for any picture a bar or window shows, small enough that a
// typing slip cannot ask for an absurd image.
constexpr int32_t kMaxSide = 1024;

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  // Splits on any run of whitespace, so the count of words is what Header checks against each
  // keyword's form.
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Accepts only decimal digits, at most 9 of them, so n * 10 cannot overflow int32_t (999999999 is
// the largest possible value). Values above max are then rejected. A sign, an inner space or an
// empty string fails. Zero passes, so callers that need at least 1 check that themselves.
bool Decimal(const std::string& s, int32_t max, int32_t* v) {
  if (s.empty() || s.size() > 9) return false;
  int32_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n > max) return false;
  *v = n;
  return true;
}

constexpr int kBlack = 0;   // indices into kStandardPalette
constexpr int kWhite = 15;

// Only an exact match counts: (192, 192, 192) gives 7, while (190, 190, 190) gives -1 rather than
// the nearest colour.
int PaletteIndex(int32_t r, int32_t g, int32_t b) {
  for (int i = 0; i < 16; ++i) {
    if (kStandardPalette[i][0] == r && kStandardPalette[i][1] == g && kStandardPalette[i][2] == b)
      return i;
  }
  return -1;
}

// Holds the state of one parse: the current line number for messages, the colour of each
// character, and each picture read so far. A picture is stored as a flat vector of indices whose
// row count is its size divided by pictureWidth.
struct ArtParser {
  std::string name;
  std::string* error;
  ArtColours allowed;
  int line = 0;
  PixelArt art;
  std::array<int, 128> colours;  // palette index by character, -1 when unset
  std::vector<std::vector<uint8_t>> pictures;
  // Line of the current picture's 'picture' keyword, so a wrong row count is reported there rather
  // than where the next picture or the file ends.
  int pictureLine = 0;

  bool Fail(const std::string& what) {
    *error = name + ":" + std::to_string(line) + ": " + what;
    return false;
  }
  bool FailAt(int at, const std::string& what) {
    line = at;
    return Fail(what);
  }

  // The picture being read is complete: exactly `height` rows.
  bool ClosePicture() {
    // With no picture yet there is nothing to check. The division is exact because Row only ever
    // appends whole rows of pictureWidth indices.
    if (pictures.empty()) return true;
    const int32_t rows = static_cast<int32_t>(pictures.back().size()) / art.pictureWidth;
    if (rows != art.height)
      return FailAt(pictureLine, "picture has " + std::to_string(rows) + " rows, expected " +
                                     std::to_string(art.height));
    return true;
  }

  bool Header(const std::vector<std::string>& w) {
    if (w[0] == "size") {
      if (w.size() != 3) return Fail("expected: size WIDTH HEIGHT");
      // A height of 0 means no size yet, since any size that was accepted has a height of at least
      // 1.
      if (art.height) return Fail("the size is given twice");
      if (!Decimal(w[1], kMaxSide, &art.pictureWidth) || art.pictureWidth < 1 ||
          !Decimal(w[2], kMaxSide, &art.height) || art.height < 1)
        return Fail("bad size '" + w[1] + " " + w[2] + "' (1.." + std::to_string(kMaxSide) + ")");
      return true;
    }
    if (w[0] == "colour") {
      if (w.size() != 5) return Fail("expected: colour CHARACTER RED GREEN BLUE");
      const std::string& c = w[1];
      // Characters are limited to '!'..'~', so each one indexes the 128-entry colours table. '#'
      // is excluded because a trimmed line starting with it is a comment. A space is excluded
      // because rows are trimmed.
      if (c.size() != 1 || c[0] < '!' || c[0] > '~' || c[0] == '#')
        return Fail("a colour is one printable character other than '#', not '" + c + "'");
      if (colours[static_cast<uint8_t>(c[0])] >= 0) return Fail("colour '" + c + "' is given twice");
      int32_t rgb[3];
      for (int i = 0; i < 3; ++i) {
        if (!Decimal(w[2 + i], 255, &rgb[i])) return Fail("bad colour value '" + w[2 + i] + "' (0..255)");
      }
      const int index = PaletteIndex(rgb[0], rgb[1], rgb[2]);
      if (index < 0)
        return Fail("colour '" + c + "' (" + w[2] + ", " + w[3] + ", " + w[4] +
                    ") is not one of the 16 standard colours");
      // Monochrome art may map characters only to index 0 or 15, the two values EncodeDib1 knows.
      if (allowed == ArtColours::BlackAndWhite && index != kBlack && index != kWhite)
        return Fail("colour '" + c + "' (" + w[2] + ", " + w[3] + ", " + w[4] +
                    ") is neither black nor white, the only colours of a monochrome bitmap");
      colours[static_cast<uint8_t>(c[0])] = index;
      return true;
    }
    return Fail("unknown keyword '" + w[0] + "'");
  }

  bool Row(const std::string& row) {
    // The width is checked before the row count, so a row that is both too wide and one too many
    // reports its width.
    if (static_cast<int32_t>(row.size()) != art.pictureWidth)
      return Fail("row is " + std::to_string(row.size()) + " pixels wide, expected " +
                  std::to_string(art.pictureWidth));
    std::vector<uint8_t>& p = pictures.back();
    if (static_cast<int32_t>(p.size()) / art.pictureWidth == art.height)
      return Fail("picture has more than " + std::to_string(art.height) + " rows");
    for (char c : row) {
      // Characters outside 1..126 never index the table and count as unset.
      const int index = (c > 0 && c < 127) ? colours[static_cast<uint8_t>(c)] : -1;
      if (index < 0) return Fail(std::string("'") + c + "' is not a colour of the palette");
      p.push_back(static_cast<uint8_t>(index));
    }
    return true;
  }

  bool Parse(const std::string& text) {
    // Must run before any line is read: Header and Row treat -1 as "no colour".
    colours.fill(-1);
    std::istringstream in(text);
    for (std::string raw; std::getline(in, raw);) {
      ++line;
      const std::string s = Trim(raw);
      // Trimming means leading spaces are ignored, so indentation is allowed but no row can begin
      // with a space.
      if (s.empty() || s[0] == '#') continue;
      if (s == "picture") {
        if (!art.height) return Fail("the size must come before the first picture");
        // The previous picture must be complete before the next one starts, so a short picture is
        // reported at its own 'picture' line.
        if (!ClosePicture()) return false;
        pictures.emplace_back();
        pictureLine = line;
        continue;
      }
      // Before the first picture every line is a header. After it every non-comment line is a row,
      // so a 'colour' line after a picture fails as a row.
      if (pictures.empty()) {
        if (!Header(Words(s))) return false;
      } else if (!Row(s)) {
        return false;
      }
    }
    if (pictures.empty()) return Fail("no picture");
    if (!ClosePicture()) return false;
    // The total width may be at most 16 * kMaxSide = 16384. The product is taken in int64_t so the
    // check cannot overflow: 20 pictures of width 1024 give 20480 and fail.
    if (static_cast<int64_t>(pictures.size()) * art.pictureWidth > kMaxSide * 16)
      return Fail("too many pictures for one bitmap");
    art.pictures = static_cast<int32_t>(pictures.size());
    art.width = art.pictureWidth * art.pictures;
    art.indices.resize(static_cast<std::size_t>(art.width) * art.height);
    // Pixel (x, y) of picture k lands at column k * pictureWidth + x of row y. With pictureWidth
    // 16 and three pictures (width 48), x 3 and y 1 of picture 2 go to 1 * 48 + 32 + 3 = 83.
    for (int32_t k = 0; k < art.pictures; ++k) {
      for (int32_t y = 0; y < art.height; ++y) {
        for (int32_t x = 0; x < art.pictureWidth; ++x)
          art.indices[static_cast<std::size_t>(y) * art.width + k * art.pictureWidth + x] =
              pictures[k][static_cast<std::size_t>(y) * art.pictureWidth + x];
      }
    }
    return true;
  }
};


}  // namespace

bool ParsePixelArt(const std::string& text, const std::string& name, PixelArt* out,
                   std::string* error, ArtColours colours) {
  ArtParser p;
  p.name = name;
  p.error = error;
  p.allowed = colours;
  // On failure *out is untouched and *error holds "name:line: reason".
  if (!p.Parse(text)) return false;
  *out = std::move(p.art);
  return true;
}

namespace {

// The 40-byte info header, the palette (red, green, blue each) and the rows,
// bottom row first, `bits` a pixel with the left pixel highest, each row
// padded to 4 bytes. `value` turns a standard palette index into the
// bitmap's own.
template <typename Value>
std::vector<uint8_t> EncodeDib(const PixelArt& art, uint32_t bits, const uint8_t (*palette)[3],
                               uint32_t colours, Value value) {
  // Bytes per row, rounded up to a multiple of 4. A width of 10 gives (40 + 31) / 32 * 4 = 8 at 4
  // bits and (10 + 31) / 32 * 4 = 4 at 1 bit.
  const uint32_t stride = (static_cast<uint32_t>(art.width) * bits + 31) / 32 * 4;
  std::vector<uint8_t> out;
  // The header's size field, 40, is the size of the header itself.
  plat::AppendLe32(&out, 40);
  plat::AppendLe32(&out, static_cast<uint32_t>(art.width));
  plat::AppendLe32(&out, static_cast<uint32_t>(art.height));  // positive: bottom row first
  plat::AppendLe16(&out, 1);                                  // planes
  plat::AppendLe16(&out, bits);
  plat::AppendLe32(&out, 0);                                  // uncompressed
  // The image size counts the padded rows, stride times height.
  plat::AppendLe32(&out, stride * static_cast<uint32_t>(art.height));
  plat::AppendLe32(&out, 0);  // no physical resolution
  plat::AppendLe32(&out, 0);
  plat::AppendLe32(&out, colours);  // colours used
  plat::AppendLe32(&out, 0);        // all of them important
  // Each palette entry is stored blue, green, red and a zero byte, the reverse of
  // kStandardPalette's order.
  for (uint32_t i = 0; i < colours; ++i) {
    out.push_back(palette[i][2]);
    out.push_back(palette[i][1]);
    out.push_back(palette[i][0]);
    out.push_back(0);
  }
  for (int32_t y = art.height - 1; y >= 0; --y) {
    const std::size_t rowStart = out.size();
    const uint8_t* row = art.indices.data() + static_cast<std::size_t>(y) * art.width;
    uint32_t pending = 0;  // pixels not yet written, in the low bits
    uint32_t filled = 0;
    for (int32_t x = 0; x < art.width; ++x) {
      // Bits must divide 8 (4 or 1 here) for filled to reach exactly 8. At 4 bits, indices 3 then
      // 12 make the byte 0x3C, with the left pixel in the high half.
      pending = (pending << bits) | value(row[x]);
      filled += bits;
      if (filled == 8) {
        out.push_back(static_cast<uint8_t>(pending));
        pending = filled = 0;
      }
    }
    // A partial last byte is shifted left so its pixels keep the high bits. A width of 10 at 4
    // bits leaves one pixel, so index 5 is written as 0x50.
    if (filled) out.push_back(static_cast<uint8_t>(pending << (8 - filled)));
    // Pads the row with zeros up to stride bytes.
    out.resize(rowStart + stride, 0);
  }
  return out;
}

}  // namespace

std::vector<uint8_t> EncodeDib4(const PixelArt& art) {
  return EncodeDib(art, 4, kStandardPalette, 16, [](uint8_t index) { return uint32_t{index}; });
}

std::vector<uint8_t> EncodeDib1(const PixelArt& art) {
  static const uint8_t kMono[2][3] = {{0, 0, 0}, {255, 255, 255}};
  // Index 15 becomes 1 and any other index becomes 0. Art parsed as BlackAndWhite holds only 0 and
  // 15.
  return EncodeDib(art, 1, kMono, 2, [](uint8_t index) { return index == kWhite ? 1u : 0u; });
}
