/*
 * Holds the ArticleCode tables and turns runs of article bytes into UTF-16 text. UnicodeMap and
 * CodePageMap are both indexed by code minus 16, and ConvertArticleText picks one by the mode's
 * base. It writes into a reusable ConversionBuffer or a fresh allocation and reports how many
 * units it wrote beyond the bytes it read. When the mode reverses, the finished run is flipped by
 * ReverseRun. The decomposition table is filtered from plat::kPresentationForms at compile time
 * and searched by FindDecomposition.
 */
#include "codec/mapping/article_code.h"

#include <array>
#include <cstddef>

#include "platform/base/memory.h"

namespace {

constexpr UnicodePair kUnit(char16_t u) { return {u, 0}; }

// ASCII codes map to themselves, Hebrew letters to U+05D0 + (c - 97).
constexpr UnicodePair Identity(int c) { return kUnit(static_cast<char16_t>(c)); }
constexpr UnicodePair Letter(int c) { return kUnit(static_cast<char16_t>(0x5D0 + c - 97)); }

}  // namespace

#define ID(c) Identity(c)
#define LT(c) Letter(c)

// Entries whose second unit is not 0 make two units; for example, code 16 gives U+05B8 then
// U+05DA, and ConvertArticleText counts the extra unit.
const UnicodePair UnicodeMap[kMappedCodeCount] = {
    {0x05B8, 0x05DA}, {0x05B8, 0xFB3A}, {0x05B0, 0x05DA}, {0x05B0, 0xFB3A},  // 16..19
    kUnit(0xFB48),                                                          // 20 resh+dagesh
    kUnit(0x05B4), kUnit(0x05B8), kUnit(0x05B7), kUnit(0x05B5), kUnit(0x05B6),  // 21..25
    kUnit(0x05BB), kUnit(0x05B0), kUnit(0x05B3), kUnit(0x05B2), kUnit(0x05B1),  // 26..30
    kUnit(0x05B9),                                                          // 31 holam
    ID(32), ID(33), ID(34), ID(35), ID(36), ID(37), ID(38), ID(39), ID(40), ID(41), ID(42),
    ID(43), ID(44), ID(45), ID(46), ID(47), ID(48), ID(49), ID(50), ID(51), ID(52), ID(53),
    ID(54), ID(55), ID(56), ID(57), ID(58), ID(59), ID(60), ID(61), ID(62), ID(63), ID(64),
    kUnit(0xFB2A), kUnit(0xFB2B), kUnit(0xFB2C), kUnit(0xFB2D),  // 65..68 shin forms
    kUnit(0xFB31), kUnit(0xFB32), kUnit(0xFB33), kUnit(0xFB34), kUnit(0xFB35),  // 69..73
    kUnit(0xFB36), kUnit(0xFB38), kUnit(0xFB39), kUnit(0xFB3A), kUnit(0xFB3B),  // 74..78
    kUnit(0xFB3C), kUnit(0xFB3E), kUnit(0xFB40), kUnit(0xFB41), kUnit(0xFB44),  // 79..83
    kUnit(0xFB46), kUnit(0xFB47), kUnit(0xFB49), kUnit(0xFB4A), kUnit(0xFB4B),  // 84..88
    {0x05B9, 0xFB3C}, {0x05B9, 0x05DC},                                         // 89, 90
    ID(91), ID(92), ID(93), ID(94), ID(95), ID(96),
    LT(97), LT(98), LT(99), LT(100), LT(101), LT(102), LT(103), LT(104), LT(105),
    LT(106), LT(107), LT(108), LT(109), LT(110), LT(111), LT(112), LT(113), LT(114),
    LT(115), LT(116), LT(117), LT(118), LT(119), LT(120), LT(121), LT(122), LT(123),
};

#undef ID
#undef LT

// Codes 16..19 share byte 234 with code 107, so in code-page mode those forms keep only the letter
// that code 107 gives.
const uint8_t CodePageMap[kMappedCodeCount] = {
    234, 234, 234, 234, 248,                          // 16..20
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                  // 21..31 vowel points dropped
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,  // 32..48
    49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64,      // 49..64
    249, 249, 249, 249,                               // 65..68
    225, 226, 227, 228, 229, 230, 232, 233, 234, 235, // 69..78
    236, 238, 240, 241, 244, 246, 247, 249, 250, 229, // 79..88
    236, 236,                                         // 89, 90
    91, 92, 93, 94, 95, 96,                           // 91..96
    224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237,
    238, 239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250,  // 97..123
};

namespace {

// The forms of a letter with dagesh, with a shin or sin dot, and vav with
// holam. Those that join a vowel point or rafe to the letter (U+FB1D, FB1F,
// FB2E, FB2F, FB4C to FB4E) stay as they are.
constexpr bool ArticleDecomposes(const Decomposition& d) {
  for (char16_t u : d.units) {
    if (u == 0x05BC || u == 0x05C1 || u == 0x05C2 || u == 0x05B9) return true;
  }
  return false;
}

// Sizes the table at compile time; ArticleForms adds one more slot for the terminator.
constexpr std::size_t CountArticleForms() {
  std::size_t n = 0;
  for (const Decomposition& d : plat::kPresentationForms) n += ArticleDecomposes(d) ? 1 : 0;
  return n;
}

constexpr std::array<Decomposition, CountArticleForms() + 1> ArticleForms() {
  // Value-initialisation leaves the unused last entry with key 0, which is what ends
  // FindDecomposition's loop.
  std::array<Decomposition, CountArticleForms() + 1> table{};  // the last stays {0}
  std::size_t n = 0;
  for (const Decomposition& d : plat::kPresentationForms) {
    if (ArticleDecomposes(d)) table[n++] = d;
  }
  return table;
}

constexpr auto kArticleForms = ArticleForms();

}  // namespace

