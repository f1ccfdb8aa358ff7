// The allocation that ends the program cleanly when memory runs out, for
// every part of the reader. What "ending" means (the settings saved, the
// message loop asked to stop) belongs to the settings store, which sets the
// hook at start-up; without it the user is still told.
#pragma once

#include <cstddef>
#include <cstdint>

struct ShortageHook {
  // True once the program is ending: the shortage is not told again.
  bool (*ending)();
  // Saves what must outlive the program and requests its end.
  void (*end)();
};

void SetShortageHook(const ShortageHook& hook);

// n bytes, or (after "There is not enough memory, aborting") none, with the
// program's end requested through the hook.
void* AllocOrAbort(std::size_t n);
// The road AllocOrAbort takes when memory runs out, for the failures that
// are found elsewhere: "There is not enough memory, aborting", then the
// hook's end. Says it once per process; the message box's answer, 0 when
// the program was already ending.
int32_t AbortOutOfMemory();
