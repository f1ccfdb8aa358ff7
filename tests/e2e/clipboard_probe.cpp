// A small program of the platform alone for the Xvfb clipboard test: an SDL
// screen with one window, rich text and text put on the clipboard, and
// commands taken from files in a folder while the loop runs.
// usage: clipboard_probe DIR
//   at start: DIR/offer.rtf and DIR/offer.txt (UTF-8) go on the clipboard,
//     the window shows, DIR/ready appears;
//   DIR/read: the clipboard's rich text and text are written to DIR/got.rtf
//     and DIR/got.txt (UTF-8; a missing format leaves no file), then
//     DIR/read.done appears;
//   DIR/offer: the offer goes on the clipboard again, then DIR/offer.done
//     appears;
//   DIR/quit: the probe ends.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/text_utf.h"
#include "platform/desktop/clipboard.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"

namespace {

namespace fs = std::filesystem;

fs::path g_dir;
constexpr uint32_t kPollMs = 100;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

plat::MemBlock* Block(const void* bytes, std::size_t size) {
  plat::MemBlock* b = plat::BlockAlloc(plat::BlockMovable, size);
  if (!b) return nullptr;
  std::memcpy(plat::BlockLock(b), bytes, size);
  plat::BlockUnlock(b);
  return b;
}

bool Offer(uint32_t rtf) {
  const std::string doc = Slurp(g_dir / "offer.rtf");
  const std::u16string text = plat::Utf8ToUtf16(Slurp(g_dir / "offer.txt"));
  if (!plat::ClipOpen(nullptr)) return false;
  plat::ClipEmpty();
  plat::ClipSet(rtf, Block(doc.c_str(), doc.size() + 1));
  plat::ClipSet(plat::ClipFormatUnicodeText, Block(text.c_str(), (text.size() + 1) * 2));
  return plat::ClipClose();
}

void Read(uint32_t rtf) {
  if (!plat::ClipOpen(nullptr)) return;
  if (plat::MemBlock* b = plat::ClipGet(rtf)) {
    const auto* p = static_cast<const char*>(plat::BlockLock(b));
    Put(g_dir / "got.rtf", std::string(p, strnlen(p, plat::BlockSize(b))));
    plat::BlockUnlock(b);
  }
  if (plat::MemBlock* b = plat::ClipGet(plat::ClipFormatUnicodeText)) {
    const auto* p = static_cast<const char16_t*>(plat::BlockLock(b));
    std::u16string text(p, plat::BlockSize(b) / 2);
    plat::BlockUnlock(b);
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    Put(g_dir / "got.txt", plat::Utf16ToUtf8(text));
  }
  plat::ClipClose();
}

intptr_t ProbeProc(plat::Window w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == plat::wm::MsgDeadline) {
    const uint32_t rtf = plat::ClipRegisterFormat(u"Rich Text Format");
    std::error_code ec;
    if (fs::remove(g_dir / "read", ec)) {
      Read(rtf);
      Put(g_dir / "read.done", "");
    }
    if (fs::remove(g_dir / "offer", ec) && Offer(rtf)) Put(g_dir / "offer.done", "");
    if (fs::exists(g_dir / "quit", ec)) {
      plat::DisposeWindow(w);
      return 0;
    }
    plat::wm::SetDeadline(w, 1, kPollMs);
    return 0;
  }
  if (message == plat::MsgDestroy) plat::RequestQuit(0);
  return plat::DefaultWindowProc(w, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: clipboard_probe DIR\n");
    return 2;
  }
  g_dir = argv[1];
  plat::PlatformOptions options;
  options.screenWidth = options.screenHeight = 200;
  const plat::ScreenStartResult started = plat::StartScreen(options);
  if (!started.ok) {
    std::fprintf(stderr, "%s\n", started.message.c_str());
    return 1;
  }
  const plat::WindowClassDescription cls{u"ClipboardProbe", 0, ProbeProc, 0, nullptr};
  const plat::WindowDescription desc{0, u"ClipboardProbe", u"Clipboard probe", plat::WinStyleVisible | plat::WinStyleCaption,
                                     0, 0, 200, 200, nullptr, 0, nullptr};
  plat::Window window = plat::AddWindowClass(&cls) ? plat::OpenWindow(&desc) : nullptr;
  if (!window || !Offer(plat::ClipRegisterFormat(u"Rich Text Format"))) {
    std::fprintf(stderr, "the probe could not start\n");
    plat::StopScreen();
    return 1;
  }
  plat::wm::SetDeadline(window, 1, kPollMs);
  Put(g_dir / "ready", "");
  plat::Message m;
  while (plat::NextMessage(&m, nullptr, 0, 0) > 0) plat::DeliverMessage(&m);
  plat::StopScreen();
  return 0;
}
