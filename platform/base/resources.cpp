#include "platform/base/resources.h"

#include <cstddef>

#include "platform/base/bytes.h"

namespace plat {

namespace {

struct Table {
  const ResourceRecord* records;
  std::size_t count;
};

// Registered from static initialisers, before anything could report a
// failed allocation: a fixed list that needs none. The program has one
// table; tests add a few of their own.
constexpr std::size_t kMaxTables = 32;
struct TableList {
  Table tables[kMaxTables];
  std::size_t count;
};

// Function-local so that generated tables can register from static
// initialisers in any order.
TableList& Tables() {
  static TableList list{};
  return list;
}

}  // namespace

void RegisterResourceTable(const ResourceRecord* table, std::size_t count) {
  TableList& list = Tables();
  if (table && list.count < kMaxTables) list.tables[list.count++] = {table, count};
}

void UnregisterResourceTable(const ResourceRecord* table) {
  TableList& list = Tables();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.count; ++i) {
    if (list.tables[i].records != table) list.tables[kept++] = list.tables[i];
  }
  list.count = kept;
}

ResourceHandle FindProgramResource(uint16_t type, uint16_t id) {
  const TableList& list = Tables();
  for (std::size_t k = list.count; k-- > 0;) {
    const Table* t = &list.tables[k];
    for (std::size_t i = 0; i < t->count; ++i) {
      const ResourceRecord& r = t->records[i];
      if (r.type == type && r.id == id) return {&r};
    }
  }
  return {nullptr};
}

uint32_t ResourceSize(ResourceHandle handle) {
  return handle.record ? handle.record->size : 0;
}

const uint8_t* LoadProgramResource(ResourceHandle handle) {
  if (!handle.record || handle.record->size == 0) return nullptr;
  return handle.record->data;
}

int32_t LoadStringResource(uint16_t id, char16_t* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  const ResourceHandle h = FindProgramResource(ResTypeString, static_cast<uint16_t>(id / 16 + 1));
  const uint8_t* data = LoadProgramResource(h);
  const uint32_t size = ResourceSize(h);
  if (!data) return 0;
  // The whole block is walked first: one length running past its end makes
  // every string of it suspect.
  uint32_t at = 0, wantedAt = 0, wantedLength = 0;
  for (uint32_t entry = 0; entry < 16; ++entry) {
    if (size - at < 2) return 0;
    const uint32_t length = ReadLe16(data + at);
    at += 2;
    if ((size - at) / 2 < length) return 0;
    if (entry == id % 16u) {
      wantedAt = at;
      wantedLength = length;
    }
    at += 2 * length;
  }
  const auto n = static_cast<int32_t>(std::min<uint32_t>(wantedLength, static_cast<uint32_t>(capacity - 1)));
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = wantedAt + 2 * static_cast<uint32_t>(i);
    buffer[i] = static_cast<char16_t>(ReadLe16(data + p));
  }
  buffer[n] = 0;
  return n;
}

}  // namespace plat
