// tovanel-layers --table FILE --root DIR [--symbols]
//
// Checks that every library includes, and with --symbols links against,
// only what the table says it builds on. Prints one line a violation and a
// count; ends with 0 when clean, 1 on any violation, 2 when the command line
// or the table is wrong.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/layers/layer_check.h"

namespace {

constexpr char kUsage[] = "usage: tovanel-layers --table FILE --root DIR [--symbols]";

int BadCommandLine(const std::string& reason) {
  std::fprintf(stderr, "tovanel-layers: %s; %s\n", reason.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tablePath;
  std::string root;
  bool symbols = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--table" || arg == "--root") {
      std::string& value = arg == "--table" ? tablePath : root;
      if (i + 1 == argc) return BadCommandLine(arg + " needs a value");
      if (!value.empty()) return BadCommandLine(arg + " given twice");
      value = argv[++i];
      if (value.empty()) return BadCommandLine(arg + " needs a value");
    } else if (arg == "--symbols") {
      symbols = true;
    } else {
      return BadCommandLine("unknown argument '" + arg + "'");
    }
  }
  if (tablePath.empty() || root.empty()) return BadCommandLine("--table and --root are needed");

  LayerTable table;
  std::string error;
  if (!ReadLayerTable(tablePath, &table, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  std::vector<std::string> violations;
  if (!CheckIncludes(table, root, &violations, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (symbols) CheckSymbols(table, &violations);
  for (const std::string& v : violations) std::printf("%s\n", v.c_str());
  std::printf("%zu violation(s)\n", violations.size());
  return violations.empty() ? 0 : 1;
}
