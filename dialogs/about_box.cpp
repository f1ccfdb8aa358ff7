/*
 * Shows the About box and builds the update address. At dialog start the link button is given the
 * build's site without its scheme, then a bold underlined font made from its current one, and is
 * shrunk round that text. The font lives in g_aboutLinkFont until the box is destroyed. The button
 * is owner-drawn in a fixed colour. A click on it, like the update check, hands an address to the
 * desktop through OpenWithShell. The update address is the site, the request path, the
 * query-encoded product path and the version, all bounded by kUpdateAddressUnits.
 */
#include "dialogs/about_box.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "platform/desktop/shell_open.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialog.h"
#include "platform/window/window.h"

#ifndef TOVANEL_VENDOR_SITE
#error "the build names the maker's site (TOVANEL_VENDOR_SITE)"
#endif

namespace {

constexpr char16_t kVendorSite[] = u"" TOVANEL_VENDOR_SITE;
constexpr char16_t kUpdatePath[] = u"/cgi-bin/upgrade?p=arm/";
constexpr int32_t kItemTextUnits = 100;  // 99 and the zero
constexpr char16_t kFallbackLinkFace[] = u"Tahoma";
constexpr int32_t kLinkWeight = 800;

// Set only at dialog start and cleared by DeleteLinkFont both at start and on destroy, so at most
// one link font is held at a time.
plat::Font* g_aboutLinkFont = nullptr;

void DeleteLinkFont() {
  plat::DeleteFont(g_aboutLinkFont);
  g_aboutLinkFont = nullptr;
}

// Appends `text` at *n; false when the buffer (with its zero) is full.
bool Append(char16_t* buffer, int32_t* n, std::u16string_view text) {
  // Keeps one unit free for the closing zero: with n at 195 a four-unit text fits (ending at 199)
  // but a five-unit one does not.
  if (*n + static_cast<int32_t>(text.size()) >= kUpdateAddressUnits) return false;
  for (char16_t u : text) buffer[(*n)++] = u;
  return true;
}

bool Unreserved(char16_t u) {
  return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
         u == u'.' || u == u'/';
}

}  // namespace

const char16_t* VendorSite() { return kVendorSite; }

const char16_t* VendorSiteShown() {
  std::u16string_view site(kVendorSite);
  for (std::u16string_view scheme : {u"https://", u"http://"}) {
    if (site.substr(0, scheme.size()) == scheme) return kVendorSite + scheme.size();
  }
  return kVendorSite;
}

plat::Font* AboutLinkFont() { return g_aboutLinkFont; }

void RunAboutBox(plat::PlatWindow* owner) { plat::RunDialogResource(kAboutDialogId, owner, AboutDialogProc, 0); }

plat::Font* PrepareLinkButton(plat::PlatWindow* dialog) {
  plat::PlatWindow* button = plat::DialogItem(dialog, kLinkButtonId);
  if (!button) return nullptr;
  plat::DeviceContext* dc = plat::AcquireWindowDC(button);
  plat::FontDescription desc{};
  plat::DescribeFont(reinterpret_cast<plat::Font*>(plat::SendToWindow(button, plat::MsgGetFont, 0, 0)),
                     &desc);
  desc.underline = 1;
  if (desc.faceName[0] == 0) std::copy(std::begin(kFallbackLinkFace), std::end(kFallbackLinkFace), desc.faceName);
  // A ten-point character height.
  if (desc.height == 0) desc.height = plat::DeviceCapability(dc, plat::CapPixelsPerInchY) * -10 / 72;
  desc.weight = kLinkWeight;
  plat::Font* font = plat::CreateFontFromDescription(&desc);
  if (font) {
    // The font is selected into the button's DC before measuring, so the extent is taken in the
    // new bold underlined face; an edge width is then added on each side.
    plat::SelectFont(dc, font);
    char16_t text[kItemTextUnits] = {};
    const int32_t n = plat::ItemText(dialog, kLinkButtonId, text, kItemTextUnits);
    plat::SendToWindow(button, plat::MsgSetFont, reinterpret_cast<uintptr_t>(font), 1);
    plat::Size size{};
    plat::GetTextExtent(dc, text, n, &size);
    size.cx += 2 * plat::SystemMetric(plat::MetricEdgeWidth);
    size.cy += 2 * plat::SystemMetric(plat::MetricEdgeHeight);
    // The button keeps its place and only takes the text's size.
    plat::Rect place{};
    if (plat::WindowPlacement(button, &place)) plat::PlaceWindow(button, place.left, place.top, size.cx, size.cy, true);
  }
  plat::ReturnWindowDC(button, dc);
  return font;
}

