/*
 * Reads a folder of tab-separated book files into Book and Verse values and packs them into byte
 * articles and a contents table. ReadBooks reads books.tsv, checks its numbering and count, then
 * has ReadBook load and check each book's verses. PackBooks expects books checked that way: each
 * article gets a title record, a heading record at each chapter start and one record per verse,
 * then three zero bytes. The contents gets one entry per book followed by its chapter entries, and
 * ends with five zero bytes. Every record and entry passes through EncodeParagraph, and the first
 * error stops the work with its file, or file and verse, in the message.
 */
#include "tools/pack/book_source.h"

#include <fstream>
#include <sstream>

#include "content/contents_entry.h"
#include "tools/common/text.h"
#include "tools/pack/hebrew_encoder.h"

namespace {

// Keeps empty fields and yields one more field than there are tabs, so "1\t2\tx\t" gives four
// fields with an empty last one, and a verse with no break still counts as four columns.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// Accepts one to four ASCII digits only, with no sign or spaces, so the value stays at most 9999
// and cannot overflow; "0" parses to 0 and the callers reject it.
bool ParseNumber(const std::string& s, int* out) {
  if (s.empty() || s.size() > 4) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

// Binary mode plus the '\r' strip makes CRLF and LF files read alike. Failing on an empty file
// lets callers read lines[0] without a check.
bool ReadLines(const std::string& path, std::vector<std::string>* lines, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(line);
  }
  if (lines->empty()) {
    *error = path + ": empty file";
    return false;
  }
  // A byte-order mark is allowed but not needed.
  if ((*lines)[0].rfind("\xEF\xBB\xBF", 0) == 0) (*lines)[0].erase(0, 3);
  return true;
}

std::string Where(const std::string& path, std::size_t index) {
  return path + ":" + std::to_string(index + 1) + ": ";
}

bool ReadBook(const std::string& dir, Book* book, std::string* error) {
  std::string path = dir + "/" + book->file;
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines, error)) return false;
  if (lines[0] != "chapter\tverse\ttext\tbreak") {
    *error = Where(path, 0) + "the header must be chapter<TAB>verse<TAB>text<TAB>break";
    return false;
  }
  // Blank lines are skipped but keep their place in the count, so reported line numbers match the
  // file.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    std::vector<std::string> f = SplitTabs(lines[i]);
    Verse v{};
    if (f.size() != 4 || !ParseNumber(f[0], &v.chapter) || !ParseNumber(f[1], &v.verse) ||
        v.chapter < 1 || v.verse < 1 || v.chapter > 999 || v.verse > 999) {
      *error = Where(path, i) + "expected chapter, verse (1..999), text and break";
      return false;
    }
    v.text = Trim(f[2]);
    if (v.text.empty()) {
      *error = Where(path, i) + "the verse has no text";
      return false;
    }
    if (f[3] == "P" || f[3] == "S") {
      // Holds 'P' or 'S'. An empty break leaves the zero from Verse v{}, which PackBooks reads as
      // no break.
      v.breakAfter = f[3][0];
    } else if (!f[3].empty()) {
      *error = Where(path, i) + "break must be P, S or empty";
      return false;
    }
    if (!book->verses.empty()) {
      const Verse& prev = book->verses.back();
      // Gaps are allowed but not repeats or steps back: 3:5 after 3:4 and 4:1 after 3:9 pass,
      // while 3:4 after 3:4 and 2:9 after 3:1 fail.
      bool next = (v.chapter == prev.chapter && v.verse > prev.verse) || v.chapter > prev.chapter;
      if (!next) {
        *error = Where(path, i) + "verses must come in order";
        return false;
      }
    }
    book->verses.push_back(std::move(v));
  }
  if (book->verses.empty()) {
    *error = path + ": the book has no verses";
    return false;
  }
  return true;
}

// Appends one record: style, metrics, the encoded text and its terminator.
bool AppendRecord(std::vector<uint8_t>& out, uint8_t style, uint8_t metrics,
                  const std::string& text, const std::string& where, int* dropped,
                  std::string* error) {
  EncodeResult enc = EncodeParagraph(text);
  if (!enc.error.empty()) {
    *error = where + enc.error;
    return false;
  }
  if (enc.bytes.empty() || enc.bytes[0] == ' ') {
    // A leading space would turn the record into a continuation record.
    *error = where + "the text must not be empty or end with a space";
    return false;
  }
  *dropped += enc.droppedMarks;
  out.push_back(style);
  out.push_back(metrics);
  out.insert(out.end(), enc.bytes.begin(), enc.bytes.end());
  // The zero byte ends the record.
  out.push_back(0);
  return true;
}

const char kChapterWord[] = "\xD7\xA4\xD6\xB6\xD6\xBC\xD7\xA8\xD6\xB6\xD7\xA7";  // פֶּרֶק
constexpr uint8_t kBookLevel = 1;

