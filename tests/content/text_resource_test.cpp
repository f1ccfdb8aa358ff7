/*
 * Tests the text-resource loader at three layers: DecompressText, which turns a token stream into
 * exactly U bytes; UnpackResource, which checks the 4-byte C/U payload header before decoding; and
 * LoadTextResource, which maps an article number to a 16-bit resource id and unpacks that
 * resource. Inputs are built by hand from big-endian words and token bytes, or generated at random
 * together with the bytes they must decode to, and are copied into exact-size heap blocks so that
 * any over-read is reported. ShadowResource registers test bytes under a shipped id for the length
 * of one case. The fixture drains recorded message boxes and counts live memory blocks around
 * every test, so each case also checks which failures show the stream error message and that
 * nothing leaks.
 */
#include "content/text_resource.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "content/article_text.h"
#include "platform/base/memory.h"
#include "platform/base/message_box.h"
#include "platform/base/resources.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stored into the error out-parameter before each call; finding it unchanged afterwards shows the
// callee wrote no error code.
constexpr int32_t kUntouched = 0x5A5A;

// A heap block of exactly the given bytes, so that AddressSanitizer reports
// any read past the end.
class ExactBlock {
 public:
  // Copies into a new[] block of exactly bytes.size(); an empty vector gives a zero-length block,
  // which the empty-input cases pass to the decoder.
  explicit ExactBlock(const Bytes& bytes) : size_(bytes.size()), data_(new uint8_t[bytes.size()]) {
    for (std::size_t i = 0; i < size_; ++i) data_[i] = bytes[i];
  }
  const uint8_t* data() const { return data_.get(); }
  uint32_t size() const { return static_cast<uint32_t>(size_); }

 private:
  std::size_t size_;
  std::unique_ptr<uint8_t[]> data_;
};

// An RCDATA resource that shadows a shipped one for the life of the object.
class ShadowResource {
 public:
  // block_ is declared before record_, so the block already exists when record_ takes its data
  // pointer and size; swapping the two members would register a pointer into an unbuilt block.
  ShadowResource(uint16_t id, const Bytes& bytes)
      : block_(bytes), record_{plat::ResTypeRawData, id, block_.data(), block_.size()} {
    // A one-record table under (ResTypeRawData, id); copying is deleted so the destructor
    // unregisters it exactly once.
    plat::RegisterResourceTable(&record_, 1);
  }
  ~ShadowResource() { plat::UnregisterResourceTable(&record_); }
  ShadowResource(const ShadowResource&) = delete;
  ShadowResource& operator=(const ShadowResource&) = delete;

 private:
  ExactBlock block_;
  plat::ResourceRecord record_;
};

