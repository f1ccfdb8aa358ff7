// Dialog templates as records and the dialog resource's format, in and out
// of bytes. Running a dialog from a template belongs to the widgets
// (platform/widgets/dialog.h); the resource compiler writes the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Template style bits, besides the window styles of window.h.
enum DialogStyle : uint32_t {
  DlgStyleSetFont = 0x40,      // the template names a font
  DlgStyleCenter = 0x800,      // centred on the screen, whatever its position says
};
// Extended style: an OK button in the caption that sends command CommandOk.
constexpr uint32_t DlgExCaptionOk = 0x80000000u;

// The id a template gives a control nobody addresses.
constexpr uint16_t kNoControlId = 0xFFFF;

// Control kinds a template names by code instead of by class name.
enum DialogClassCode : uint16_t {
  DlgClassButton = 0x80,
  DlgClassEdit = 0x81,
  DlgClassStatic = 0x82,
  DlgClassList = 0x83,
};

struct DialogItemTemplate {
  uint32_t style;
  uint32_t exStyle;
  int16_t x, y, cx, cy;     // dialog units
  uint16_t id;
  uint16_t classCode;       // DialogClassCode; 0: className names the class
  std::u16string className;
  uint16_t textResource;    // non-zero: a resource (a static's bitmap); text unused
  std::u16string text;
};

struct DialogTemplate {
  uint32_t style;
  uint32_t exStyle;
  int16_t x, y, cx, cy;     // dialog units
  std::u16string caption;
  uint16_t pointSize;       // with DlgStyleSetFont
  std::u16string fontName;  // with DlgStyleSetFont
  std::vector<DialogItemTemplate> items;  // in template order (z-order and tab order)
};

// The bytes of a dialog resource (type ResTypeDialog), all little-endian,
// without padding:
//   u32 style, u32 exStyle, u16 item count, i16 x, y, cx, cy,
//   caption: UTF-16 units up to and including a zero unit;
//   with DlgStyleSetFont: u16 point size, face name as the caption;
//   each item: u32 style, u32 exStyle, i16 x, y, cx, cy, u16 id,
//     class: 0xFFFF then a u16 DialogClassCode, or a name as the caption,
//     text: 0xFFFF then a u16 resource id, or a text as the caption.
// At most kMaxDialogItems items; strings of at most kMaxDialogString units.
constexpr int32_t kMaxDialogItems = 255;
constexpr int32_t kMaxDialogString = 1024;

enum DialogTemplateError : int32_t {
  DlgTemplateOk = 0,
  DlgTemplateTruncated,     // the bytes end inside a field or string
  DlgTemplateTooManyItems,
  DlgTemplateStringTooLong,
  DlgTemplateBadClass,      // a class code that is not a DialogClassCode
  DlgTemplateBadSize,       // a negative width or height
  DlgTemplateTrailingBytes,
};
DialogTemplateError DecodeDialogTemplate(const uint8_t* bytes, std::size_t size, DialogTemplate* out);
// False when the template could not be written back in the format above
// (too many items, a string too long).
bool EncodeDialogTemplate(const DialogTemplate& tmpl, std::vector<uint8_t>* out);
// What the format can hold: sizes not negative, at most kMaxDialogItems
// items, class codes that are DialogClassCodes.
bool ValidDialogTemplate(const DialogTemplate& tmpl);

}  // namespace plat
