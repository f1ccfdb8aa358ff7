// Lays arbitrary bytes out as a contents text and works the list as the
// contents dialog does: bookmarks merged in front, paint, scroll, taps in
// and around the list, sections opened and closed, the open state saved
// over a resize and restored, an article revealed. The text lives in an
// exactly-sized block, so ASan reports any read past it.
//
// Input: a header of choices (below), then the text. A short input leaves
// the missing choices zero.
//   0-1 width, 2-3 height, 4-5 width after the resize, 6-7 height after it
//   8   bit 0 merge bookmarks, bit 1 paint with erase, bits 2-3 font size,
//       bits 4-5 character base, bit 6 reversed runs, bit 7 start without rows
//   9   the article to reveal    10-12 scroll deltas (signed)
//   13-20 four taps (x, y)       21, 22 the list's left and top
//   23  two shown rows to open or close (a nibble each)
//   24  bookmark count (0..7)    25-31 the bookmarks
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/mapping/article_code.h"
#include "contents/bookmarks.h"
#include "contents/contents_list.h"
#include "contents/outline.h"
#include "platform/base/memory.h"
#include "platform/base/message_box.h"
#include "platform/graphics/graphics.h"
#include "shell/state/app_globals.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr size_t kHeader = 32;
constexpr char16_t kFace[] = u"Frank Ruehl CLM";

struct Choices {
  int32_t width, height, newWidth, newHeight;
  bool merge, erase, noRows;
  int32_t fontSize, asciiBase;
  uint32_t displayFlags;
  uint16_t reveal;
  int8_t deltas[3];
  uint8_t taps[8];
  int32_t left, top;
  uint8_t toggles;
  std::vector<uint16_t> bookmarks;
};

Choices ReadChoices(const uint8_t* h) {
  static constexpr int32_t kSizes[] = {18, 8, 12, 30};
  static constexpr int32_t kBases[] = {kAsciiBaseUnicode, kAsciiBaseCodePage, kAsciiBaseLatin,
                                       kAsciiBaseUnicode};
  auto le16 = [&](int i) { return static_cast<int32_t>(h[i] | (h[i + 1] << 8)); };
  Choices c{};
  c.width = 1 + le16(0) % 600;
  c.height = 1 + le16(2) % 900;
  c.newWidth = 1 + le16(4) % 600;
  c.newHeight = 1 + le16(6) % 900;
  c.merge = h[8] & 1;
  c.erase = h[8] & 2;
  c.fontSize = kSizes[(h[8] >> 2) & 3];
  c.asciiBase = kBases[(h[8] >> 4) & 3];
  c.displayFlags = (h[8] & 0x40) ? uint32_t{FlagReverse} : 0u;
  c.noRows = h[8] & 0x80;
  c.reveal = h[9];
  for (int i = 0; i < 3; ++i) c.deltas[i] = static_cast<int8_t>(h[10 + i]);
  std::memcpy(c.taps, h + 13, sizeof c.taps);
  c.left = h[21] % 32;
  c.top = h[22] % 32;
  c.toggles = h[23];
  for (int i = 0; i < h[24] % 8; ++i) c.bookmarks.push_back(h[25 + i]);
  return c;
}

// What lives as long as the process: a small surface to draw on, the row
// icons, and the conversion buffer at a size that no input outgrows.
struct Stage {
  plat::Surface* surface;
  plat::DeviceContext* dc;
};

const Stage& TheStage() {
  static const Stage stage = [] {
    plat::SetMessageBoxEcho(false);
    plat::SetMessageBoxAutoAnswer(1);
    Stage s{};
    s.surface = plat::CreateSurface(160, 200);
    s.dc = plat::CreateSurfaceDC(s.surface);
    for (plat::Bitmap*& b : g_app.rowBitmaps) b = plat::CreateCompatibleBitmap(s.dc, kRowIconSize, kRowIconSize);
    std::vector<uint8_t> warm(0x10000, 'a');
    warm.back() = 0;
    int32_t d = 0;
    ConvertArticleText(warm.data(), static_cast<int32_t>(warm.size() - 1), CurrentTextMode(),
                       &g_conversionBuffer, &d);
    return s;
  }();
  return stage;
}

// The entry walk must move forward and stay inside the text.
std::vector<ContentsEntryInfo> Entries(const ContentsText& text) {
  std::vector<ContentsEntryInfo> entries;
  ContentsEntryInfo e{};
  for (uint32_t offset = 0; ReadContentsEntry(text, offset, &e); offset = e.next) {
    FUZZ_CHECK(e.offset == offset && e.next > offset && e.next <= text.size);
    FUZZ_CHECK(e.textOffset + e.length <= text.size && e.style != 0);
    entries.push_back(e);
  }
  return entries;
}

