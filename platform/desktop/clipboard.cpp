#include "platform/desktop/clipboard.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>

#include "platform/base/bytes.h"
#include "platform/base/memory.h"
#include "platform/base/text_utf.h"
#include "platform/desktop/clipboard_x11_internal.h"
#include "platform/widgets/controls.h"
#include "platform/window/window_internal.h"

namespace plat {

struct MemBlock {
  std::size_t size;
  int locks;
  uint8_t* bytes;
};

namespace {

constexpr uint32_t kFirstRegisteredFormat = 0xC000;

struct Clipboard {
  bool open = false;
  std::map<uint32_t, MemBlock*> data;
  // The text the program last gave the desktop, to tell whether the
  // desktop's text came from elsewhere since.
  std::string publishedText;
  // On X: set since the clipboard was last offered to the desktop.
  bool changed = false;
  // On X: the content is another program's, read format by format (each
  // once while the clipboard is open).
  bool fromOther = false;
  std::set<uint32_t> fetched;
  // What it holds at exit is released with it.
  ~Clipboard() {
    for (auto& [format, block] : data) {
      MemFree(block->bytes);
      MemFree(block);
    }
  }
};

Clipboard& Board() {
  static Clipboard board;
  return board;
}

std::map<std::u16string, uint32_t>& Formats() {
  static std::map<std::u16string, uint32_t> formats;
  return formats;
}

std::u16string Folded(const char16_t* name) {
  std::u16string s(name);
  for (char16_t& c : s) c = FoldAscii(c);
  return s;
}

void Release(uint32_t format) {
  auto it = Board().data.find(format);
  if (it == Board().data.end()) return;
  BlockFree(it->second);
  Board().data.erase(it);
}

void ReleaseAll() {
  for (auto& [format, block] : Board().data) BlockFree(block);
  Board().data.clear();
}

bool DesktopAvailable() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// The loop serves the X connection: requests for the data, large answers
// under way, the loss of the selection.
bool ServeX() {
  xclip::Serve();
  return false;  // nothing for the loop's queue
}

void WaitForX(std::chrono::steady_clock::duration limit) {
  if (limit <= limit.zero()) return;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(limit).count();
  pollfd fd{xclip::ConnectionFd(), POLLIN, 0};
  (void)poll(&fd, 1, static_cast<int>(std::min<int64_t>(ms, 60000)));
}

constexpr wm::LoopSource kXSource{ServeX, WaitForX, xclip::Serving, xclip::Stop};

// On an X display the clipboard is the desktop's own, through a connection
// of the program's own (SDL's clipboard calls would take the selection away
// from it, or block). Elsewhere text goes through SDL.
bool OnX() {
  if (xclip::Active()) return true;
  if (!DesktopAvailable()) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return false;
  if (!wm::AddLoopSource(&kXSource) || !xclip::Start()) return false;
  return true;
}

// The format id of rich text, 0 while no one has registered it.
uint32_t RtfFormat() {
  auto it = Formats().find(Folded(u"Rich Text Format"));
  return it == Formats().end() ? 0 : it->second;
}

// The block's text, up to its first zero unit and never past its end.
std::u16string BlockText(const MemBlock* block) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < block->size; i += 2) {
    const char16_t u = ReadLe16(&block->bytes[i]);
    if (!u) break;
    text += u;
  }
  return text;
}

MemBlock* TextBlock(const std::u16string& text) {
  MemBlock* block = BlockAlloc(BlockMovable, (text.size() + 1) * 2);
  if (!block) return nullptr;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    char16_t u = i < text.size() ? text[i] : 0;
    block->bytes[2 * i] = static_cast<uint8_t>(u);
    block->bytes[2 * i + 1] = static_cast<uint8_t>(u >> 8);
  }
  return block;
}

MemBlock* BytesBlock(const std::string& bytes) {
  MemBlock* block = BlockAlloc(BlockMovable, bytes.size() + 1);
  if (!block) return nullptr;
  std::memcpy(block->bytes, bytes.data(), bytes.size());
  block->bytes[bytes.size()] = 0;
  return block;
}

// Offers what the clipboard holds to other programs on X.
void PublishToX() {
  const uint32_t rtf = RtfFormat();
  try {
    xclip::Offer offer;
    auto it = Board().data.find(rtf);
    if (rtf && it != Board().data.end()) {
      offer.hasRtf = true;
      offer.rtf = xclip::BytesToZero(it->second->bytes, it->second->size);
    }
    it = Board().data.find(ClipFormatUnicodeText);
    if (it != Board().data.end()) {
      offer.hasText = true;
      offer.text = xclip::Utf16BytesToUtf8(it->second->bytes, it->second->size);
    }
    xclip::Own(std::move(offer));
  } catch (const std::bad_alloc&) {
    // Too large to offer: other programs keep what they had.
  }
}

// Reads a format from the program that owns the X clipboard into the
// clipboard: rich text as its bytes, text as UTF-16, both zero-terminated.
void FetchFromX(uint32_t format) {
  const bool text = format == ClipFormatUnicodeText;
  if (!text && (format == 0 || format != RtfFormat())) return;
  try {
    std::string bytes;
    if (!xclip::Read(text ? "UTF8_STRING" : "text/rtf", &bytes)) return;
    MemBlock* block = text ? TextBlock(Utf8ToUtf16(bytes)) : BytesBlock(bytes);
    if (!block) return;
    Release(format);
    Board().data[format] = block;
  } catch (const std::bad_alloc&) {
    // Not read: the format is missing.
  }
}