const Decomposition* const DecompositionTable = kArticleForms.data();

ConversionBuffer g_conversionBuffer = {nullptr, 0};

char16_t* ConvertArticleText(const uint8_t* text, int32_t len, const TextMode& mode,
                             ConversionBuffer* buffer, int32_t* countOut) {
  if (countOut) *countOut = 0;
  if (len < 0) len = 0;
  // Worst case every code becomes two units, plus the terminator.
  auto units = static_cast<std::size_t>(2) * (static_cast<std::size_t>(len) + 1);
  char16_t* out;
  if (!buffer) {
    out = static_cast<char16_t*>(plat::MemAlloc(units * sizeof(char16_t)));
    if (!out) return nullptr;
  } else {
    // Reallocates only when the run is longer than any before it, and the old contents are
    // discarded. If allocation fails, capacity becomes 0, so the next call tries again.
    if (len > buffer->capacity || !buffer->units) {
      plat::MemFree(buffer->units);
      buffer->units = static_cast<char16_t*>(plat::MemAlloc(units * sizeof(char16_t)));
      // Capacity is recorded in input bytes, so a later run of up to this length fits in 2 * (len
      // + 1) units.
      buffer->capacity = buffer->units ? len : 0;
      if (!buffer->units) return nullptr;
    }
    out = buffer->units;
  }

  const bool unicode = mode.asciiBase == kAsciiBaseUnicode;
  int32_t count = 0;
  int32_t read = 0;
  char16_t* w = out;
  // Stops at `len`, at a 0 byte or when `text` is null, so `read` can be less than `len`.
  for (; read < len && text && text[read] != 0; ++read) {
    uint8_t c = text[read];
    // Bytes outside 16..123 become the unit of the same value in either mode.
    if (c < kFirstMappedCode || c > kLastMappedCode) {
      *w++ = c;
    } else if (unicode) {
      const UnicodePair& p = UnicodeMap[c - kFirstMappedCode];
      *w++ = p.first;
      if (p.second) {
        *w++ = p.second;
        ++count;
      }
    } else {
      uint8_t b = CodePageMap[c - kFirstMappedCode];
      if (b) {
        *w++ = b;
      } else {
        // A dropped code consumes a byte but writes no unit, so count goes down. For example, in
        // code-page mode bytes 97 and 21 give one unit, read 2 and count -1.
        --count;
      }
    }
  }
  *w = 0;
  if (countOut) *countOut = count;

  // read + count is exactly the number of units written; the terminator stays at the end.
  if (ConversionReverses(mode, len)) ReverseRun(out, read + count);
  return out;
}

bool ConversionReverses(const TextMode& mode, int32_t len) {
  // Latin-typed fonts are never reversed, whatever Reverse says.
  return len > 0 && mode.asciiBase != kAsciiBaseLatin && mode.reverse;
}

int ReverseRun(char16_t* units, int32_t n) {
  if (n <= 0) return 0;
  auto* copy = static_cast<char16_t*>(plat::MemAlloc(static_cast<std::size_t>(n) * sizeof(char16_t)));
  if (!copy) return 1;
  for (int32_t i = 0; i < n; ++i) {
    char16_t u = units[n - 1 - i];
    // Swapping each bracket keeps pairs matched after the flip; for example, "(ab)" becomes "(ba)"
    // and not ")ba(".
    switch (u) {
      case u'(': u = u')'; break;
      case u')': u = u'('; break;
      case u'[': u = u']'; break;
      case u']': u = u'['; break;
      case u'{': u = u'}'; break;
      case u'}': u = u'{'; break;
      default: break;
    }
    copy[i] = u;
  }
  // The units are copied back only after the whole reversed copy is complete, so the input is read
  // before anything in it is overwritten.
  for (int32_t i = 0; i < n; ++i) units[i] = copy[i];
  plat::MemFree(copy);
  return 0;
}

const Decomposition* FindDecomposition(char16_t unit) {
  // Units up to U+05EA are plain letters and marks, not presentation forms, so the table scan is
  // skipped for them.
  if (unit <= 0x5EA) return nullptr;
  // The scan is linear and ends at the key-0 entry.
  for (const Decomposition* d = DecompositionTable; d->key; ++d) {
    if (d->key == unit) return d;
  }
  return nullptr;
}

void ReleaseConversionBuffer(ConversionBuffer* buffer) {
  if (!buffer) return;
  plat::MemFree(buffer->units);
  // Leaving units null makes the next ConvertArticleText allocate afresh.
  buffer->units = nullptr;
  buffer->capacity = 0;
}