uint32_t CountShown(const ContentsList* list) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < list->rowCount; ++i) n += (list->rows[i].style & ContentsShown) != 0;
  return n;
}

// What holds after any operation: the table's end, the shown count, and
// scroll positions that the count allows.
void CheckCounts(const ContentsList* list) {
  if (!list->rows) return;
  FUZZ_CHECK(list->rowCount <= list->capacity);
  for (uint32_t i = 0; i < list->rowCount; ++i) FUZZ_CHECK(list->rows[i].style != 0);
  FUZZ_CHECK(list->rows[list->rowCount].style == 0);
  FUZZ_CHECK(list->shownCount == CountShown(list));
  FUZZ_CHECK(list->lastPageFirst <= list->shownCount);
}

// Right after a layout the rows are the entries' titles cut into pieces, in
// order: each row a stretch of its entry's title that starts (in reading
// order) with a non-space, the stretches following each other with only
// spaces between and around them, right-aligned at the entry's indent.
void CheckLayout(const ContentsList* list, const std::vector<ContentsEntryInfo>& entries) {
  CheckCounts(list);
  const uint8_t* bytes = list->text.bytes;
  uint32_t r = 0;
  for (const ContentsEntryInfo& e : entries) {
    int32_t indent = e.level * ContentsIndentStep;
    if (indent >= list->width) indent = 0;
    // Reading order runs from the stored end to the stored start.
    uint32_t cursor = e.textOffset + e.length;
    for (;;) {
      while (cursor > e.textOffset && bytes[cursor - 1] == ' ') --cursor;
      if (cursor == e.textOffset) break;
      FUZZ_CHECK(r < list->rowCount);
      const ContentsRow& row = list->rows[r++];
      const bool marksOnly = (e.style & ~(ContentsShown | ContentsOpen)) == 0;
      FUZZ_CHECK(row.id == e.id && row.style == (e.style | (marksOnly ? kContentsRowMark : 0)));
      FUZZ_CHECK(row.length >= 1 && row.textOffset >= e.textOffset);
      FUZZ_CHECK(row.textOffset + row.length == cursor);
      FUZZ_CHECK(std::memchr(bytes + row.textOffset, 0, row.length) == nullptr);
      FUZZ_CHECK(row.x + row.width == list->left + list->width - indent);
      // Only a row of one byte may be wider than its room.
      FUZZ_CHECK(row.length == 1 || row.width <= list->width - indent);
      cursor = row.textOffset;
    }
  }
  FUZZ_CHECK(r == list->rowCount);
}

std::vector<uint8_t> Styles(const ContentsList* list) {
  std::vector<uint8_t> styles;
  for (uint32_t i = 0; i < list->rowCount; ++i) styles.push_back(list->rows[i].style);
  return styles;
}

void CheckPaint(ContentsList* list, bool erase) {
  FUZZ_CHECK(PaintContentsList(list, erase) == 0);
  FUZZ_CHECK(list->firstRow <= list->shownCount);
  FUZZ_CHECK(list->paintedRows <= list->shownCount - list->firstRow);
}

// A tap outside the list changes nothing; one on an article names a shown
// link to it, or a shown chapter of it with its number; one that opens or
// closes a section keeps the counts right.
void CheckTap(ContentsList* list, int32_t x, int32_t y) {
  const std::vector<uint8_t> before = Styles(list);
  uint16_t chapter = 0;
  const int32_t r = HitTestContents(list, x, y, &chapter);
  const bool outside = x < list->left || x > list->left + list->width || y < list->top ||
                       y > list->top + list->height;
  if (outside) FUZZ_CHECK(r == 0);
  // 0 may also be a section of value 0 opened or closed.
  if (outside || r > 0 || r == HitBelowRows) FUZZ_CHECK(Styles(list) == before);
  if (r > 0) {
    FUZZ_CHECK(r <= kContentsValueMask);
    bool found = false;
    for (uint32_t i = 0; i < list->rowCount && !found; ++i) {
      const ContentsRow& row = list->rows[i];
      if (!(row.style & ContentsShown)) continue;
      found = chapter ? IsChapterId(row.id) && ChapterIdBook(row.id) == r && ChapterIdNumber(row.id) == chapter
                      : IsArticleLinkId(row.id) && (row.id & kContentsValueMask) == r;
    }
    FUZZ_CHECK(found);
  }
  CheckCounts(list);
}

