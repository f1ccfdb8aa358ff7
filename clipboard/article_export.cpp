#include "clipboard/article_export.h"

#include <cstring>

#include "codec/mapping/article_code.h"
#include "content/article_text.h"
#include "platform/base/memory.h"
#include "platform/base/message_box.h"
#include "platform/desktop/clipboard.h"
#include "shell/state/app_globals.h"
#include "shell/state/out_of_memory.h"
#include "view/fonts/article_view.h"

const char16_t kRichTextFormatName[] = u"Rich Text Format";
const char kRtfHeader[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset177\\cpg1255 David;}}"
    "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}"
    "\\rtldoc\\pard\\rtlpar\\qr\\lang1033\\f0\\fs20\\uc0";
const char kRtfSeparator[] = "\\qc\\cf2\\fs72\\b*  *  *  *  *\\b0\\par\\par\\qr\\fs20\\cf0";

namespace {

constexpr char kParagraphEnd[] = "\\par\\par\r\n";
constexpr char kNoFallback[] = "\\uc0";
constexpr char kDocumentEnd[] = "}\r\n";
constexpr char kCrLf[] = "\r\n";
constexpr int32_t kUnicodeModeAbove = 256;  // asciiBase above this: Unicode mode
constexpr uint8_t kLongSeparator = 160;     // longer ones are a percentage

bool UnicodeMode(const TextMode& mode) { return mode.asciiBase > kUnicodeModeAbove; }

// Units into a buffer that may be too small: what does not fit is counted,
// never written.
struct UnitWriter {
  char16_t* out;
  const char16_t* end;
  bool overflow = false;
  void Put(char16_t unit) {
    if (out < end) {
      *out++ = unit;
    } else {
      overflow = true;
    }
  }
  void PutLine() {
    Put(u'\r');
    Put(u'\n');
  }
};

// Bytes into the body, or only counted when there is no buffer.
struct ByteSink {
  uint8_t* out;
  std::size_t count = 0;
  void Put(char c) {
    if (out) out[count] = static_cast<uint8_t>(c);
    ++count;
  }
  void Put(const char* s) {
    while (*s) Put(*s++);
  }
  void Escape(char16_t unit) {
    char digits[8];
    int n = 0;
    uint32_t v = unit;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    Put("\\u");
    while (n) Put(digits[--n]);
  }
};

// A separator of length L: L dashes up to 160, then (L - 160) * 2.
int32_t SeparatorDashes(uint8_t length) {
  return length <= kLongSeparator ? length : (length - kLongSeparator) * 2;
}

bool IsLineEnd(char16_t u) { return u == u'\r' || u == u'\n'; }
bool IsDigit(char16_t u) { return u >= u'0' && u <= u'9'; }

void EmitRtfBody(const char16_t* units, ByteSink& sink) {
  const char16_t* p = units;
  while (*p) {
    const char16_t u = *p;
    if (u == u' ') {
      // One more space than the text has: a reader takes the first as the
      // end of a preceding escape.
      sink.Put(' ');
      while (*p == u' ') {
        sink.Put(' ');
        ++p;
      }
      continue;
    }
    if (IsLineEnd(u)) {
      // A line end, or several in a row, ends the paragraph and leaves one empty.
      while (IsLineEnd(*p)) ++p;
      sink.Put(kParagraphEnd);
      continue;
    }
    ++p;
    if (u >= 0x21 && u <= 0x7E) {
      // Markup characters stand for themselves only when escaped.
      if (u == u'\\' || u == u'{' || u == u'}') sink.Put('\\');
      sink.Put(static_cast<char>(u));
      continue;
    }
    if (const Decomposition* d = FindDecomposition(u)) {
      for (int i = 0; i < 3 && d->units[i]; ++i) sink.Escape(d->units[i]);
    } else {
      sink.Escape(u);
    }
    // A digit right after an escape would be read as part of its number,
    // and some readers drop a hyphen there (a maqaf stored as '-'): a space
    // ends the escape first.
    if (IsDigit(*p) || *p == u'-') sink.Put(' ');
  }
  sink.Put(kParagraphEnd);
}

std::size_t UnitCount(const char16_t* units) {
  std::size_t n = 0;
  while (units[n]) ++n;
  return n;
}

// The block `format` holds as a string: bytes up to its 0, or units up to
// theirs, never past the block.
std::size_t DataLength(const uint8_t* data, std::size_t size, bool unicode) {
  if (unicode) {
    std::size_t n = 0;
    while (n + 1 < size && (data[n] | data[n + 1]) != 0) n += 2;
    return n;
  }
  const void* zero = std::memchr(data, 0, size);
  return zero ? static_cast<std::size_t>(static_cast<const uint8_t*>(zero) - data) : size;
}

// The Unicode text block: the old text (when appending) and the new one.
plat::MemBlock* MakeTextBlock(const uint8_t* old, std::size_t n, const char16_t* units) {
  const std::size_t t = UnitCount(units);
  plat::MemBlock* block = plat::BlockAlloc(plat::BlockMovable, n + 2 * (t + 1));
  if (!block) return nullptr;
  auto* bytes = static_cast<uint8_t*>(plat::BlockLock(block));
  if (n) std::memcpy(bytes, old, n);
  std::memcpy(bytes + n, units, 2 * (t + 1));
  plat::BlockUnlock(block);
  return block;
}

// Writes the Rich Text document into the block: the header or the trimmed
// old document and the separator, the body, the closing brace.
void WriteDocument(uint8_t* out, const uint8_t* old, std::size_t n, const uint8_t* body,
                   std::size_t d) {
  std::size_t at = 0;
  auto put = [&](const void* bytes, std::size_t length) {
    std::memcpy(out + at, bytes, length);
    at += length;
  };
  if (n == 0) {
    put(kRtfHeader, std::strlen(kRtfHeader));
  } else {
    std::size_t keep = n;
    while (keep && (old[keep - 1] == '\t' || old[keep - 1] == '\n' || old[keep - 1] == '\r' ||
                    old[keep - 1] == ' ')) {
      --keep;
    }
    if (keep && old[keep - 1] == '}') --keep;
    put(old, keep);
    put(kRtfSeparator, std::strlen(kRtfSeparator));
    // Another program's document may let a reader skip a character after
    // each escape; the body's escapes have none to skip.
    put(kNoFallback, std::strlen(kNoFallback));
  }
  put(kCrLf, 2);
  put(body, d);
  put(kDocumentEnd, std::strlen(kDocumentEnd));
  out[at] = 0;
}

}  // namespace

