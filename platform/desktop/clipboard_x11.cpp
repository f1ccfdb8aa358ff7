#include "platform/desktop/clipboard_x11_internal.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/base/bytes.h"
#include "platform/base/text_utf.h"

namespace plat::xclip {

namespace {

const char* const kTargetNames[TargetCount] = {
    "TARGETS",  "TIMESTAMP",   "MULTIPLE",    "text/rtf",   "text/richtext",
    "application/rtf", "UTF8_STRING", "text/plain;charset=utf-8", "STRING",
};

// Below what any server allows in one request, and small enough that a
// requester takes a large text in several steps rather than one huge one.
constexpr std::size_t kMaxChunk = 256 * 1024;
constexpr std::size_t kRequestRoom = 100;  // the ChangeProperty request's own bytes
// What the program reads from another program at most.
constexpr std::size_t kMaxRead = 64u << 20;

}  // namespace

const char* TargetName(Target t) { return t >= 0 && t < TargetCount ? kTargetNames[t] : ""; }

std::vector<Target> OfferedTargets(const Offer& offer) {
  std::vector<Target> targets{TargetTargets, TargetTimestamp, TargetMultiple};
  if (offer.hasRtf) targets.insert(targets.end(), {TargetRtf, TargetRichText, TargetAppRtf});
  if (offer.hasText) targets.insert(targets.end(), {TargetUtf8, TargetPlainUtf8, TargetLatin1});
  return targets;
}

bool TargetBytes(const Offer& offer, Target t, std::string* bytes) {
  switch (t) {
    case TargetRtf:
    case TargetRichText:
    case TargetAppRtf:
      if (!offer.hasRtf) return false;
      *bytes = offer.rtf;
      return true;
    case TargetUtf8:
    case TargetPlainUtf8:
      if (!offer.hasText) return false;
      *bytes = offer.text;
      return true;
    case TargetLatin1:
      if (!offer.hasText) return false;
      *bytes = Utf8ToLatin1(offer.text);
      return true;
    default:
      return false;
  }
}

std::string BytesToZero(const uint8_t* bytes, std::size_t size) {
  const auto* end = static_cast<const uint8_t*>(std::memchr(bytes, 0, size));
  return std::string(reinterpret_cast<const char*>(bytes), end ? static_cast<std::size_t>(end - bytes) : size);
}

std::string Utf16BytesToUtf8(const uint8_t* bytes, std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const char16_t u = ReadLe16(&bytes[i]);
    if (!u) break;
    text += u;
  }
  return Utf16ToUtf8(text);
}

std::string Utf8ToLatin1(std::string_view utf8) {
  const std::u16string text = Utf8ToUtf16(utf8);
  std::string latin;
  latin.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    i += static_cast<std::size_t>(DecodeUtf16(text.data(), text.size(), i, &c));
    latin += c <= 0xFF ? static_cast<char>(c) : '?';
  }
  return latin;
}

void DropTrailingZero(std::string* bytes) {
  if (!bytes->empty() && bytes->back() == '\0') bytes->pop_back();
}

std::size_t ChunkBytes(long maxRequestUnits, long extendedMaxRequestUnits) {
  const long units = extendedMaxRequestUnits > 0 ? extendedMaxRequestUnits : maxRequestUnits;
  const std::size_t bytes = units > 0 ? static_cast<std::size_t>(units) * 4 : 0;
  if (bytes <= kRequestRoom * 2) return kRequestRoom;  // a server this small is hardly one
  return std::min(bytes - kRequestRoom, kMaxChunk);
}

bool UsablePairList(int format, unsigned long items) {
  return format == 32 && items > 0 && items % 2 == 0 && items / 2 <= kMaxMultiplePairs;
}

// ---- The connection ------------------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

// A requester that takes no INCR chunk for this long is given up.
constexpr auto kStalledTransfer = std::chrono::seconds(4);
// How long a read from another program may take, each step of it.
constexpr auto kReadWait = std::chrono::milliseconds(1500);
// How long a clipboard manager has to take the data at exit.
constexpr auto kManagerWait = std::chrono::seconds(2);

