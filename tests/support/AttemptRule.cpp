/*
 * Decides whether a failed real-time attempt may be run again. StallEvidence turns a meter's
 * reading into text only when a sleep overran or a line held a byte past the program's resend
 * interval. The sleep overrun is checked first, so when both overran only it is named.
 * JudgeFailedAttempt logs each excused attempt and allows it until the limit is reached.
 */
#include "AttemptRule.h"

#include "clsMainSeq.h"

namespace {
constexpr std::chrono::milliseconds resendInterval {clsMainSeq::ResendIntervalMs};
}

std::string StallEvidence(const StallReading& seen)
{
    const std::string longer = "longer than the program's " + std::to_string(resendInterval.count()) + " ms resend";
    if (seen.sleep > resendInterval) {
        return "the machine stalled " + std::to_string(seen.sleep.count()) + " ms (a 1 ms sleep woke that late), "
               + longer;
    }
    if (seen.line > resendInterval) {
        return "the machine's terminal layer stalled " + std::to_string(seen.line.count())
               + " ms (the meter's own pseudo-terminal held a byte that long), " + longer;
    }
    return {};
}

AttemptJudgement JudgeFailedAttempt(const std::string& caseName, const StallReading& seen, int setAsideBefore,
                                    const std::string& whatFailed, const SetAsideLog& log)
{
    const std::string evidence = StallEvidence(seen);
    if (evidence.empty()) {
        return {false, caseName + ": the attempt failed while the machine kept up (its longest stall "
                           + std::to_string(seen.sleep.count()) + " ms, its line's longest hold "
                           + std::to_string(seen.line.count()) + " ms): the failure stands"};
    }
    // Example: setAsideBefore 0 gives "1 of at most 2" and a run again; setAsideBefore 2 gives 3,
    // which reaches SetAsideLimit and fails the case.
    const int setAside = setAsideBefore + 1;
    // A failed log write changes only the message, never the judgement.
    const std::string where = log.Append(caseName, evidence, whatFailed)
        ? "written to " + log.Path()
        : "NOT written to " + log.Path();
    if (setAside >= SetAsideLimit) {
        return {false, caseName + ": SET ASIDE " + std::to_string(setAside) + " times in this run, which fails it ("
                           + evidence + "; " + where + ")"};
    }
    return {true, caseName + ": attempt set aside (" + std::to_string(setAside) + " of at most "
                      + std::to_string(SetAsideLimit - 1) + "): " + evidence + "; " + where + "; it failed with: "
                      + whatFailed};
}
