#include "shell/services/settings.h"

#include <cstring>
#include <string>

#include "content/text_resource.h"
#include "platform/base/memory.h"
#include "platform/base/message_box.h"
#include "platform/base/system.h"
#include "platform/base/text_utf.h"
#include "platform/desktop/registry.h"
#include "platform/graphics/graphics.h"
#include "platform/window/window.h"
#include "shell/state/app_globals.h"
#include "shell/state/out_of_memory.h"
#include "view/layout/layout.h"

const char16_t kMakerKey[] = u"software\\Corvanta";
const char16_t kProgramKey[] = u"Software\\Corvanta\\Tovanel (Vowels)";

namespace {

bool g_saved = false;
// Set once LoadSettings has read everything: before that, the values in
// memory were never read and must not replace the stored ones.
bool g_loaded = false;
// The program key while the values of the exit are gathered into one write.
plat::RegKey* g_batch = nullptr;

struct ValueInfo {
  uint32_t type;
  uint32_t size;
};

// Opens `keyPath` for reading and asks for the value's type and size.
plat::RegKey* OpenForValue(const char16_t* keyPath, const char16_t* name, ValueInfo* info) {
  plat::RegKey* key = nullptr;
  if (plat::RegOpenKey(plat::RegRootCurrentUser, keyPath, plat::RegAccessRead, &key) != plat::RegOk)
    return nullptr;
  if (plat::RegQueryValue(key, name, &info->type, nullptr, &info->size) != plat::RegOk) {
    plat::RegCloseKey(key);
    return nullptr;
  }
  return key;
}

// The bytes of a value of `size` bytes in the open `key`, in a buffer with
// `extra` zero bytes after them; closes the key.
uint8_t* ReadOpenValue(plat::RegKey* key, const char16_t* name, uint32_t size, uint32_t extra,
                       uint32_t* sizeOut) {
  auto* buffer = static_cast<uint8_t*>(AllocOrAbort(static_cast<std::size_t>(size) + extra));
  if (!buffer) {
    plat::RegCloseKey(key);
    return nullptr;
  }
  int32_t r = plat::RegQueryValue(key, name, nullptr, buffer, &size);
  plat::RegCloseKey(key);
  if (r != plat::RegOk) {
    plat::MemFree(buffer);
    return nullptr;
  }
  std::memset(buffer + size, 0, extra);
  if (sizeOut) *sizeOut = size;
  return buffer;
}

// A value of the program key, read as above.
uint8_t* ReadValueBytes(const char16_t* name, uint32_t extra, uint32_t* sizeOut) {
  ValueInfo info{};
  plat::RegKey* key = OpenForValue(kProgramKey, name, &info);
  return key ? ReadOpenValue(key, name, info.size, extra, sizeOut) : nullptr;
}

int WriteValue(const char16_t* name, uint32_t type, const uint8_t* data, uint32_t size) {
  if (g_batch) return plat::RegSetValue(g_batch, name, type, data, size) == plat::RegOk ? 1 : 0;
  plat::RegKey* key = nullptr;
  if (plat::RegCreateKey(plat::RegRootCurrentUser, kProgramKey, plat::RegAccessAll, &key) != plat::RegOk)
    return 0;
  int32_t r = plat::RegSetValue(key, name, type, data, size);
  plat::RegCloseKey(key);
  return r == plat::RegOk ? 1 : 0;
}

}  // namespace

