// Copy and Append to ClipBoard: the current article written out as plain
// UTF-16 text, paragraph by paragraph, and in Unicode mode turned into a
// right-to-left Rich Text document; placed on the clipboard, or added after
// what it holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/mapping/text_mode.h"
#include "content/text_resource.h"

struct ArticleView;
struct ParagraphRecord;

extern const char16_t kRichTextFormatName[];  // "Rich Text Format"
extern const char kRtfHeader[];               // a new document's start, without its CR LF
extern const char kRtfSeparator[];            // between appended articles, without its CR LF

// WritePlainText's results.
enum PlainTextResult : int {
  PlainTextWritten = 0,
  PlainTextTooLong = 1,     // told with "(obuf > (start + size))"
  PlainTextNoMemory = 2,    // a record could not be converted
};

// Copy replaces what the clipboard holds; Append to ClipBoard adds to it.
enum ExportAppendMode : int {
  ExportReplace = 0,
  ExportAppend = 1,
};

// The view's article in `mode` (the user's font and Reverse) onto the
// clipboard. Nothing without a view or text.
void ExportArticle(ArticleView* view, const TextMode& mode, ExportAppendMode append);
// The bytes the export reserves for the plain text of `text`, from the
// article's statistics.
std::size_t PlainTextBufferSize(const TextBuffer& text);
// Writes every record of `text`, converted in `mode`, into `buffer` (`size`
// bytes) and a 0 unit; never past the buffer's end.
int WritePlainText(const TextBuffer& text, const TextMode& mode, char16_t* buffer, std::size_t size);
// The dashes of a separator record, up to `end`; returns `out` advanced.
char16_t* WriteSeparatorDashes(const ParagraphRecord& record, char16_t* out, const char16_t* end);
// Code-page mode: the text as Unicode text. Unicode mode: PutRichText.
void PutUnicodeText(const char16_t* units, const TextMode& mode, ExportAppendMode append);
// The Rich Text document, with the plain text beside it as Unicode text.
void PutRichText(const char16_t* units, ExportAppendMode append);
// Without `out`: the bytes the body needs (an upper bound). With `out`:
// writes the body and a 0 and returns the bytes written before the 0.
std::size_t WriteRtfBody(const char16_t* units, uint8_t* out);
// A new zero-terminated body (AllocOrAbort); *lengthOut its length.
uint8_t* MakeRtfBody(const char16_t* units, std::size_t* lengthOut);
// A copy of the clipboard's data in `format` (0: Unicode text), not
// zero-terminated, or none; *lengthOut its length in bytes (0 first).
uint8_t* GetClipboardCopy(std::size_t* lengthOut, uint32_t format);
