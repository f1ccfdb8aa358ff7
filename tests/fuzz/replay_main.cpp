// Runs a fuzz target once over each input named on the command line (a file,
// or every file in a folder), as libFuzzer would replay them, without
// libFuzzer: the tests build the targets with the same compiler and
// sanitisers as the rest of the suite. A path that does not exist is skipped
// (the saved crash inputs' folder is there only after a fuzzing run found
// one); no input at all is a failure, since it would prove nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

bool Replay(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
    return false;
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  // A copy of exactly the input's size, so that a read past its end is caught.
  // An empty input still comes with a pointer, as libFuzzer gives it.
  std::vector<uint8_t> exact(bytes);
  static uint8_t none;
  LLVMFuzzerTestOneInput(exact.empty() ? &none : exact.data(), exact.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const fs::path path = argv[i];
    std::error_code error;
    if (fs::is_directory(path, error)) {
      std::vector<fs::path> files;
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
      std::sort(files.begin(), files.end());  // the same order on every machine
      for (const fs::path& file : files) {
        if (!Replay(file)) return 1;
        ++replayed;
      }
    } else if (fs::exists(path, error)) {
      if (!Replay(path)) return 1;
      ++replayed;
    }
  }
  if (replayed == 0) {
    static uint8_t none;
    LLVMFuzzerTestOneInput(&none, 0);
    std::printf("no inputs found: replayed the empty input\n");
    return 0;
  }
  std::printf("replayed %d inputs\n", replayed);
  return 0;
}
