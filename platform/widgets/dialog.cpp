// Modal dialogs: the dialog window with its controls in dialog units, the
// caption's OK button, and the modal loop. The template bytes are
// platform/base/dialog_records.cpp's.
#include <algorithm>

#include "platform/base/resources.h"
#include "platform/graphics/graphics_internal.h"
#include "platform/widgets/controls_internal.h"
#include "platform/widgets/dialog.h"

namespace plat {

namespace {

using namespace wm;

// RunOf treats a window as a dialog only when its class name matches this one, so the window data
// of any other class is never read as a DialogRun.
constexpr char16_t kDialogClass[] = u"plat.Dialog";
// TemplateFont puts this face in place of an empty name or the name "System".
constexpr char16_t kUiFace[] = u"DejaVu Sans";
constexpr int32_t kPixelsPerInch = kScreenPixelsPerInch;
// Used when the template does not set its own font, or sets a point size of 0.
constexpr uint16_t kDefaultPointSize = 8;
constexpr int32_t kOkWidth = 30;  // the caption's OK button
constexpr int32_t kOkInset = 3;
// DecorateCaption fills the unpressed button's inside with this colour and, when pressed, draws
// the label in it on white.
constexpr uint32_t kCaptionPixel = 0x1E3C78;  // the active caption's, which the button sits on

// Lives on RunDialog's stack; the dialog window's data points at it from MsgCreate onwards, and
// RunDialog disposes the window before returning, so RunOf only finds it while the dialog runs.
struct DialogRun {
  DialogProc proc;
  intptr_t result;
  // Set by EndDialog; the modal loop checks it after each message it delivers.
  bool ended;
  bool captionOk;
  bool okPressed;
  Font* font;  // owned
  // Pixels of one character cell from BaseUnitsOf; PixelsX and PixelsY divide them by 4 and 8.
  int32_t baseX, baseY;
};

// ---- Fonts and units -------------------------------------------------------------

Font* TemplateFont(const DialogTemplate& t) {
  FontDescription desc{};
  // The template's face and size are only read when DlgStyleSetFont is set.
  std::u16string face = (t.style & DlgStyleSetFont) ? t.fontName : u"";
  if (face.empty() || face == u"System") face = kUiFace;  // the platform's UI face
  // Names longer than 31 code units are cut short.
  std::copy_n(face.begin(), std::min<std::size_t>(face.size(), 31), desc.faceName);
  // Half an inch is added before dividing so the size rounds to the nearest pixel: 8 points at 96
  // pixels an inch gives (768 + 36) / 72 = 11, so the height is -11.
  const int32_t points = (t.style & DlgStyleSetFont) && t.pointSize ? t.pointSize : kDefaultPointSize;
  desc.height = -((points * kPixelsPerInch + 36) / 72);
  return CreateFontFromDescription(&desc);
}

// The average width of the 52 letters, rounded half up: an extent of 338 gives 338 / 26 = 13 and
// (13 + 1) / 2 = 7. The height is the font's. Both are at least 1, so the unit conversions never
// collapse to zero.
void BaseUnitsOf(Font* font, int32_t* baseX, int32_t* baseY) {
  static const char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // A memory context with no surface, used only to measure.
  DeviceContext* dc = CreateMemoryDC(nullptr);
  SelectFont(dc, ctl::FontOrSystem(font));
  Size size{};
  GetTextExtent(dc, kAlphabet, 52, &size);
  TextMetrics tm{};
  GetTextMetrics(dc, &tm);
  DeleteDC(dc);
  *baseX = std::max(1, (size.cx / 26 + 1) / 2);
  *baseY = std::max(1, tm.height);
}

// Dialog units to pixels: a quarter of the base width, an eighth of the base height.
int32_t PixelsX(const DialogRun& run, int32_t units) { return units * run.baseX / 4; }
// Integer division truncates: with baseX 6, 50 units is 300 / 4 = 75 pixels; with baseY 13, 20
// units is 260 / 8 = 32.
int32_t PixelsY(const DialogRun& run, int32_t units) { return units * run.baseY / 8; }

DialogRun* RunOf(Window w) {
  if (!Live(w) || !w->cls || w->cls->name != kDialogClass) return nullptr;
  // The DialogRun pointer stored by DialogWindowProc at MsgCreate.
  return reinterpret_cast<DialogRun*>(w->data);
}

// ---- The caption's OK button -------------------------------------------------------

Rect OkRect(const PlatWindow* w) {  // window coordinates
  // Window coordinates: the button sits inside the border, kOkInset from the right and from the
  // caption's top and bottom.
  const int32_t b = (w->style & WinStyleBorder) ? kBorderWidth : 0;
  const int32_t right = (w->rect.right - w->rect.left) - b - kOkInset;
  // With no border and a window 240 wide: right 237, left 207, top 3, bottom kCaptionHeight - 3.
  return Rect{right - kOkWidth, b + kOkInset, right, b + kCaptionHeight - kOkInset};
}

// The frame is the compositor's; the button is drawn over it whenever the
// frame was marked for redrawing, which only happens while a message is
// handled, so the dialog's procedure wrapper redraws it before the screen is
// composed again.
void DecorateCaption(PlatWindow* w, DialogRun* run) {
  // Drawn only when the frame was just repainted; otherwise the button already on the frame is
  // still current.
  if (!run->captionOk || !w->frameDirty || !w->frame.pixels) return;
  // Every caption bit must be set, as in RunDialog's height calculation.
  if ((w->style & WinStyleCaption) != WinStyleCaption) return;
  // The frame is redrawn first so the button lands on a fresh caption.
  DrawFrame(w);
  Surface* s = &w->frame;
  const Rect r = OkRect(w);
  // A one-pixel white outline; the inside is caption-coloured, or white while pressed, with the
  // label in the opposite colour.
  gfx::FillPixels(s, r, 0xFFFFFF);
  gfx::FillPixels(s, Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
                  run->okPressed ? 0xFFFFFF : kCaptionPixel);
  DeviceContext* dc = CreateSurfaceDC(s);
  if (dc) {
    if (Font* font = CaptionFont()) SelectFont(dc, font);
    SetBackMode(dc, BackTransparent);
    SetTextColour(dc, gfx::FromPixel(run->okPressed ? kCaptionPixel : 0xFFFFFF));
    DrawTextInRect(dc, u"OK", 2, &r, DtCenter | DtVCenter | DtSingleLine | DtNoPrefix);
    DeleteDC(dc);
  }
  MarkChanged();
}

bool OnOk(PlatWindow* w, intptr_t lParam) {
  int32_t ox = 0, oy = 0;
  ScreenOrigin(w, &ox, &oy);
  // lParam carries screen coordinates as signed words; subtracting the window's screen origin
  // turns them into window coordinates for OkRect.
  const int32_t x = SignedLowWord(static_cast<uintptr_t>(lParam)) - ox;
  const int32_t y = SignedHighWord(static_cast<uintptr_t>(lParam)) - oy;
  return gfx::Contains(OkRect(w), x, y);
}

void SetOkPressed(PlatWindow* w, DialogRun* run, bool pressed) {
  // Only a real change marks the frame, so DecorateCaption redraws the button at the end of the
  // current message.
  if (run->okPressed == pressed) return;
  run->okPressed = pressed;
  w->frameDirty = true;
}

// ---- The dialog window -------------------------------------------------------------

void MoveFocus(PlatWindow* dialog, int32_t step) {
  // Tab stops in child order, leaving out hidden and disabled controls.
  std::vector<PlatWindow*> stops;
  for (PlatWindow* c : dialog->children) {
    if ((c->style & WinStyleTabStop) && (c->style & WinStyleVisible) && !(c->style & WinStyleDisabled)) stops.push_back(c);
  }
  if (stops.empty()) return;
  const auto at = std::find(stops.begin(), stops.end(), TheWorld().focus);
  const auto n = static_cast<int32_t>(stops.size());
  // When the focus is on none of them, the first stop gets it whichever way Tab went; otherwise
  // the step wraps, so Shift+Tab from the first of 3 goes to (0 - 1 + 3) % 3 = 2.
  const int32_t i = at == stops.end() ? 0 : (static_cast<int32_t>(at - stops.begin()) + step + n) % n;
  SetFocusWindow(stops[static_cast<std::size_t>(i)]);
}

// A multi-line edit keeps Enter for itself; elsewhere Enter is the dialog's OK.
bool TakesEnter(const PlatWindow* focus) {
  // The focus must be an edit control with EditMultiLine.
  return Live(focus) && focus->cls && focus->cls->name == kEditClass && (focus->style & EditMultiLine);
}

intptr_t DialogDefault(PlatWindow* w, DialogRun* run, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case MsgClose:
      // Closing becomes a posted CommandCancel for the dialog procedure; returning here keeps
      // DefaultWindowProc from handling the close itself.
      PostToWindow(w, MsgCommand, CommandCancel, 0);
      return 0;
    case MsgFrameStylusDown:
      // A press counts only on the caption and inside the OK rectangle.
      if (run->captionOk && wParam == FrameHitCaption && OnOk(w, lParam)) SetOkPressed(w, run, true);
      break;
    case MsgFrameStylusMove:
      // While pressed, the button looks pressed only as long as the stylus stays over it.
      if (run->okPressed) SetOkPressed(w, run, OnOk(w, lParam));
      break;
    case MsgFrameStylusUp:
      if (run->okPressed) {
        SetOkPressed(w, run, false);
        // The release always clears the pressed look, but CommandOk is posted only when it happens
        // over the button. The stylus messages still reach DefaultWindowProc through the break.
        if (OnOk(w, lParam)) PostToWindow(w, MsgCommand, CommandOk, 0);
      }
      break;
    default:
      break;
  }
  return DefaultWindowProc(w, message, wParam, lParam);
}

intptr_t DialogWindowProc(Window w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // createParam is RunDialog's DialogRun; until it is stored, messages get only the default
  // handling.
  if (message == MsgCreate) {
    const auto* ci = reinterpret_cast<const CreationInfo*>(lParam);
    SetWindowData(w, reinterpret_cast<intptr_t>(ci ? ci->createParam : nullptr));
  }
  DialogRun* run = reinterpret_cast<DialogRun*>(WindowData(w));
  if (!run) return DefaultWindowProc(w, message, wParam, lParam);
  // Holding w lets Live(w) be asked after the procedure, which may destroy the dialog.
  Hold hold(w);
  intptr_t r = run->proc ? run->proc(w, message, wParam, lParam) : 0;
  // Default handling runs only when the procedure returned 0, never for MsgInitDialog, whose
  // return value is the focus request.
  if (message != MsgInitDialog && r == 0 && Live(w)) r = DialogDefault(w, run, message, wParam, lParam);
  // After every message, because the frame is only marked for redrawing while a message is being
  // handled.
  if (Live(w)) DecorateCaption(w, run);
  return r;
}

PlatWindow* MakeControl(PlatWindow* dialog, const DialogItemTemplate& item, DialogRun* run) {
  const char16_t* cls = item.className.c_str();
  // A known class code picks a built-in control class; any other code keeps the template's class
  // name.
  switch (item.classCode) {
    case DlgClassButton: cls = kButtonClass; break;
    case DlgClassStatic: cls = kStaticClass; break;
    case DlgClassEdit: cls = kEditClass; break;
    case DlgClassList: cls = kListBoxClass; break;
    default: break;
  }
  ControlInit init{item.textResource};
  WindowDescription desc{};
  desc.exStyle = item.exStyle;
  desc.className = cls;
  // With a text resource the title starts empty and the resource id reaches the control through
  // init.
  desc.title = item.textResource ? u"" : item.text.c_str();
  // Always a child of the dialog, never a pop-up, whatever the template says.
  desc.style = (item.style | WinStyleChild) & ~WinStylePopup;
  desc.x = PixelsX(*run, item.x);
  desc.y = PixelsY(*run, item.y);
  desc.width = PixelsX(*run, item.cx);
  desc.height = PixelsY(*run, item.cy);
  desc.parent = dialog;
  desc.id = item.id;
  desc.createParam = &init;
  PlatWindow* c = OpenWindow(&desc);
  // Every control draws with the dialog's font; the dialog keeps ownership and deletes it after
  // disposing the window.
  if (c) SendToWindow(c, MsgSetFont, reinterpret_cast<uintptr_t>(run->font), 0);
  return c;
}

}  // namespace

