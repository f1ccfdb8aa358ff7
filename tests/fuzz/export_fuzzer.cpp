// Exports arbitrary bytes as a decoded article: the plain text into a buffer
// of exactly the size the export reserves, and the Rich Text body into one
// of exactly the size its first pass asks for, so ASan reports any write past
// either. A text that does not fit its reserve (letters that become two
// units each, say) is told and left terminated; the first pass of the body
// must never promise less than the second writes. Seeds are the decoded
// shipped texts.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "clipboard/article_export.h"
#include "codec/mapping/article_code.h"
#include "content/article_text.h"
#include "platform/base/memory.h"
#include "platform/base/message_box.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFF) return 0;
  plat::SetMessageBoxEcho(false);
  // The input's size picks the font's mode and Reverse, so that the seeds
  // stay whole articles; the text is followed by the two zero bytes the
  // decoder always leaves.
  static constexpr int32_t kBases[] = {kAsciiBaseUnicode, kAsciiBaseCodePage, kAsciiBaseLatin};
  const TextMode mode{kBases[size % 3], (size / 3) % 2 != 0};
  const auto length = static_cast<uint32_t>(size);
  auto copy = std::make_unique<uint8_t[]>(length + 2);
  if (length) std::memcpy(copy.get(), data, length);
  copy[length] = copy[length + 1] = 0;
  const TextBuffer text{copy.get(), length};

  const std::size_t bytes = PlainTextBufferSize(text);
  std::vector<char16_t> plain(bytes / 2);
  const int written = WritePlainText(text, mode, plain.data(), bytes);
  FUZZ_CHECK(written == PlainTextWritten || written == PlainTextTooLong);
  FUZZ_CHECK(!plain.empty() && plain.back() == 0);
  FUZZ_CHECK((written == PlainTextTooLong) == (plat::TakeShownMessages().size() == 1));
  if (written != PlainTextWritten) return 0;

  const std::size_t bound = WriteRtfBody(plain.data(), nullptr);
  auto body = std::make_unique<uint8_t[]>(bound + 1);
  const std::size_t n = WriteRtfBody(plain.data(), body.get());
  FUZZ_CHECK(n <= bound);
  FUZZ_CHECK(body[n] == 0);
  return 0;
}
