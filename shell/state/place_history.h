// Places to go back and forward to: where the reader was before each jump
// (a search hit, Find All, the contents, Go To, another book), and where
// each book was left. Plain records and operations on them; the program's
// own are in the program-wide record.
#pragma once

#include <cstdint>

// A place: the book and the text offset of its top line.
struct ReadingPlace {
  uint16_t article;  // 1..12; 0 for none
  uint16_t offset;
};

constexpr int32_t kHistoryPlaces = 64;

// Two stacks: the places Back returns to, newest last, and those Forward
// returns to, newest last.
struct PlaceHistory {
  ReadingPlace back[kHistoryPlaces];
  ReadingPlace forward[kHistoryPlaces];
  int32_t backCount;
  int32_t forwardCount;
};

// Before a jump from `from`: Back will return there; Forward has nothing
// left. The oldest place goes when the history is full.
void NoteJump(PlaceHistory* history, ReadingPlace from);
// The place before the last jump, with `now` kept for Forward; false when
// there is none.
bool StepBack(PlaceHistory* history, ReadingPlace now, ReadingPlace* to);
// The place Back left, with `now` kept for Back; false when there is none.
bool StepForward(PlaceHistory* history, ReadingPlace now, ReadingPlace* to);
