/*
 * Back and forward are two bounded stacks: a jump pushes the old place onto back and empties
 * forward, and each step pops one stack while pushing the current place onto the other.
 */
#include "shell/state/place_history.h"

#include <algorithm>

namespace {

void Push(ReadingPlace* stack, int32_t* count, ReadingPlace place) {
  // Article 0 is no place, so it is never stored.
  if (place.article == 0) return;
  // A jump that starts where the last one did adds nothing to go back to.
  if (*count > 0 && stack[*count - 1].article == place.article && stack[*count - 1].offset == place.offset) return;
  // When full, the oldest entry at index 0 is dropped by shifting the rest down, so 64 become 63
  // before the push.
  if (*count == kHistoryPlaces) {
    std::copy(stack + 1, stack + kHistoryPlaces, stack);
    --*count;
  }
  stack[(*count)++] = place;
}

bool Pop(ReadingPlace* stack, int32_t* count, ReadingPlace* to) {
  if (*count <= 0) return false;
  *to = stack[--*count];
  return true;
}

}  // namespace

void NoteJump(PlaceHistory* history, ReadingPlace from) {
  Push(history->back, &history->backCount, from);
  history->forwardCount = 0;
}

bool StepBack(PlaceHistory* history, ReadingPlace now, ReadingPlace* to) {
  if (!Pop(history->back, &history->backCount, to)) return false;
  Push(history->forward, &history->forwardCount, now);
  return true;
}

bool StepForward(PlaceHistory* history, ReadingPlace now, ReadingPlace* to) {
  if (!Pop(history->forward, &history->forwardCount, to)) return false;
  Push(history->back, &history->backCount, now);
  return true;
}