// An INCR transfer to a requester: the rest goes chunk by chunk, each when
// the requester has deleted the last.
struct Transfer {
  Window requestor = 0;
  Atom property = 0;
  Atom type = 0;
  std::string data;
  std::size_t sent = 0;
  bool ended = false;  // the closing zero-length chunk is out
  Clock::time_point last;
};

struct Atoms {
  Atom clipboard, manager, saveTargets, incr, atomPair, integer, property, stamp;
  Atom targets[TargetCount];
};

struct Connection {
  Display* display = nullptr;
  Window window = 0;
  Atoms atoms{};
  std::size_t chunk = kRequestRoom;
  bool owned = false;
  Time ownedSince = CurrentTime;
  Offer offer;
  std::vector<Transfer> transfers;
};
Connection g_x;

// X errors from a requester that went away (its window, its property) are
// expected: they are noted here instead of ending the program, as Xlib's
// default handler would. Only this connection's errors; others go on to
// whoever handled them before.
int (*g_previousHandler)(Display*, XErrorEvent*) = nullptr;
bool g_failed = false;

int NoteError(Display* display, XErrorEvent* error) {
  if (display == g_x.display) {
    g_failed = true;
    return 0;
  }
  return g_previousHandler ? g_previousHandler(display, error) : 0;
}

