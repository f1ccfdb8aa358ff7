// The message queue and its loop, key translation, the quit request and
// accelerator tables.
#include <algorithm>
#include <array>
#include <new>
#include <thread>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/resources.h"
#include "platform/window/window_internal.h"

namespace plat {

struct AcceleratorTable {
  std::vector<AcceleratorEntry> entries;
};

namespace wm {

namespace {

// QueueMessage refuses to post once this many messages are waiting, so a flood of posts fails
// instead of growing the queue without limit.
constexpr std::size_t kMaxQueued = 65536;
// The most entries a table may hold, whether it is built from an array or loaded from a resource.
constexpr int32_t kMaxAccelerators = 4096;

// A null window accepts every message, including ones with no window. A non-null window rejects
// windowless messages and keeps only those whose window passes IsWithin. first and last both 0
// means any message; otherwise the range is inclusive, so first 5 and last 5 match only message 5.
bool Matches(const Message& m, const PlatWindow* window, uint32_t first, uint32_t last) {
  if (window && !(m.window && IsWithin(m.window, window))) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

// A window waiting to be painted: windows behind before those in front,
// parents before children.
PlatWindow* FindInTree(PlatWindow* w, const PlatWindow* filter) {
  // A hidden window hides its whole subtree, so its children are never searched.
  if (!(w->style & WinStyleVisible)) return nullptr;
  // A window that is being destroyed is skipped, but its children are still searched.
  if (w->hasUpdate && !w->destroying && (!filter || IsWithin(w, filter))) return w;
  for (PlatWindow* c : w->children) {
    if (PlatWindow* p = FindInTree(c, filter)) return p;
  }
  return nullptr;
}

// The first match in topLevels order wins, so each call yields at most one window to paint.
PlatWindow* FindPaintWindow(const PlatWindow* filter) {
  for (PlatWindow* t : TheWorld().topLevels) {
    if (PlatWindow* p = FindInTree(t, filter)) return p;
  }
  return nullptr;
}

// The time, pointer position and key state are taken when the message is queued, not when it is
// retrieved.
Message MakeMessage(PlatWindow* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const World& W = TheWorld();
  return Message{w, message, wParam, lParam, Now(), W.pointerX, W.pointerY, W.keyState};
}

// The character a key-down makes, 0 for none: letters by Shift, digits,
// space and the control keys; Ctrl+letter gives the control codes 1..26.
char16_t KeyCharacter(uint32_t key, uint32_t keyState) {
  // Alt combinations make no character, so they reach accelerators only as key-downs.
  if (keyState & KeyStateAlt) return 0;
  const bool shift = (keyState & KeyStateShift) != 0;
  if (keyState & KeyStateControl) {
    // For example, Ctrl+C gives 'C' - 'A' + 1 = 3.
    if (key >= 'A' && key <= 'Z') return static_cast<char16_t>(key - 'A' + 1);
    return 0;
  }
  // Letter keys arrive as upper-case codes, and adding 32 gives the lower case, so 'A' becomes
  // 'a'.
  if (key >= 'A' && key <= 'Z') return static_cast<char16_t>(shift ? key : key + 32);
  if (key >= '0' && key <= '9') {
    // Indexed by the digit: Shift+'1' gives kShifted[1], which is '!'.
    static const char16_t kShifted[] = u")!@#$%^&*(";
    return shift ? kShifted[key - '0'] : static_cast<char16_t>(key);
  }
  switch (key) {
    case KeySpace: return u' ';
    case KeyEnter: return 13;
    case KeyBackspace: return 8;
    case KeyTab: return 9;
    case KeyEscape: return 27;
    default: return 0;
  }
}

// Deadlines that have passed become messages, in the order they fell due.
void QueueDueDeadlines() {
  auto& d = TheWorld().deadlines;
  if (d.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  // Entries not yet due move to the front in their original order, and the due ones collect at the
  // tail from `due` onwards.
  const auto due = std::stable_partition(d.begin(), d.end(), [&](const Deadline& x) { return x.at > now; });
  // The sort is stable, so deadlines due at the same moment keep the order in which they were set.
  std::stable_sort(due, d.end(), [](const Deadline& a, const Deadline& b) { return a.at < b.at; });
  // Each deadline becomes its message, with the deadline's id as wParam.
  for (auto it = due; it != d.end(); ++it) QueueMessage(it->window, it->message, it->id, 0);
  // Fired deadlines are removed, so a deadline fires once.
  d.erase(due, d.end());
}

}  // namespace

// Milliseconds since StartScreen set startTime, cut to 32 bits, so the value wraps after about
// 49.7 days.
uint32_t Now() {
  const auto elapsed = std::chrono::steady_clock::now() - TheWorld().startTime;
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// Appends at the back. Returns false when the queue is at kMaxQueued or the allocation fails.
bool QueueMessage(PlatWindow* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  World& W = TheWorld();
  if (W.queue.size() >= kMaxQueued) return false;
  try {
    W.queue.push_back(MakeMessage(w, message, wParam, lParam));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Only messages and deadlines addressed to exactly this window are removed; those of its children
// stay.
void PurgeMessages(const PlatWindow* w) {
  auto& q = TheWorld().queue;
  q.erase(std::remove_if(q.begin(), q.end(), [&](const Message& m) { return m.window == w; }), q.end());
  auto& d = TheWorld().deadlines;
  d.erase(std::remove_if(d.begin(), d.end(), [&](const Deadline& x) { return x.window == w; }), d.end());
}

void CancelDeadline(PlatWindow* w, uint32_t id) {
  auto& d = TheWorld().deadlines;
  d.erase(std::remove_if(d.begin(), d.end(), [&](const Deadline& x) { return x.window == w && x.id == id; }),
          d.end());
}

// Setting an id that is already pending restarts it rather than adding a second deadline. A window
// that is not live gets none.
void SetDeadline(PlatWindow* w, uint32_t id, uint32_t delayMs, uint32_t message) {
  if (!Live(w)) return;
  CancelDeadline(w, id);
  try {
    TheWorld().deadlines.push_back(
        {w, id, std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), message});
  } catch (const std::bad_alloc&) {
    // The moment passes unnoticed: what waited for it (a tip) does not show.
  }
}

namespace {
// Empty slots are null. Sources are added into the first free slot.
std::array<const LoopSource*, kMaxLoopSources> g_loopSources{};
// A source of several that is waited on cannot see the others' work: the
// wait is cut into slices this long.
constexpr auto kSharedWaitSlice = std::chrono::milliseconds(50);
}  // namespace

// Adding a source that is already present succeeds without a duplicate. The call returns false
// only when every slot is taken.
bool AddLoopSource(const LoopSource* source) {
  for (const LoopSource*& s : g_loopSources) {
    if (s == source) return true;
    if (!s) {
      s = source;
      return true;
    }
  }
  return false;
}

// Every source is served on each call, not only up to the first that has work. The result is true
// if any of them did some work.
bool ServeLoopSource() {
  bool served = false;
  for (const LoopSource* s : g_loopSources)
    if (s && s->serve()) served = true;
  return served;
}

// Only the first listening source blocks. With no listener, the call simply sleeps, and a zero or
// negative limit returns at once.
void WaitForLoopSource(std::chrono::steady_clock::duration limit) {
  const LoopSource* waiter = nullptr;
  int listening = 0;
  for (const LoopSource* s : g_loopSources) {
    if (s && s->listening()) {
      ++listening;
      if (!waiter) waiter = s;
    }
  }
  if (waiter) {
    if (listening > 1) limit = std::min<std::chrono::steady_clock::duration>(limit, kSharedWaitSlice);
    waiter->wait(limit);
  } else if (limit > limit.zero()) {
    std::this_thread::sleep_for(limit);
  }
}

bool LoopSourceListening() {
  return std::any_of(g_loopSources.begin(), g_loopSources.end(),
                     [](const LoopSource* s) { return s && s->listening(); });
}

void StopLoopSource() {
  for (const LoopSource* s : g_loopSources)
    if (s) s->stop();
}

// Returns -1 when no deadline is set. The ceiling keeps a deadline 0.3 ms away at 1 rather than 0,
// so the wait does not spin. An overdue deadline gives 0, and a very distant one is capped at
// INT32_MAX.
int32_t MsUntilDeadline() {
  const auto& d = TheWorld().deadlines;
  if (d.empty()) return -1;
  auto next = d.front().at;
  for (const Deadline& x : d) next = std::min(next, x.at);
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now()).count();
  return static_cast<int32_t>(std::clamp<int64_t>(left, 0, INT32_MAX));
}

bool NextModalMessage(Message* msg) {
  const int32_t r = NextMessage(msg, nullptr, 0, 0);
  // A quit seen inside a modal loop is requested again with the same code, so the outer loop also
  // ends.
  if (r == 0) RequestQuit(static_cast<int32_t>(static_cast<intptr_t>(msg->wParam)));
  // True only for an ordinary message; both the quit (0) and a failure (-1) give false.
  return r > 0;
}

}  // namespace wm

using namespace wm;

intptr_t SendToWindow(Window w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  intptr_t result = 0;
  // The result stays 0 unless CallProc writes it.
  CallProc(w, message, wParam, lParam, &result);
  return result;
}

bool PostToWindow(Window w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // A null window is allowed and posts a windowless message. A window that is dead or being
  // destroyed is refused.
  if (w && (!Live(w) || w->destroying)) return false;
  return QueueMessage(w, message, wParam, lParam);
}

// Precedence is queued messages first, then a pending quit, then a paint. Paint is made up on
// demand and never queued, so it comes back until the window's update region is cleared.
bool PollMessage(Message* msg, Window window, uint32_t first, uint32_t last, bool remove) {
  World& W = TheWorld();
  if (!msg) return false;
  CollectGraveyard();
  if (window && !Live(window)) return false;
  // Due deadlines join the queue before the scan, so they take their turn among the other
  // messages.
  QueueDueDeadlines();
  for (auto it = W.queue.begin(); it != W.queue.end(); ++it) {
    if (!Matches(*it, window, first, last)) continue;
    *msg = *it;
    // The iterator is invalid after the erase, which is why the function returns at once.
    if (remove) W.queue.erase(it);
    return true;
  }
  if (W.quitPending) {
    *msg = MakeMessage(nullptr, MsgQuit, static_cast<uintptr_t>(static_cast<intptr_t>(W.quitCode)), 0);
    // A peek without removal leaves the quit pending for the next call.
    if (remove) W.quitPending = false;
    return true;
  }
  // Paint is offered only when no range is given or the range includes MsgPaint.
  const bool paintWanted = (first == 0 && last == 0) || (MsgPaint >= first && MsgPaint <= last);
  if (paintWanted) {
    if (PlatWindow* p = FindPaintWindow(window)) {
      *msg = MakeMessage(p, MsgPaint, 0, 0);
      return true;
    }
  }
  return false;
}

// Blocks until a message arrives. Returns 1 for a message, 0 for the quit, and -1 for a null msg,
// no screen, a dead filter window or a failed wait.
int32_t NextMessage(Message* msg, Window window, uint32_t first, uint32_t last) {
  World& W = TheWorld();
  if (!msg) return -1;
  for (;;) {
    if (PollMessage(msg, window, first, last, true)) return msg->message == MsgQuit ? 0 : 1;
    if (!W.started) return -1;
    if (window && !Live(window)) return -1;
    // After a source has done work, the queue is polled again before any waiting.
    if (ServeLoopSource()) continue;  // other copies are served before the loop waits
    if (W.backend == ScreenSdl) {
      // The latest picture is presented before blocking, so the screen is current while the loop
      // waits.
      if (W.changed) SdlPresent();
      // The wait is bounded by the next deadline, so timers fire on time.
      if (!SdlWaitAndDispatch(MsUntilDeadline())) return -1;
    } else if (!HeadlessIdle()) {
      return -1;
    }
  }
}

intptr_t DeliverMessage(const Message* msg) {
  if (!msg || !Live(msg->window)) return 0;
  PlatWindow* w = msg->window;
  Hold hold(w);
  // StartPaint and ValidateWindowRect both bump paintServed, so an unchanged count means the
  // handler did neither.
  const uint32_t served = w->paintServed;
  const intptr_t r = SendToWindow(w, msg->message, msg->wParam, msg->lParam);
  // A paint handler that never began painting would be asked again at once,
  // forever; the platform takes its answer as done.
  if (msg->message == MsgPaint && Live(w) && w->paintServed == served) ValidateWindowRect(w, nullptr);
  return r;
}

bool PostCharacterMessage(const Message* msg) {
  if (!msg || msg->message != MsgKeyDown || !Live(msg->window)) return false;
  // Key-downs flagged KeyFlagTextFollows produce no character here.
  if (static_cast<uintptr_t>(msg->lParam) & KeyFlagTextFollows) return false;
  uint32_t keyState = msg->keyState;
  if (static_cast<uintptr_t>(msg->lParam) & KeyFlagAlt) keyState |= KeyStateAlt;
  // Key codes above 0xFFFF make no character.
  const char16_t c = msg->wParam <= 0xFFFF ? KeyCharacter(static_cast<uint32_t>(msg->wParam), keyState) : 0;
  if (c == 0) return false;
  World& W = TheWorld();
  // Ahead of everything else, so the character follows its key-down at once.
  try {
    Message m = *msg;
    m.message = MsgChar;
    m.wParam = c;
    // The copy clears the flag, so the character message never carries KeyFlagTextFollows.
    m.lParam = msg->lParam & ~static_cast<intptr_t>(KeyFlagTextFollows);
    W.queue.push_front(m);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// A later request overwrites the code. The request stays pending until PollMessage removes the
// quit message.
void RequestQuit(int32_t code) {
  World& W = TheWorld();
  W.quitPending = true;
  W.quitCode = code;
}

// ---- Accelerators -------------------------------------------------------------------------

AcceleratorTable* MakeAcceleratorTable(const AcceleratorEntry* entries, int32_t count) {
  // A count of 0 with null entries gives an empty table. A negative count or one above
  // kMaxAccelerators gives null.
  if (count < 0 || count > kMaxAccelerators || (count > 0 && !entries)) return nullptr;
  auto* t = new (std::nothrow) AcceleratorTable;
  if (!t) return nullptr;
  try {
    // The entries are copied, so the caller's array need not outlive the table.
    t->entries.assign(entries, entries + count);
  } catch (const std::bad_alloc&) {
    delete t;
    return nullptr;
  }
  return t;
}

AcceleratorTable* LoadAcceleratorTable(uint16_t id) {
  const ResourceHandle h = FindProgramResource(ResTypeAccelerator, id);
  const uint8_t* data = LoadProgramResource(h);
  const uint32_t size = ResourceSize(h);
  // Each entry takes 8 bytes: little-endian 16-bit flags, key and command at offsets 0, 2 and 4;
  // bytes 6 and 7 are not read. Data shorter than one entry fails.
  if (!data || size < 8) return nullptr;
  // A flag bit outside this mask rejects the whole resource.
  constexpr uint16_t kKnown = AccelVirtualKey | 0x02 | AccelShift | AccelControl | AccelAlt | AccelLast;
  std::vector<AcceleratorEntry> entries;
  try {
    for (uint32_t at = 0; at + 8 <= size && entries.size() < kMaxAccelerators; at += 8) {
      auto word = [&](uint32_t o) { return ReadLe16(data + at + o); };
      const uint16_t flags = word(0);
      if (flags & ~kKnown) return nullptr;
      // AccelLast is stripped, so the stored flags hold only the bits used for matching.
      entries.push_back({static_cast<uint16_t>(flags & ~AccelLast), word(2), word(4)});
      // The table ends at the first entry flagged last, and any later bytes are ignored. For
      // example, 24 bytes with last set on the second entry give a table of 2 entries.
      if (flags & AccelLast) return MakeAcceleratorTable(entries.data(), static_cast<int32_t>(entries.size()));
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return nullptr;  // no entry marked last: the table is cut short
}

void FreeAcceleratorTable(AcceleratorTable* table) { delete table; }

bool ApplyAccelerators(Window window, const AcceleratorTable* table, const Message* msg) {
  // Nothing matches for a window whose enabled chain fails.
  if (!table || !msg || !Live(window) || !EnabledChain(window)) return false;
  const bool keyDown = msg->message == MsgKeyDown;
  if (!keyDown && msg->message != MsgChar) return false;
  uint32_t keyState = msg->keyState;
  if (static_cast<uintptr_t>(msg->lParam) & KeyFlagAlt) keyState |= KeyStateAlt;
  for (const AcceleratorEntry& e : table->entries) {
    const bool virtualKey = (e.flags & AccelVirtualKey) != 0;
    // Virtual-key entries match key-downs by key code; the other entries match MsgChar by
    // character code.
    if (virtualKey != keyDown || msg->wParam != e.key) continue;
    const bool alt = (keyState & KeyStateAlt) != 0;
    if (alt != ((e.flags & AccelAlt) != 0)) continue;
    // Ctrl and Shift are compared only for virtual keys, because for characters Shift is already
    // part of the character.
    if (virtualKey) {
      if (((keyState & KeyStateControl) != 0) != ((e.flags & AccelControl) != 0)) continue;
      if (((keyState & KeyStateShift) != 0) != ((e.flags & AccelShift) != 0)) continue;
    }
    // The first matching entry wins and is sent synchronously as MsgCommand, with e.command packed
    // together with CommandFromAccelerator.
    SendToWindow(window, MsgCommand, static_cast<uintptr_t>(PackWords(e.command, CommandFromAccelerator)), 0);
    return true;
  }
  return false;
}

}  // namespace plat