char16_t* WriteSeparatorDashes(const ParagraphRecord& record, char16_t* out, const char16_t* end) {
  const int32_t dashes = SeparatorDashes(record.metrics);
  for (int32_t i = 0; i < dashes && out < end; ++i) *out++ = u'-';
  return out;
}

int WritePlainText(const TextBuffer& text, const TextMode& mode, char16_t* buffer, std::size_t size) {
  UnitWriter w{buffer, buffer + size / 2};
  ParagraphRecord r{};
  const uint32_t bytes = text.length + 2;  // the decoder's two zero bytes end every record
  for (uint32_t offset = 0; ReadRecord(text.bytes, bytes, offset, &r); offset = r.next) {
    if (StyleSeparator(r.style)) {
      const char16_t* before = w.out;
      w.out = WriteSeparatorDashes(r, w.out, w.end);
      if (w.out - before < SeparatorDashes(r.metrics)) w.overflow = true;
    } else {
      int32_t count = 0;
      const char16_t* units = ConvertArticleText(text.bytes + r.textOffset,
                                                 static_cast<int32_t>(r.textLength), mode,
                                                 &g_conversionBuffer, &count);
      if (!units) {
        // Told by the main window's check after this command.
        plat::NoteMemoryShortage();
        return PlainTextNoMemory;
      }
      for (const char16_t* u = units; *u; ++u) w.Put(*u);
      for (int i = 0; i < MetricsIndent(r.metrics); ++i) w.Put(u' ');
    }
    w.PutLine();
    if (r.style & StyleBlankAfter) w.PutLine();
  }
  // The terminating 0 must lie inside the buffer as well.
  if (!w.overflow && w.out < w.end) {
    *w.out = 0;
    return PlainTextWritten;
  }
  if (size >= 2) buffer[size / 2 - 1] = 0;
  plat::ShowMessageBox(g_app.mainWindow, u"(obuf > (start + size))", nullptr, plat::MsgBoxOk);
  return PlainTextTooLong;
}

std::size_t WriteRtfBody(const char16_t* units, uint8_t* out) {
  ByteSink sink{out};
  EmitRtfBody(units, sink);
  if (out) out[sink.count] = 0;
  return sink.count;
}

uint8_t* MakeRtfBody(const char16_t* units, std::size_t* lengthOut) {
  const std::size_t bound = WriteRtfBody(units, nullptr);
  auto* body = static_cast<uint8_t*>(AllocOrAbort(bound + 1));
  if (!body) return nullptr;
  const std::size_t length = WriteRtfBody(units, body);
  if (lengthOut) *lengthOut = length;
  return body;
}

