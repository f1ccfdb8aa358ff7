// Another program for the Xvfb clipboard test, one that asks for several
// targets at once (MULTIPLE): a good pair list gets each target it can and
// None for the rest; malformed lists are refused, and the owner still
// answers afterwards.
// usage: clipboard_multiple RTF_FILE   (the rich text the owner offers)
// Prints "ok", or what went wrong and ends with status 1.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

Display* g_display = nullptr;
Window g_window = 0;

Atom A(const char* name) { return XInternAtom(g_display, name, False); }

// Asks CLIPBOARD for MULTIPLE with the list in `property`; the property of
// the answer (None: refused), or false when no answer came.
bool AskMultiple(Atom property, Atom* answered) {
  XConvertSelection(g_display, A("CLIPBOARD"), A("MULTIPLE"), property, g_window, CurrentTime);
  XFlush(g_display);
  for (int waited = 0; waited < 50; ++waited) {
    while (XPending(g_display) > 0) {
      XEvent e;
      XNextEvent(g_display, &e);
      if (e.type == SelectionNotify && e.xselection.requestor == g_window) {
        *answered = e.xselection.property;
        return true;
      }
    }
    pollfd fd{ConnectionNumber(g_display), POLLIN, 0};
    (void)poll(&fd, 1, 100);
  }
  return false;
}

bool Property(Atom property, Atom* type, int* format, std::vector<unsigned char>* bytes,
              std::vector<long>* longs) {
  unsigned long items = 0, after = 0;
  unsigned char* raw = nullptr;
  if (XGetWindowProperty(g_display, g_window, property, 0, 1 << 16, False, AnyPropertyType, type, format, &items,
                         &after, &raw) != Success || !raw)
    return false;
  if (*format == 8) bytes->assign(raw, raw + items);
  if (*format == 32) longs->assign(reinterpret_cast<long*>(raw), reinterpret_cast<long*>(raw) + items);
  XFree(raw);
  return true;
}

int Fail(const char* what) {
  std::printf("FAIL: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: clipboard_multiple RTF_FILE");
  std::ifstream in(argv[1], std::ios::binary);
  const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  g_display = XOpenDisplay(nullptr);
  if (!g_display) return Fail("no display");
  g_window = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), 0, 0, 1, 1, 0, 0, 0);
  const Atom list = A("PROBE_LIST"), pairType = A("ATOM_PAIR");

  // An odd count of atoms, then bytes instead of atoms: both refused.
  const long odd[] = {static_cast<long>(A("text/rtf")), static_cast<long>(A("PROBE_A")),
                      static_cast<long>(A("UTF8_STRING"))};
  XChangeProperty(g_display, g_window, list, pairType, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(odd), 3);
  Atom answered = 0;
  if (!AskMultiple(list, &answered)) return Fail("no answer to an odd pair list");
  if (answered != None) return Fail("an odd pair list was not refused");
  const char bytes[] = "text/rtf PROBE_A";
  XChangeProperty(g_display, g_window, list, pairType, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes), sizeof bytes);
  if (!AskMultiple(list, &answered)) return Fail("no answer to a list of bytes");
  if (answered != None) return Fail("a list of bytes was not refused");
  XDeleteProperty(g_display, g_window, list);
  if (!AskMultiple(list, &answered)) return Fail("no answer without a list");
  if (answered != None) return Fail("a missing list was not refused");

  // A good list: the rich text, a target nobody offers, MULTIPLE itself, and
  // the time of ownership.
  const long pairs[] = {static_cast<long>(A("text/rtf")),       static_cast<long>(A("PROBE_A")),
                        static_cast<long>(A("PROBE_NO_SUCH")),  static_cast<long>(A("PROBE_B")),
                        static_cast<long>(A("MULTIPLE")),       static_cast<long>(A("PROBE_C")),
                        static_cast<long>(A("TIMESTAMP")),      static_cast<long>(A("PROBE_D"))};
  XChangeProperty(g_display, g_window, list, pairType, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(pairs), 8);
  if (!AskMultiple(list, &answered)) return Fail("no answer to a good pair list");
  if (answered != list) return Fail("a good pair list was refused");
  Atom type = 0;
  int format = 0;
  std::vector<unsigned char> data;
  std::vector<long> result;
  if (!Property(list, &type, &format, &data, &result) || format != 32 || result.size() != 8)
    return Fail("the pair list did not come back whole");
  if (result[1] != static_cast<long>(A("PROBE_A")) || result[3] != None || result[5] != None ||
      result[7] != static_cast<long>(A("PROBE_D")))
    return Fail("the pair list does not say which targets were answered");
  data.clear();
  if (!Property(A("PROBE_A"), &type, &format, &data, &result) || format != 8 || type != A("text/rtf") ||
      std::string(data.begin(), data.end()) != rtf)
    return Fail("the rich text differs");
  result.clear();
  if (!Property(A("PROBE_D"), &type, &format, &data, &result) || format != 32 || result.size() != 1 ||
      result[0] == 0)
    return Fail("no time of ownership");
  XCloseDisplay(g_display);
  std::printf("ok\n");
  return 0;
}
