# Included by the root CMakeLists.txt when TOVANEL_FUZZ is on (`make fuzz`).
# Builds tests/fuzz/project with clang into build/fuzz, as the target
# tovanel_fuzz; tests/fuzz/fuzz.sh runs each target for a given time.
# Expects TOVANEL_CLANGXX.

# clang without its fuzzer runtime cannot link the targets: say so at once.
if(NOT DEFINED TOVANEL_FUZZ_LINKS)
  set(probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/tovanel_fuzz_probe)
  file(WRITE ${probe_dir}/probe.cpp
       "#include <cstddef>\n#include <cstdint>\n"
       "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(
    COMMAND ${TOVANEL_CLANGXX} -fsanitize=fuzzer,address,undefined probe.cpp -o probe
    WORKING_DIRECTORY ${probe_dir}
    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(TOVANEL_FUZZ_LINKS ON CACHE INTERNAL "clang++ links libFuzzer targets")
  else()
    set(TOVANEL_FUZZ_LINKS OFF CACHE INTERNAL "clang++ links libFuzzer targets")
  endif()
endif()

if(NOT TOVANEL_FUZZ_LINKS)
  message(FATAL_ERROR "${TOVANEL_CLANGXX} cannot link -fsanitize=fuzzer "
                      "(scripts/install-deps.sh installs libclang-rt-14-dev)")
endif()

include(ExternalProject)

set(TOVANEL_FUZZ_BIN ${CMAKE_BINARY_DIR}/fuzz)

# Built by `make fuzz` alone: `make test` replays the targets without it.
# BUILD_ALWAYS only re-runs the inner build tool, which does nothing when no
# source changed; without it edits to the code under test would be missed.
ExternalProject_Add(tovanel_fuzz
  EXCLUDE_FROM_ALL TRUE
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz/project
  BINARY_DIR ${TOVANEL_FUZZ_BIN}
  PREFIX ${TOVANEL_FUZZ_BIN}/ep
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${TOVANEL_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS
    ${TOVANEL_FUZZ_BIN}/tovanel-fuzz-decoder
    ${TOVANEL_FUZZ_BIN}/tovanel-fuzz-export
    ${TOVANEL_FUZZ_BIN}/tovanel-fuzz-article
    ${TOVANEL_FUZZ_BIN}/tovanel-fuzz-search
    ${TOVANEL_FUZZ_BIN}/tovanel-fuzz-instances
    ${TOVANEL_FUZZ_BIN}/tovanel-fuzz-registry
    ${TOVANEL_FUZZ_BIN}/tovanel-fuzz-contents)