// ---- Running ------------------------------------------------------------------------------

intptr_t RunDialog(const DialogTemplate* tmpl, Window owner, DialogProc proc, intptr_t param) {
  World& W = TheWorld();
  // Returns -1 before anything is made, so the owner is left as it was.
  if (!W.started || !tmpl || !ValidDialogTemplate(*tmpl) || !EnsureControlClasses()) return -1;
  WindowClassDescription cls{kDialogClass, 0, DialogWindowProc, 0, GetStockBrush(StockWhiteBrush)};
  AddWindowClass(&cls);  // already there after the first dialog

  DialogRun run{};
  run.proc = proc;
  run.captionOk = (tmpl->exStyle & DlgExCaptionOk) != 0;
  run.font = TemplateFont(*tmpl);
  BaseUnitsOf(run.font, &run.baseX, &run.baseY);

  // Created hidden; it is shown only after MsgInitDialog, if the template asks for it.
  const uint32_t style = (tmpl->style | WinStylePopup) & ~(WinStyleChild | WinStyleVisible);
  const int32_t b = (style & WinStyleBorder) ? 2 * kBorderWidth : 0;
  const int32_t cap = (style & WinStyleCaption) == WinStyleCaption ? kCaptionHeight : 0;
  // The client size in units plus both borders and the caption: 160 units at baseX 6 is 240
  // pixels, plus 2 * kBorderWidth.
  const int32_t width = PixelsX(run, tmpl->cx) + b, height = PixelsY(run, tmpl->cy) + b + cap;

  PlatWindow* top = Live(owner) ? TopLevelOf(owner) : nullptr;
  Hold holdTop(top);
  // An owner that was already disabled, as under a nested dialog, is left disabled when this
  // dialog ends.
  const bool ownerWasEnabled = top && !(top->style & WinStyleDisabled);
  if (top) SetWindowEnabled(top, false);

  WindowDescription ws{};
  ws.exStyle = tmpl->exStyle;
  ws.className = kDialogClass;
  ws.title = tmpl->caption.c_str();
  ws.style = style;
  if (tmpl->style & DlgStyleCenter) {
    // Centred on the whole screen, not on the owner.
    ws.x = (W.width - width) / 2;
    ws.y = (W.height - height) / 2;
  } else {
    ws.x = PixelsX(run, tmpl->x);
    ws.y = PixelsY(run, tmpl->y);
  }
  ws.width = width;
  ws.height = height;
  ws.parent = top;
  ws.createParam = &run;
  PlatWindow* w = OpenWindow(&ws);
  intptr_t result = -1;
  if (w) {
    Hold hold(w);
    w->internal = true;
    PlatWindow* firstFocus = nullptr;
    for (const DialogItemTemplate& item : tmpl->items) {
      PlatWindow* c = MakeControl(w, item, &run);
      // The first control with a tab stop in template order; MsgInitDialog passes it as wParam.
      if (c && !firstFocus && (c->style & WinStyleTabStop)) firstFocus = c;
    }
    const intptr_t init = SendToWindow(w, MsgInitDialog, reinterpret_cast<uintptr_t>(firstFocus), param);
    // The procedure may end or destroy the dialog during MsgInitDialog; then it is never shown.
    if (Live(w) && !run.ended) {
      if (tmpl->style & WinStyleVisible) ApplyShowMode(w, ShowNormal);
      // The focus moves only on a non-zero MsgInitDialog return and only to a control still inside
      // this dialog.
      if (init && Live(firstFocus) && IsWithin(firstFocus, w)) SetFocusWindow(firstFocus);
    }
    while (Live(w) && !run.ended) {
      Message m{};
      if (!NextModalMessage(&m)) {
        if (W.quitPending) result = 0;  // a quit request, posted again for the outer loop
        break;
      }
      // Escape, Enter and Tab are taken from any window inside the dialog, so controls never see
      // them, apart from Enter in a multi-line edit.
      if (m.message == MsgKeyDown && Live(m.window) && IsWithin(m.window, w)) {
        if (m.wParam == KeyEscape) {
          PostToWindow(w, MsgCommand, CommandCancel, 0);
          continue;
        }
        if (m.wParam == KeyEnter && !TakesEnter(W.focus)) {
          PostToWindow(w, MsgCommand, CommandOk, 0);
          continue;
        }
        if (m.wParam == KeyTab) {
          MoveFocus(w, (m.keyState & KeyStateShift) ? -1 : 1);
          continue;
        }
      }
      // Key presses are turned into character messages before delivery.
      PostCharacterMessage(&m);
      DeliverMessage(&m);
    }
    // When the dialog was destroyed without EndDialog, the result stays -1.
    if (run.ended) result = run.result;
  }
  // The owner is enabled before the dialog goes, so that it takes the activation back.
  if (top && Live(top) && ownerWasEnabled) SetWindowEnabled(top, true);
  if (w) DisposeWindow(w);
  // Deleted only after the window and its controls, which all drew with it, are gone.
  DeleteFont(run.font);
  return result;
}

