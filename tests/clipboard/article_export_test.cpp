// The article export: plain text record by record, the Rich Text body and
// document, appending to what the clipboard holds, and the limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clipboard/article_export.h"
#include "codec/mapping/article_code.h"
#include "content/article_text.h"
#include "platform/base/memory.h"
#include "platform/base/message_box.h"
#include "platform/desktop/clipboard.h"
#include "shell/state/app_globals.h"
#include "view/fonts/article_view.h"

namespace {

struct Record {
  uint8_t style;
  uint8_t metrics;
  std::string stored;  // ArticleCode bytes in display order
};

// An article as the decoder hands it over: records, the end marker and the
// two zero bytes after the counted length.
TextBuffer Article(const std::vector<Record>& records) {
  std::vector<uint8_t> b;
  for (const Record& r : records) {
    b.push_back(r.style);
    b.push_back(r.metrics);
    b.insert(b.end(), r.stored.begin(), r.stored.end());
    b.push_back(0);
  }
  b.push_back(0);
  auto* block = static_cast<uint8_t*>(plat::MemAlloc(b.size() + 2));
  std::memcpy(block, b.data(), b.size());
  block[b.size()] = block[b.size() + 1] = 0;
  return {block, static_cast<uint32_t>(b.size())};
}

std::string Bytes(const uint8_t* p, std::size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_app;
    ClearAppGlobals();
    plat::SetMessageBoxEcho(false);
    plat::TakeShownMessages();
    view_.text = {nullptr, 0};
    Clear();
  }
  void TearDown() override {
    plat::MemFailAfter(-1);
    ReleaseText(&view_.text);
    Clear();
    g_app = saved_;
  }
  static void Clear() {
    ASSERT_TRUE(plat::ClipOpen(nullptr));
    plat::ClipEmpty();
    plat::ClipClose();
  }
  void Show(const std::vector<Record>& records) {
    ReleaseText(&view_.text);
    view_.text = Article(records);
  }
  std::u16string Plain(const TextBuffer& text) const {
    std::vector<char16_t> buffer(4096);
    EXPECT_EQ(WritePlainText(text, mode_, buffer.data(), buffer.size() * 2), PlainTextWritten);
    return buffer.data();
  }
  static std::string Body(const std::u16string& units) {
    const std::size_t bound = WriteRtfBody(units.c_str(), nullptr);
    std::vector<uint8_t> out(bound + 1, 0xEE);
    const std::size_t n = WriteRtfBody(units.c_str(), out.data());
    EXPECT_LE(n, bound);
    EXPECT_EQ(out[n], 0);
    return Bytes(out.data(), n);
  }
  // What the clipboard holds in a format, as a string of its bytes.
  static std::string Held(uint32_t format) {
    std::size_t n = 0;
    uint8_t* copy = GetClipboardCopy(&n, format);
    std::string s = copy ? Bytes(copy, n) : std::string("(none)");
    plat::MemFree(copy);
    return s;
  }
  static uint32_t Rtf() { return plat::ClipRegisterFormat(kRichTextFormatName); }
  static std::string Utf16(const std::u16string& s) { return Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size() * 2); }

  AppGlobals saved_;
  TextMode mode_{kAsciiBaseUnicode, false};  // the mode the export is given
  ArticleView view_{};
};

constexpr char kParEnd[] = "\\par\\par\r\n";

TEST_F(ExportTest, OneRecordArticleInReadingOrder) {
  // Style 0x91: right to left, blank line after; indent 2; alef bet stored.
  Show({{0x91, 0x02, "ab"}});
  g_app.displayFlags = 0;
  ExportArticle(&view_, mode_, ExportReplace);
  EXPECT_EQ(g_app.displayFlags, 0u) << "Reverse is inverted only for the export";
  EXPECT_EQ(Held(0), Utf16(u"\u05D1\u05D0  \r\n\r\n"));
  const std::string doc = Held(Rtf());
  const std::string body = std::string("\\u1489\\u1488   ") + kParEnd + kParEnd;
  EXPECT_EQ(doc, std::string(kRtfHeader) + "\r\n" + body + "}\r\n");
  EXPECT_EQ(std::strlen(kRtfHeader) + 2, 180u);
  EXPECT_EQ(std::strlen(kRtfSeparator) + 2, 52u);
  // With Reverse on the export keeps display order, and Reverse stays on.
  g_app.displayFlags = FlagReverse;
  mode_.reverse = true;
  ExportArticle(&view_, mode_, ExportReplace);
  EXPECT_EQ(g_app.displayFlags, static_cast<uint32_t>(FlagReverse));
  EXPECT_EQ(Held(0), Utf16(u"\u05D0\u05D1  \r\n\r\n"));
}

TEST_F(ExportTest, SeparatorsAndLettersWithPoints) {
  // Separators of 165 (a percentage: ten dashes) and 0 (a line end alone).
  TextBuffer separators = Article({{0x07, 165, ""}, {0x07, 0, ""}, {0x07, 3, ""}});
  EXPECT_EQ(Plain(separators), u"----------\r\n\r\n---\r\n");
  ReleaseText(&separators);
  // Bet with dagesh: the letter and the point as two escapes.
  EXPECT_EQ(Body(u"\uFB31"), std::string("\\u1489\\u1468") + kParEnd);
}

