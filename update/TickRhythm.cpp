/*
 * Chooses the sequencer's tick wait, and whether it may sleep until started, from its state, its
 * port and the update flag.
 */
#include "TickRhythm.h"

int TickWaitMs(SeqState state, bool portOpen, bool inProgress)
{
    const bool resting = state == SeqState::Reset || state == SeqState::Standby || state == SeqState::Confirm;
    return resting && !portOpen && !inProgress ? TickRhythm::RestMs : TickRhythm::BusyMs;
}

bool RestsUntilStarted(SeqState state, bool portOpen, bool inProgress)
{
    return (state == SeqState::Standby || state == SeqState::Confirm) && !portOpen && !inProgress;
}