intptr_t RunDialogFromBytes(const uint8_t* bytes, std::size_t size, Window owner, DialogProc proc,
                            intptr_t param) {
  DialogTemplate t;
  // Only a fully decoded template is run.
  if (DecodeDialogTemplate(bytes, size, &t) != DlgTemplateOk) return -1;
  return RunDialog(&t, owner, proc, param);
}

intptr_t RunDialogResource(uint16_t id, Window owner, DialogProc proc, intptr_t param) {
  const ResourceHandle h = FindProgramResource(ResTypeDialog, id);
  // Without the resource record there is nothing to load.
  if (!h.record) return -1;
  return RunDialogFromBytes(LoadProgramResource(h), ResourceSize(h), owner, proc, param);
}

bool EndDialog(Window dialog, intptr_t result) {
  DialogRun* run = RunOf(dialog);
  if (!run) return false;
  // Only marks the run; RunDialog's loop stops after the current message and disposes the window
  // itself.
  run->ended = true;
  run->result = result;
  return true;
}

bool IsDialog(Window window) { return RunOf(window) != nullptr; }

namespace wm {

// Marking the frame dirty and decorating here draws the button without waiting for a message.
bool GiveDialogCaptionOk(PlatWindow* dialog) {
  DialogRun* run = RunOf(dialog);
  if (!run) return false;
  run->captionOk = true;
  dialog->exStyle |= DlgExCaptionOk;
  dialog->frameDirty = true;
  // Drawn at once: nothing else may mark the frame before the next picture.
  DecorateCaption(dialog, run);
  MarkChanged();
  return true;
}

}  // namespace wm

