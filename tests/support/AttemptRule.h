#pragma once
#include "SetAsideLog.h"

#include <chrono>
#include <string>

// The one rule by which a failed real-time attempt may be set aside and run
// again; every case that runs the program over a pseudo-terminal in real
// time goes by it (LineAttempts.h for the GoogleTest cases, the
// rx-stall-meter program for the scripts).
//
// A loaded machine can hold the program's bytes back for longer than its
// resend interval, and the program then rightly fails. Only the machine's
// own stall is evidence of that: a stall meter (StallMeter.h) that ran
// during the attempt and saw the machine stall for longer than the resend
// interval, either a sleep that woke that late or a byte its own
// pseudo-terminal held that long. Nothing the program reports or the radio counts is evidence, as
// the program can cause those itself. Each set-aside attempt is written to
// the run's log with its evidence and what failed; a case set aside
// SetAsideLimit times in one run fails.
constexpr int SetAsideLimit = 3;

// What to do with a failed attempt, and what to show in the case's output.
struct AttemptJudgement {
    bool runAgain = false;
    std::string said;
};

// What a stall meter saw during an attempt.
struct StallReading {
    std::chrono::milliseconds sleep {0};  // the longest a 1 ms sleep overran
    std::chrono::milliseconds line {0};   // the longest the meter's own pseudo-terminal held a byte
};

// The evidence a meter's reading gives, or empty when it gives none.
std::string StallEvidence(const StallReading& seen);

// Judges a failed attempt of caseName, set aside setAsideBefore times
// already in this run, during which a meter saw what seen says; a set-aside
// attempt is written to log.
AttemptJudgement JudgeFailedAttempt(const std::string& caseName, const StallReading& seen, int setAsideBefore,
                                    const std::string& whatFailed, const SetAsideLog& log);