// High byte first; bits above 16 are dropped, so 0x1FFFF is written as FF FF.
void PutWord(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Payload (after the 6-byte header): C, U, stream, optional zero trailer.
Bytes Payload(uint32_t C, uint32_t U, const Bytes& stream, bool trailer = true) {
  // For C = 1, U = 1 and stream 'z' the result is 00 01 00 01 7A followed by four zeros, nine
  // bytes; without the trailer it is five.
  Bytes out;
  PutWord(out, C);
  PutWord(out, U);
  out.insert(out.end(), stream.begin(), stream.end());
  if (trailer) out.insert(out.end(), 4, 0);
  return out;
}

// L and two words of 7 make up the 6-byte container header in front of the payload.
Bytes Container(uint32_t L, const Bytes& payload) {
  Bytes out;
  PutWord(out, L);
  PutWord(out, 7);
  PutWord(out, 7);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// The usual container: L = C + 8, as the packer writes it.
Bytes Container(uint32_t C, uint32_t U, const Bytes& stream) {
  // For C = 4, L = 12: the 4 header bytes of the payload, the C stream bytes and the 4-byte
  // trailer.
  return Container(C + 8, Payload(C, U, stream));
}

// Keeps only the first `size` bytes, modelling a resource cut off part way.
Bytes Truncated(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

std::string AsString(const TextBuffer& t) {
  // Uses `length`, so the zero bytes after the text are not part of the string.
  return std::string(reinterpret_cast<const char*>(t.bytes), t.length);
}

// Success (code 0) leaves the error untouched and gives `expected`; a
// failure gives no buffer and stores `code`. Releases the buffer.
void ExpectOutcome(TextBuffer* t, int32_t error, int32_t code, const std::string& expected) {
  // Only a successful call has a buffer to release; a failed one must leave bytes null.
  if (code == 0) {
    ASSERT_NE(t->bytes, nullptr);
    EXPECT_EQ(AsString(*t), expected);
    EXPECT_EQ(error, kUntouched);
    ReleaseText(t);
  } else {
    EXPECT_EQ(t->bytes, nullptr);
    EXPECT_EQ(error, code);
  }
}

class TextResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Turns off the echo and drains messages left by earlier tests, so each test sees only the
    // boxes its own calls record.
    plat::SetMessageBoxEcho(false);
    plat::TakeShownMessages();
    liveBefore_ = plat::MemLiveBlocks();
  }
  void TearDown() override {
    // Lifts any allocation-failure setting even when a test stopped at a fatal assertion before
    // its own reset, then checks that the live block count is back to where SetUp found it.
    plat::MemFailAfter(-1);
    plat::TakeShownMessages();
    EXPECT_EQ(plat::MemLiveBlocks(), liveBefore_) << "blocks leaked";
  }

  // Decodes `stream` (held in an exact-size block) into U bytes.
  TextBuffer Decode(const Bytes& stream, uint32_t U, int32_t* error) {
    // The copy means the decoder sees exactly the stream's bytes, with nothing readable past the
    // end.
    ExactBlock in(stream);
    return DecompressText(in.data(), in.size(), U, error);
  }

  static void ExpectStreamErrorMessage() {
    // A stream failure must show exactly one box: this text, no owner, an empty caption and only
    // an OK button.
    auto shown = plat::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"UnCompress() buffer error!");
    EXPECT_EQ(shown[0].owner, nullptr);
    EXPECT_TRUE(shown[0].caption.empty()) << "the platform's default caption is expected";
    EXPECT_EQ(shown[0].flags, plat::MsgBoxOk);
  }

  static void ExpectNoMessage() { EXPECT_TRUE(plat::TakeShownMessages().empty()); }

  // Live block count taken in SetUp, compared in TearDown.
  long liveBefore_ = 0;
};

// --- Decoder: one case per token kind and per early-stop rule ----------------

struct DecodeCase {
  const char* name;
  Bytes stream;
  uint32_t U;
  std::string expected;
};