TEST_F(ExportTest, TheBodyEscapesMarkupAndEndsEscapesBeforeDigits) {
  struct Case {
    std::u16string units;
    std::string body;  // before the closing paragraph end
  } cases[] = {
      {u"a\\b{c}d", "a\\\\b\\{c\\}d"},
      {u"\u05D012", "\\u1488 12"},          // a digit after an escape: a space ends it
      {u"\u05D0x", "\\u1488x"},             // nothing before a letter
      {u"\u05D0-\u05D1", "\\u1488 -\\u1489"},  // a maqaf, stored as a hyphen
      {u"\uFB311", "\\u1489\\u1468 1"},     // the same after a letter with a point
      {u"x  y", "x   y"},                   // a run of spaces gets one more
      {u"x\r\n\r\ny", std::string("x") + kParEnd + "y"},
      {u"\u00E9", "\\u233"},
      {u"\uFFFD", "\\u65533"},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.units), c.body + kParEnd) << Utf16(c.units);
}

TEST_F(ExportTest, AppendingMakesOneDocumentAndTrimsTheOldEnd) {
  Show({{0x91, 0, "ab"}});
  ExportArticle(&view_, mode_, ExportAppend);  // nothing there yet: a new document
  Show({{0x91, 0, "c"}});
  ExportArticle(&view_, mode_, ExportAppend);
  const std::string doc = Held(Rtf());
  const std::string first = std::string("\\u1489\\u1488") + kParEnd + kParEnd;
  const std::string second = std::string("\\u1490") + kParEnd + kParEnd;
  EXPECT_EQ(doc, std::string(kRtfHeader) + "\r\n" + first + kRtfSeparator + "\\uc0\r\n" + second +
                     "}\r\n");
  EXPECT_EQ(Held(0), Utf16(u"\u05D1\u05D0\r\n\r\n\u05D2\r\n\r\n")) << "the text is appended too";

  // Another program's document ending in "}" CR LF and spaces.
  ASSERT_TRUE(plat::ClipOpen(nullptr));
  plat::ClipEmpty();
  const char other[] = "{\\rtf1 old}\r\n \t";
  plat::MemBlock* block = plat::BlockAlloc(plat::BlockMovable, sizeof other);
  std::memcpy(plat::BlockLock(block), other, sizeof other);
  plat::BlockUnlock(block);
  plat::ClipSet(Rtf(), block);
  plat::ClipClose();
  ExportArticle(&view_, mode_, ExportAppend);
  EXPECT_EQ(Held(Rtf()), std::string("{\\rtf1 old") + kRtfSeparator + "\\uc0\r\n" + second + "}\r\n");
}

TEST_F(ExportTest, CodePageModePutsTextBackToBack) {
  mode_.asciiBase = kAsciiBaseCodePage;
  Show({{0x91, 0, "ab"}});
  ExportArticle(&view_, mode_, ExportReplace);
  ExportArticle(&view_, mode_, ExportAppend);
  // Display order, each copy whole, nothing between them; no Rich Text.
  EXPECT_EQ(Held(0), Utf16(u"\u00E0\u00E1\r\n\r\n\u00E0\u00E1\r\n\r\n"));
  EXPECT_EQ(Held(Rtf()), "(none)");
}

TEST_F(ExportTest, TooLongOrUnconvertibleTextLeavesTheClipboardAlone) {
  // Exactly sized: the writer must stop at the end, and say why.
  const TextBuffer text = Article({{0x91, 0, "abcdef"}});
  std::vector<char16_t> exact(8);  // 6 letters and CR LF fit, the second CR LF does not
  EXPECT_EQ(WritePlainText(text, mode_, exact.data(), exact.size() * 2), PlainTextTooLong);
  const auto shown = plat::TakeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"(obuf > (start + size))");
  EXPECT_EQ(exact.back(), 0) << "still terminated";
  TextBuffer t = text;
  ReleaseText(&t);

  // A record that cannot be converted: nothing reaches the clipboard.
  Show({{0x91, 0, std::string(3000, 'a')}});
  ExportArticle(&view_, mode_, ExportReplace);
  const std::string before = Held(0);
  Show({{0x91, 0, std::string(3000, 'b')}});
  ReleaseConversionBuffer(&g_conversionBuffer);
  plat::MemFailAfter(1);  // the plain-text buffer, then no room to convert
  ExportArticle(&view_, mode_, ExportReplace);
  plat::MemFailAfter(-1);
  EXPECT_TRUE(plat::TakeMemoryShortage());
  EXPECT_EQ(Held(0), before);
}

TEST_F(ExportTest, TheSizePassCoversEveryShippedArticle) {
  for (int32_t n = 1; n <= kArticleCount; ++n) {
    SCOPED_TRACE(n);
    TextBuffer text = LoadTextResource(n, nullptr);
    ASSERT_NE(text.bytes, nullptr);
    const std::size_t size = PlainTextBufferSize(text);
    std::vector<char16_t> plain(size / 2);
    ASSERT_EQ(WritePlainText(text, mode_, plain.data(), size), PlainTextWritten);
    std::size_t length = 0;
    uint8_t* body = MakeRtfBody(plain.data(), &length);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(WriteRtfBody(plain.data(), nullptr), length);
    EXPECT_GT(length, size / 2) << "every letter escaped";
    plat::MemFree(body);
    ReleaseText(&text);
  }
}

}  // namespace
