// The clipboard on an X display: the program owns the CLIPBOARD selection
// through a connection and an unmapped window of its own, so that other
// programs get its rich text and text in the forms they ask for, and reads
// what other programs copied. clipboard.cpp decides when; this part speaks
// to the X server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::xclip {

// What the program offers: the rich text's bytes (without their zero) and
// the text as UTF-8.
struct Offer {
  bool hasRtf = false;
  std::string rtf;
  bool hasText = false;
  std::string text;
};

// The targets the program answers, by the name the X server knows them by.
enum Target : int32_t {
  TargetTargets,
  TargetTimestamp,
  TargetMultiple,
  TargetRtf,           // text/rtf
  TargetRichText,      // text/richtext
  TargetAppRtf,        // application/rtf
  TargetUtf8,          // UTF8_STRING
  TargetPlainUtf8,     // text/plain;charset=utf-8
  TargetLatin1,        // STRING
  TargetCount
};
const char* TargetName(Target t);
// The targets an offer answers, TARGETS, TIMESTAMP and MULTIPLE first.
std::vector<Target> OfferedTargets(const Offer& offer);
// The bytes sent for a data target; false for one the offer does not hold
// (and for TARGETS, TIMESTAMP and MULTIPLE, which are not bytes).
bool TargetBytes(const Offer& offer, Target t, std::string* bytes);

// Bytes up to the first zero, never past `size`.
std::string BytesToZero(const uint8_t* bytes, std::size_t size);
// Little-endian UTF-16 units up to the first zero unit, as UTF-8.
std::string Utf16BytesToUtf8(const uint8_t* bytes, std::size_t size);
// Latin-1 for STRING: characters outside it become '?'.
std::string Utf8ToLatin1(std::string_view utf8);
// A word processor's document may end in a zero byte that is no part of it.
void DropTrailingZero(std::string* bytes);

// Bytes per property change: what one request of the server may carry, less
// room for the request itself, and never above a bound that keeps a
// requester's chunks small. Data above it goes by INCR.
std::size_t ChunkBytes(long maxRequestUnits, long extendedMaxRequestUnits);

// A MULTIPLE request's list of (target, property) pairs is usable when it
// has 32-bit items, an even count, and one to this many pairs.
constexpr std::size_t kMaxMultiplePairs = 64;
bool UsablePairList(int format, unsigned long items);

// The connection. Start opens it (false without an X display); the rest do
// nothing until it is open.
bool Start();
bool Active();
// Takes the CLIPBOARD selection with the offer; false when the server did
// not give it.
bool Own(Offer offer);
bool Owned();
// Whether the loop must wake for the connection: the program owns the
// selection or is sending a large answer.
bool Serving();
int ConnectionFd();  // -1 when closed
// Handles what the server sent: requests for the data, INCR transfers, the
// loss of the selection.
void Serve();
// Asks the selection's owner for the target (e.g. "text/rtf"), waiting a
// little while and serving meanwhile. False when there is no owner, it
// refused, the reply had the wrong type, or it came too late.
bool Read(const char* target, std::string* bytes);
// Sounds the display's bell; false while closed.
bool Bell();
// Stops: hands the data to a clipboard manager when one runs, then closes.
void Stop();

}  // namespace plat::xclip
