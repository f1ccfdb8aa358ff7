// A clipboard manager for the Xvfb clipboard test: it owns
// CLIPBOARD_MANAGER and, asked to save the clipboard (SAVE_TARGETS), takes
// the rich text from the clipboard's owner, writes it to a file and ends.
// usage: clipboard_manager READY_FILE SAVED_FILE
// Ends with status 1 when nobody asked within 30 seconds or the data did not
// come.
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace {

Display* g_display = nullptr;

Atom A(const char* name) { return XInternAtom(g_display, name, False); }

// The next event, waiting up to the deadline.
bool Next(XEvent* e, std::chrono::steady_clock::time_point deadline) {
  while (XPending(g_display) == 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(g_display), POLLIN, 0};
    (void)poll(&fd, 1, static_cast<int>(left));
  }
  XNextEvent(g_display, e);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  g_display = XOpenDisplay(nullptr);
  if (!g_display) return 1;
  const Window window = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(g_display, A("CLIPBOARD_MANAGER"), window, CurrentTime);
  if (XGetSelectionOwner(g_display, A("CLIPBOARD_MANAGER")) != window) return 1;
  std::ofstream(argv[1]).put('\n');
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  XEvent e;
  while (Next(&e, deadline)) {
    if (e.type != SelectionRequest || e.xselectionrequest.target != A("SAVE_TARGETS")) continue;
    const XSelectionRequestEvent request = e.xselectionrequest;
    const Atom property = A("MANAGER_DATA");
    XConvertSelection(g_display, A("CLIPBOARD"), A("text/rtf"), property, window, CurrentTime);
    bool saved = false;
    while (!saved && Next(&e, deadline)) {
      if (e.type != SelectionNotify || e.xselection.requestor != window) continue;
      if (e.xselection.property == None) break;
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* raw = nullptr;
      if (XGetWindowProperty(g_display, window, property, 0, 1 << 16, True, AnyPropertyType, &type, &format, &items,
                             &after, &raw) == Success && raw && format == 8) {
        std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(raw),
                                                       static_cast<std::streamsize>(items));
        saved = true;
      }
      if (raw) XFree(raw);
      break;
    }
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.property = saved ? request.property : None;
    reply.time = request.time;
    XSendEvent(g_display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(g_display);
    XCloseDisplay(g_display);
    return saved ? 0 : 1;
  }
  return 1;
}