std::string ChapterHeading(int chapter) { return std::string(kChapterWord) + " " + HebrewNumeral(chapter); }

// Appends one contents entry: id, style, level and the title in display order.
bool AppendEntry(std::vector<uint8_t>& out, uint16_t id, uint8_t style, uint8_t level,
                 const std::string& title, const std::string& where, std::string* error) {
  EncodeResult encoded = EncodeParagraph(title);
  if (!encoded.error.empty()) {
    *error = where + encoded.error;
    return false;
  }
  // The id is stored low byte first: 0x0103 becomes 0x03 then 0x01.
  out.push_back(static_cast<uint8_t>(id & 0xFF));
  out.push_back(static_cast<uint8_t>(id >> 8));
  out.push_back(style);
  out.push_back(level);
  out.insert(out.end(), encoded.bytes.begin(), encoded.bytes.end());
  out.push_back(0);
  return true;
}

}  // namespace

bool ReadBooks(const std::string& dir, std::vector<Book>* books, std::string* error) {
  std::string path = dir + "/books.tsv";
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines, error)) return false;
  if (lines[0] != "number\tfile\tname") {
    *error = Where(path, 0) + "the header must be number<TAB>file<TAB>name";
    return false;
  }
  books->clear();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    std::vector<std::string> f = SplitTabs(lines[i]);
    Book b{};
    // The number must equal the row's position, so books run 1, 2, 3 with no gap or repeat. A file
    // name without '/' keeps each book file directly inside dir.
    if (f.size() != 3 || !ParseNumber(f[0], &b.number) ||
        b.number != static_cast<int>(books->size()) + 1 || f[1].empty() ||
        f[1].find('/') != std::string::npos || Trim(f[2]).empty()) {
      *error = Where(path, i) + "expected number (counting from 1), file name and name";
      return false;
    }
    b.file = f[1];
    b.name = Trim(f[2]);
    books->push_back(std::move(b));
  }
  // The count is checked before any book file is opened.
  if (books->size() != kBookCount) {
    *error = path + ": the reader shows exactly 12 books, found " + std::to_string(books->size());
    return false;
  }
  // Verses are read only after the whole list has passed its checks.
  for (Book& b : *books) {
    if (!ReadBook(dir, &b, error)) return false;
  }
  return true;
}

bool PackBooks(const std::vector<Book>& books, PackedTexts* out, std::string* error) {
  // Counters and contents are reset here, so a repeated call starts over. Articles are cleared one
  // by one below, and only for the books passed in.
  out->droppedMarks = 0;
  out->contents.clear();
  for (const Book& book : books) {
    // number - 1 relies on ReadBooks numbering the books from 1.
    std::vector<uint8_t>& a = out->articles[book.number - 1];
    a.clear();
    std::string where = book.file + ": ";
    if (!AppendRecord(a, 0xDC, 0x00, book.name, where, &out->droppedMarks, error)) return false;
    for (std::size_t i = 0; i < book.verses.size(); ++i) {
      const Verse& v = book.verses[i];
      std::string at = book.file + " " + std::to_string(v.chapter) + ":" + std::to_string(v.verse) + ": ";
      // A heading goes before the first verse of each chapter, including the book's first verse.
      if (i == 0 || book.verses[i - 1].chapter != v.chapter) {
        if (!AppendRecord(a, kHeadingStyle, 0x00, ChapterHeading(v.chapter), at, &out->droppedMarks, error))
          return false;
      }
      bool lastOfChapter = i + 1 == book.verses.size() || book.verses[i + 1].chapter != v.chapter;
      // The high bit marks a break after the verse. The last verse of a chapter gets it even with
      // an empty break column.
      uint8_t style = kVerseStyle | ((v.breakAfter || lastOfChapter) ? 0x80 : 0);
      std::string text = HebrewNumeral(v.verse) + " " + v.text;
      if (!AppendRecord(a, style, kVerseMetrics, text, at, &out->droppedMarks, error)) return false;
    }
    // The end marker and two more zero bytes.
    a.insert(a.end(), 3, 0);

    if (!AppendEntry(out->contents, static_cast<uint16_t>(ContentsArticle | book.number), kContentsStyle,
                     kBookLevel, book.name, where, error))
      return false;
    // Its chapters, titled as the text heads them, follow it hidden and
    // one level deeper: see content/contents_entry.h.
    for (std::size_t i = 0; i < book.verses.size(); ++i) {
      const int chapter = book.verses[i].chapter;
      // Skips every verse but the first of its chapter, so each chapter gets exactly one entry.
      if (i > 0 && book.verses[i - 1].chapter == chapter) continue;
      if (!AppendEntry(out->contents, ChapterId(static_cast<uint16_t>(book.number), static_cast<uint16_t>(chapter)),
                       kChapterEntryStyle, kBookLevel + 1, ChapterHeading(chapter), where, error))
        return false;
    }
  }
  out->contents.insert(out->contents.end(), 5, 0);
  return true;
}