MemBlock* GetOnX(uint32_t format) {
  Clipboard& b = Board();
  xclip::Serve();
  // Another program took the selection: what the program held is gone.
  if (!xclip::Owned() && !b.changed && !b.fromOther) {
    ReleaseAll();
    b.fromOther = true;
    b.fetched.clear();
  }
  if (b.fromOther && b.fetched.insert(format).second) FetchFromX(format);
  auto it = b.data.find(format);
  return it == b.data.end() ? nullptr : it->second;
}

// Text copied on the desktop since the program last published its own
// becomes the clipboard's content.
void TakeDesktopText() {
  if (!DesktopAvailable() || !SDL_HasClipboardText()) return;
  char* raw = SDL_GetClipboardText();
  if (!raw) return;
  std::string text = raw;
  SDL_free(raw);
  if (text.empty() || text == Board().publishedText) return;
  // A copy made elsewhere replaces everything the clipboard held, as it
  // would on a desktop that kept all formats.
  if (MemBlock* block = TextBlock(Utf8ToUtf16(text))) {
    ReleaseAll();
    Board().data[ClipFormatUnicodeText] = block;
    Board().publishedText = text;
  }
}

// The edits' reading of the desktop's text. The primary selection is SDL's:
// SDL answers for it from its own window, and reads it back from there
// without asking the X server.
bool ReadEditText(EditTextPlace from, std::u16string* text) {
  text->clear();
  if (from == EditPrimarySelection) {
    if (!DesktopAvailable()) return false;
    char* raw = SDL_GetPrimarySelectionText();
    if (!raw) return false;
    try {
      *text = Utf8ToUtf16(raw);
    } catch (const std::bad_alloc&) {
      text->clear();
    }
    SDL_free(raw);
    return !text->empty();
  }
  if (!ClipOpen(nullptr)) return false;
  try {
    if (const MemBlock* block = ClipGet(ClipFormatUnicodeText)) *text = BlockText(block);
  } catch (const std::bad_alloc&) {
    text->clear();
  }
  ClipClose();
  return !text->empty();
}

bool WriteEditText(EditTextPlace to, const std::u16string& text) {
  if (to == EditPrimarySelection) {
    if (!DesktopAvailable()) return false;
    try {
      return SDL_SetPrimarySelectionText(Utf16ToUtf8(text).c_str()) == 0;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  MemBlock* block = TextBlock(text);
  if (!block) return false;
  if (!ClipOpen(nullptr)) {
    BlockFree(block);
    return false;
  }
  ClipEmpty();
  const bool set = ClipSet(ClipFormatUnicodeText, block) != nullptr;
  if (!set) BlockFree(block);
  ClipClose();
  return set;
}

bool RingBell() { return OnX() && xclip::Bell(); }

}  // namespace

void ShareDesktopTextWithEdits() { SetEditDesktop(EditDesktop{ReadEditText, WriteEditText, RingBell}); }

MemBlock* BlockAlloc(uint32_t flags, std::size_t bytes) {
  auto* block = static_cast<MemBlock*>(MemAlloc(sizeof(MemBlock)));
  if (!block) return nullptr;
  block->bytes = static_cast<uint8_t*>(MemAlloc(bytes ? bytes : 1));
  if (!block->bytes) {
    MemFree(block);
    return nullptr;
  }
  if (flags & BlockZeroInit) std::memset(block->bytes, 0, bytes ? bytes : 1);
  block->size = bytes;
  block->locks = 0;
  return block;
}

void* BlockLock(MemBlock* block) {
  if (!block) return nullptr;
  ++block->locks;
  return block->bytes;
}

void BlockUnlock(MemBlock* block) {
  if (block && block->locks > 0) --block->locks;
}

std::size_t BlockSize(const MemBlock* block) { return block ? block->size : 0; }

void BlockFree(MemBlock* block) {
  if (!block) return;
  MemFree(block->bytes);
  MemFree(block);
}

uint32_t ClipRegisterFormat(const char16_t* name) {
  if (!name || !name[0]) return 0;
  auto& formats = Formats();
  std::u16string key = Folded(name);
  auto it = formats.find(key);
  if (it != formats.end()) return it->second;
  auto id = static_cast<uint32_t>(kFirstRegisteredFormat + formats.size());
  formats.emplace(key, id);
  return id;
}

bool ClipOpen(PlatWindow*) {
  Clipboard& b = Board();
  if (b.open) return false;
  b.open = true;
  // Another program's content is read afresh each time.
  if (b.fromOther) {
    ReleaseAll();
    b.fetched.clear();
  }
  return true;
}

bool ClipClose() {
  Clipboard& b = Board();
  if (!b.open) return false;
  b.open = false;
  if (b.changed && OnX()) PublishToX();
  b.changed = false;
  return true;
}

bool ClipEmpty() {
  Clipboard& b = Board();
  if (!b.open) return false;
  ReleaseAll();
  b.changed = true;
  b.fromOther = false;
  b.fetched.clear();
  return true;
}

MemBlock* ClipSet(uint32_t format, MemBlock* block) {
  if (!Board().open || !block || format == 0) return nullptr;
  if (Board().data.count(format) && Board().data[format] == block) return block;
  Release(format);
  Board().data[format] = block;
  Board().changed = true;
  Board().fromOther = false;
  if (OnX()) return block;  // offered at ClipClose
  if (format == ClipFormatUnicodeText && DesktopAvailable()) {
    std::string text = Utf16ToUtf8(BlockText(block));
    if (SDL_SetClipboardText(text.c_str()) == 0) Board().publishedText = text;
  }
  return block;
}

MemBlock* ClipGet(uint32_t format) {
  if (!Board().open) return nullptr;
  if (OnX()) return GetOnX(format);
  TakeDesktopText();
  auto it = Board().data.find(format);
  return it == Board().data.end() ? nullptr : it->second;
}

}  // namespace plat