int32_t ReadNumberSetting(const char16_t* keyPath, const char16_t* name, int32_t fallback) {
  ValueInfo info{};
  plat::RegKey* key = OpenForValue(keyPath, name, &info);
  if (!key) return fallback;
  if (info.type == plat::RegTypeNumber) {
    uint8_t bytes[4] = {};
    uint32_t size = sizeof bytes;
    int32_t r = plat::RegQueryValue(key, name, nullptr, bytes, &size);
    plat::RegCloseKey(key);
    if (r != plat::RegOk) return fallback;
    return static_cast<int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                (static_cast<uint32_t>(bytes[3]) << 24));
  }
  // Any other type is read as UTF-16 digits, with a zero unit after the data.
  uint32_t size = 0;
  uint8_t* buffer = ReadOpenValue(key, name, info.size, 2, &size);
  if (!buffer) return fallback;
  uint32_t value = 0;
  for (uint32_t i = 0; i + 1 < size + 2; i += 2) {
    uint16_t unit = static_cast<uint16_t>(buffer[i] | (buffer[i + 1] << 8));
    if (unit == 0) break;
    value = value * 10 + (unit - 48u);  // unsigned: wraps like the 32-bit original
  }
  plat::MemFree(buffer);
  return static_cast<int32_t>(value);
}

int32_t ReadProgramNumber(const char16_t* name, int32_t fallback) {
  return ReadNumberSetting(kProgramKey, name, fallback);
}

char16_t* ReadProgramString(const char16_t* name) {
  // Room for a terminating zero unit (two when the size is odd).
  return reinterpret_cast<char16_t*>(ReadValueBytes(name, 3, nullptr));
}

uint8_t* ReadProgramBinary(const char16_t* name) { return ReadValueBytes(name, 2, nullptr); }

uint8_t* ReadProgramBinarySized(const char16_t* name, uint8_t* fallback, uint32_t* sizeOut) {
  uint32_t size = 0;
  uint8_t* data = ReadValueBytes(name, 2, &size);
  if (!data) return fallback;
  if (sizeOut) *sizeOut = size;
  return data;
}

void ReadByteStringSetting(const char16_t* name, uint8_t* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return;
  uint32_t size = 0;
  uint8_t* data = ReadValueBytes(name, 2, &size);
  if (!data) return;
  if (data[0] != 0) {
    int32_t n = 0;
    while (static_cast<uint32_t>(n) < size && data[n] != 0 && n < capacity - 1) {
      buffer[n] = data[n];
      ++n;
    }
    buffer[n] = 0;
  }
  plat::MemFree(data);
}

int WriteProgramNumber(const char16_t* name, int32_t number) {
  auto n = static_cast<uint32_t>(number);
  const uint8_t bytes[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                            static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
  return WriteValue(name, plat::RegTypeNumber, bytes, 4);
}

int WriteProgramString(const char16_t* name, const char16_t* text) {
  if (!text) return 0;
  auto bytes = static_cast<uint32_t>((std::char_traits<char16_t>::length(text) + 1) * 2);
  return WriteValue(name, plat::RegTypeString, reinterpret_cast<const uint8_t*>(text), bytes);
}

int WriteProgramByteString(const char16_t* name, const uint8_t* bytes) {
  if (!bytes) return 0;
  auto length = static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(bytes)) + 1);
  return WriteValue(name, plat::RegTypeBinary, bytes, length);
}

int WriteProgramBinary(const char16_t* name, const uint8_t* bytes, uint32_t length) {
  return WriteValue(name, plat::RegTypeBinary, bytes, length);
}

void LoadBookmarks() {
  uint32_t size = 0;
  // Three zero bytes follow the stored data, so a list stored without its
  // terminating unit, or with an odd byte, still ends inside the buffer.
  auto* data = reinterpret_cast<uint16_t*>(ReadValueBytes(u"Bookmarks", 3, &size));
  FreeBookmarks();
  if (!data) {
    g_app.bookmarkCount = 0;
    return;
  }
  // The list is every non-zero unit up to the stored end: a list written
  // without its closing zero, or with a zero inside, loses no entry. A
  // trailing odd byte is a last unit's low byte (the padding its high one).
  const uint32_t units = (size + 1) / 2;
  uint32_t count = 0;
  for (uint32_t i = 0; i < units; ++i)
    if (data[i] != 0) data[count++] = data[i];
  data[count] = 0;
  g_app.bookmarkCount = count;
  g_app.bookmarks = data;
  g_app.bookmarksChanged = false;
}

