// The About box (name, logo, version, a link to the maker's site) and the
// update check, which opens an address on that site naming the platform,
// the product and the version. Both hand the address to the desktop.
#pragma once

#include <cstdint>

#include "platform/graphics/graphics.h"

namespace plat {
struct PlatWindow;
struct DrawItemInfo;
}  // namespace plat

constexpr uint16_t kAboutDialogId = 103;
constexpr uint16_t kLinkButtonId = 1025;

constexpr char16_t kProductPath[] = u"Corvanta/Tovanel (Vowels)";
constexpr char16_t kProductVersion[] = u"1.84a";
// The update request's buffer, in UTF-16 units with its zero.
constexpr int32_t kUpdateAddressUnits = 200;

// The maker's site, as the build was told (an address with its scheme),
// and as the About box shows it (without).
const char16_t* VendorSite();
const char16_t* VendorSiteShown();

// Runs the About box over `owner`; its result is not looked at.
void RunAboutBox(plat::PlatWindow* owner);
intptr_t AboutDialogProc(plat::PlatWindow* dialog, uint32_t message, uintptr_t wParam,
                         intptr_t lParam);
// Gives the link button an underlined bold font and shrinks it round its
// text; the font (owned by the caller), or null when none could be made.
plat::Font* PrepareLinkButton(plat::PlatWindow* dialog);
void DrawLinkButton(plat::PlatWindow* dialog, uint32_t id, const plat::DrawItemInfo* record);
// The link font while the About box is open, else null.
plat::Font* AboutLinkFont();

// Asks the desktop to open `address`; whether it could is not reported.
void OpenWithShell(plat::PlatWindow* owner, const char16_t* address);
void OpenVendorSite(plat::PlatWindow* owner);
// Writes the update request into `buffer` (kUpdateAddressUnits units): the
// site, "/cgi-bin/upgrade?p=arm/", the product path encoded for a query and
// "&v=" with the version. False, with an empty buffer, when it would not fit.
bool MakeUpdateAddress(char16_t* buffer);
void CheckForUpdates(plat::PlatWindow* owner);