void DrawLinkButton(plat::PlatWindow* dialog, uint32_t id, const plat::DrawItemInfo* record) {
  if (!record || !record->dc) return;
  char16_t text[kItemTextUnits] = {};
  const int32_t n = plat::ItemText(dialog, id, text, kItemTextUnits);
  plat::SetTextColour(record->dc, plat::MakeColour(0, 0, 255));
  plat::SetBackMode(record->dc, plat::BackTransparent);
  plat::Rect r = record->rect;
  // The text starts half an edge in and is drawn from the top of the item's rectangle, on a single
  // line with no prefix handling.
  r.left += plat::SystemMetric(plat::MetricEdgeWidth) / 2;
  r.top = 0;
  plat::DrawTextInRect(record->dc, text, n, &r, plat::DtLeft | plat::DtSingleLine | plat::DtNoPrefix);
}

intptr_t AboutDialogProc(plat::PlatWindow* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case plat::MsgInitDialog:
      // The address the build names, in place of the template's.
      plat::SetItemText(dialog, kLinkButtonId, VendorSiteShown());
      // The button text is set first because PrepareLinkButton sizes the button round its current
      // text; any font left from an earlier box is deleted before the new one is stored.
      DeleteLinkFont();
      g_aboutLinkFont = PrepareLinkButton(dialog);
      return 0;
    case plat::MsgDrawItem:
      DrawLinkButton(dialog, static_cast<uint32_t>(wParam), reinterpret_cast<const plat::DrawItemInfo*>(lParam));
      return 0;
    case plat::MsgCommand:
      switch (plat::LowWord(wParam)) {
        case plat::CommandOk:
        case plat::CommandCancel:
          // The dialog's result is the command id; RunAboutBox does not read it.
          plat::EndDialog(dialog, plat::LowWord(wParam));
          return 1;
        case kLinkButtonId:
          OpenVendorSite(plat::DialogItem(dialog, kLinkButtonId));
          return 0;
        default:
          return 0;
      }
    case plat::MsgDestroy:
      // However the box ended (a quit request ends it too), the font goes.
      DeleteLinkFont();
      return 0;
    default:
      return 0;
  }
}

// The owner is not used; the address goes to the platform's open action.
void OpenWithShell(plat::PlatWindow*, const char16_t* address) { plat::OpenAddress(u"Open", address); }

void OpenVendorSite(plat::PlatWindow* owner) { OpenWithShell(owner, VendorSite()); }

bool MakeUpdateAddress(char16_t* buffer) {
  int32_t n = 0;
  bool fits = Append(buffer, &n, kVendorSite) && Append(buffer, &n, kUpdatePath);
  // Spaces become +, and digits, letters, dots and slashes pass unchanged. Any other unit becomes
  // % and its hex digits, so a comma (0x2C) becomes %2C. Once an append fails, this loop and every
  // later append stop.
  for (const char16_t* p = kProductPath; fits && *p; ++p) {
    if (*p == u' ') {
      fits = Append(buffer, &n, u"+");
    } else if (Unreserved(*p)) {
      fits = Append(buffer, &n, std::u16string_view(p, 1));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "%%%.2X", static_cast<unsigned>(*p));
      char16_t wide[8] = {};
      for (int i = 0; escaped[i]; ++i) wide[i] = static_cast<char16_t>(escaped[i]);
      fits = Append(buffer, &n, wide);
    }
  }
  fits = fits && Append(buffer, &n, u"&v=") && Append(buffer, &n, kProductVersion);
  // A site too long for the buffer would open a cut address: open none.
  buffer[fits ? n : 0] = 0;
  return fits;
}

void CheckForUpdates(plat::PlatWindow* owner) {
  char16_t address[kUpdateAddressUnits] = {};
  if (MakeUpdateAddress(address)) OpenWithShell(owner, address);
}