TEST_F(TextResourceTest, DecodesEveryTokenKind) {
  // Back-references carry v = (first byte & 0x3F) << 8 | second byte, with distance v >> 3 and
  // length (v & 7) + 3: 0x80 0x18 gives v = 24, distance 3, length 3; 0x80 0x1F gives distance 3,
  // length 10. Space pairs write a space then the byte with 0x80 cleared, so 0xC0 gives " @".
  const DecodeCase cases[] = {
      {"literal 0x00", {0x00}, 1, std::string(1, '\0')},
      {"literals 0x09 and 0x7F", {0x09, 'A', 0x7F}, 3, "\x09" "A\x7F"},
      {"literal run of 1", {0x01, 0xC5}, 1, "\xC5"},
      {"literal run of 8 copies token bytes unchanged",
       {0x08, 0x00, 0x01, 0x08, 0x80, 0xBF, 0xC0, 0xFF, 'z'},
       8,
       std::string("\x00\x01\x08\x80\xBF\xC0\xFF" "z", 8)},
      {"back-reference distance 3 length 3", {'a', 'b', 'c', 0x80, 0x18}, 6, "abcabc"},
      {"back-reference distance 3 length 10", {'a', 'b', 'c', 0x80, 0x1F}, 13, "abcabcabcabca"},
      {"overlapping distance 1 length 10", {'x', 0x80, 0x0F}, 11, std::string(11, 'x')},
      {"overlapping distance 2 length 5", {'a', 'b', 0x80, 0x12}, 7, "abababa"},
      {"space pair 0xC0", {0xC0}, 2, " @"},
      {"space pair 0xFF", {'a', 0xFF}, 3, "a \x7F"},
      {"mixed stream", {0x02, 'h', 'i', 0xE1, 0x80, 0x1C, '!'}, 12, "hi ai ai ai!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t error = kUntouched;
    TextBuffer t = Decode(c.stream, c.U, &error);
    ExpectOutcome(&t, error, 0, c.expected);
  }
  ExpectNoMessage();
}

// Decoding stops the moment U bytes exist; the rest of the token and any
// further input are ignored.
TEST_F(TextResourceTest, StopsAtExactlyUBytes) {
  // In {'a', 0xC1} with U = 2 the space is the second byte and the 'A' of the pair is never
  // written.
  const DecodeCase cases[] = {
      {"space of a space pair is the U-th byte", {'a', 0xC1}, 2, "a "},
      {"space pair alone, U = 1", {0xC1}, 1, " "},
      {"surplus input ignored", {'a', 'b', 'c', 0xFF, 0x80}, 2, "ab"},
      {"literal run cut by U", {0x05, 'a', 'b', 'c', 'd', 'e'}, 2, "ab"},
      {"literal run cut by U before the input ends", {0x05, 'a', 'b'}, 2, "ab"},
      {"back-reference cut by U", {'x', 0x80, 0x0F}, 4, "xxxx"},
      {"U reached before a cut-off back-reference", {'a', 'b', 0x80}, 2, "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t error = kUntouched;
    TextBuffer t = Decode(c.stream, c.U, &error);
    ASSERT_NE(t.bytes, nullptr);
    // The zero at index U must be there even when the last token had more bytes to give.
    EXPECT_EQ(t.bytes[c.U], 0);
    ExpectOutcome(&t, error, 0, c.expected);
  }
  ExpectNoMessage();
}

TEST_F(TextResourceTest, MalformedOrShortStreamFailsWithMessage) {
  // In {'a', 0x80, 0x10} v = 16 gives distance 2 with one byte of output; in {'a', 0x80, 0x07} v =
  // 7 gives distance 0.
  const DecodeCase cases[] = {
      {"input used up before U bytes", {'a'}, 2, ""},
      {"empty input", {}, 1, ""},
      {"literal run cut off by the end of the input", {0x03, 'a'}, 3, ""},
      {"back-reference without its second byte", {'a', 0x80}, 4, ""},
      {"back-reference before the output start", {'a', 0x80, 0x10}, 4, ""},
      {"back-reference as the first token", {0x80, 0x0F}, 10, ""},
      {"back-reference with distance 0", {'a', 0x80, 0x07}, 11, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t error = kUntouched;
    TextBuffer t = Decode(c.stream, c.U, &error);
    EXPECT_EQ(t.bytes, nullptr);
    // Each of these stores LoadErrorStream and shows the one stream message.
    EXPECT_EQ(error, LoadErrorStream);
    ExpectStreamErrorMessage();
  }
}

// Distances take the low 6 bits of the first byte and the top 5 of the second.
TEST_F(TextResourceTest, BackReferenceDistanceSpansBothBytes) {
  // 2047 is the largest distance 11 bits hold; 300 and 1024 put bits in both bytes.
  for (uint32_t distance : {300u, 1024u, 2047u}) {
    SCOPED_TRACE(distance);
    Bytes stream;
    std::string expected;
    // Literal runs of 8 round the prefix up: for 300 there are 38 runs, 304 bytes, so the copy
    // starts at index 4.
    for (uint32_t i = 0; i < distance; i += 8) {
      stream.push_back(0x08);
      for (uint32_t k = 0; k < 8; ++k) {
        // The (i + k) / 256 term makes bytes 256 apart differ by one, so a distance wrong by a
        // multiple of 256 copies other bytes.
        auto b = static_cast<uint8_t>((i + k) * 7 + (i + k) / 256);
        stream.push_back(b);
        expected.push_back(static_cast<char>(b));
      }
    }
    // For 300: v = 2404 = 0x964, written as 0x89 0x64.
    const uint32_t v = (distance << 3) | 4;  // length 7
    stream.push_back(static_cast<uint8_t>(0x80 | (v >> 8)));
    stream.push_back(static_cast<uint8_t>(v));
    const std::size_t from = expected.size() - distance;
    expected += expected.substr(from, 7);

    // A null error pointer is allowed when the call succeeds.
    TextBuffer t = Decode(stream, static_cast<uint32_t>(expected.size()), nullptr);
    ASSERT_NE(t.bytes, nullptr);
    EXPECT_EQ(AsString(t), expected);
    ReleaseText(&t);
  }
}

// Random well-formed streams, built token by token together with the bytes
// they must decode to; long enough to leave any bulk-copy path and re-enter
// the byte-exact end of the stream.
struct GeneratedStream {
  Bytes stream;
  std::string decoded;
};

// Stops once the decoded text reaches at least `size` bytes, so the last token may overshoot it.
GeneratedStream GenerateStream(uint32_t seed, std::size_t size) {
  std::mt19937 rng(seed);
  GeneratedStream g;
  auto& in = g.stream;
  auto& out = g.decoded;
  while (out.size() < size) {
    // Cases 3 to 5 all fall to default, so half the draws are back-references.
    switch (rng() % 6) {
      case 0: {  // single literal: 0x00 or 0x09..0x7F
        // Single literals avoid 0x01 to 0x08, which are run lengths, and 0x80 and up, which start
        // other tokens; one in eight is 0x00.
        auto b = static_cast<uint8_t>(rng() % 8 == 0 ? 0 : 0x09 + rng() % (0x80 - 0x09));
        in.push_back(b);
        out.push_back(static_cast<char>(b));
        break;
      }
      case 1: {
        uint32_t n = 1 + rng() % 8;
        in.push_back(static_cast<uint8_t>(n));
        for (uint32_t k = 0; k < n; ++k) {
          auto b = static_cast<uint8_t>(rng());
          in.push_back(b);
          out.push_back(static_cast<char>(b));
        }
        break;
      }
      case 2: {
        // b is 0x40 to 0x7F, so the token is 0xC0 to 0xFF.
        auto b = static_cast<uint8_t>(0x40 + rng() % 0x40);
        in.push_back(static_cast<uint8_t>(b ^ 0x80));
        out.push_back(' ');
        out.push_back(static_cast<char>(b));
        break;
      }
      default: {
        // With no output yet there is nothing to copy; the loop just draws again.
        if (out.empty()) break;
        // Capped at 2047, the largest distance the token holds, and at the output so far, so no
        // reference points before the start.
        uint32_t maxDistance = out.size() < 2047 ? static_cast<uint32_t>(out.size()) : 2047;
        // One in four picks distance 1 to 3, forcing overlapping copies.
        uint32_t distance = rng() % 4 == 0 ? 1 + rng() % 3 : 1 + rng() % maxDistance;
        if (distance > maxDistance) distance = maxDistance;
        uint32_t length = 3 + rng() % 8;
        uint32_t v = (distance << 3) | (length - 3);
        in.push_back(static_cast<uint8_t>(0x80 | (v >> 8)));
        in.push_back(static_cast<uint8_t>(v));
        // Copying one byte at a time gives overlap its meaning: distance 1 repeats the last byte
        // `length` times.
        for (uint32_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
        break;
      }
    }
  }
  return g;
}

TEST_F(TextResourceTest, RandomStreamsDecodeExactly) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    // Target sizes 3500 to 18500 bytes.
    GeneratedStream g = GenerateStream(seed, 500 + seed * 3000);
    const auto U = static_cast<uint32_t>(g.decoded.size());

    int32_t error = kUntouched;
    TextBuffer t = Decode(g.stream, U, &error);
    ASSERT_NE(t.bytes, nullptr);
    EXPECT_TRUE(AsString(t) == g.decoded) << "decoded bytes differ";
    // Two zero bytes after the text, as TwoZeroBytesFollowTheText requires.
    EXPECT_EQ(t.bytes[U], 0);
    EXPECT_EQ(t.bytes[U + 1], 0);
    ReleaseText(&t);

    // One byte short of the whole output: stops inside the last token.
    t = Decode(g.stream, U - 1, &error);
    ASSERT_NE(t.bytes, nullptr);
    EXPECT_TRUE(AsString(t) == g.decoded.substr(0, U - 1));
    ReleaseText(&t);

    // One byte more than the stream holds: the input runs out.
    t = Decode(g.stream, U + 1, &error);
    EXPECT_EQ(t.bytes, nullptr);
    EXPECT_EQ(error, LoadErrorStream);
    ExpectStreamErrorMessage();
  }
}

// Output cut short with plenty of input left, and input cut anywhere: the
// decoder must stop exactly at U and never read past the C bytes it has.
TEST_F(TextResourceTest, RandomStreamsCutAnywhere) {
  GeneratedStream g = GenerateStream(42, 1500);
  const auto U = static_cast<uint32_t>(g.decoded.size());
  const auto C = static_cast<uint32_t>(g.stream.size());

  // Every output length from 1 to U - 1 must succeed and match the expected prefix.
  for (uint32_t u = 1; u < U; ++u) {
    TextBuffer t = Decode(g.stream, u, nullptr);
    ASSERT_NE(t.bytes, nullptr) << "U = " << u;
    const bool same = std::memcmp(t.bytes, g.decoded.data(), u) == 0;
    ReleaseText(&t);
    ASSERT_TRUE(same) << "U = " << u;
  }

  // Every cut from the empty stream to one byte short must fail.
  for (uint32_t c = 0; c < C; ++c) {
    int32_t error = kUntouched;
    TextBuffer t = Decode(Bytes(g.stream.begin(), g.stream.begin() + c), U, &error);
    ASSERT_EQ(t.bytes, nullptr) << "C = " << c;
    ASSERT_EQ(error, LoadErrorStream) << "C = " << c;
  }
  // One message per cut input, C in all; the successful decodes above showed none.
  EXPECT_EQ(plat::TakeShownMessages().size(), C);
}

TEST_F(TextResourceTest, TwoZeroBytesFollowTheText) {
  TextBuffer t = Decode({0x03, 'a', 'b', 'c'}, 3, nullptr);
  ASSERT_NE(t.bytes, nullptr);
  EXPECT_EQ(t.length, 3u);
  EXPECT_EQ(t.bytes[3], 0);
  EXPECT_EQ(t.bytes[4], 0);
  ReleaseText(&t);
  // ReleaseText also resets the pointer and length.
  EXPECT_EQ(t.bytes, nullptr);
  EXPECT_EQ(t.length, 0u);
}

TEST_F(TextResourceTest, DecompressErrorsWithoutMessage) {
  int32_t error = kUntouched;
  // U = 0 is rejected as LoadErrorEmpty without a message.
  TextBuffer t = Decode({'a'}, 0, &error);
  EXPECT_EQ(t.bytes, nullptr);
  EXPECT_EQ(error, LoadErrorEmpty);

  // Makes the decoder's allocation fail; reset straight after the call so later allocations are
  // not affected.
  plat::MemFailAfter(0);
  error = kUntouched;
  t = Decode({'a'}, 1, &error);
  plat::MemFailAfter(-1);
  EXPECT_EQ(t.bytes, nullptr);
  EXPECT_EQ(error, LoadErrorNoMemory);
  ExpectNoMessage();
}

TEST_F(TextResourceTest, ErrorsWithoutAPlaceForTheCode) {
  // Without a place for the code, a stream failure still shows its message, while U = 0 and the
  // missing resource 13 show none.
  EXPECT_EQ(Decode({'a'}, 2, nullptr).bytes, nullptr);
  ExpectStreamErrorMessage();
  EXPECT_EQ(Decode({'a'}, 0, nullptr).bytes, nullptr);
  EXPECT_EQ(LoadTextResource(13, nullptr).bytes, nullptr);
  ExpectNoMessage();
}

// --- UnpackResource: the 4-byte payload header -------------------------------

struct UnpackCase {
  const char* name;
  Bytes payload;
  uint32_t L;
  int32_t code;  // 0: success
  std::string expected;
};

TEST_F(TextResourceTest, UnpackChecksThePayloadHeader) {
  // L only needs to exceed 4: the decode bounds come from C and the block's real size, so an L of
  // 0xFFFF with a short payload still decodes, and C = 2 with a single stream byte is rejected.
  const UnpackCase cases[] = {
      {"minimal payload, L = 5", Payload(1, 1, {'z'}, false), 5, 0, "z"},
      {"L = 4", Payload(1, 1, {'z'}), 4, LoadErrorBadHeader, ""},
      {"L = 0", Payload(1, 1, {'z'}), 0, LoadErrorBadHeader, ""},
      {"C = 0", Payload(0, 1, {'z'}), 12, LoadErrorBadHeader, ""},
      {"U = 0", Payload(1, 0, {'z'}), 12, LoadErrorEmpty, ""},
      {"C = 0 is checked before U = 0", Payload(0, 0, {'z'}), 12, LoadErrorBadHeader, ""},
      {"C one past the bytes present", Payload(2, 1, {'z'}, false), 6, LoadErrorBadHeader, ""},
      {"C far past the bytes present", Payload(0xFFFF, 3, {'z'}), 0xFFFF, LoadErrorBadHeader, ""},
      {"fewer than 4 payload bytes", {0x00, 0x01, 0x00}, 9, LoadErrorBadHeader, ""},
      {"bounds come from C, not from L", Payload(3, 3, {'a', 'b', 'c'}, false), 5, 0, "abc"},
      {"L larger than the payload", Payload(1, 1, {'q'}), 0xFFFF, 0, "q"},
      {"stream too short for U", Payload(1, 4, {'q'}), 9, LoadErrorStream, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExactBlock block(c.payload);
    int32_t error = kUntouched;
    TextBuffer t = UnpackResource(block.data(), c.L, block.size(), &error);
    ExpectOutcome(&t, error, c.code, c.expected);
    plat::TakeShownMessages();
  }
}

// --- LoadTextResource ---------------------------------------------------------

TEST_F(TextResourceTest, NumbersBelowOneStoreNothing) {
  // Numbers below one fail without storing a code or showing a message.
  for (int32_t number : {0, -1, -1000, INT32_MIN}) {
    SCOPED_TRACE(number);
    int32_t error = kUntouched;
    EXPECT_EQ(LoadTextResource(number, &error).bytes, nullptr);
    EXPECT_EQ(error, kUntouched);
  }
  ExpectNoMessage();
}

TEST_F(TextResourceTest, MissingResourceIsCodeOne) {
  // These give ids 1013, 32766, 32768 and 0.
  for (int32_t number : {13, 31766, 31768, 64536 /* id 0 */}) {
    SCOPED_TRACE(number);
    int32_t error = kUntouched;
    EXPECT_EQ(LoadTextResource(number, &error).bytes, nullptr);
    EXPECT_EQ(error, LoadErrorNotFound);
  }
  ExpectNoMessage();
}

struct ShadowCase {
  const char* name;
  Bytes resource;
  int32_t code;  // 0: success
  std::string expected;
};

TEST_F(TextResourceTest, ShadowedMalformedResources) {
  const ShadowCase cases[] = {
      {"well-formed", Container(4, 3, {0x01, 0x01, 'O', 'K'}), 0, "\x01OK"},
      {"L = 5 and no trailer", Container(5, Payload(1, 2, {0xC1}, false)), 0, " A"},
      {"empty resource", {}, LoadErrorNoData, ""},
      {"shorter than the container header", {0x00, 0x09, 0x00}, LoadErrorBadHeader, ""},
      {"header only", {0x00, 0x09, 0x00, 0x03, 0x00, 0x03}, LoadErrorBadHeader, ""},
      {"payload header cut off", {0x00, 0x09, 0x00, 0x03, 0x00, 0x03, 0x00, 0x01, 0x00},
       LoadErrorBadHeader, ""},
      {"L = 4", Container(4, Payload(1, 1, {'a'})), LoadErrorBadHeader, ""},
      {"C = 0", Container(0, 1, {'a'}), LoadErrorBadHeader, ""},
      {"U = 0", Container(1, 0, {'a'}), LoadErrorEmpty, ""},
      {"C beyond the resource", Container(9, Payload(6, 6, {'a'})), LoadErrorBadHeader, ""},
      {"truncated resource", Truncated(Container(4, 8, {0x08, 'a', 'b', 'c'}), 12),
       LoadErrorBadHeader, ""},
      {"stream ends early", Container(1, 2, {'a'}), LoadErrorStream, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Id 1003 is number 3 plus 1000.
    ShadowResource shadow(1003, c.resource);
    int32_t error = kUntouched;
    TextBuffer t = LoadTextResource(3, &error);
    ExpectOutcome(&t, error, c.code, c.expected);
    if (c.code == LoadErrorStream) {
      ExpectStreamErrorMessage();
    } else {
      ExpectNoMessage();
    }
  }
}

// The resource id is (number + 1000) taken to 16 bits.
TEST_F(TextResourceTest, ResourceIdWrapsToSixteenBits) {
  // 65000 + 1000 = 66000, less 65536, is 464.
  ShadowResource shadow(464, Container(2, 2, {'i', 'd'}));
  TextBuffer t = LoadTextResource(65000, nullptr);
  ASSERT_NE(t.bytes, nullptr);
  EXPECT_EQ(AsString(t), "id");
  ReleaseText(&t);

  // Numbers 1 and 65537 both map to id 1001.
  TextBuffer one = LoadTextResource(1, nullptr);
  TextBuffer wrapped = LoadTextResource(1 + 65536, nullptr);
  ASSERT_NE(one.bytes, nullptr);
  ASSERT_NE(wrapped.bytes, nullptr);
  EXPECT_EQ(AsString(one), AsString(wrapped));
  ReleaseText(&one);
  ReleaseText(&wrapped);
}

TEST_F(TextResourceTest, LargestNumberWrapsLikeAnyOther) {
  int32_t error = kUntouched;
  // (2^31 - 1 + 1000) mod 2^16 = 999: no such resource.
  EXPECT_EQ(LoadTextResource(INT32_MAX, &error).bytes, nullptr);
  EXPECT_EQ(error, LoadErrorNotFound);
}

TEST_F(TextResourceTest, AllocationFailureLeaksNothing) {
  plat::MemFailAfter(0);
  int32_t error = kUntouched;
  TextBuffer t = LoadTextResource(1, &error);
  plat::MemFailAfter(-1);
  EXPECT_EQ(t.bytes, nullptr);
  EXPECT_EQ(error, LoadErrorNoMemory) << "told apart from a resource that is not there";
  ExpectNoMessage();
  // TearDown compares the live block count with the one before the test.
}

// The contents list: entries of id (LSB first), style, level and a
// zero-terminated title, ended by five zero bytes. Each book's entry is
// followed by its chapters' (both id bits, hidden, one level deeper).
TEST_F(TextResourceTest, ContentsListHasTwelveArticleEntries) {
  int32_t error = kUntouched;
  TextBuffer t = LoadTextResource(ContentsResourceNumber, &error);
  ASSERT_NE(t.bytes, nullptr);
  EXPECT_EQ(error, kUntouched);

  uint32_t p = 0;
  for (uint16_t n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(p + 5, t.length);
    // Book ids are 0x4001 to 0x400C, low byte first.
    EXPECT_EQ(t.bytes[p] | (t.bytes[p + 1] << 8), 0x4000 + n);
    EXPECT_EQ(t.bytes[p + 2], 0x81);
    EXPECT_EQ(t.bytes[p + 3], 1);
    uint32_t q = p + 4;
    while (q < t.length && t.bytes[q] != 0) ++q;
    ASSERT_LT(q, t.length);
    EXPECT_GT(q, p + 4) << "empty title";
    p = q + 1;
    // A chapter entry has both top bits of its high byte set; book 2, chapter 3 is 0xC000 | 0x800
    // | 3 = 0xC803.
    for (uint16_t chapter = 1; p + 4 < t.length && (t.bytes[p + 1] & 0xC0) == 0xC0; ++chapter) {
      EXPECT_EQ(t.bytes[p] | (t.bytes[p + 1] << 8), 0xC000 | (n << 10) | chapter);
      EXPECT_EQ(t.bytes[p + 2], 0x01);
      EXPECT_EQ(t.bytes[p + 3], 2);
      q = p + 4;
      while (q < t.length && t.bytes[q] != 0) ++q;
      ASSERT_LT(q, t.length);
      p = q + 1;
    }
  }
  ASSERT_EQ(t.length, p + 5) << "five zero bytes end the list";
  // Running to length + 1 covers the five terminator bytes and the two zero bytes after the text.
  for (uint32_t i = p; i < t.length + 2; ++i) EXPECT_EQ(t.bytes[i], 0) << i;
  ReleaseText(&t);

  // The same resource through the 16-bit wrap of the id.
  t = LoadTextResource(ContentsResourceNumber + 65536, nullptr);
  EXPECT_NE(t.bytes, nullptr);
  ReleaseText(&t);
}

// Every shipped article: a title record first, then right-to-left text
// records in ArticleCode, none of which would read as a continuation record,
// then the end marker and two zero bytes inside the decoded length.
TEST_F(TextResourceTest, AllShippedResourcesLoad) {
  for (int32_t number = 1; number <= kArticleCount; ++number) {
    SCOPED_TRACE(number);
    int32_t error = kUntouched;
    TextBuffer t = LoadTextResource(number, &error);
    ASSERT_NE(t.bytes, nullptr);
    EXPECT_EQ(error, kUntouched);
    ASSERT_GE(t.length, 3u);
    EXPECT_EQ(t.bytes[t.length], 0);
    EXPECT_EQ(t.bytes[t.length + 1], 0);

    // ReadRecord is given length + 2, so the trailing zeros lie inside its bounds.
    const uint32_t size = t.length + 2;
    ParagraphRecord r{};
    uint32_t offset = 0;
    int records = 0;
    while (ReadRecord(t.bytes, size, offset, &r)) {
      SCOPED_TRACE(records);
      if (records == 0) {
        EXPECT_EQ(r.style, TitleStyle);
      }
      EXPECT_NE(r.style & StyleRightToLeft, 0);
      EXPECT_FALSE(StyleSeparator(r.style));
      ASSERT_GT(r.textLength, 0u);
      if (MetricsHangingFactor(r.metrics) != 0) {
        // Applies only to records with a nonzero hanging factor.
        EXPECT_NE(t.bytes[r.textOffset], ' ') << "would continue the previous record";
      }
      for (uint32_t i = r.textOffset; i < r.textOffset + r.textLength; ++i) {
        // Text bytes must lie in 16 to 123.
        ASSERT_TRUE(t.bytes[i] >= 16 && t.bytes[i] <= 123) << "byte " << int{t.bytes[i]} << " at " << i;
      }
      offset = r.next;
      ++records;
    }
    EXPECT_GT(records, 1);
    // The last record's next offset is where the end marker and the two zero bytes inside the
    // length begin.
    EXPECT_EQ(offset, t.length - 3) << "end marker and two zero bytes end the text";
    ReleaseText(&t);
  }
  TextBuffer contents = LoadTextResource(ContentsResourceNumber, nullptr);
  EXPECT_NE(contents.bytes, nullptr);
  ReleaseText(&contents);
  ExpectNoMessage();
}

}  // namespace
