#include "ConsoleHost.h"

#include "TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <utility>

ConsoleHost::ConsoleHost()
    : outWriter(STDOUT_FILENO), errWriter(STDERR_FILENO), outStream(&outWriter), errStream(&errWriter)
{
    HoldSignalsBack();
    // The stops keep their usual meaning in this thread until HoldStops.
    const sigset_t stops = JobControlSignals();
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    const sigset_t set = WatchedSignals();
    wakeHandle = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

ConsoleHost::~ConsoleHost()
{
    HoldStops(false);
    if (wakeHandle >= 0) {
        close(static_cast<int>(wakeHandle));
    }
}

void ConsoleHost::HoldSignalsBack()
{
    const sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Held, a stop waits in the signal descriptor, and a terminal lets a
// process that blocks SIGTTOU write whatever `tostop` says. Released, a stop
// that came meanwhile is taken here (for the next Wake): let through, it
// would stop the program the moment the writing ended.
void ConsoleHost::HoldStops(bool held)
{
    if (held == stopsHeld) {
        return;
    }
    const sigset_t stops = JobControlSignals();
    if (held) {
        pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    } else {
        const timespec none {};
        for (int number = 0; (number = sigtimedwait(&stops, nullptr, &none)) > 0;) {
            heldStop = number;
        }
        pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    }
    stopsHeld = held;
}

void ConsoleHost::IgnoreBrokenPipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}

TermHost::Wake ConsoleHost::Watch(bool wantInput, int ms)
{
    const int signalFd = static_cast<int>(wakeHandle);
    const bool lineWaits = wantInput && LineReady();
    pollfd fds[2] = {{signalFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const nfds_t count = wantInput && !lineWaits ? 2 : 1;
    Wake wake;
    wake.stop = std::exchange(heldStop, 0);
    if (poll(fds, count, lineWaits || wake.stop != 0 ? 0 : ms) > 0) {
        signalfd_siginfo info {};
        while (signalFd >= 0 && read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            const int number = static_cast<int>(info.ssi_signo);
            const sigset_t stops = JobControlSignals();
            if (number == SIGCONT) {
                wake.resumed = true;
            } else if (sigismember(&stops, number) == 0) {
                wake.signal = number;
            } else if (stopsHeld) {
                wake.stop = number;
            } else {
                raise(number);  // its usual meaning: unblocked in this thread, it stops the program now
            }
        }
        if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
            TakeInput();
        }
    }
    wake.input = wantInput && LineReady();
    return wake;
}

// One block of what standard input holds; poll said it would not wait.
void ConsoleHost::TakeInput()
{
    char block[4096];
    const ssize_t n = read(STDIN_FILENO, block, sizeof block);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (n <= 0) {
        inputEnded = true;
        return;
    }
    std::string_view text(block, static_cast<size_t>(n));
    if (skipping) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            return;
        }
        text.remove_prefix(end + 1);
        skipping = false;
    }
    pending.append(text);
}

bool ConsoleHost::FinishOutput()
{
    const int signalFd = static_cast<int>(wakeHandle);
    // A request to end gives up the wait; a stop stops the program as usual.
    const auto signalCame = [signalFd] {
        signalfd_siginfo info {};
        const sigset_t ending = EndingSignals();
        while (signalFd >= 0 && read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            const int number = static_cast<int>(info.ssi_signo);
            if (sigismember(&ending, number) != 0) {
                return true;
            }
            if (number != SIGCONT) {
                raise(number);
            }
        }
        return false;
    };
    // What the output takes now still goes out under the writing's hold;
    // a wait for the rest is no longer the writing's.
    outWriter.Pump();
    errWriter.Pump();
    HoldStops(false);
    const bool outDone = outWriter.Finish(-1, signalCame);
    const bool errDone = errWriter.Finish(-1, signalCame);
    return outDone && errDone && !outWriter.Failed() && !errWriter.Failed();
}

int64_t ConsoleHost::NowMs() const
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

const char* ConsoleHost::EndRequestNames()
{
    return "Ctrl+C, SIGTERM, SIGHUP, SIGQUIT and the other signals that end a program";
}

const char* ConsoleHost::PlatformNotes()
{
    return "Ctrl+Z and the other job-control stops (SIGTSTP, SIGTTIN, SIGTTOU) are refused while a\n"
           "processor is written, and output to the terminal does not stop it then (stty tostop); at\n"
           "any other time they stop the program as usual.\n"
           "One copy runs at a time, as a window or in a terminal. Its lock is kept in the runtime\n"
           "folder $XDG_RUNTIME_DIR, or in /tmp/rx77nova-UID (UID: your user id) when that is not set.\n"
           "A radio's port is held from its answer until the program ends.\n";
}

bool ConsoleHost::OutputIsTerminal()
{
    return isatty(STDOUT_FILENO) != 0;
}

std::string ConsoleHost::DescriptorPath(int fd)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char target[4096];
    const ssize_t n = readlink(link.c_str(), target, sizeof target);
    return n > 0 && static_cast<size_t>(n) < sizeof target ? std::string(target, static_cast<size_t>(n)) : std::string();
}

int ConsoleHost::OutputColumns()
{
    winsize size {};
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}