// Catches the errors of the calls made while it lives (traps may nest);
// Failed() syncs with the server first, so that the errors of those calls
// have arrived.
int g_trapDepth = 0;
struct ErrorTrap {
  ErrorTrap() {
    if (g_trapDepth++ > 0) return;
    g_failed = false;
    g_previousHandler = XSetErrorHandler(NoteError);
  }
  ~ErrorTrap() {
    XSync(g_x.display, False);
    if (--g_trapDepth == 0) XSetErrorHandler(g_previousHandler);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  bool Failed() {
    XSync(g_x.display, False);
    return g_failed;
  }
};

bool TargetOf(Atom atom, Target* t) {
  for (int32_t i = 0; i < TargetCount; ++i) {
    if (g_x.atoms.targets[i] == atom) {
      *t = static_cast<Target>(i);
      return true;
    }
  }
  return false;
}

void SetBytes(Window w, Atom property, Atom type, const char* bytes, std::size_t size) {
  XChangeProperty(g_x.display, w, property, type, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(bytes),
                  static_cast<int>(size));
}

void SetLongs(Window w, Atom property, Atom type, const std::vector<long>& items) {
  XChangeProperty(g_x.display, w, property, type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
}

// Forgets the transfers to a requester that is gone or stalled.
void DropTransfer(std::size_t i) {
  const Window w = g_x.transfers[i].requestor;
  g_x.transfers.erase(g_x.transfers.begin() + static_cast<std::ptrdiff_t>(i));
  const bool more = std::any_of(g_x.transfers.begin(), g_x.transfers.end(),
                                [w](const Transfer& t) { return t.requestor == w; });
  if (!more) {
    ErrorTrap trap;
    XSelectInput(g_x.display, w, NoEventMask);
  }
}

// Puts one target's answer into the requester's property; false to refuse.
bool Answer(Window requestor, Atom targetAtom, Atom property) {
  Target target{};
  if (!TargetOf(targetAtom, &target)) return false;
  if (target == TargetTargets) {
    std::vector<long> atoms;
    for (Target t : OfferedTargets(g_x.offer)) atoms.push_back(static_cast<long>(g_x.atoms.targets[t]));
    SetLongs(requestor, property, XA_ATOM, atoms);
    return true;
  }
  if (target == TargetTimestamp) {
    SetLongs(requestor, property, g_x.atoms.integer, {static_cast<long>(g_x.ownedSince)});
    return true;
  }
  std::string bytes;
  if (!TargetBytes(g_x.offer, target, &bytes)) return false;
  if (bytes.size() <= g_x.chunk) {
    SetBytes(requestor, property, targetAtom, bytes.data(), bytes.size());
    return true;
  }
  // Too large for one request: INCR, the size as a lower bound.
  Transfer t;
  t.requestor = requestor;
  t.property = property;
  t.type = targetAtom;
  t.data = std::move(bytes);
  t.last = Clock::now();
  XSelectInput(g_x.display, requestor, PropertyChangeMask);
  SetLongs(requestor, property, g_x.atoms.incr, {static_cast<long>(std::min<std::size_t>(t.data.size(), 0x7FFFFFFF))});
  g_x.transfers.push_back(std::move(t));
  return true;
}

// MULTIPLE: the requester's property lists (target, property) pairs; each
// pair it cannot have gets None for its property. A malformed list is
// refused as a whole.
bool AnswerMultiple(Window requestor, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* raw = nullptr;
  const long maxLongs = static_cast<long>(kMaxMultiplePairs * 2 + 1);
  if (XGetWindowProperty(g_x.display, requestor, property, 0, maxLongs, False, AnyPropertyType, &type, &format,
                         &items, &after, &raw) != Success)
    return false;
  std::vector<long> pairs;
  const bool usable = raw && after == 0 && UsablePairList(format, items);
  if (usable) pairs.assign(reinterpret_cast<const long*>(raw), reinterpret_cast<const long*>(raw) + items);
  if (raw) XFree(raw);
  if (!usable) return false;
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    const auto target = static_cast<Atom>(pairs[i]);
    const auto into = static_cast<Atom>(pairs[i + 1]);
    if (into == None || target == g_x.atoms.targets[TargetMultiple] || !Answer(requestor, target, into))
      pairs[i + 1] = None;
  }
  SetLongs(requestor, property, type, pairs);
  return true;
}

void HandleRequest(const XSelectionRequestEvent& r) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = r.display;
  reply.requestor = r.requestor;
  reply.selection = r.selection;
  reply.target = r.target;
  reply.time = r.time;
  reply.property = None;
  // A request from before the program took the selection is refused.
  const bool current = r.time == CurrentTime || g_x.ownedSince == CurrentTime || r.time >= g_x.ownedSince;
  if (r.selection == g_x.atoms.clipboard && r.owner == g_x.window && g_x.owned && current) {
    // Clients of old ask without a property: the target's name is used.
    const Atom property = r.property == None ? r.target : r.property;
    ErrorTrap trap;
    bool answered = false;
    if (r.target == g_x.atoms.targets[TargetMultiple])
      answered = r.property != None && AnswerMultiple(r.requestor, property);
    else
      answered = Answer(r.requestor, r.target, property);
    if (answered && !trap.Failed()) reply.property = property;
    // A transfer that failed to begin is no transfer.
    if (reply.property == None) {
      for (std::size_t i = g_x.transfers.size(); i-- > 0;)
        if (g_x.transfers[i].requestor == r.requestor && g_x.transfers[i].sent == 0) DropTransfer(i);
    }
  }
  ErrorTrap trap;
  XSendEvent(g_x.display, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
}

// The requester deleted the property: the next chunk, or the closing empty
// one.
void HandlePropertyDeleted(const XPropertyEvent& e) {
  for (std::size_t i = 0; i < g_x.transfers.size(); ++i) {
    Transfer& t = g_x.transfers[i];
    if (t.requestor != e.window || t.property != e.atom) continue;
    if (t.ended) {
      DropTransfer(i);
      return;
    }
    const std::size_t n = std::min(g_x.chunk, t.data.size() - t.sent);
    ErrorTrap trap;
    SetBytes(t.requestor, t.property, t.type, t.data.data() + t.sent, n);
    t.sent += n;
    t.ended = n == 0;
    t.last = Clock::now();
    if (trap.Failed()) DropTransfer(i);
    return;
  }
}

void Handle(const XEvent& e) {
  switch (e.type) {
    case SelectionRequest:
      HandleRequest(e.xselectionrequest);
      break;
    case SelectionClear:
      // Another program copied: what the program offered is no longer the
      // clipboard's.
      if (e.xselectionclear.window == g_x.window && e.xselectionclear.selection == g_x.atoms.clipboard) {
        g_x.owned = false;
        g_x.offer = Offer{};
      }
      break;
    case PropertyNotify:
      if (e.xproperty.state == PropertyDelete && e.xproperty.window != g_x.window) HandlePropertyDeleted(e.xproperty);
      break;
    default:
      break;
  }
}

void DropStalled() {
  const Clock::time_point now = Clock::now();
  for (std::size_t i = g_x.transfers.size(); i-- > 0;)
    if (now - g_x.transfers[i].last > kStalledTransfer) DropTransfer(i);
}

// Handles events until one matches, serving the rest; false when none
// matched before the deadline.
template <typename Match>
bool WaitFor(Match match, Clock::time_point deadline, XEvent* out) {
  for (;;) {
    while (XPending(g_x.display) > 0) {
      XNextEvent(g_x.display, out);
      if (match(*out)) return true;
      Handle(*out);
    }
    XFlush(g_x.display);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(g_x.display), POLLIN, 0};
    (void)poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000)));
  }
}

