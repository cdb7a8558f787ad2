// The one rule that lets a real-time case run again when the machine, not
// the program, spoiled an attempt: only a failed attempt during which a
// stall meter saw the machine stall, or its own pseudo-terminal hold a byte,
// for longer than the program's resend interval is set aside, each set-aside attempt is written to the run's
// log, and the third set-aside of a case fails it.
#include "AttemptRule.h"
#include "EnvVariable.h"
#include "LineAttempts.h"
#include "SetAsideLog.h"
#include "TempDir.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using std::chrono::milliseconds;

struct Attempt {
    bool fails;
    int stallMs;     // the longest stall the meter sees during it
    int lineMs = 0;  // the longest its own pseudo-terminal holds a byte
};

struct Runs {
    int attempts = 0;
    int agains = 0;
};

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class LineAttempts : public testing::Test {
protected:
    // Runs the scripted attempts (the last one repeats) under the rule,
    // with the meter's readings scripted and the log in a folder of the
    // test's own.
    Runs RunScript(const std::vector<Attempt>& script, bool excusable = true)
    {
        Runs runs;
        const auto current = [&] { return script[std::min<size_t>(static_cast<size_t>(runs.attempts), script.size() - 1)]; };
        AttemptJudgedBy(
            "Case.Name",
            [&] {
                const Attempt a = current();
                ++runs.attempts;
                EXPECT_FALSE(a.fails) << "attempt " << runs.attempts << " went wrong";
            },
            [&] { ++runs.agains; }, [&] { return excusable; },
            [&](const std::function<void()>& run) {
                const Attempt a = current();
                run();
                return StallReading {milliseconds(a.stallMs), milliseconds(a.lineMs)};
            },
            log);
        return runs;
    }

    std::vector<std::string> Logged() const { return Lines(log.Path()); }

    TempDir dir;
    SetAsideLog log {dir.Join("logs/set-aside.log"), "tree"};
};

TEST_F(LineAttempts, AttemptsAStalledMachineSpoiledAreSetAsideAndWrittenDown)
{
    const Runs runs = RunScript({{true, 250}, {true, 180}, {false, 0}});
    EXPECT_EQ(runs.attempts, 3);
    EXPECT_EQ(runs.agains, 2);
    const std::vector<std::string> lines = Logged();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("tree\tCase.Name\tthe machine stalled 250 ms", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("longer than the program's 100 ms resend\t"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("attempt 1 went wrong"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("stalled 180 ms"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("attempt 2 went wrong"), std::string::npos) << lines[1];
}

// The terminal layer holding bytes while every thread runs on time: the
// radio's line is a pseudo-terminal too, so its bytes were held as well.
TEST_F(LineAttempts, AttemptsTheTerminalLayerHeldBackAreSetAsideWithThatEvidence)
{
    const Runs runs = RunScript({{true, 6, 3200}, {false, 0}});
    EXPECT_EQ(runs.attempts, 2);
    EXPECT_EQ(runs.agains, 1);
    const std::vector<std::string> lines = Logged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("tree\tCase.Name\tthe machine's terminal layer stalled 3200 ms", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("the meter's own pseudo-terminal held a byte that long"), std::string::npos) << lines[0];
}

TEST_F(LineAttempts, APassingAttemptRunsOnceWhateverTheMachineDid)
{
    const Runs runs = RunScript({{false, 900}});
    EXPECT_EQ(runs.attempts, 1);
    EXPECT_EQ(runs.agains, 0);
    EXPECT_TRUE(Logged().empty());
}

// A stall no longer than the resend cannot hold a request back past it.
TEST_F(LineAttempts, AFailureWhileTheMachineKeptUpIsReportedAtOnce)
{
    Runs runs;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(runs = RunScript({{true, 100, 100}, {false, 0}}), "attempt 1 went wrong");
    EXPECT_EQ(runs.attempts, 1);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(LineAttempts, TheThirdSetAsideFailsTheCase)
{
    Runs runs;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(runs = RunScript({{true, 500}}), "attempt 3 went wrong");
    EXPECT_EQ(runs.attempts, 3);
    EXPECT_EQ(runs.agains, 2);
    EXPECT_EQ(Logged().size(), 3u);
}

TEST_F(LineAttempts, AFailureNoStallCanCauseIsReportedAtOnce)
{
    Runs runs;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(runs = RunScript({{true, 900}, {false, 0}}, false), "attempt 1 went wrong");
    EXPECT_EQ(runs.attempts, 1);
    EXPECT_TRUE(Logged().empty());
}

// --- the meter program the scripted cases use ---------------------------------

// Runs the meter program with the arguments, its log in dir; its pid.
pid_t StartMeter(const std::vector<std::string>& args, const TempDir& dir)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("RX_SET_ASIDE_LOG", dir.Join("set-aside.log").c_str(), 1);
        setenv("RX_TEST_TREE", "scripted", 1);
        std::vector<char*> argv {const_cast<char*>(RX_STALL_METER)};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int ExitStatusOf(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Stopping the meter's process stalls it as a stalled machine would: the
// judge then sets the failed attempt aside, with the evidence, in the log.
TEST(StallMeterProgram, AStallLongerThanTheResendSetsTheAttemptAside)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string reading = dir.Join("stall");
    const pid_t watch = StartMeter({"watch", reading}, dir);
    ASSERT_GT(watch, 0);
    std::this_thread::sleep_for(milliseconds(200));  // under way
    kill(watch, SIGSTOP);
    std::this_thread::sleep_for(milliseconds(400));
    kill(watch, SIGCONT);
    std::this_thread::sleep_for(milliseconds(100));
    kill(watch, SIGTERM);
    ASSERT_EQ(ExitStatusOf(watch), 0);
    const std::vector<std::string> read = Lines(reading);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_GE(std::stoi(read[0]), 300) << "the meter missed the stall";
    const size_t gap = read[0].find(' ');
    ASSERT_NE(gap, std::string::npos) << "no line hold after the sleep's overrun: " << read[0];
    EXPECT_GE(std::stoi(read[0].substr(gap + 1)), 0) << read[0];

    const pid_t judge = StartMeter({"judge", reading, "Wine.Term.Case", "0", "the radio's flash differs"}, dir);
    ASSERT_GT(judge, 0);
    EXPECT_EQ(ExitStatusOf(judge), 0);
    const std::vector<std::string> lines = Lines(dir.Join("set-aside.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("scripted\tWine.Term.Case\tthe machine stalled ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("\tthe radio's flash differs"), std::string::npos) << lines[0];

    // Set aside twice before, this is the third time: the case fails.
    const pid_t third = StartMeter({"judge", reading, "Wine.Term.Case", "2", "again"}, dir);
    ASSERT_GT(third, 0);
    EXPECT_EQ(ExitStatusOf(third), 1);
}

TEST(StallMeterProgram, AFailureWithoutAReadingStands)
{
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const pid_t judge = StartMeter({"judge", dir.Join("no-reading"), "Case", "0", "it failed"}, dir);
    ASSERT_GT(judge, 0);
    EXPECT_EQ(ExitStatusOf(judge), 1);
    EXPECT_TRUE(Lines(dir.Join("set-aside.log")).empty());
}

} // namespace