// The n-th shown row (counting round), or none.
ContentsRow* ShownRow(ContentsList* list, uint32_t n) {
  if (list->shownCount == 0) return nullptr;
  n %= list->shownCount;
  for (uint32_t i = 0; i < list->rowCount; ++i) {
    if (!(list->rows[i].style & ContentsShown)) continue;
    if (n-- == 0) return &list->rows[i];
  }
  return nullptr;
}

// Restoring only adds, and every saved entry before the state's end is
// shown again, open when it was saved open.
void CheckRestore(ContentsList* list, const ContentsState* state) {
  const std::vector<uint8_t> before = Styles(list);
  FUZZ_CHECK(RestoreContentsState(list, state) == 0);
  const std::vector<uint8_t> after = Styles(list);
  for (size_t i = 0; i < before.size(); ++i) FUZZ_CHECK((after[i] & before[i]) == before[i]);
  for (const ContentsState* pair = state; pair->id != 0; ++pair) {
    const uint8_t wanted = static_cast<uint8_t>(ContentsShown | pair->open);
    bool found = false;
    for (uint32_t i = 0; i < list->rowCount && !found; ++i)
      found = list->rows[i].id == pair->id && (list->rows[i].style & wanted) == wanted;
    FUZZ_CHECK(found);
  }
  CheckCounts(list);
}

// The first link to the article is shown afterwards; when it was hidden,
// all the rows that follow it with its id are shown too. (A link already
// shown is left as it is, even when rows of its id further down are not:
// entries that repeat an id run together.)
void CheckReveal(ContentsList* list, uint16_t article) {
  auto isLink = [&](const ContentsRow& row) {
    return (row.id & kContentsValueMask) == article && !(row.id & ContentsSection);
  };
  uint32_t first = 0;
  while (first < list->rowCount && !isLink(list->rows[first])) ++first;
  const bool wasShown = first < list->rowCount && (list->rows[first].style & ContentsShown);
  RevealArticle(list, article);
  CheckCounts(list);
  if (article == 0 || first >= list->rowCount) return;
  FUZZ_CHECK(list->rows[first].style & ContentsShown);
  if (wasShown) return;
  for (uint32_t i = first; i < list->rowCount && list->rows[i].id == list->rows[first].id; ++i)
    FUZZ_CHECK(list->rows[i].style & ContentsShown);
}

// Opening the current book at a chapter, as the dialog does at opening,
// keeps the counts right and selects a shown row: the chapter's, or the
// book's.
void CheckCurrentChapter(ContentsList* list, uint16_t article, uint16_t chapter) {
  list->selected = 0;
  SelectArticleChapter(list, article, chapter);
  CheckCounts(list);
  if (const ContentsRow* row = SelectedContentsRow(list)) {
    FUZZ_CHECK(row->style & ContentsShown);
    FUZZ_CHECK(IsChapterId(row->id) ? ChapterIdNumber(row->id) == chapter && ChapterIdBook(row->id) == article
                                    : (row->id & kContentsValueMask) == article);
  }
  CheckPaint(list, true);
}

