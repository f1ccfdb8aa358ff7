// Feeds arbitrary bytes, cut into arbitrary pieces, to the running copy's
// socket over several connections at once, then asks as a well-behaved copy
// would: the answer must come, and be right. The copy serves from this
// process's loop (one serve between pieces), as it does from the reader's.
//
// Input: a first byte (how many connections, 1..4), then pieces of
// [connection, length, bytes]; a length of 0 hangs that connection up.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/bytes.h"
#include "platform/desktop/instances.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr char16_t kClass[] = u"fuzz.Instances";
constexpr char16_t kTitle[] = u"Fuzzed";
constexpr int kMaxConnections = 4;

std::string g_path;
std::string g_dir;

// The window, the screen, the socket file and its folder go with the
// process, so that the leak check at exit sees nothing left.
void CleanUp() {
  plat::StopScreen();
  if (!g_dir.empty()) {
    rmdir((g_dir + "/tovanel").c_str());
    rmdir(g_dir.c_str());
  }
}

intptr_t Proc(plat::Window w, uint32_t m, uintptr_t wp, intptr_t lp) { return plat::DefaultWindowProc(w, m, wp, lp); }

// A private runtime folder, a headless screen and a published window, once.
bool SetUp() {
  static bool ready = [] {
    char dir[] = "/tmp/tovanel-fuzz-XXXXXX";
    if (!mkdtemp(dir)) return false;
    g_dir = dir;
    setenv("XDG_RUNTIME_DIR", dir, 1);
    plat::PlatformOptions o;
    o.headless = true;
    o.screenWidth = 240;
    o.screenHeight = 320;
    if (!plat::StartScreen(o).ok) return false;
    plat::WindowClassDescription c{kClass, 0, Proc, 0, nullptr};
    if (!plat::AddWindowClass(&c)) return false;
    plat::WindowDescription d{};
    d.className = kClass;
    d.title = kTitle;
    d.style = 0;  // hidden: nothing to paint, so the queue empties
    d.width = d.height = 100;
    plat::Window w = plat::OpenWindow(&d);
    // Registered after the platform's own statics exist, so it runs first.
    std::atexit(CleanUp);
    return w && plat::PublishWindow(w) && plat::InstanceSocketPath(kClass, kTitle, &g_path);
  }();
  return ready;
}

int Connect() {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, g_path.c_str(), g_path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void Serve() {
  plat::Message m{};
  plat::wm::ServeLoopSource();
  for (int i = 0; i < 64 && plat::PollMessage(&m, nullptr, 0, 0, true); ++i) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZ_CHECK(SetUp());
  if (size == 0) return 0;
  std::array<int, kMaxConnections> fds;
  fds.fill(-1);
  const int count = 1 + data[0] % kMaxConnections;
  for (int i = 0; i < count; ++i) fds[i] = Connect();
  size_t at = 1;
  while (at + 2 <= size) {
    const int c = data[at] % count;
    const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
    at += 2;
    if (fds[c] >= 0) {
      if (length == 0) {
        close(fds[c]);
        fds[c] = -1;
      } else {
        (void)send(fds[c], data + at, length, MSG_DONTWAIT | MSG_NOSIGNAL);
      }
    }
    at += length;
    Serve();
  }
  for (int& fd : fds) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  Serve();  // the hang-ups free the places

  // A good client: Hello, answered with this process's id.
  const int fd = Connect();
  FUZZ_CHECK(fd >= 0);
  uint8_t request[plat::kInstanceRequestSize];
  plat::WriteLe32(request, plat::kInstanceMagic);
  plat::WriteLe16(request + 4, plat::kInstanceVersion);
  plat::WriteLe16(request + 6, plat::InstanceHello);
  plat::WriteLe32(request + 8, 0);
  plat::WriteLe32(request + 12, plat::InstanceNameTag(kClass, kTitle));
  FUZZ_CHECK(send(fd, request, sizeof request, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof request));
  uint8_t reply[plat::kInstanceReplySize];
  size_t have = 0;
  for (int round = 0; round < 1000 && have < sizeof reply; ++round) {
    Serve();
    const ssize_t n = recv(fd, reply + have, sizeof reply - have, MSG_DONTWAIT);
    if (n > 0) have += static_cast<size_t>(n);
    if (n == 0) break;
  }
  close(fd);
  FUZZ_CHECK(have == sizeof reply);
  FUZZ_CHECK(plat::ReadLe32(reply) == plat::kInstanceMagic);
  FUZZ_CHECK(plat::ReadLe16(reply + 6) == plat::InstanceHello);
  FUZZ_CHECK(plat::ReadLe32(reply + 8) == plat::kInstanceVersion);
  FUZZ_CHECK(plat::ReadLe32(reply + 12) == static_cast<uint32_t>(getpid()));
  return 0;
}
