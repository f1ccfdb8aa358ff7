// Menu records: the resource format of menu_records.h in and out, the operations
// that address items by command or position, and what an item's text shows.
#include "platform/base/menu_records.h"

#include <algorithm>
#include <new>

#include "platform/base/bytes.h"
#include "platform/base/resources.h"

namespace plat {

namespace {

// Any flag bit outside these makes ReadLevel reject the item with MenuBadFlags.
constexpr uint16_t kKnownFlags = MenuTplGrayed | MenuTplChecked | MenuTplPopup | MenuTplEnd;

struct Reader {
  const uint8_t* bytes;
  std::size_t size;
  std::size_t at;

  bool U16(uint16_t* v) {
    // `at` never passes `size`, so the unsigned difference cannot wrap; false means fewer than two
    // bytes remain.
    if (size - at < 2) return false;
    *v = ReadLe16(bytes + at);
    at += 2;
    return true;
  }
};

MenuError ReadText(Reader* r, std::u16string* text) {
  for (;;) {
    uint16_t unit;
    if (!r->U16(&unit)) return MenuTruncated;
    if (unit == 0) return MenuOk;
    // The length is checked before each push, so a text of exactly kMaxMenuText units still reads.
    if (static_cast<int32_t>(text->size()) >= kMaxMenuText) return MenuTextTooLong;
    text->push_back(static_cast<char16_t>(unit));
  }
}

// One level, up to and including its item flagged MenuTplEnd.
MenuError ReadLevel(Reader* r, int32_t depth, std::vector<MenuItem>* items) {
  // The top level is depth 1, and each pop-up recurses here with depth + 1, so at most
  // kMaxMenuDepth levels nest.
  if (depth > kMaxMenuDepth) return MenuTooDeep;
  for (;;) {
    uint16_t flags;
    if (!r->U16(&flags)) return MenuTruncated;
    if (flags & ~kKnownFlags) return MenuBadFlags;
    // Counted per level, before the item is read.
    if (static_cast<int32_t>(items->size()) >= kMaxMenuItems) return MenuTooManyItems;
    MenuItem item{};
    item.popup = flags & MenuTplPopup;
    item.state = flags & (MenuTplGrayed | MenuTplChecked);
    // A pop-up item has no id in the stream, so its id stays 0.
    if (!item.popup && !r->U16(&item.id)) return MenuTruncated;
    if (MenuError e = ReadText(r, &item.text); e != MenuOk) return e;
    // The separator test comes after the text, so an id of 0 with a non-empty text is a plain
    // item.
    if (!item.popup && item.id == 0 && item.text.empty()) {
      if (item.state) return MenuBadFlags;
      item.separator = true;
    }
    // The pop-up's level follows directly after its item's text and must close with its own
    // MenuTplEnd before this level continues.
    if (item.popup) {
      if (MenuError e = ReadLevel(r, depth + 1, &item.submenu.items); e != MenuOk) return e;
    }
    items->push_back(std::move(item));
    if (flags & MenuTplEnd) return MenuOk;
  }
}

// Mirrors ReadLevel. An empty level is refused because every level the reader reads has at least
// one item.
bool WriteLevel(const std::vector<MenuItem>& items, int32_t depth, std::vector<uint8_t>* out) {
  if (depth > kMaxMenuDepth || items.empty() || static_cast<int32_t>(items.size()) > kMaxMenuItems)
    return false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    if (static_cast<int32_t>(item.text.size()) > kMaxMenuText) return false;
    if (item.text.find(u'\0') != std::u16string::npos) return false;
    uint16_t flags = static_cast<uint16_t>(item.state & (MenuTplGrayed | MenuTplChecked));
    // A separator is written as flags, id 0 and an empty text, dropping state bits, which the
    // reader refuses on a separator.
    if (item.separator) flags = 0;
    if (item.popup) flags |= MenuTplPopup;
    // The last item of each level carries MenuTplEnd, which the reader uses to close the level.
    if (i + 1 == items.size()) flags |= MenuTplEnd;
    AppendLe16(out, flags);
    if (item.separator) {
      AppendLe16(out, 0);
      AppendLe16(out, 0);
      continue;
    }
    // A plain item that would read back as a separator cannot be written.
    if (!item.popup && item.id == 0 && item.text.empty()) return false;
    if (!item.popup) AppendLe16(out, item.id);
    for (char16_t unit : item.text) AppendLe16(out, static_cast<uint16_t>(unit));
    AppendLe16(out, 0);
    if (item.popup && !WriteLevel(item.submenu.items, depth + 1, out)) return false;
  }
  return true;
}

// Shared by both FindMenuCommand overloads. The search is depth first, so an item inside an
// earlier pop-up is found before a later top-level item with the same command.
template <typename M, typename I>
I* Find(M* items, uint16_t command) {
  for (auto& item : *items) {
    if (item.popup) {
      if (I* found = Find<M, I>(&item.submenu.items, command)) return found;
    } else if (!item.separator && item.id == command) {
      return &item;
    }
  }
  return nullptr;
}

// By position, only the top level is indexed; a command must fit in 16 bits, so larger values find
// nothing.
MenuItem* Locate(Menu* menu, uint32_t item, bool byPosition) {
  if (!menu) return nullptr;
  if (byPosition) return item < menu->items.size() ? &menu->items[item] : nullptr;
  if (item > 0xFFFF) return nullptr;
  return FindMenuCommand(menu, static_cast<uint16_t>(item));
}

}  // namespace