// The heading, one entry per live bookmark (the units before a zero) that
// names an article of the contents, copied from the first such entry, then
// the contents' own entries unchanged and one end marker.
void CheckMerged(const ContentsText& merged, const std::vector<uint8_t>& original,
                 const std::vector<uint16_t>& bookmarks) {
  const ContentsText plain{const_cast<uint8_t*>(original.data()), static_cast<uint32_t>(original.size())};
  const std::vector<ContentsEntryInfo> own = Entries(plain);
  const uint32_t ownLength = own.empty() ? 0 : own.back().next;
  std::vector<uint8_t> want;
  for (const uint16_t b : bookmarks) {
    if (b == 0) break;
    const auto id = static_cast<uint16_t>(b | ContentsArticle);
    auto link = std::find_if(own.begin(), own.end(), [&](const ContentsEntryInfo& e) { return e.id == id; });
    if (link == own.end()) continue;
    want.insert(want.end(), {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8),
                             kBookmarkEntryStyle, kBookmarkEntryLevel});
    want.insert(want.end(), original.begin() + link->textOffset,
                original.begin() + link->textOffset + link->length);
    want.push_back(0);
  }
  want.insert(want.end(), original.begin(), original.begin() + ownLength);
  want.insert(want.end(), kContentsEndMarker, 0);
  if (kBookmarkHeadingSize + want.size() > kMaxContentsText) {
    // Too long to join: the contents come back alone.
    FUZZ_CHECK(merged.size == original.size());
    return;
  }
  ContentsEntryInfo heading{};
  FUZZ_CHECK(ReadContentsEntry(merged, 0, &heading) && heading.id == kBookmarkSectionId);
  FUZZ_CHECK(heading.next == kBookmarkHeadingSize);
  FUZZ_CHECK(merged.size == kBookmarkHeadingSize + want.size());
  FUZZ_CHECK(std::memcmp(merged.bytes + kBookmarkHeadingSize, want.data(), want.size()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kHeader + kMaxContentsText) return 0;
  const Stage& stage = TheStage();
  uint8_t header[kHeader] = {};
  std::memcpy(header, data, std::min(size, kHeader));
  const Choices c = ReadChoices(header);
  const std::vector<uint8_t> original(data + std::min(size, kHeader), data + size);

  g_app.fontChoice.asciiBase = c.asciiBase;
  g_app.displayFlags = c.displayFlags;
  const long liveBefore = plat::MemLiveBlocks();

  auto* bytes = static_cast<uint8_t*>(plat::MemAlloc(original.size()));
  FUZZ_CHECK(bytes != nullptr);
  if (!original.empty()) std::memcpy(bytes, original.data(), original.size());
  ContentsText text{bytes, static_cast<uint32_t>(original.size())};

  if (c.merge) {
    // Exactly as many units as counted, without a zero after them.
    g_app.bookmarkCount = static_cast<uint16_t>(c.bookmarks.size());
    g_app.bookmarks = static_cast<uint16_t*>(plat::MemAlloc(c.bookmarks.size() * sizeof(uint16_t)));
    std::copy(c.bookmarks.begin(), c.bookmarks.end(), g_app.bookmarks);
    const ContentsText merged = MergeBookmarks(text);
    if (c.bookmarks.empty()) FUZZ_CHECK(merged.bytes == text.bytes);
    else CheckMerged(merged, original, c.bookmarks);
    text = merged;
    plat::MemFree(g_app.bookmarks);
    g_app.bookmarks = nullptr;
    g_app.bookmarkCount = 0;
  }

  FontChoice font{};
  std::memcpy(font.faceName, kFace, sizeof kFace);
  font.size = c.fontSize;
  font.asciiBase = c.asciiBase;
  const plat::Rect rect{c.left, c.top, c.left + c.width, c.top + c.height};
  ContentsList* list = CreateContentsList(stage.dc, &rect, &font, c.noRows ? 0 : 1);
  FUZZ_CHECK(list != nullptr);

  const std::vector<ContentsEntryInfo> entries = Entries(text);
  const bool refusable = entries.empty() || entries[0].length == 0;
  const uint16_t status = LayoutContents(list, text);
  if (refusable) {
    FUZZ_CHECK(status == ContentsRefused && list->text.bytes == nullptr);
    FUZZ_CHECK(PaintContentsList(list, true) == -1);
    FUZZ_CHECK(HitTestContents(list, c.left + 1, c.top + 1) == 0);
    FUZZ_CHECK(SaveContentsState(list) == nullptr);
  } else {
    FUZZ_CHECK(status == ContentsLaidOut);
    CheckLayout(list, entries);
    CheckPaint(list, c.erase);

    for (int i = 0; i < 3; ++i) {
      const int32_t clamp = i != 1;
      ScrollContentsList(list, c.deltas[i], i, clamp);
      FUZZ_CHECK(list->firstRow <= (clamp ? list->lastPageFirst : list->shownCount));
    }
    for (int i = 0; i < 4; ++i) {
      const int32_t x = list->left - 20 + c.taps[2 * i] * (list->width + 40) / 255;
      const int32_t y = list->top - 20 + c.taps[2 * i + 1] * (list->height + 40) / 255;
      CheckTap(list, x, y);
    }
    for (const uint8_t n : {c.toggles & 15, c.toggles >> 4}) {
      if (ContentsRow* row = ShownRow(list, n)) {
        ToggleContentsEntry(list, row);
        CheckCounts(list);
      }
    }

    // A state lists the shown entries; an id of 0 would end it.
    ContentsState* state = SaveContentsState(list);
    bool namedShown = false;
    for (uint32_t i = 0; i < list->rowCount; ++i)
      namedShown |= (list->rows[i].style & ContentsShown) && list->rows[i].id != 0;
    FUZZ_CHECK((state != nullptr) == namedShown);
    FUZZ_CHECK(ResizeContentsList(list, c.newWidth, c.newHeight) == ContentsLaidOut);
    CheckLayout(list, entries);
    if (state) CheckRestore(list, state);
    plat::MemFree(state);
    CheckReveal(list, c.reveal);
    CheckPaint(list, !c.erase);
    CheckCurrentChapter(list, c.reveal, c.toggles);
  }

  DestroyContentsList(list, true);
  FUZZ_CHECK(plat::MemLiveBlocks() == liveBefore);
  return 0;
}
