// Dialog templates: the resource format of dialog_records.h in and out of
// bytes.
#include "platform/base/dialog_records.h"

#include <new>

#include "platform/base/bytes.h"

namespace plat {

namespace {

// Reads little-endian fields from the front of the buffer. The first failure is kept in `error`,
// and every later read then returns 0 without moving, so a header can be read whole and its error
// tested once.
struct Reader {
  const uint8_t* p;
  std::size_t left;
  DialogTemplateError error = DlgTemplateOk;

  bool Need(std::size_t n) {
    if (error != DlgTemplateOk) return false;
    if (left < n) {
      error = DlgTemplateTruncated;
      return false;
    }
    return true;
  }
  uint16_t U16() {
    if (!Need(2)) return 0;
    const uint16_t v = ReadLe16(p);
    p += 2;
    left -= 2;
    return v;
  }
  // The low half is read in its own statement, so the two halves are taken in stream order.
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  void String(std::u16string* out) {
    out->clear();
    for (;;) {
      if (!Need(2)) return;
      const uint16_t unit = U16();
      if (unit == 0) return;
      // The length is checked before each push, so a string of exactly kMaxDialogString units
      // followed by its zero still decodes.
      if (static_cast<int32_t>(out->size()) >= kMaxDialogString) {
        error = DlgTemplateStringTooLong;
        return;
      }
      out->push_back(static_cast<char16_t>(unit));
    }
  }
  // A name or text, or 0xFFFF and a number.
  void NameOrNumber(std::u16string* name, uint16_t* number) {
    *number = 0;
    name->clear();
    if (!Need(2)) return;
    // Peeks at the next unit without consuming it. For 0xFFFF the marker is skipped and the unit
    // after it is the number; otherwise the units are a zero-terminated string.
    if (ReadLe16(p) == 0xFFFF) {
      U16();
      *number = U16();
    } else {
      String(name);
    }
  }
};

// Refuses an embedded zero, which would end the string early on reading.
bool PutString(std::vector<uint8_t>* out, const std::u16string& s) {
  if (static_cast<int32_t>(s.size()) > kMaxDialogString || s.find(u'\0') != std::u16string::npos) return false;
  for (char16_t c : s) AppendLe16(out, c);
  AppendLe16(out, 0);
  return true;
}

}  // namespace

bool ValidDialogTemplate(const DialogTemplate& t) {
  if (t.cx < 0 || t.cy < 0 || static_cast<int32_t>(t.items.size()) > kMaxDialogItems) return false;
  for (const DialogItemTemplate& item : t.items) {
    if (item.cx < 0 || item.cy < 0) return false;
    if (item.classCode && (item.classCode < DlgClassButton || item.classCode > DlgClassList)) return false;
  }
  return true;
}

DialogTemplateError DecodeDialogTemplate(const uint8_t* bytes, std::size_t size, DialogTemplate* out) {
  if (!out) return DlgTemplateTruncated;
  *out = DialogTemplate{};
  // `out` has already been reset, so every failure below leaves it as an empty template; the
  // decoded result is moved in only at the end.
  if (!bytes) return DlgTemplateTruncated;
  Reader rd{bytes, size};
  DialogTemplate t{};
  t.style = rd.U32();
  t.exStyle = rd.U32();
  const uint16_t count = rd.U16();
  t.x = rd.I16();
  t.y = rd.I16();
  t.cx = rd.I16();
  t.cy = rd.I16();
  if (rd.error) return rd.error;
  if (count > kMaxDialogItems) return DlgTemplateTooManyItems;
  if (t.cx < 0 || t.cy < 0) return DlgTemplateBadSize;
  try {
    rd.String(&t.caption);
    if (t.style & DlgStyleSetFont) {
      t.pointSize = rd.U16();
      rd.String(&t.fontName);
    }
    for (uint16_t i = 0; i < count && !rd.error; ++i) {
      DialogItemTemplate item{};
      item.style = rd.U32();
      item.exStyle = rd.U32();
      item.x = rd.I16();
      item.y = rd.I16();
      item.cx = rd.I16();
      item.cy = rd.I16();
      item.id = rd.U16();
      rd.NameOrNumber(&item.className, &item.classCode);
      rd.NameOrNumber(&item.text, &item.textResource);
      if (rd.error) break;
      if (item.cx < 0 || item.cy < 0) return DlgTemplateBadSize;
      // An item named by code must carry a DialogClassCode. An item with an empty name string and
      // no code is rejected here too.
      if (item.className.empty() && (item.classCode < DlgClassButton || item.classCode > DlgClassList))
        return DlgTemplateBadClass;
      t.items.push_back(std::move(item));
    }
  } catch (const std::bad_alloc&) {
    // An allocation failure while growing strings or the item list is reported as truncation.
    return DlgTemplateTruncated;
  }
  if (rd.error) return rd.error;
  // The template must use every byte; e.g. one padding unit after the last item gives
  // DlgTemplateTrailingBytes.
  if (rd.left != 0) return DlgTemplateTrailingBytes;
  *out = std::move(t);
  return DlgTemplateOk;
}

// Builds into a local vector and moves it into `out` only on success, so a refused string leaves
// `out` untouched.
bool EncodeDialogTemplate(const DialogTemplate& t, std::vector<uint8_t>* out) {
  if (!out || !ValidDialogTemplate(t)) return false;
  std::vector<uint8_t> b;
  AppendLe32(&b, t.style);
  AppendLe32(&b, t.exStyle);
  AppendLe16(&b, static_cast<uint32_t>(t.items.size()));
  for (int16_t v : {t.x, t.y, t.cx, t.cy}) AppendLe16(&b, static_cast<uint16_t>(v));
  if (!PutString(&b, t.caption)) return false;
  if (t.style & DlgStyleSetFont) {
    AppendLe16(&b, t.pointSize);
    if (!PutString(&b, t.fontName)) return false;
  }
  for (const DialogItemTemplate& item : t.items) {
    AppendLe32(&b, item.style);
    AppendLe32(&b, item.exStyle);
    for (int16_t v : {item.x, item.y, item.cx, item.cy}) AppendLe16(&b, static_cast<uint16_t>(v));
    AppendLe16(&b, item.id);
    // A non-zero code wins over className. With code 0 the name must be non-empty and must not
    // start with 0xFFFF, which would read back as the code marker.
    if (item.classCode) {
      AppendLe16(&b, 0xFFFF);
      AppendLe16(&b, item.classCode);
    } else if (item.className.empty() || item.className[0] == 0xFFFF || !PutString(&b, item.className)) {
      return false;
    }
    // An empty text is allowed and writes only its zero unit; a text starting with 0xFFFF is
    // refused for the same reason as the class name.
    if (item.textResource) {
      AppendLe16(&b, 0xFFFF);
      AppendLe16(&b, item.textResource);
    } else if ((!item.text.empty() && item.text[0] == 0xFFFF) || !PutString(&b, item.text)) {
      return false;
    }
  }
  *out = std::move(b);
  return true;
}

}  // namespace plat
