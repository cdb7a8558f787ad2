#include "AttemptRule.h"

#include "clsMainSeq.h"

namespace {
constexpr std::chrono::milliseconds resendInterval {clsMainSeq::ResendIntervalMs};
}

std::string StallEvidence(std::chrono::milliseconds longestStall)
{
    if (longestStall <= resendInterval) {
        return {};
    }
    return "the machine stalled " + std::to_string(longestStall.count()) + " ms (a 1 ms sleep woke that late), "
           + "longer than the program's " + std::to_string(resendInterval.count()) + " ms resend";
}

AttemptJudgement JudgeFailedAttempt(const std::string& caseName, std::chrono::milliseconds longestStall,
                                    int setAsideBefore, const std::string& whatFailed, const SetAsideLog& log)
{
    const std::string evidence = StallEvidence(longestStall);
    if (evidence.empty()) {
        return {false, caseName + ": the attempt failed while the machine kept up (its longest stall "
                           + std::to_string(longestStall.count()) + " ms): the failure stands"};
    }
    const int setAside = setAsideBefore + 1;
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
