// The registry of the current user: keys of named values (strings, numbers,
// bytes), kept in one text file in the REGEDIT4 export format.
//
// The file is $TOVANEL_REGISTRY, else $XDG_CONFIG_HOME/tovanel/registry.reg
// (~/.config/tovanel/registry.reg when unset or not absolute; the home folder
// comes from the password database when HOME is unset). The file is parsed
// once and kept while its identity, size and times stay the same; keys opened
// see it as it was then. Every write locks the file, re-reads it if another
// writer changed it, changes its values and replaces the file atomically, so
// values that another program changed meanwhile survive. Lines the parser
// cannot read (comments, other roots, deletions, malformed values) are skipped
// and written back verbatim in their place. Only a file that is not an export
// at all is moved aside with a timestamped name, and never overwritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plat {

constexpr uintptr_t RegRootCurrentUser = 0x80000001;

enum RegValueType : uint32_t {
  RegTypeNone = 0,
  RegTypeString = 1,
  RegTypeBinary = 3,
  RegTypeNumber = 4,  // 32-bit, least significant byte first
};

enum RegAccessRights : uint32_t {
  RegAccessRead = 0x20019,
  RegAccessAll = 0xF003F,
};

// Results, numbered as the reader's code compares them.
enum RegResult : int32_t {
  RegOk = 0,
  RegNotFound = 2,
  RegAccessDenied = 5,
  RegInvalid = 87,
  RegMoreData = 234,
  RegWriteFailed = 1021,
};

struct RegKey;

// Key paths are separated by '\' and compared without regard to case.
int32_t RegOpenKey(uintptr_t root, const char16_t* path, uint32_t access, RegKey** key);
int32_t RegCreateKey(uintptr_t root, const char16_t* path, uint32_t access, RegKey** key);
// Values set in a batch that was not committed are dropped.
void RegCloseKey(RegKey* key);

// With data null: *type and *size only. With data: copies *size bytes at
// most; RegMoreData (and the size needed in *size) when they do not fit.
int32_t RegQueryValue(RegKey* key, const char16_t* name, uint32_t* type, uint8_t* data,
                      uint32_t* size);
int32_t RegSetValue(RegKey* key, const char16_t* name, uint32_t type, const uint8_t* data,
                    uint32_t size);

// A batch: after RegBeginBatch, RegSetValue on the key only holds its value
// (and queries on the key see it); RegCommitBatch writes all held values in
// one locked replacement of the file, so they change together or not at all.
int32_t RegBeginBatch(RegKey* key);
int32_t RegCommitBatch(RegKey* key);

// The file in use (after the environment is read).
std::string RegistryFilePath();

// Where an unreadable file was moved aside since the last call, or "" when
// none was: the caller tells the user once.
std::string TakeRegistrySetAside();

// Test hook: called after the new file is written and flushed and before it
// replaces the old one.
void SetRegistryBeforeReplaceHook(void (*hook)());

// The file's text as a document: every line in its place, the values it
// could read indexed by key and name. Plain data, also for tests and the
// fuzzer; the functions below touch no file.
struct RegTextLine {
  std::string raw;         // as read, line ends included; "" when made here
  bool isValue = false;    // a value of a key of the current user that was read
  bool changed = false;    // written from name, type and data instead of raw
  bool openAtEnd = false;  // a continuation cut short by the end of the text
  std::string name;        // UTF-8, "" for the default value
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

struct RegTextSection {
  std::string header;  // the "[...]" line as read; "" for the lines before the first key or when made here
  std::string path;    // a key of the current user: its path as written, without the root
  bool known = false;  // a key of the current user (values below another root are kept, not read)
  std::vector<RegTextLine> lines;
};

struct RegTextKey {
  std::string path;
  std::size_t section = 0;  // the key's last section, where new values go
  std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> values;  // folded name -> (section, line)
};

struct RegText {
  std::vector<RegTextSection> sections;  // [0]: the header and what precedes the first key
  std::map<std::string, RegTextKey> keys;  // by folded path
  bool hasHeader = false;
  std::string eol = "\n";  // the file's line end, used for lines made here
};

// False when `bytes` is not an export at all: neither a REGEDIT4 nor a
// version 5.00 header (UTF-8, or UTF-16LE with its byte-order mark) as the
// first line that is not blank, or a zero byte in the text. An empty or blank
// text is an empty document.
bool ParseRegistryText(std::string_view bytes, RegText* doc);
// REGEDIT4 in UTF-8: unchanged lines as read, changed and new ones made here.
std::string FormatRegistryText(const RegText& doc);
// The value, or null. Names and paths are UTF-8.
const RegTextLine* FindRegistryValue(const RegText& doc, std::string_view keyPath, std::string_view name);
// Sets a value, adding its key (at the end) or the value (after the key's
// last value) when missing.
void SetRegistryValue(RegText* doc, std::string_view keyPath, std::string_view name, uint32_t type,
                      std::vector<uint8_t> data);
// Adds every key on the path that is missing, as the export format lists them.
void AddRegistryKey(RegText* doc, std::string_view keyPath);
// A key exists when it has a section or a key below it has one.
bool RegistryKeyExists(const RegText& doc, std::string_view keyPath);

}  // namespace plat
