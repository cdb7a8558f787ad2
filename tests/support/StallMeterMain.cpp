// The stall meter and the set-aside rule for the cases that are scripts
// (AttemptRule.h): the one rule, the same code as the GoogleTest cases'.
#include "AttemptRule.h"
#include "StallMeter.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* Usage =
    "usage: rx-stall-meter watch FILE\n"
    "       rx-stall-meter judge FILE CASE SET_ASIDE_BEFORE WHAT_FAILED\n"
    "\n"
    "watch   measures how late a 1 ms sleep wakes, and how long a pseudo-terminal of its\n"
    "        own holds a byte, until SIGTERM or SIGINT (or until its parent ends), keeping\n"
    "        the longest of each in FILE, in milliseconds: the overrun, then the hold.\n"
    "judge   judges a failed attempt of CASE by what FILE says, the case having been set\n"
    "        aside SET_ASIDE_BEFORE times already in this run: exit status 0 when the\n"
    "        attempt is set aside (written to the run's set-aside log) and is to run again,\n"
    "        1 when the failure stands. It says which, and why.\n";

// Writes the reading to path whole: a reader sees the old or the new one.
void Keep(const std::string& path, const StallReading& seen)
{
    // The reading is written to a side file and renamed over path. On one file system the rename
    // replaces the file in a single step, so Judge reads either the old reading or the new one,
    // never a partial one.
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        out << seen.sleep.count() << " " << seen.line.count() << "\n";
    }
    std::rename(part.c_str(), path.c_str());
}

int Watch(const std::string& path)
{
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    // Blocked before the meter's thread starts, which so inherits it.
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    // When the parent ends, this process is given a new parent and getppid changes, which ends the
    // watch as a signal would.
    const pid_t parent = getppid();
    const StallMeter meter;
    // Starting at -1 makes the first reading differ even when it is 0 0, so the file appears
    // within the first 50 ms.
    StallReading kept {std::chrono::milliseconds(-1), std::chrono::milliseconds(-1)};
    for (;;) {
        const timespec wait {0, 50'000'000};
        // The ending signals are blocked, so sigtimedwait takes them here. It returns the signal
        // number (> 0) when one has come and -1 when the 50 ms pass.
        const bool ended = sigtimedwait(&ending, nullptr, &wait) > 0 || getppid() != parent;
        const StallReading seen {meter.Longest(), meter.LongestLineHold()};
        // The file is rewritten only when a value changed, and once more at the end, so the last
        // reading is kept before the process exits.
        if (seen.sleep != kept.sleep || seen.line != kept.line || ended) {
            Keep(path, seen);
            kept = seen;
        }
        if (ended) {
            return 0;
        }
    }
}

int Judge(const std::string& path, const std::string& caseName, int setAsideBefore, const std::string& whatFailed)
{
    long long sleepMs = 0;
    long long lineMs = 0;
    std::ifstream in(path);
    in >> sleepMs >> lineMs;  // no file: the meter saw nothing, no evidence
    // A missing file or unreadable text leaves both values at 0.
    const StallReading seen {std::chrono::milliseconds(sleepMs), std::chrono::milliseconds(lineMs)};
    const AttemptJudgement judgement = JudgeFailedAttempt(caseName, seen, setAsideBefore, whatFailed, SetAsideLog());
    std::printf("%s\n", judgement.said.c_str());
    // An attempt to be run again maps to status 0 and a standing failure to 1, as the usage text
    // says.
    return judgement.runAgain ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // With no argument the command is empty, so it falls through to the usage text on standard
    // error and status 2.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "watch" && argc == 3) {
        return Watch(argv[2]);
    }
    if (command == "judge" && argc == 6) {
        // atoi gives 0 for text that is not a number, so such a count means the case has not been
        // set aside before.
        return Judge(argv[2], argv[3], std::atoi(argv[4]), argv[5]);
    }
    std::fputs(Usage, command == "--help" ? stdout : stderr);
    return command == "--help" ? 0 : 2;
}
