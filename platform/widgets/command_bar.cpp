// The command bar across the top of a window, and what the program asks of
// either bar: a menu's buttons, pictures from a bitmap or the standard
// strip, the right end's buttons, showing and hiding.
#include "platform/widgets/command_bar.h"

#include <new>

#include "platform/graphics/graphics_internal.h"
#include "platform/widgets/bar_internal.h"

namespace plat {

using namespace wm;
using bar::Bar;
using bar::BarOf;

namespace {

// The standard strip, a picture each; Redo is Undo turned round.
const char* const kStandardArt[][kBarImageSize] = {
    {// cut
     "................", "...k.......k....", "...k.......k....", "...kk.....kk....",
     "....k.....k.....", "....kk...kk.....", ".....k...k......", ".....kk.kk......",
     "......kkk.......", ".......k........", "....bbbkbbb.....", "...b..b.b..b....",
     "..b...b.b...b...", "..b...b.b...b...", "...b.b...b.b....", "....b.....b....."},
    {// copy
     "kkkkkkkkk.......", "kwwwwwwwk.......", "kwkkkkkwk.......", "kwwwwwwwk.......",
     "kwkkkkkwk.......", "kwwwwwkkkkkkkkk.", "kwkkkkkwwwwwwwk.", "kwwwwwkwkkkkkwk.",
     "kwkkkkkwwwwwwwk.", "kwwwwwkwkkkkkwk.", "kkkkkkkwwwwwwwk.", "......kwkkkkkwk.",
     "......kwwwwwwwk.", "......kwkkkkkwk.", "......kwwwwwwwk.", "......kkkkkkkkk."},
    {// paste
     "......kkkk......", "..kkkkk..kkkkk..", ".koooklllloook..", ".kookkkkkkkook..",
     ".koooooooooook..", ".kooookkkkkkkkk.", ".kooookwwwwwwwk.", ".kooookwkkkkkwk.",
     ".kooookwwwwwwwk.", ".kooookwkkkkkwk.", ".kooookwwwwwwwk.", ".kooookwkkkkkwk.",
     ".kooookwwwwwwwk.", ".kkkkkkwwwwwwwk.", "......kkkkkkkkk.", "................"},
    {// undo
     "................", "................", "....k...........", "...kk...........",
     "..kBkkkkkkk.....", ".kBBBBBBBBBk....", "..kBkkkkkkBBk...", "...kk.....kBBk..",
     "....k......kBk..", "...........kBk..", "...........kBk..", "..........kBBk..",
     ".......kkkkBBk..", ".......kBBBBk...", ".......kkkkk....", "................"},
    {},  // redo: undo turned round
    {// delete
     "................", "................", "..RR.......RR...", "..RRR.....RRR...",
     "...RRR...RRR....", "....RRR.RRR.....", ".....RRRRR......", "......RRR.......",
     ".....RRRRR......", "....RRR.RRR.....", "...RRR...RRR....", "..RRR.....RRR...",
     "..RR.......RR...", "................", "................", "................"},
    {// new
     "................", "..kkkkkkkk......", "..kwwwwwwkk.....", "..kwwwwwwkwk....",
     "..kwwwwwwkkkk...", "..kwwwwwwwwwk...", "..kwwwwwwwwwk...", "..kwwwwwwwwwk...",
     "..kwwwwwwwwwk...", "..kwwwwwwwwwk...", "..kwwwwwwwwwk...", "..kwwwwwwwwwk...",
     "..kwwwwwwwwwk...", "..kwwwwwwwwwk...", "..kkkkkkkkkkk...", "................"},
    {// open
     "................", "................", "................", ".kkkkk..........",
     "kyyyyyk.........", "kyyyyyykkkkkkk..", "kyyyyyyyyyyyyk..", "kyyyyyyyyyyyyk..",
     "kyyyyyyyyyyyyk..", "kyyyyyyyyyyyyk..", "kyyyyyyyyyyyyk..", "kyyyyyyyyyyyyk..",
     "kyyyyyyyyyyyyk..", "kkkkkkkkkkkkkk..", "................", "................"},
    {// save
     "................", ".kkkkkkkkkkkkkk.", ".kbkwwwwwwwwkbk.", ".kbkwwwwwwwwkbk.",
     ".kbkwwwwwwwwkbk.", ".kbkwwwwwwwwkbk.", ".kbbkkkkkkkkbbk.", ".kbbbbbbbbbbbbk.",
     ".kbbbbbbbbbbbbk.", ".kbbkkkkkkkbbbk.", ".kbbklkkkkkbbbk.", ".kbbklkkkkkbbbk.",
     ".kbbklkkkkkbbbk.", ".kbbkkkkkkkbbbk.", ".kkkkkkkkkkkkkk.", "................"},
    {// find
     "................", "....kkkk........", "...kwwwwk.......", "..kwwllwwk......",
     "..kwlwwwwk......", "..kwwwwwwk......", "..kwwwwwwk......", "...kwwwwk.......",
     "....kkkkkk......", ".........kk.....", "..........kk....", "...........kk...",
     "............kk..", "................", "................", "................"},
};
// The table needs exactly one entry per standard picture, because the loop below indexes it by
// picture number. The redo entry is left empty and is never decoded itself.
static_assert(sizeof kStandardArt / sizeof kStandardArt[0] == kBarStandardImages);

}  // namespace

// Refuses a dead parent or one being destroyed. Otherwise it opens a visible child as wide as the
// parent's client area and kCommandBarHeight high, with BarInit marking it a command bar whose
// target is the parent. `init` lives on the stack, so the pointer passed as createParam is valid
// only while OpenWindow runs.
Window CreateCommandBar(Window parent, uint16_t id) {
  if (!Live(parent) || parent->destroying || !bar::EnsureBarClasses()) return nullptr;
  bar::BarInit init{false, parent};
  WindowDescription desc{};
  desc.className = kCommandBarClass;
  desc.style = WinStyleChild | WinStyleVisible;
  desc.width = parent->client.width;
  desc.height = kCommandBarHeight;
  desc.parent = parent;
  desc.id = id;
  desc.createParam = &init;
  Window bar = OpenWindow(&desc);
  // Set only when the window was actually made; a failed open returns null untouched.
  if (bar) bar->followsParentWidth = true;
  return bar;
}

int32_t CommandBarHeight(Window w) {
  // Any window that is not a bar, and a hidden bar, report zero height, so callers can subtract
  // the result unconditionally.
  if (!BarOf(w) || !(w->style & WinStyleVisible)) return 0;
  return w->rect.bottom - w->rect.top;
}

bool CommandBarInsertMenu(Window w, uint16_t menuId, int32_t position) {
  Bar* b = BarOf(w);
  // A bar holds at most one menu. `position` counts tools, so it must lie between 0 and the tools
  // added so far, inclusive.
  if (!b || b->hasMenu || position < 0 || position > b->tools) return false;
  Menu menu;
  if (LoadMenuResource(menuId, &menu) != MenuOk) return false;
  try {
    std::vector<bar::Item> buttons;
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
      const MenuItem& entry = menu.items[i];
      // Separators get no button, but `i` still counts them, so `popup` stays an index into
      // menu.items.
      if (entry.separator) continue;
      // A top-level command (no pop-up) is a button that sends it.
      const std::u16string text = MenuTextBeforeLabel(entry.text);
      // Grayed entries start disabled; every other entry starts with only BarStateEnabled set.
      const uint8_t state = (entry.state & MenuStateGrayed) ? 0 : BarStateEnabled;
      // An entry with a pop-up sends no command (0) and records its own index. A plain command
      // records -1 and sends its id.
      buttons.push_back(bar::Item{bar::ItemMenu, entry.popup ? 0 : entry.id, kBarNoImage, state, 0, 0,
                                  entry.popup ? static_cast<int32_t>(i) : -1, text,
                                  bar::ButtonTextWidth(b, text), 0, Rect{0, 0, 0, 0}});
    }
    // After `position` tools: until now the bar holds only tools and its right end.
    auto at = b->items.begin();
    // Walks past at most `position` leading tools and stops at the first non-tool. For example,
    // with [tool, tool, tool, help] and position 2, the menu buttons go between the second and
    // third tool.
    for (int32_t seen = 0; seen < position && at != b->items.end() && at->kind == bar::ItemTool; ++seen) ++at;
    // The buttons are built in a separate vector, so running out of memory while building them
    // leaves the bar's items as they were.
    b->items.insert(at, buttons.begin(), buttons.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The menu is kept only after its buttons are in place, so a failure above leaves hasMenu false.
  b->menu = std::move(menu);
  b->hasMenu = true;
  b->menuPosition = position;
  bar::Relayout(w);
  return true;
}

Menu* CommandBarMenu(Window w, int32_t position) {
  Bar* b = BarOf(w);
  // Only the position the menu was inserted at finds it. With a menu at position 1, asking for 0
  // gives null.
  return b && b->hasMenu && position == b->menuPosition ? &b->menu : nullptr;
}

int32_t CommandBarAddBitmap(Window w, uint16_t bitmapId, int32_t images) {
  Bar* b = BarOf(w);
  // At least one picture must be asked for.
  if (!b || images <= 0) return -1;
  Bitmap* bitmap = LoadBitmapResource(bitmapId);
  if (!bitmap) return -1;
  const Size size = BitmapSize(bitmap);
  // A bitmap shorter than one picture yields -1 without adding anything. Its width serves as the
  // row stride.
  const int32_t first =
      size.cy >= kBarImageSize ? bar::AddPictures(b, bitmap->surface.pixels, size.cx, images) : -1;
  // The bitmap is freed on success and failure alike; the pictures were appended into the bar's
  // own store.
  DeleteBitmap(bitmap);
  // Layout and repaint happen only when pictures were actually added.
  if (first >= 0) bar::Relayout(w);
  return first;
}

int32_t CommandBarAddStandardBitmap(Window w) {
  Bar* b = BarOf(w);
  if (!b) return -1;
  std::vector<uint32_t> strip;
  try {
    // The strip is all the standard pictures side by side, kBarImageSize rows high, so its size is
    // width × kBarImageSize.
    strip.resize(static_cast<std::size_t>(kBarStandardImages) * bar::kPictureArea);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  const int32_t width = kBarStandardImages * kBarImageSize;
  uint32_t picture[bar::kPictureArea];
  for (int32_t k = 0; k < kBarStandardImages; ++k) {
    // Redo reuses undo's art mirrored left to right: destination column c reads source column 15 −
    // c, so column 0 takes 15.
    const bool turned = k == BarImageRedo;
    bar::DecodeArt(kStandardArt[turned ? BarImageUndo : k], picture);
    for (int32_t row = 0; row < kBarImageSize; ++row) {
      for (int32_t col = 0; col < kBarImageSize; ++col) {
        const uint32_t p = picture[row * kBarImageSize + (turned ? kBarImageSize - 1 - col : col)];
        // Clear pixels travel as magenta, which AddPictures takes as clear.
        strip[static_cast<std::size_t>(row) * width + k * kBarImageSize + col] = p == bar::kClear ? 0xFF00FF : p;
      }
    }
  }
  // The strip is cut back into pictures in the same order, so standard picture k ends up at
  // `first` + k.
  const int32_t first = bar::AddPictures(b, strip.data(), width, kBarStandardImages);
  if (first >= 0) bar::Relayout(w);
  return first;
}

bool CommandBarAddAdornments(Window w, uint32_t flags) {
  Bar* b = BarOf(w);
  // A menu bar's right end is the input panel's.
  if (!b || b->menuBar || (flags & ~static_cast<uint32_t>(CommandBarHelpButton))) return false;
  // Every command bar given adornments gets a close button; help is optional.
  b->closeButton = true;
  b->helpButton = (flags & CommandBarHelpButton) != 0;
  // The right end is rebuilt from the new flags before layout, so the new buttons get places.
  bar::SetRightEnd(b);
  bar::Relayout(w);
  return true;
}

bool ShowCommandBar(Window w, bool show) {
  Bar* b = BarOf(w);
  if (!b) return false;
  // What the bar covered is the parent's to paint again.
  if (!show && w->parent && (w->style & WinStyleVisible)) InvalidateWindowRect(w->parent, &w->rect, true);
  // A menu bar is shown without activation, a command bar keeps the current activation, and false
  // hides either kind.
  ApplyShowMode(w, show ? (b->menuBar ? ShowNoActivate : ShowKeepActive) : ShowHide);
  return true;
}

}  // namespace plat
