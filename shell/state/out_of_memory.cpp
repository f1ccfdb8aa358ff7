/*
 * Every allocation failure takes one path: tell the user once, then call the hook's end. Either
 * hook pointer may be null until SetShortageHook runs.
 */
#include "shell/state/out_of_memory.h"

#include "platform/base/memory.h"
#include "platform/base/message_box.h"

namespace {

ShortageHook g_hook = {nullptr, nullptr};

}  // namespace

void SetShortageHook(const ShortageHook& hook) { g_hook = hook; }

int32_t AbortOutOfMemory() {
  // The program is already ending: say it once.
  if (g_hook.ending && g_hook.ending()) return 0;
  const int32_t answer = plat::ShowMessageBox(nullptr, u"There is not enough memory, aborting",
                                              u"Error", plat::MsgBoxOk | plat::MsgBoxIconError);
  if (g_hook.end) g_hook.end();
  return answer;
}

void* AllocOrAbort(std::size_t n) {
  if (void* block = plat::MemAlloc(n)) return block;
  // The caller still gets null and must cope with it.
  AbortOutOfMemory();
  return nullptr;
}