Window DialogItem(Window dialog, uint32_t id) {
  if (!RunOf(dialog)) return nullptr;
  // Children are in template order, so the first live control with the id wins.
  for (PlatWindow* c : dialog->children) {
    if (c->alive && c->id == id) return c;
  }
  return nullptr;
}

uint32_t DialogItemId(Window item) { return WindowIdOf(item); }

intptr_t SendItemMessage(Window dialog, uint32_t id, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Window item = DialogItem(dialog, id);
  return item ? SendToWindow(item, message, wParam, lParam) : 0;
}

bool SetItemText(Window dialog, uint32_t id, const char16_t* text) {
  Window item = DialogItem(dialog, id);
  return item && SendToWindow(item, MsgSetText, 0, reinterpret_cast<intptr_t>(text)) != 0;
}

int32_t ItemText(Window dialog, uint32_t id, char16_t* buffer, int32_t capacity) {
  // The buffer is emptied even when no control matches.
  if (buffer && capacity > 0) buffer[0] = 0;
  Window item = DialogItem(dialog, id);
  if (!item || !buffer || capacity <= 0) return 0;
  return static_cast<int32_t>(SendToWindow(item, MsgGetText, static_cast<uintptr_t>(capacity), reinterpret_cast<intptr_t>(buffer)));
}

uint32_t DialogBaseUnits() {
  // An empty template has no DlgStyleSetFont, so these are the units of the 8-point UI face, the
  // same as a dialog whose template names no font.
  DialogTemplate t{};
  Font* font = TemplateFont(t);
  int32_t x = 0, y = 0;
  BaseUnitsOf(font, &x, &y);
  DeleteFont(font);
  // x in the low word, y in the high word.
  return static_cast<uint32_t>(PackWords(x, y));
}

bool DialogUnits(Window dialog, int32_t* baseX, int32_t* baseY) {
  DialogRun* run = RunOf(dialog);
  if (!run) return false;
  if (baseX) *baseX = run->baseX;
  if (baseY) *baseY = run->baseY;
  return true;
}

bool DialogUnitsToPixels(Window dialog, Rect* rect) {
  DialogRun* run = RunOf(dialog);
  if (!run || !rect) return false;
  *rect = Rect{PixelsX(*run, rect->left), PixelsY(*run, rect->top), PixelsX(*run, rect->right),
               PixelsY(*run, rect->bottom)};
  return true;
}

Font* DialogFont(Window dialog) {
  DialogRun* run = RunOf(dialog);
  return run ? run->font : nullptr;
}

}  // namespace plat