// The server's time now: the moment of an empty change to the own window.
Time ServerTime() {
  XChangeProperty(g_x.display, g_x.window, g_x.atoms.stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent e;
  const Atom stamp = g_x.atoms.stamp;
  const Window own = g_x.window;
  if (!WaitFor([&](const XEvent& x) { return x.type == PropertyNotify && x.xproperty.window == own && x.xproperty.atom == stamp; },
               Clock::now() + kReadWait, &e))
    return CurrentTime;
  return e.xproperty.time;
}

// Reads the own window's property whole and deletes it.
bool TakeProperty(Atom* type, int* format, std::string* bytes) {
  bytes->clear();
  long offset = 0;
  for (;;) {
    unsigned long items = 0, after = 0;
    unsigned char* raw = nullptr;
    const long chunkLongs = 1 << 18;  // 1 MB a step
    if (XGetWindowProperty(g_x.display, g_x.window, g_x.atoms.property, offset, chunkLongs, False, AnyPropertyType,
                           type, format, &items, &after, &raw) != Success)
      return false;
    const std::size_t unit = *format == 32 ? sizeof(long) : *format == 16 ? sizeof(short) : 1;
    bool fits = raw && bytes->size() + items * unit + after <= kMaxRead;
    if (fits) bytes->append(reinterpret_cast<const char*>(raw), items * unit);
    if (raw) XFree(raw);
    if (!fits && *type != None) {
      XDeleteProperty(g_x.display, g_x.window, g_x.atoms.property);
      return false;
    }
    if (after == 0 || *type == None) break;
    offset += chunkLongs;
  }
  XDeleteProperty(g_x.display, g_x.window, g_x.atoms.property);
  return *type != None;
}

}  // namespace

bool Start() {
  if (g_x.display) return true;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  Connection c;
  c.display = display;
  const int screen = DefaultScreen(display);
  c.window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, c.window, PropertyChangeMask);
  const char* names[] = {"CLIPBOARD", "CLIPBOARD_MANAGER", "SAVE_TARGETS", "INCR",
                         "ATOM_PAIR", "INTEGER",           "TOVANEL_CLIP", "TOVANEL_TIME"};
  Atom atoms[std::size(names)];
  XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
  c.atoms.clipboard = atoms[0];
  c.atoms.manager = atoms[1];
  c.atoms.saveTargets = atoms[2];
  c.atoms.incr = atoms[3];
  c.atoms.atomPair = atoms[4];
  c.atoms.integer = atoms[5];
  c.atoms.property = atoms[6];
  c.atoms.stamp = atoms[7];
  XInternAtoms(display, const_cast<char**>(kTargetNames), TargetCount, False, c.atoms.targets);
  c.chunk = ChunkBytes(XMaxRequestSize(display), XExtendedMaxRequestSize(display));
  g_x = std::move(c);
  XFlush(display);
  return true;
}

bool Active() { return g_x.display != nullptr; }

bool Own(Offer offer) {
  if (!g_x.display) return false;
  const Time now = ServerTime();
  XSetSelectionOwner(g_x.display, g_x.atoms.clipboard, g_x.window, now);
  g_x.owned = XGetSelectionOwner(g_x.display, g_x.atoms.clipboard) == g_x.window;
  g_x.ownedSince = now;
  g_x.offer = g_x.owned ? std::move(offer) : Offer{};
  return g_x.owned;
}

