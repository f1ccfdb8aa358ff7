#include "tools/common/files.h"

#include <fstream>
#include <new>

bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Through read(), not a stream-buffer iterator: a folder opens like a
  // file, and the iterator throws where read() marks the stream bad.
  std::vector<uint8_t> bytes;
  char chunk[1 << 16];
  try {
    do {
      in.read(chunk, sizeof chunk);
      bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    } while (in);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (in.bad()) return false;
  *out = std::move(bytes);
  return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}
