#pragma once
#include "AttemptRule.h"
#include "SetAsideLog.h"

#include <chrono>
#include <functional>
#include <string>

// Runs attempt with its test failures held while a stall meter watches the
// machine (StallMeter.h). A failed attempt is judged by the one rule of
// AttemptRule.h: when the machine stalled, or its terminal layer held the
// meter's bytes, for longer than the program's resend interval meanwhile, the failures are set aside (shown, and written
// to the run's set-aside log), again() puts the radio back where an attempt
// starts and attempt runs once more; the third set-aside fails the case.
// Any other failure is reported at once, as it is. excusable, when given,
// is asked after a failed attempt: false (a failure that no stall can
// cause, such as a run that said it completed over a flash that is not the
// image) reports the failures at once whatever the meter saw.
void AttemptUntilTheMachineKeepsUp(const std::function<void()>& attempt, const std::function<void()>& again,
                                   const std::function<bool()>& excusable = {});

// The same with the case's name, the meter (runs an attempt, gives what it
// saw meanwhile) and the log given: for the rule's own tests.
using AttemptMeter = std::function<StallReading(const std::function<void()>& attempt)>;
void AttemptJudgedBy(const std::string& caseName, const std::function<void()>& attempt,
                     const std::function<void()>& again, const std::function<bool()>& excusable,
                     const AttemptMeter& meter, const SetAsideLog& log);