MenuError DecodeMenu(const uint8_t* bytes, std::size_t size, Menu* out) {
  if (!out) return MenuBadArgument;
  if (!bytes) size = 0;
  Reader r{bytes, size, 0};
  try {
    Menu menu;
    if (MenuError e = ReadLevel(&r, 1, &menu.items); e != MenuOk) return e;
    // ReadLevel stops at the top level's MenuTplEnd, so any byte left after it is an error; on any
    // error or bad_alloc, `out` keeps its old contents.
    if (r.at != size) return MenuTrailingBytes;
    *out = std::move(menu);
  } catch (const std::bad_alloc&) {
    return MenuNoMemory;
  }
  return MenuOk;
}

MenuError LoadMenuResource(uint16_t id, Menu* out) {
  const ResourceHandle h = FindProgramResource(ResTypeMenu, id);
  if (!h.record) return MenuMissing;
  return DecodeMenu(LoadProgramResource(h), ResourceSize(h), out);
}

bool EncodeMenu(const Menu& menu, std::vector<uint8_t>* out) {
  if (!out) return false;
  std::vector<uint8_t> bytes;
  if (!WriteLevel(menu.items, 1, &bytes)) return false;
  *out = std::move(bytes);
  return true;
}

MenuItem* FindMenuCommand(Menu* menu, uint16_t command) {
  return menu ? Find<std::vector<MenuItem>, MenuItem>(&menu->items, command) : nullptr;
}

const MenuItem* FindMenuCommand(const Menu* menu, uint16_t command) {
  return menu ? Find<const std::vector<MenuItem>, const MenuItem>(&menu->items, command) : nullptr;
}

int32_t CheckMenuCommand(Menu* menu, uint16_t command, bool checked) {
  MenuItem* item = FindMenuCommand(menu, command);
  if (!item) return -1;
  // The masked bit is returned, so the result is MenuStateChecked (8) or 0.
  const int32_t before = static_cast<int32_t>(item->state & MenuStateChecked);
  if (checked) {
    item->state |= MenuStateChecked;
  } else {
    item->state &= ~static_cast<uint32_t>(MenuStateChecked);
  }
  return before;
}

bool MenuCommandChecked(const Menu* menu, uint16_t command) {
  const MenuItem* item = FindMenuCommand(menu, command);
  return item && (item->state & MenuStateChecked);
}

bool QueryMenuItem(Menu* menu, uint32_t item, bool byPosition, MenuItemInfo* info) {
  if (!info || info->size != sizeof(MenuItemInfo)) return false;
  MenuItem* found = Locate(menu, item, byPosition);
  if (!found) return false;
  const uint32_t mask = info->mask;
  if (mask & MenuInfoState) info->state = found->state;
  if (mask & MenuInfoId) info->id = found->id;
  if (mask & MenuInfoSubmenu) info->submenu = found->popup ? &found->submenu : nullptr;
  if (mask & MenuInfoType) info->type = found->separator ? MenuTypeSeparator : 0;
  // textLength is always the full length: "Open" with textCapacity 3 copies "Op" and a zero and
  // reports 4. A null text or a capacity of 0 only reports the length.
  if (mask & MenuInfoText) {
    info->textLength = static_cast<int32_t>(found->text.size());
    if (info->text && info->textCapacity > 0) {
      const int32_t n = std::min(info->textLength, info->textCapacity - 1);
      std::copy_n(found->text.data(), n, info->text);
      info->text[n] = 0;
    }
  }
  return true;
}

bool ChangeMenuItem(Menu* menu, uint32_t item, bool byPosition, const MenuItemInfo* info) {
  if (!info || info->size != sizeof(MenuItemInfo)) return false;
  MenuItem* found = Locate(menu, item, byPosition);
  if (!found) return false;
  // Only the grayed and checked bits are stored. On a separator the state is left alone, yet the
  // call still returns true.
  if ((info->mask & MenuInfoState) && !found->separator)
    found->state = info->state & (MenuStateGrayed | MenuStateChecked);
  return true;
}

int32_t MenuItemCount(const Menu* menu) {
  return menu ? static_cast<int32_t>(menu->items.size()) : -1;
}

Menu* MenuPopupAt(Menu* menu, int32_t position) {
  if (!menu || position < 0 || position >= static_cast<int32_t>(menu->items.size())) return nullptr;
  MenuItem& item = menu->items[static_cast<std::size_t>(position)];
  return item.popup ? &item.submenu : nullptr;
}

// find gives npos when there is no character 8, and substr then keeps the whole text.
std::u16string MenuTextBeforeLabel(const std::u16string& text) { return text.substr(0, text.find(u'\b')); }

std::u16string MenuTextAsDrawn(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An '&' skips to the next unit, which is kept whatever it is: "Save &As" gives "Save As",
    // "A&&B" gives "A&B", and a final '&' stays.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace plat
