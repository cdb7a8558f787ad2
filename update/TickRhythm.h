#pragma once
#include "SeqEvents.h"

// How long whatever ticks the sequencer waits after a tick before the next.
// While anything goes on the wait is at most BusyMs, and it ends early when
// the radio's bytes arrive; a sequencer that rests with its port closed and
// nothing running is ticked every RestMs only (the OK button then follows a
// change within that time, which nobody sees).
namespace TickRhythm {
constexpr int BusyMs = 1;
constexpr int RestMs = 20;
// A rest with no time limit: only what the user does (a press, a typed
// line, a request to end) ends it.
constexpr int UntilWoken = -1;
} // namespace TickRhythm

// The wait after a tick that left the sequencer in state, with its port
// open or not and an update running or not.
int TickWaitMs(SeqState state, bool portOpen, bool inProgress);

// Whether nothing can happen until the sequencer is started: it rests in
// Standby or Confirm (Reset still has a step to take) with its port closed
// and no update running, and no count-down of its own is left. Whatever
// ticks it may then sleep until the user acts, and tick at once after a
// start.
bool RestsUntilStarted(SeqState state, bool portOpen, bool inProgress);
