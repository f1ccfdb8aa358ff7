// tovanel-pack: builds the reader's compressed text resources from the
// authoring format and shows what a resource holds.
//
//   tovanel-pack build TEXT_DIR OUT_DIR   write 1001.res .. 1012.res, 32767.res
//   tovanel-pack unpack FILE              decoded bytes to standard output
//   tovanel-pack dump FILE                records, readably
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/article_text.h"
#include "content/contents_entry.h"
#include "content/text_resource.h"
#include "platform/base/message_box.h"
#include "tools/common/files.h"
#include "tools/pack/book_source.h"
#include "tools/pack/container.h"
#include "tools/pack/hebrew_encoder.h"
#include "tools/pack/lz77_encoder.h"

namespace {

// Resource 32767 holds the contents and carries this reserved pair. Dump treats a reservedB of 255
// as the mark of the contents. Articles carry their book number in both fields instead.
constexpr uint16_t kContentsReservedA = 1;
constexpr uint16_t kContentsReservedB = 255;

// Used for a missing command, an unknown command or a wrong argument count. Exit status 2 keeps
// usage errors apart from the status 1 of a failed build, unpack or dump.
int Usage() {
  std::fprintf(stderr,
               "usage: tovanel-pack build TEXT_DIR OUT_DIR\n"
               "       tovanel-pack unpack FILE\n"
               "       tovanel-pack dump FILE\n");
  return 2;
}

// Compresses one decoded resource into a container with reserved fields a and b, then writes it as
// DIR/ID.res. It adds to two running totals: the written container less its first 14 bytes, and
// the length a greedy compression of the same bytes would take. The greedy result is only counted
// for Build's summary and is never written. On failure it reports the error and returns before
// either total changes.
bool WriteResource(const std::string& dir, int id, const std::vector<uint8_t>& decoded,
                   uint16_t a, uint16_t b, std::size_t* greedyTotal, std::size_t* optimalTotal) {
  std::vector<uint8_t> container;
  std::string error;
  if (!BuildContainer(decoded, a, b, &container, &error)) {
    std::fprintf(stderr, "tovanel-pack: resource %d: %s\n", id, error.c_str());
    return false;
  }
  std::string path = dir + "/" + std::to_string(id) + ".res";
  if (!WriteFile(path, container)) {
    std::fprintf(stderr, "tovanel-pack: %s: cannot be written\n", path.c_str());
    return false;
  }
  *optimalTotal += container.size() - 14;
  *greedyTotal += CompressGreedy(decoded.data(), decoded.size()).size();
  return true;
}

// Reads the authoring books and packs them into one article stream per book plus a contents
// stream. It then writes resource 1000 + n for each book n, and 32767 for the contents. The first
// failed write stops the build, and files already written stay in place.
int Build(const std::string& textDir, const std::string& outDir) {
  std::vector<Book> books;
  PackedTexts packed;
  std::string error;
  if (!ReadBooks(textDir, &books, &error) || !PackBooks(books, &packed, &error)) {
    std::fprintf(stderr, "tovanel-pack: %s\n", error.c_str());
    return 1;
  }
  std::error_code ec;
  // The error_code overload does not treat an existing directory as an error; only a real failure
  // sets ec.
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    std::fprintf(stderr, "tovanel-pack: %s: %s\n", outDir.c_str(), ec.message().c_str());
    return 1;
  }
  std::size_t greedy = 0, optimal = 0, decoded = 0;
  // Book n becomes resource 1000 + n with n in both reserved fields: for n = 3 that is 1003.res
  // with reserved fields 3 and 3.
  for (int n = 1; n <= kBookCount; ++n) {
    const auto& a = packed.articles[n - 1];
    decoded += a.size();
    if (!WriteResource(outDir, 1000 + n, a, static_cast<uint16_t>(n), static_cast<uint16_t>(n),
                       &greedy, &optimal))
      return 1;
  }
  decoded += packed.contents.size();
  if (!WriteResource(outDir, 32767, packed.contents, kContentsReservedA, kContentsReservedB,
                     &greedy, &optimal))
    return 1;
  std::printf("tovanel-pack: 13 resources, %zu bytes decoded, %zu compressed (greedy: %zu)\n",
              decoded, optimal, greedy);
  if (packed.droppedMarks) {
    std::printf("tovanel-pack: dropped %d marks that have no code in the reader's text\n",
                packed.droppedMarks);
  }
  return 0;
}

