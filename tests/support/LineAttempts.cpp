/*
 * Runs an attempt under a stall meter with GoogleTest failures captured rather than reported. Held
 * intercepts the failures, and Failures turns them into text, so an attempt that ran clean returns
 * at once. A failure that is not excusable is reported as it is. Otherwise JudgeFailedAttempt
 * decides, and either again() resets the radio for the next loop turn or Report re-raises the held
 * failures.
 */
#include "LineAttempts.h"

#include "AttemptRule.h"
#include "StallMeter.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Runs attempt and keeps what it found wrong in results, unreported.
void Held(const std::function<void()>& attempt, testing::TestPartResultArray& results)
{
    // INTERCEPT_ALL_THREADS also captures failures raised on threads other than the test's own.
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    attempt();
}

// The failures' messages, one a line; empty when nothing failed.
std::string Failures(const testing::TestPartResultArray& results)
{
    std::string text;
    for (int i = 0; i < results.size(); ++i) {
        const testing::TestPartResult& r = results.GetTestPartResult(i);
        if (r.failed()) {
            text += std::string(r.file_name() != nullptr ? r.file_name() : "?") + ":"
                    + std::to_string(r.line_number()) + ": " + r.message() + "\n";
        }
    }
    return text;
}

void Report(const testing::TestPartResultArray& results)
{
    for (int i = 0; i < results.size(); ++i) {
        const testing::TestPartResult& r = results.GetTestPartResult(i);
        if (r.failed()) {
            // Re-raises each failure at its own file and line, so the output points where it would
            // have without interception.
            ADD_FAILURE_AT(r.file_name() != nullptr ? r.file_name() : "?", r.line_number()) << r.message();
        }
    }
}

std::string CurrentCase()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "?";
}

} // namespace

void AttemptUntilTheMachineKeepsUp(const std::function<void()>& attempt, const std::function<void()>& again,
                                   const std::function<bool()>& excusable)
{
    // The StallMeter exists only for the duration of run, so its reading covers that attempt and
    // nothing else.
    const AttemptMeter meter = [](const std::function<void()>& run) {
        const StallMeter stalls;
        run();
        return StallReading {stalls.Longest(), stalls.LongestLineHold()};
    };
    AttemptJudgedBy(CurrentCase(), attempt, again, excusable, meter, SetAsideLog());
}

void AttemptJudgedBy(const std::string& caseName, const std::function<void()>& attempt,
                     const std::function<void()>& again, const std::function<bool()>& excusable,
                     const AttemptMeter& meter, const SetAsideLog& log)
{
    // setAside counts the attempts already set aside, so the first failure is judged with 0.
    for (int setAside = 0;; ++setAside) {
        testing::TestPartResultArray results;
        const StallReading seen = meter([&] { Held(attempt, results); });
        const std::string failed = Failures(results);
        if (failed.empty()) {
            return;
        }
        // An empty excusable means every failure goes to the rule.
        if (excusable && !excusable()) {
            std::printf("%s: no stall excuses this failure\n", caseName.c_str());
            Report(results);
            return;
        }
        const AttemptJudgement judgement = JudgeFailedAttempt(caseName, seen, setAside, failed, log);
        std::printf("%s\n", judgement.said.c_str());
        std::fflush(stdout);
        if (!judgement.runAgain) {
            Report(results);
            return;
        }
        // Only reached after a set-aside, so every retry starts from a state that again() has put
        // back.
        again();
    }
}
