// The resource source: one text file naming the program's commands, menus,
// menu bars, strings, accelerators, dialogs, bitmaps and icons, compiled
// into the bytes the platform reads. README.md describes the syntax;
// resources/program.rsrc is the shipped source.
//
// A command is named once, at the top level, before any use:
//
//   command Search = 116
//
// A name is a capital letter and then letters and digits; the number is
// 1..65535, and neither a name nor a number may be declared twice. Menu
// items, accelerators and menu-bar buttons then take the name where they
// take a command number, and the program's code reads the same names as
// kCommandSearch from the header CommandIdsHeader writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CompiledResource {
  uint16_t type;  // plat::ResourceType
  uint16_t id;
  int line;       // where the source defines it
  std::vector<uint8_t> bytes;
};

// `command NAME = NUMBER`.
struct CommandName {
  std::string name;  // "Search"
  uint16_t id;
  int line;
};

struct CompiledSource {
  std::vector<CompiledResource> resources;
  std::vector<CommandName> commands;  // in the order the source declares them
};

// Compiles `text`, read from `path`; art files are named relative to the
// folder of `path`. On failure returns false with "file:line: reason" in
// *error and leaves *out alone.
bool CompileResourceText(const std::string& text, const std::string& path, CompiledSource* out,
                         std::string* error);

// Reads `path` and compiles it as above.
bool CompileResourceFile(const std::string& path, CompiledSource* out, std::string* error);

// A C++ header with `constexpr uint16_t kCommandNAME = NUMBER;` for each
// command, in order; `sourceName` is named as where to change them.
std::string CommandIdsHeader(const std::vector<CommandName>& commands, const std::string& sourceName);