uint8_t* GetClipboardCopy(std::size_t* lengthOut, uint32_t format) {
  *lengthOut = 0;
  const bool unicode = format == 0 || format == plat::ClipFormatUnicodeText;
  if (!plat::ClipOpen(nullptr)) return nullptr;
  plat::MemBlock* block = plat::ClipGet(unicode ? plat::ClipFormatUnicodeText : format);
  uint8_t* copy = nullptr;
  if (block) {
    const auto* data = static_cast<const uint8_t*>(plat::BlockLock(block));
    const std::size_t length = data ? DataLength(data, plat::BlockSize(block), unicode) : 0;
    copy = static_cast<uint8_t*>(AllocOrAbort(length ? length : 1));
    if (copy && length) std::memcpy(copy, data, length);
    if (copy) *lengthOut = length;
    plat::BlockUnlock(block);
  }
  plat::ClipClose();
  return copy;
}

void PutUnicodeText(const char16_t* units, const TextMode& mode, ExportAppendMode append) {
  if (UnicodeMode(mode)) {
    PutRichText(units, append);
    return;
  }
  std::size_t n = 0;
  uint8_t* old = append == ExportAppend ? GetClipboardCopy(&n, 0) : nullptr;
  plat::MemBlock* block = MakeTextBlock(old, n, units);
  plat::MemFree(old);
  if (!block) return;
  if (!plat::ClipOpen(nullptr)) {
    plat::BlockFree(block);
    return;
  }
  plat::ClipEmpty();
  plat::ClipSet(plat::ClipFormatUnicodeText, block);
  plat::ClipClose();
}

void PutRichText(const char16_t* units, ExportAppendMode append) {
  const uint32_t format = plat::ClipRegisterFormat(kRichTextFormatName);
  std::size_t n = 0, oldTextLength = 0;
  uint8_t* old = append == ExportAppend ? GetClipboardCopy(&n, format) : nullptr;
  // The plain text goes beside the document, for programs that take only text.
  uint8_t* oldText = append == ExportAppend ? GetClipboardCopy(&oldTextLength, 0) : nullptr;
  if (!plat::ClipOpen(nullptr)) {
    plat::MemFree(old);
    plat::MemFree(oldText);
    return;
  }
  plat::ClipEmpty();
  std::size_t d = 0;
  uint8_t* body = MakeRtfBody(units, &d);
  plat::MemBlock* block = nullptr;
  if (body) {
    // Header or old document and separator, CR LF, the body, "}" CR LF, 0,
    // with two bytes to spare as the block has always had.
    const std::size_t start =
        n == 0 ? std::strlen(kRtfHeader) : n + std::strlen(kRtfSeparator) + std::strlen(kNoFallback);
    const std::size_t size = start + 2 + d + 3 + 1 + 2;
    block = plat::BlockAlloc(plat::BlockMovable, size);
    if (block) {
      WriteDocument(static_cast<uint8_t*>(plat::BlockLock(block)), old, n, body, d);
      plat::BlockUnlock(block);
    }
  }
  plat::MemBlock* text = body ? MakeTextBlock(oldText, oldTextLength, units) : nullptr;
  plat::MemFree(old);
  plat::MemFree(oldText);
  plat::MemFree(body);
  if (block) plat::ClipSet(format, block);
  if (text) plat::ClipSet(plat::ClipFormatUnicodeText, text);
  plat::ClipClose();
}

std::size_t PlainTextBufferSize(const TextBuffer& text) {
  const ArticleTextStats s = MeasureArticleText(text.bytes, text.length + 2);
  return 2 * (static_cast<std::size_t>(s.sizeEstimate) + 2 * s.lineCount + s.separatorPixels +
              s.separatorPercent + s.indentTotal + 1);
}

void ExportArticle(ArticleView* view, const TextMode& mode, ExportAppendMode append) {
  if (!view || !view->text.bytes) return;
  const std::size_t size = PlainTextBufferSize(view->text);
  auto* buffer = static_cast<char16_t*>(AllocOrAbort(size));
  if (!buffer) return;
  // Right-to-left text is stored in display order: in Unicode mode the
  // export turns it into reading order by converting with Reverse inverted.
  TextMode exported = mode;
  if (UnicodeMode(mode)) exported.reverse = !mode.reverse;
  if (WritePlainText(view->text, exported, buffer, size) == PlainTextWritten)
    PutUnicodeText(buffer, mode, append);
  plat::MemFree(buffer);
}