// Decodes a container file with the reader's own decoder.
bool Decode(const std::string& path, ContainerInfo* info, TextBuffer* text) {
  // Reads the file and lets ParseContainer check its header. The bytes from offset 6 on go to
  // UnpackResource together with L, a 16-bit value taken from the first two bytes. On success the
  // caller owns *text and must release it with ReleaseText.
  std::vector<uint8_t> file;
  std::string error;
  if (!ReadFile(path, &file)) {
    std::fprintf(stderr, "tovanel-pack: %s: cannot be read\n", path.c_str());
    return false;
  }
  if (!ParseContainer(file, info, &error)) {
    std::fprintf(stderr, "tovanel-pack: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  int32_t code = 0;
  // L is read high byte first: a first byte of 0x01 and a second of 0x2C give 300. The length
  // passed on is the file size less the 6 leading bytes.
  uint16_t L = static_cast<uint16_t>((file[0] << 8) | file[1]);
  *text = UnpackResource(file.data() + 6, L, static_cast<uint32_t>(file.size() - 6), &code);
  // A null bytes pointer is the decoder's failure signal; code then holds its error number.
  if (!text->bytes) {
    std::fprintf(stderr, "tovanel-pack: %s: does not decode (error %d)\n", path.c_str(), code);
    return false;
  }
  return true;
}

int Unpack(const std::string& path) {
  ContainerInfo info;
  TextBuffer text;
  if (!Decode(path, &info, &text)) return 1;
  // The decoded bytes go out unchanged, with no newline added, so the output matches the resource
  // byte for byte.
  std::fwrite(text.bytes, 1, text.length, stdout);
  ReleaseText(&text);
  return 0;
}

// A separator style returns at once. Otherwise the text lists the font key bits in hex, then one
// size word (large wins when both size bits are set), bold, the direction and the alignment.
std::string DescribeStyle(uint8_t style) {
  std::string s;
  if (StyleSeparator(style)) return "separator";
  char key[16];
  std::snprintf(key, sizeof key, "key %02X", style & StyleFontKeyMask);
  s += key;
  if (style & StyleLarge) s += " large";
  else if (style & StyleSmall) s += " small";
  if (style & StyleBold) s += " bold";
  s += (style & StyleRightToLeft) ? " rtl" : " ltr";
  switch (StyleAlignment(style)) {
    case Alignment::Left: s += " left"; break;
    case Alignment::Right: s += " right"; break;
    case Alignment::Centre: s += " centre"; break;
  }
  if (style & StyleBlankAfter) s += " blank-after";
  return s;
}

std::string ReadingText(const uint8_t* bytes, std::size_t n, bool rtl) {
  // Right-to-left text is decoded as one paragraph. Other text is decoded one byte at a time and
  // the pieces joined, so no byte is decoded in the context of its neighbours.
  if (rtl) return DecodeParagraph(bytes, n);
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += DecodeParagraph(bytes + i, 1);
  return out;
}

// Walks the records from offset 0, following r.next, until ReadRecord returns false. The offset
// where the walk stopped is printed as the end. For a separator the metrics byte is shown as a
// length; for other records it is split into indent and hanging factor.
void DumpArticle(const TextBuffer& text) {
  uint32_t offset = 0;
  ParagraphRecord r;
  while (ReadRecord(text.bytes, text.length + 2, offset, &r)) {
    if (StyleSeparator(r.style)) {
      std::printf("%05u  style %02X (separator)  length %u\n", r.offset, r.style, r.metrics);
    } else {
      std::printf("%05u  style %02X (%s)  metrics %02X (indent %d, hang %d)  %s\n", r.offset,
                  r.style, DescribeStyle(r.style).c_str(), r.metrics, MetricsIndent(r.metrics),
                  MetricsHangingFactor(r.metrics),
                  ReadingText(text.bytes + r.textOffset, r.textLength,
                              (r.style & StyleRightToLeft) != 0)
                      .c_str());
    }
    offset = r.next;
  }
  std::printf("%05u  end\n", offset);
}

// Each entry is a little-endian 16-bit id, a style byte, a level byte and zero-terminated text, so
// an entry with n text bytes takes n + 5 bytes. A zero style byte ends the list.
void DumpContents(const TextBuffer& text) {
  uint32_t at = 0;
  while (at + 4 < text.length + 2 && text.bytes[at + 2] != 0) {
    uint16_t id = static_cast<uint16_t>(text.bytes[at] | (text.bytes[at + 1] << 8));
    uint8_t style = text.bytes[at + 2];
    uint8_t level = text.bytes[at + 3];
    const uint8_t* t = text.bytes + at + 4;
    // strnlen is bounded by the bytes left, so text without a terminator stops at the end of the
    // buffer.
    std::size_t n = strnlen(reinterpret_cast<const char*>(t), text.length + 2 - (at + 4));
    char kind[32];
    if (IsChapterId(id)) {
      std::snprintf(kind, sizeof kind, "chapter %u:%u", ChapterIdBook(id), ChapterIdNumber(id));
    } else {
      std::snprintf(kind, sizeof kind, "%s%s%u", (id & ContentsArticle) ? "article " : "",
                    (id & ContentsSection) ? "section " : "", id & kContentsValueMask);
    }
    std::printf("%05u  id %04X (%s)  style %02X  level %u  %s\n", at, id, kind, style, level,
                DecodeParagraph(t, n).c_str());
    at += static_cast<uint32_t>(n) + 5;
  }
  std::printf("%05u  end\n", at);
}

// Prints the container's header fields and the token counts of its compressed stream, then the
// records. A reservedB of kContentsReservedB selects the contents layout; any other value selects
// the article layout.
int Dump(const std::string& path) {
  ContainerInfo info;
  TextBuffer text;
  if (!Decode(path, &info, &text)) return 1;
  TokenCounts tokens = CountTokens(info.stream);
  std::printf("%s: reserved %u %u, %u bytes compressed, %u decoded; tokens: %zu literal, "
              "%zu run, %zu back-reference, %zu space pair\n",
              path.c_str(), info.reservedA, info.reservedB, info.compressedLength,
              info.decodedLength, tokens.literals, tokens.literalRuns, tokens.backReferences,
              tokens.spacePairs);
  if (info.reservedB == kContentsReservedB) {
    DumpContents(text);
  } else {
    DumpArticle(text);
  }
  ReleaseText(&text);
  return 0;
}

}  // namespace

// Each command needs its exact argument count; anything else, including extra arguments, prints
// the usage and returns 2.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "build" && argc == 4) return Build(argv[2], argv[3]);
  if (cmd == "unpack" && argc == 3) return Unpack(argv[2]);
  if (cmd == "dump" && argc == 3) return Dump(argv[2]);
  return Usage();
}
