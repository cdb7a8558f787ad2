/*
 * Tests the radio tool's command line in two ways. First, argument lists go through ParseRadioArgs
 * and ParseFault directly: each row is either accepted, or refused with an error that contains a
 * given fragment, and the option and fault texts must land in the parsed fields. Second, the built
 * tool is spawned as a child process, with its stdout and stderr on pipes. Tool owns that child
 * and both read ends: the constructor spawns it, ReadUntil gathers the output of each stream, Wait
 * reaps the child, and the destructor kills a child that was never reaped. The run tests expect
 * exit status 2 with usage text on bad arguments. They also expect a served link that announces
 * COM7, answers an identity, reports a power cycle on SIGUSR1, ends with status 0 on SIGTERM, and
 * leaves no link behind.
 */
#include "RadioArgs.h"
#include "RadioClient.h"
#include "RadioSupport.h"
#include "TempDir.h"

#include "FirmImages.h"
#include "Targets.h"
#include "VersionCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn is given this so the child inherits the test's own environment.
extern char** environ;

namespace {

// One table row: name becomes the test name, ok says whether parsing must succeed, and errorPart
// must appear in the error of a refused row.
struct ArgsCase {
    std::string name;
    std::vector<std::string> args;
    bool ok;
    std::string errorPart;  // for the refused ones
};

// gtest calls this to print a parameter, so a failure shows the row's name rather than its raw
// bytes.
void PrintTo(const ArgsCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToolArgs : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ToolArgs, AcceptedOrRefusedWithReason)
{
    const ArgsCase& c = GetParam();
    RadioArgs parsed;
    std::string error;
    // Streaming the error shows the parser's own message whenever acceptance differs from the row.
    EXPECT_EQ(ParseRadioArgs(c.args, parsed, error), c.ok) << error;
    if (!c.ok) {
        // Only a substring is required, so the wording around the fragment may change.
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

// The lambda names each test after its row, so the names must be unique and made only of letters,
// digits and underscores. A bad pass count after '@' (zero or not a number) is refused with the
// same "unknown kind" text as a bad kind.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ToolArgs,
    ::testing::Values(ArgsCase{"minimal", {"--port-dir", "/tmp/p", "--com", "3"}, true, ""},
                      ArgsCase{"help", {"--help"}, true, ""},
                      ArgsCase{"no_com", {"--port-dir", "/tmp/p"}, false, "required"},
                      ArgsCase{"com_0", {"--port-dir", "/tmp/p", "--com", "0"}, false, "1 to 256"},
                      ArgsCase{"com_257", {"--port-dir", "/tmp/p", "--com", "257"}, false, "1 to 256"},
                      ArgsCase{"com_not_a_number", {"--port-dir", "/tmp/p", "--com", "3x"}, false, "1 to 256"},
                      ArgsCase{"com_without_value", {"--port-dir", "/tmp/p", "--com"}, false, "needs a value"},
                      ArgsCase{"unknown_firmware", {"--port-dir", "d", "--com", "1", "--firmware", "ancient"}, false,
                               "--firmware ancient"},
                      ArgsCase{"unknown_point", {"--port-dir", "d", "--com", "1", "--fault", "nowhere:silent"}, false,
                               "nowhere"},
                      ArgsCase{"unknown_kind", {"--port-dir", "d", "--com", "1", "--fault", "ident:loud"}, false,
                               "unknown kind"},
                      ArgsCase{"fault_without_kind", {"--port-dir", "d", "--com", "1", "--fault", "ident"}, false,
                               "POINT:KIND"},
                      ArgsCase{"block_zero", {"--port-dir", "d", "--com", "1", "--fault", "block0:noise"}, false,
                               "block0"},
                      ArgsCase{"unknown_argument", {"--port-dir", "d", "--com", "1", "--loud"}, false, "--loud"},
                      ArgsCase{"latency_without_value", {"--port-dir", "d", "--com", "1", "--latency"}, false,
                               "needs a value"},
                      ArgsCase{"negative_latency", {"--port-dir", "d", "--com", "1", "--latency", "-5"}, false,
                               "--latency -5"},
                      ArgsCase{"adapter_timer_zero", {"--port-dir", "d", "--com", "1", "--adapter=0"}, false,
                               "1 to 255"},
                      ArgsCase{"adapter_timer_not_a_number", {"--port-dir", "d", "--com", "1", "--adapter=soon"}, false,
                               "1 to 255"},
                      ArgsCase{"pass_zero", {"--port-dir", "d", "--com", "1", "--fault", "ident:late=150@0"}, false,
                               "unknown kind"},
                      ArgsCase{"pass_not_a_number", {"--port-dir", "d", "--com", "1", "--fault", "ident:drop@x"}, false,
                               "unknown kind"}),
    [](const auto& info) { return info.param.name; });

TEST(ToolArgsOptions, EveryOptionLands)
{
    RadioArgs parsed;
    std::string error;
    // "--firmware refused" must give the older CPU firmware with variant mark 'J'. A fault point
    // may contain a space ("block 7"), and a trailing '*' sets everyTime.
    ASSERT_TRUE(ParseRadioArgs({"--port-dir", "/tmp/p", "--com", "256", "--firmware", "refused", "--paced",
                                "--echo-writer", "--system-area-matches", "--fault", "block 7:late=250", "--fault",
                                "dsp.sum:wrong*"},
                               parsed, error))
        << error;
    EXPECT_EQ(parsed.portDir, "/tmp/p");
    EXPECT_EQ(parsed.com, 256);
    EXPECT_EQ(parsed.options.cpu, CpuFirmware::Older);
    EXPECT_EQ(parsed.options.variantMark, 'J');
    EXPECT_TRUE(parsed.options.paced);
    EXPECT_TRUE(parsed.options.echoWriter);
    EXPECT_TRUE(parsed.options.systemAreaMatches);
    ASSERT_EQ(parsed.options.faults.size(), 2u);
    EXPECT_EQ(parsed.options.faults[0].point, "block 7");
    EXPECT_EQ(parsed.options.faults[0].kind, FaultKind::Late);
    EXPECT_EQ(parsed.options.faults[0].lateMs, 250);
    EXPECT_FALSE(parsed.options.faults[0].everyTime);
    EXPECT_EQ(parsed.options.faults[1].point, "dsp.sum");
    EXPECT_EQ(parsed.options.faults[1].kind, FaultKind::WrongByte);
    EXPECT_TRUE(parsed.options.faults[1].everyTime);
    // The latency options were not given here, so both latencies stay 0.
    EXPECT_EQ(parsed.options.latencyMs, 0);
    EXPECT_EQ(parsed.options.adapterLatencyMs, 0);
}

TEST(ToolArgsOptions, TheFieldsOptionsLand)
{
    struct Case {
        std::vector<std::string> args;
        int latencyMs;
        int adapterMs;
    };
    // A bare "--adapter" yields 16 ms, while "--adapter=50" yields 50.
    for (const Case& c : {Case{{"--latency", "150"}, 150, 0}, Case{{"--adapter"}, 0, 16},
                          Case{{"--adapter=50", "--latency", "0"}, 0, 50}}) {
        // "--port-dir" and "--com" are prepended to every row because the parser refuses a missing
        // COM number.
        std::vector<std::string> args = {"--port-dir", "d", "--com", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RadioArgs parsed;
        std::string error;
        ASSERT_TRUE(ParseRadioArgs(args, parsed, error)) << error;
        // The row's first argument identifies which case failed.
        EXPECT_EQ(parsed.options.latencyMs, c.latencyMs) << c.args[0];
        EXPECT_EQ(parsed.options.adapterLatencyMs, c.adapterMs) << c.args[0];
    }
    struct KindCase {
        const char* text;
        FaultKind kind;
        int nth;
        bool everyTime;
    };
    // Without "@N" the pass count is 1, and a '*' after the pass sets everyTime.
    for (const KindCase& k : {KindCase{"ident:late=150@3", FaultKind::Late, 3, false},
                              KindCase{"cpu.sync:corrupt", FaultKind::Corrupt, 1, false},
                              KindCase{"data:drop@2*", FaultKind::Drop, 2, true},
                              KindCase{"exit:break", FaultKind::Break, 1, false}}) {
        Fault fault;
        std::string error;
        ASSERT_TRUE(ParseFault(k.text, fault, error)) << k.text << ": " << error;
        EXPECT_EQ(fault.kind, k.kind) << k.text;
        EXPECT_EQ(fault.nth, k.nth) << k.text;
        EXPECT_EQ(fault.everyTime, k.everyTime) << k.text;
    }
}

// The tool itself, started as a user would start it.
class Tool {
public:
    explicit Tool(const std::vector<std::string>& args)
    {
        int out[2];
        int err[2];
        // If either pipe fails, pid stays -1, and every run test asserts a positive pid.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        // The argument vector starts with the tool's own path, and its char pointers stay valid
        // while `all` lives, which covers the posix_spawn call.
        std::vector<std::string> all = {RX_RADIO_TOOL};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, RX_RADIO_TOOL, &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its write ends so that read returns end-of-file once the child exits;
        // otherwise a drained pipe would never report 0.
        close(out[1]);
        close(err[1]);
        outFd = out[0];
        errFd = err[0];
    }
    ~Tool()
    {
        // Only an unreaped child is killed, and the waitpid that follows leaves no zombie behind.
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(outFd);
        close(errFd);
    }

    // Reads until the text holds `what` or the time is up.
    std::string ReadUntil(int fd, const std::string& what, int ms)
    {
        // Output accumulates in a buffer for each stream across calls, and the whole text so far
        // is returned, so earlier output is still searchable. Any descriptor other than outFd is
        // treated as stderr.
        std::string& text = fd == outFd ? outText : errText;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (text.find(what) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            // The 100 ms poll slices mean the deadline is checked at least that often, even when
            // nothing arrives.
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            // On end-of-file or a read error, the loop stops before the deadline.
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

    // The exit status, or -1 when it has not ended within `ms`.
    int Wait(int ms)
    {
        // The child is checked every 10 ms; for example, ms 5000 gives up to 501 checks. A child
        // killed by a signal also yields -1, the same as a timeout.
        for (int waited = 0; waited <= ms; waited += 10) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        return -1;
    }

    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
    bool exited = false;
    std::string outText;
    std::string errText;
};

TEST(ToolRun, BadArgumentsExitTwoWithUsage)
{
    Tool tool({"--port-dir", "/tmp", "--com", "0"});
    ASSERT_GT(tool.pid, 0);
    // COM 0 is out of range, so the tool must exit with status 2 and print its usage.
    EXPECT_EQ(tool.Wait(5000), 2);
    // The stderr text is still in the pipe after the exit, so it can be read now.
    const std::string err = tool.ReadUntil(tool.errFd, "usage:", 1000);
    EXPECT_NE(err.find("1 to 256"), std::string::npos) << err;
    EXPECT_NE(err.find("usage: rx77nova-radio"), std::string::npos) << err;
}

TEST(ToolRun, ServesTheLinkUntilSigterm)
{
    const TempDir folder;
    ASSERT_TRUE(folder.Ok());
    const std::string& dir = folder.Path();
    {
        Tool tool({"--port-dir", dir, "--com", "7", "--firmware", "same"});
        ASSERT_GT(tool.pid, 0);
        const std::string first = tool.ReadUntil(tool.outFd, "\n", 5000);
        // The first stdout line must start with "COM7 /dev/pts/".
        ASSERT_EQ(first.rfind("COM7 /dev/pts/", 0), 0u) << first;
        // Skipping the 5 characters of "COM7 " up to the newline turns "COM7 /dev/pts/4\n" into
        // "/dev/pts/4".
        const std::string device = first.substr(5, first.find('\n') - 5);
        char target[256] = {};
        // readlink does not add a terminator, hence the zeroed buffer and the size minus one.
        ASSERT_GT(readlink((dir + "/com7").c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(device, target);

        {
            // The client sits in its own scope, so its port is closed before the signals are sent.
            RadioClient client(dir + "/com7");
            const Bytes ident = AskIdentity(client);
            // With "--firmware same", both the CPU and DSP versions in the 17-byte identity must
            // compare equal to the built-in firmware.
            ASSERT_EQ(ident.size(), 17u);
            for (const int target : {TargetCpu, TargetDsp}) {
                bool invalid = false;
                bool refused = false;
                EXPECT_EQ(CompareVersion(ident.data(), target, invalid, refused, BuiltInFirmware()), 0);
            }
        }
        kill(tool.pid, SIGUSR1);  // switched off and on: same line, it was not hung up
        // ReadUntil searches all stdout gathered so far, and the device path must be the same as
        // before the cycle.
        EXPECT_NE(tool.ReadUntil(tool.outFd, "power cycled: COM7 " + device, 5000)
                      .find("power cycled: COM7 " + device),
                  std::string::npos);
        kill(tool.pid, SIGTERM);
        // SIGTERM must end the tool with status 0.
        EXPECT_EQ(tool.Wait(5000), 0);
        // After exiting, the tool prints a summary that holds the identity count and the flash
        // state.
        const std::string out = tool.ReadUntil(tool.outFd, "state:", 2000);
        EXPECT_NE(out.find("identity answers: 1"), std::string::npos) << out;
        EXPECT_NE(out.find("main processor flash: equals the built-in image"), std::string::npos) << out;
    }
    struct stat st{};
    // The check runs after Tool has been destroyed, so lstat failing shows that the symlink was
    // removed.
    EXPECT_NE(lstat((dir + "/com7").c_str(), &st), 0);  // the link went with the radio
}

}  // namespace