void LoadBookPlaces() {
  uint32_t size = 0;
  uint8_t* data = ReadValueBytes(u"BookPlaces", 2, &size);
  // Little-endian offsets, book 1 first; books past a short value start at
  // their beginning.
  for (int32_t i = 0; i < kArticleCount; ++i) {
    const uint32_t at = static_cast<uint32_t>(i) * 2;
    g_app.bookPlaces[i] = data && at + 1 < size ? static_cast<uint16_t>(data[at] | (data[at + 1] << 8)) : 0;
  }
  plat::MemFree(data);
}

void SaveBookPlaces() {
  uint8_t bytes[kArticleCount * 2];
  for (int32_t i = 0; i < kArticleCount; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(g_app.bookPlaces[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(g_app.bookPlaces[i] >> 8);
  }
  WriteProgramBinary(u"BookPlaces", bytes, sizeof bytes);
}

void SaveBookmarks() {
  // A list the user did not change stays as it is stored, byte for byte.
  if (!g_app.bookmarksChanged) return;
  static const uint8_t kNone[2] = {0, 0};
  if (!g_app.bookmarks) {
    WriteProgramBinary(u"Bookmarks", kNone, 2);
    return;
  }
  WriteProgramBinary(u"Bookmarks", reinterpret_cast<const uint8_t*>(g_app.bookmarks),
                     (static_cast<uint32_t>(g_app.bookmarkCount) + 1) * 2);
}

void FreeBookmarks() {
  plat::MemFree(g_app.bookmarks);
  g_app.bookmarks = nullptr;
}

int IsBookmarked() {
  if (!g_app.bookmarks) return 0;
  for (const uint16_t* b = g_app.bookmarks; *b; ++b)
    if (*b == g_app.currentArticle) return 1;
  return 0;
}

void LoadSettings() {
  g_loaded = false;
  char16_t path[kProgramPathUnits + 1] = {};
  if (plat::ProgramFilePath(path, kProgramPathUnits) > 0 && path[0])
    WriteProgramString(u"Program Path", path);

  if (char16_t* face = ReadProgramString(u"FontName")) {
    if (face[0]) {
      int n = 0;
      for (; n < 31 && face[n]; ++n) g_app.fontChoice.faceName[n] = face[n];
      g_app.fontChoice.faceName[n] = 0;
    }
    plat::MemFree(face);
  }
  if (g_saved) return;  // memory ran out: the program is ending
  ReadByteStringSetting(u"SearchString", g_app.searchString, kSearchStringBytes);
  if (g_saved) return;
  // A size no face can be read at is the default size: 500 would show one
  // giant letter with no way back but the file.
  const int32_t size = ReadProgramNumber(u"FontSize", 0);
  g_app.fontChoice.size = size >= 0 && size <= kMaxFontSize ? size : 0;
  g_app.fontChoice.asciiBase = ReadProgramNumber(u"FontAsciiBase", kAsciiBaseUnicode);
  g_app.savedTopLine = static_cast<uint16_t>(ReadProgramNumber(u"LastPosition", 0));
  const int32_t topOffset = ReadProgramNumber(u"LastOffset", -1);
  g_app.hasSavedTopOffset = topOffset >= 0 && topOffset <= 0xFFFF;
  g_app.savedTopOffset = g_app.hasSavedTopOffset ? static_cast<uint16_t>(topOffset) : 0;
  g_app.displayFlags = static_cast<uint32_t>(
      ReadProgramNumber(u"Flags", static_cast<int32_t>(kDefaultDisplayFlags)));
  // A stored number that names no article would open another resource, or
  // none, at every start: article 1 from its beginning instead.
  const int32_t lesson = ReadProgramNumber(u"Lesson", -1);
  if (lesson >= 1 && lesson <= kArticleCount) {
    g_app.currentArticle = static_cast<uint16_t>(lesson);
  } else if (lesson != -1) {
    g_app.currentArticle = 1;
    g_app.savedTopLine = 0;
    g_app.hasSavedTopOffset = false;
  }
  if (g_saved) return;
  LoadBookPlaces();
  if (g_saved) return;
  for (int i = 0; i < kRowBitmapCount; ++i)
    g_app.rowBitmaps[i] = plat::LoadBitmapResource(static_cast<uint16_t>(kRowBitmapFirstId + i));
  g_app.bookmarks = nullptr;
  LoadBookmarks();
  if (g_saved) return;
  g_loaded = true;
}

void SaveSettingsAndQuit() {
  if (g_saved) return;
  g_saved = true;
  for (plat::Bitmap*& bitmap : g_app.rowBitmaps) {
    plat::DeleteBitmap(bitmap);
    bitmap = nullptr;
  }
  // One write for all the values, so that they change together: a kill
  // midway leaves the old ones, never a mix of old and new.
  bool write = g_loaded;
  if (write && (plat::RegCreateKey(plat::RegRootCurrentUser, kProgramKey, plat::RegAccessAll, &g_batch) !=
                    plat::RegOk ||
                plat::RegBeginBatch(g_batch) != plat::RegOk)) {
    plat::RegCloseKey(g_batch);
    g_batch = nullptr;
    write = false;  // the failure is told; the file stays as it was
  }
  if (write) {
    if (g_app.searchString[0]) WriteProgramByteString(u"SearchString", g_app.searchString);
    if (g_app.fontChoice.faceName[0]) WriteProgramString(u"FontName", g_app.fontChoice.faceName);
    if (g_app.fontChoice.size) WriteProgramNumber(u"FontSize", g_app.fontChoice.size);
    if (g_app.fontChoice.asciiBase) WriteProgramNumber(u"FontAsciiBase", g_app.fontChoice.asciiBase);
    if (g_app.view) {
      WriteProgramNumber(u"LastPosition", g_app.view->topLine);
      int32_t top = TopTextOffset(g_app.view);
      // An article that never got its lines keeps the place it was opened at.
      if (top < 0 && g_app.hasSavedTopOffset) top = g_app.savedTopOffset;
      if (top >= 0) WriteProgramNumber(u"LastOffset", top);
      if (top >= 0 && g_app.currentArticle >= 1 && g_app.currentArticle <= kArticleCount)
        g_app.bookPlaces[g_app.currentArticle - 1] = static_cast<uint16_t>(top);
    }
    SaveBookPlaces();
    WriteProgramNumber(u"Flags", static_cast<int32_t>(g_app.displayFlags));
    if (g_app.currentArticle) WriteProgramNumber(u"Lesson", g_app.currentArticle);
  }
  if (g_app.view) {
    DestroyView(g_app.view, true);
    g_app.view = nullptr;
  }
  if (write) {
    SaveBookmarks();
    plat::RegCommitBatch(g_batch);
    plat::RegCloseKey(g_batch);
    g_batch = nullptr;
  }
  FreeBookmarks();
  plat::RequestQuit(0);
}

void TellUnreadableSettings(plat::PlatWindow* owner) {
  const std::string aside = plat::TakeRegistrySetAside();
  if (aside.empty()) return;
  const std::u16string text =
      u"The settings could not be read and the reader started with its defaults. The old file was kept as " +
      plat::Utf8ToUtf16(aside) + u".";
  plat::ShowMessageBox(owner, text.c_str(), u"Tovanel (Vowels)", plat::MsgBoxOk | plat::MsgBoxIconWarning);
}

void InstallShortageHook() {
  SetShortageHook({[] { return g_saved; }, SaveSettingsAndQuit});
}

void ResetSettingsStoreForTest() {
  g_saved = false;
  g_loaded = false;
  InstallShortageHook();
}
