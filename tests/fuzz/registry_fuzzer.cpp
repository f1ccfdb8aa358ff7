// Parses arbitrary bytes as a settings file, changes one value, formats and
// parses again: the result must hold the same values, the changed one as
// set, and every line of the input that was not changed, in order.
// Input: one byte that picks the value and its new type, then the text.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/registry.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

struct Pick {
  std::string key;
  std::string name;
};

std::vector<Pick> Values(const plat::RegText& doc) {
  std::vector<Pick> out;
  for (const auto& [folded, key] : doc.keys)
    for (const auto& [name, where] : key.values)
      out.push_back({key.path, doc.sections[where.first].lines[where.second].name});
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  plat::RegText doc;
  if (!plat::ParseRegistryText(text, &doc)) return 0;

  const std::vector<Pick> before = Values(doc);
  Pick changed{"Software\\Fuzz", "FuzzValue"};
  if (!before.empty() && choice % 4 != 0) changed = before[choice % before.size()];
  static const uint32_t kTypes[] = {plat::RegTypeString, plat::RegTypeBinary, plat::RegTypeNumber, 7};
  const uint32_t type = kTypes[(choice >> 4) % 4];
  std::vector<uint8_t> value(text.begin(),
                             text.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(text.size(), choice % 9)));
  if (type == plat::RegTypeString) value.insert(value.end(), {'a', 0, 0, 0});

  const plat::RegText original = doc;
  plat::SetRegistryValue(&doc, changed.key, changed.name, type, value);
  const std::string out = plat::FormatRegistryText(doc);
  plat::RegText again;
  FUZZ_CHECK(plat::ParseRegistryText(out, &again));

  const plat::RegTextLine* v = plat::FindRegistryValue(again, changed.key, changed.name);
  FUZZ_CHECK(v && v->type == type && v->data == value);
  // Every other value as it was, and no value more than the one set.
  std::size_t others = 0;
  for (const Pick& p : before) {
    if (plat::FindRegistryValue(original, p.key, p.name) ==
        plat::FindRegistryValue(original, changed.key, changed.name))
      continue;
    ++others;
    const plat::RegTextLine* a = plat::FindRegistryValue(original, p.key, p.name);
    const plat::RegTextLine* b = plat::FindRegistryValue(again, p.key, p.name);
    FUZZ_CHECK(a && b && a->type == b->type && a->data == b->data);
  }
  FUZZ_CHECK(Values(again).size() == others + 1);
  // Every line that was read and not changed, in its order.
  const plat::RegTextLine* was = plat::FindRegistryValue(original, changed.key, changed.name);
  std::size_t at = 0;
  for (const plat::RegTextSection& s : original.sections) {
    if (!s.header.empty()) {
      at = out.find(s.header.substr(0, s.header.find('\n')), at);
      FUZZ_CHECK(at != std::string::npos);
    }
    for (const plat::RegTextLine& line : s.lines) {
      if (line.raw.empty()) continue;
      if (&line == was) continue;
      std::string_view raw = line.raw;
      if (raw.ends_with('\n')) raw.remove_suffix(1);
      std::size_t found = out.find(raw, at);
      FUZZ_CHECK(found != std::string::npos);
      at = found + raw.size();
    }
  }
  return 0;
}
