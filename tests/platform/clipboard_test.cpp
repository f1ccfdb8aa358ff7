/*
 * Exercises the clipboard layer: format registration, opening, emptying, setting and getting
 * movable memory blocks, block allocation under forced failure, and text exchange with the desktop
 * through SDL. The plat::xclip helpers are tested on their own: which X selection targets an offer
 * lists, what bytes each target carries, text conversions within block bounds, chunk sizes for
 * large transfers, and which pair lists are accepted. The fixture records the live block count
 * before each test and, after emptying the clipboard whenever it can still be opened, expects the
 * same count, so every block handed to ClipSet must end up released.
 */
#include "platform/desktop/clipboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/desktop/clipboard_x11_internal.h"

namespace {

// Copies s with its terminating zero, two bytes per UTF-16 unit, so "hello" takes 12 bytes; the
// tests pass these blocks to ClipSet.
plat::MemBlock* Text(const std::u16string& s) {
  plat::MemBlock* b = plat::BlockAlloc(plat::BlockMovable, (s.size() + 1) * 2);
  auto* p = static_cast<char16_t*>(plat::BlockLock(b));
  std::memcpy(p, s.c_str(), (s.size() + 1) * 2);
  plat::BlockUnlock(b);
  return b;
}

// Reads the whole block as UTF-16 units and drops one trailing zero, so a block made by Text reads
// back as the original string; an odd last byte is left out by the division.
std::u16string Read(plat::MemBlock* b) {
  auto* p = static_cast<const char16_t*>(plat::BlockLock(b));
  std::u16string s(p, plat::BlockSize(b) / 2);
  plat::BlockUnlock(b);
  if (!s.empty() && s.back() == 0) s.pop_back();
  return s;
}

class Clipboard : public ::testing::Test {
 protected:
  void SetUp() override { live_ = plat::MemLiveBlocks(); }
  void TearDown() override {
    // Opening fails while another opener holds the clipboard, and then nothing is emptied.
    if (plat::ClipOpen(nullptr)) {
      plat::ClipEmpty();
      plat::ClipClose();
    }
    EXPECT_EQ(plat::MemLiveBlocks(), live_) << "blocks leaked";
  }
  long live_ = 0;
};

TEST_F(Clipboard, HoldsOneBlockPerFormatWhileOpenOnlyByOne) {
  const uint32_t rtf = plat::ClipRegisterFormat(u"Rich Text Format");
  // Registered ids start at 0xC000, and a name differing only in case gets the same id.
  EXPECT_GE(rtf, 0xC000u);
  EXPECT_EQ(plat::ClipRegisterFormat(u"rich text format"), rtf);
  EXPECT_NE(plat::ClipRegisterFormat(u"Other"), rtf);
  EXPECT_EQ(plat::ClipRegisterFormat(u""), 0u);

  plat::MemBlock* hello = Text(u"hello");
  // Refused because the clipboard is closed; hello is offered again after opening.
  EXPECT_EQ(plat::ClipSet(plat::ClipFormatUnicodeText, hello), nullptr) << "closed";
  ASSERT_TRUE(plat::ClipOpen(nullptr));
  EXPECT_FALSE(plat::ClipOpen(nullptr)) << "one opener at a time";
  ASSERT_TRUE(plat::ClipEmpty());
  // On success ClipSet returns the block it now holds.
  EXPECT_EQ(plat::ClipSet(plat::ClipFormatUnicodeText, hello), hello);
  // Setting a format again releases the block it held.
  EXPECT_NE(plat::ClipSet(plat::ClipFormatUnicodeText, Text(u"\u05D0\u05D1")), nullptr);
  plat::MemBlock* doc = plat::BlockAlloc(plat::BlockMovable | plat::BlockZeroInit, 8);
  EXPECT_EQ(plat::ClipSet(rtf, doc), doc);
  ASSERT_TRUE(plat::ClipClose());
  // Reading needs the clipboard open, even for a format just set.
  EXPECT_EQ(plat::ClipGet(rtf), nullptr) << "closed";

  // Content survives close and reopen: the replacement text and the registered-format block are
  // both still held.
  ASSERT_TRUE(plat::ClipOpen(nullptr));
  ASSERT_NE(plat::ClipGet(plat::ClipFormatUnicodeText), nullptr);
  EXPECT_EQ(Read(plat::ClipGet(plat::ClipFormatUnicodeText)), u"\u05D0\u05D1");
  EXPECT_EQ(plat::ClipGet(rtf), doc);
  EXPECT_EQ(plat::ClipGet(plat::ClipRegisterFormat(u"Other")), nullptr);
  // Emptying releases every held block, which is what keeps TearDown's live-block count equal.
  ASSERT_TRUE(plat::ClipEmpty());
  EXPECT_EQ(plat::ClipGet(rtf), nullptr);
  plat::ClipClose();
}

TEST_F(Clipboard, BlocksFailCleanly) {
  plat::MemFailAfter(1);  // the record succeeds, its bytes do not
  EXPECT_EQ(plat::BlockAlloc(plat::BlockMovable, 100), nullptr);
  // A negative count lets allocations succeed again, as the next allocation shows.
  plat::MemFailAfter(-1);
  // Without the movable flag the block still locks, has exactly the size asked for, and zero-init
  // leaves every byte 0.
  plat::MemBlock* b = plat::BlockAlloc(plat::BlockZeroInit, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(plat::BlockSize(b), 3u);
  auto* p = static_cast<uint8_t*>(plat::BlockLock(b));
  EXPECT_EQ(p[0] | p[1] | p[2], 0);
  plat::BlockUnlock(b);
  plat::BlockFree(b);
}

// With a screen running, text is shared with the desktop: what the program
// sets is published, and text copied elsewhere replaces the content.
TEST_F(Clipboard, SharesTextWithTheDesktop) {
  // The dummy driver lets the SDL video subsystem, and its clipboard, start without a display.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  const uint32_t rtf = plat::ClipRegisterFormat(u"Rich Text Format");
  ASSERT_TRUE(plat::ClipOpen(nullptr));
  plat::ClipEmpty();
  plat::ClipSet(plat::ClipFormatUnicodeText, Text(u"\u05E9\u05DC\u05D5\u05DD"));
  plat::ClipSet(rtf, plat::BlockAlloc(plat::BlockZeroInit, 4));
  plat::ClipClose();
  char* shared = SDL_GetClipboardText();
  // SDL returns UTF-8: each of the four letters set above becomes two bytes.
  EXPECT_STREQ(shared, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
  SDL_free(shared);

  ASSERT_TRUE(plat::ClipOpen(nullptr));
  EXPECT_NE(plat::ClipGet(rtf), nullptr) << "the program's own text is not taken back";
  plat::ClipClose();

  // Text copied outside replaces the whole content at the next open: the text reads back converted
  // to UTF-16 and the rtf block is gone.
  SDL_SetClipboardText("copied elsewhere");
  ASSERT_TRUE(plat::ClipOpen(nullptr));
  ASSERT_NE(plat::ClipGet(plat::ClipFormatUnicodeText), nullptr);
  EXPECT_EQ(Read(plat::ClipGet(plat::ClipFormatUnicodeText)), u"copied elsewhere");
  EXPECT_EQ(plat::ClipGet(rtf), nullptr);
  plat::ClipEmpty();
  plat::ClipClose();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---- What other programs get on X ----

namespace xclip = plat::xclip;

// Converts targets to names so a failing comparison prints readable lists.
std::vector<std::string> Names(const std::vector<xclip::Target>& targets) {
  std::vector<std::string> names;
  for (xclip::Target t : targets) names.push_back(xclip::TargetName(t));
  return names;
}

TEST(ClipboardX, OffersTargetsByWhatItHolds) {
  xclip::Offer offer;
  // An empty offer still lists the three protocol targets, and content targets give no bytes.
  EXPECT_EQ(Names(xclip::OfferedTargets(offer)), (std::vector<std::string>{"TARGETS", "TIMESTAMP", "MULTIPLE"}));
  std::string bytes = "untouched";
  EXPECT_FALSE(xclip::TargetBytes(offer, xclip::TargetRtf, &bytes));
  EXPECT_FALSE(xclip::TargetBytes(offer, xclip::TargetUtf8, &bytes));

  // RTF content adds three target names, all carrying the same bytes.
  offer.hasRtf = true;
  offer.rtf = "{\\rtf1 x}";
  EXPECT_EQ(Names(xclip::OfferedTargets(offer)),
            (std::vector<std::string>{"TARGETS", "TIMESTAMP", "MULTIPLE", "text/rtf", "text/richtext",
                                      "application/rtf"}));
  for (xclip::Target t : {xclip::TargetRtf, xclip::TargetRichText, xclip::TargetAppRtf}) {
    ASSERT_TRUE(xclip::TargetBytes(offer, t, &bytes)) << xclip::TargetName(t);
    EXPECT_EQ(bytes, "{\\rtf1 x}");
  }
  EXPECT_FALSE(xclip::TargetBytes(offer, xclip::TargetLatin1, &bytes)) << "no text held";

  offer.hasText = true;
  offer.text = "caf\xC3\xA9 \xD7\xA9";
  // Text adds three more names, 9 in all.
  EXPECT_EQ(Names(xclip::OfferedTargets(offer)).size(), 9u);
  ASSERT_TRUE(xclip::TargetBytes(offer, xclip::TargetPlainUtf8, &bytes));
  EXPECT_EQ(bytes, offer.text);
  ASSERT_TRUE(xclip::TargetBytes(offer, xclip::TargetLatin1, &bytes));
  // Latin-1 keeps the accented letter as one byte and turns the character outside Latin-1 into
  // '?'.
  EXPECT_EQ(bytes, "caf\xE9 ?");
  // The protocol targets have no byte content to return.
  EXPECT_FALSE(xclip::TargetBytes(offer, xclip::TargetTargets, &bytes)) << "not bytes";
  EXPECT_FALSE(xclip::TargetBytes(offer, xclip::TargetMultiple, &bytes));
}

TEST(ClipboardX, ConvertsBlocksWithinTheirBounds) {
  const uint8_t doc[] = {'{', 'r', '}', 0, 'x'};
  // Stops at the first zero byte or at the given length, whichever comes first.
  EXPECT_EQ(xclip::BytesToZero(doc, sizeof doc), "{r}");
  EXPECT_EQ(xclip::BytesToZero(doc, 2), "{r") << "no zero: up to the end";

  // U+05D0, then a surrogate pair (U+1F600), then a zero unit, then more.
  const uint8_t text[] = {0xD0, 0x05, 0x3D, 0xD8, 0x00, 0xDE, 0, 0, 'z', 0};
  // Conversion ends at the zero unit, so the 'z' after it is not included.
  EXPECT_EQ(xclip::Utf16BytesToUtf8(text, sizeof text), "\xD7\x90\xF0\x9F\x98\x80");
  // Three bytes hold one whole unit and half of the next.
  EXPECT_EQ(xclip::Utf16BytesToUtf8(text, 3), "\xD7\x90") << "half a unit is left out";
  EXPECT_EQ(xclip::Utf16BytesToUtf8(text, 0), "");

  // The 2-byte and the 4-byte sequence beyond Latin-1 each become a single '?'.
  EXPECT_EQ(xclip::Utf8ToLatin1("A\xC3\xBF\xC4\x80\xF0\x9F\x98\x80."), "A\xFF??.") << "one '?' per character";

  // Nine bytes ending in two zeros; only the last one is dropped, and an empty string stays empty.
  std::string read("{\\rtf1}\0\0", 9);
  xclip::DropTrailingZero(&read);
  EXPECT_EQ(read, std::string("{\\rtf1}\0", 8)) << "one zero only";
  std::string empty;
  xclip::DropTrailingZero(&empty);
  EXPECT_EQ(empty, "");
}

TEST(ClipboardX, ChunksLargeDataBelowTheRequestSize) {
  // A server without big requests: 65535 four-byte units, less the
  // request's own bytes.
  const std::size_t plain = xclip::ChunkBytes(65535, 0);
  EXPECT_LT(plain, 65535u * 4);
  EXPECT_GT(plain, 65535u * 4 - 1024);
  // Big requests allow 16 MB; chunks stay small enough for INCR to carry
  // a megabyte of text in several steps.
  const std::size_t big = xclip::ChunkBytes(65535, 4194303);
  EXPECT_LE(big, 256u * 1024);
  EXPECT_GT((std::size_t{1} << 20) / big, 1u);
  // Even a request size of 10 or 0 gives a positive chunk size.
  EXPECT_GT(xclip::ChunkBytes(10, 0), 0u) << "never a chunk of nothing";
  EXPECT_GT(xclip::ChunkBytes(0, 0), 0u);
}

TEST(ClipboardX, AcceptsOnlyWellFormedPairLists) {
  // A usable list has 32-bit items in an even, nonzero count of at most kMaxMultiplePairs pairs.
  EXPECT_TRUE(xclip::UsablePairList(32, 2));
  EXPECT_TRUE(xclip::UsablePairList(32, xclip::kMaxMultiplePairs * 2));
  EXPECT_FALSE(xclip::UsablePairList(32, 3)) << "odd count";
  EXPECT_FALSE(xclip::UsablePairList(32, 0)) << "empty";
  EXPECT_FALSE(xclip::UsablePairList(8, 4)) << "bytes, not atoms";
  EXPECT_FALSE(xclip::UsablePairList(16, 4));
  EXPECT_FALSE(xclip::UsablePairList(32, xclip::kMaxMultiplePairs * 2 + 2)) << "too many";
}

}  // namespace