bool Owned() { return g_x.display && g_x.owned; }

bool Serving() { return g_x.display && (g_x.owned || !g_x.transfers.empty()); }

int ConnectionFd() { return g_x.display ? ConnectionNumber(g_x.display) : -1; }

void Serve() {
  if (!g_x.display) return;
  XEvent e;
  while (XPending(g_x.display) > 0) {
    XNextEvent(g_x.display, &e);
    Handle(e);
  }
  DropStalled();
  XFlush(g_x.display);
}

bool Read(const char* target, std::string* bytes) {
  bytes->clear();
  if (!g_x.display) return false;
  if (XGetSelectionOwner(g_x.display, g_x.atoms.clipboard) == None) return false;
  const Atom want = XInternAtom(g_x.display, target, False);
  XDeleteProperty(g_x.display, g_x.window, g_x.atoms.property);
  XConvertSelection(g_x.display, g_x.atoms.clipboard, want, g_x.atoms.property, g_x.window, CurrentTime);
  XEvent e;
  const Window own = g_x.window;
  const Atom clipboard = g_x.atoms.clipboard;
  if (!WaitFor([&](const XEvent& x) {
        return x.type == SelectionNotify && x.xselection.requestor == own && x.xselection.selection == clipboard;
      }, Clock::now() + kReadWait, &e))
    return false;
  if (e.xselection.property == None) return false;
  Atom type = None;
  int format = 0;
  if (!TakeProperty(&type, &format, bytes)) return false;
  if (type == g_x.atoms.incr) {
    // The owner sends it in chunks, each after the last was deleted; an
    // empty one ends it.
    bytes->clear();
    const Atom property = g_x.atoms.property;
    bool refused = false;
    for (;;) {
      if (!WaitFor([&](const XEvent& x) {
            return x.type == PropertyNotify && x.xproperty.window == own && x.xproperty.atom == property &&
                   x.xproperty.state == PropertyNewValue;
          }, Clock::now() + kReadWait, &e))
        return false;
      std::string chunk;
      if (!TakeProperty(&type, &format, &chunk)) return false;
      if (chunk.empty()) break;
      // A chunk of another type (an owner that sends what it has, whatever
      // was asked) or one too many is dropped, but the transfer is taken to
      // its end: an owner left waiting for the next deletion serves nobody.
      if (type != want || format != 8 || bytes->size() + chunk.size() > kMaxRead) refused = true;
      if (!refused) bytes->append(chunk);
    }
    if (refused) {
      bytes->clear();
      return false;
    }
  } else if (type != want || format != 8) {
    bytes->clear();
    return false;
  }
  DropTrailingZero(bytes);
  return true;
}

bool Bell() {
  if (!g_x.display) return false;
  XBell(g_x.display, 0);
  XFlush(g_x.display);
  return true;
}

void Stop() {
  if (!g_x.display) return;
  Serve();
  if (g_x.owned && XGetSelectionOwner(g_x.display, g_x.atoms.manager) != None) {
    // A clipboard manager keeps the data after the program ends: it is asked
    // to take the targets, and served while it does.
    std::vector<long> targets;
    for (Target t : OfferedTargets(g_x.offer))
      if (t != TargetTargets && t != TargetTimestamp && t != TargetMultiple)
        targets.push_back(static_cast<long>(g_x.atoms.targets[t]));
    SetLongs(g_x.window, g_x.atoms.property, XA_ATOM, targets);
    XConvertSelection(g_x.display, g_x.atoms.manager, g_x.atoms.saveTargets, g_x.atoms.property, g_x.window,
                      g_x.ownedSince);
    XEvent e;
    const Window own = g_x.window;
    const Atom manager = g_x.atoms.manager;
    const Clock::time_point deadline = Clock::now() + kManagerWait;
    WaitFor([&](const XEvent& x) {
      return x.type == SelectionNotify && x.xselection.requestor == own && x.xselection.selection == manager;
    }, deadline, &e);
  }
  XDestroyWindow(g_x.display, g_x.window);
  XCloseDisplay(g_x.display);
  g_x = Connection{};
}

}  // namespace plat::xclip
