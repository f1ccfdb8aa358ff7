/*
 * Wraps malloc and free with a count of live blocks, a countdown for injected failures and a
 * one-shot shortage flag.
 */
#include "platform/base/memory.h"

#include <cstdlib>

namespace plat {

namespace {
long g_failAfter = -1;  // < 0: never fail
long g_live = 0;
bool g_shortage = false;
}  // namespace

void* MemAlloc(std::size_t bytes) {
  // Once due, failure repeats because the countdown stays at 0: MemFailAfter(2) passes two
  // allocations and fails all after.
  if (g_failAfter == 0) return nullptr;
  if (g_failAfter > 0) --g_failAfter;
  void* block = std::malloc(bytes ? bytes : 1);
  if (block) ++g_live;
  return block;
}

void MemFree(void* block) {
  if (!block) return;
  --g_live;
  std::free(block);
}

void MemFailAfter(long n) { g_failAfter = n < 0 ? -1 : n; }

long MemLiveBlocks() { return g_live; }

void NoteMemoryShortage() { g_shortage = true; }

bool TakeMemoryShortage() {
  const bool noted = g_shortage;
  g_shortage = false;
  return noted;
}

}  // namespace plat
