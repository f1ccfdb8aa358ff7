// The layering check: which library may build on which, read from a table
// the build writes, and the includes and linked symbols that break it.
//
// The table has one library a line; '#' starts a comment:
//
//   <name> <folder> <archive> [<dep> ...]
//
// folder is relative to the source root ("platform/base"); archive is the
// built static library or "-"; every dep names a library on an earlier line,
// so the table reads bottom-up and cannot hold a cycle. A library may use
// itself and everything its deps may use.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct LayerLibrary {
  std::string name;
  std::string folder;
  std::string archive;        // empty when the table says "-"
  int line = 0;               // where the table declares it
  std::vector<size_t> deps;   // direct deps, as indices of earlier libraries
  std::vector<bool> uses;     // uses[j]: may build on library j (itself included)
};

struct LayerTable {
  std::vector<LayerLibrary> libraries;  // in table order
};

// `file` names the table in error messages ("file:line: reason"). On
// failure returns false and leaves *out alone.
bool ParseLayerTable(const std::string& text, const std::string& file, LayerTable* out,
                     std::string* error);
bool ReadLayerTable(const std::string& path, LayerTable* out, std::string* error);

// The library whose folder is the longest '/'-component prefix of the
// root-relative `path`, or -1 when no folder holds it.
int OwningLibrary(const LayerTable& table, const std::string& path);

struct QuotedInclude {
  int line;          // 1-based
  std::string path;  // as written between the quotes
};

// The `#include "..."` directives of a C or C++ source, leaving out those
// inside comments.
std::vector<QuotedInclude> QuotedIncludes(const std::string& source);

// Walks `root` for .h, .hpp, .cpp and .cc files (hidden folders and folders
// named build* left out) and appends one "path:line: reason" a broken
// include, sorted by path then line. Returns false with *error when the
// tree cannot be read.
bool CheckIncludes(const LayerTable& table, const std::string& root,
                   std::vector<std::string>* violations, std::string* error);

struct ArchiveSymbol {
  std::string name;  // as linked (mangled)
  char type;         // nm's letter: 'T', 'U', 'W', ...
};

// Reads the POSIX-format output of `nm -P -g` over an archive.
std::vector<ArchiveSymbol> ParseNmOutput(const std::string& output);

// Runs nm on `archive` without a shell, so any path is safe.
bool ListArchiveSymbols(const std::string& archive, std::vector<ArchiveSymbol>* out,
                        std::string* error);

// The readable form of a linker symbol, or the symbol itself.
std::string DemangleSymbol(const std::string& symbol);

// Appends, sorted, one line per library and symbol it links against from a
// library it does not build on, and one per archive that is missing or
// unreadable.
void CheckSymbols(const LayerTable& table, std::vector<std::string>* violations);
