/*
 * Turns blocked signals into Qt signals on the thread that owns the watch, through signalfd
 * descriptors that are read when a QSocketNotifier fires. A signalfd sees only blocked signals, so
 * BlockSignals and BlockStops must run first; they set the calling thread's mask, which threads
 * started later inherit. The stop descriptor opens only when SIGTSTP is already blocked.
 */
#include "TerminationWatch.h"

#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        sigaddset(&set, stop);
    }
    return set;
}

} // namespace

bool TerminationWatch::BlockSignals()
{
    const sigset_t set = EndingSignals();
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

bool TerminationWatch::BlockStops()
{
    const sigset_t set = StopSignals();
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

TerminationWatch::TerminationWatch(QObject* parent) : QObject(parent)
{
    const sigset_t set = EndingSignals();
    fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    // On failure fd stays negative and no notifier exists, so requested is never emitted.
    if (fd < 0) {
        return;
    }
    notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationWatch::Drain);
    // The stops only where they are held back: elsewhere they keep their
    // usual meaning.
    sigset_t held;
    // An unblocked stop takes its default action and never reaches a signalfd, so a second
    // descriptor would stay silent.
    if (pthread_sigmask(SIG_BLOCK, nullptr, &held) != 0 || sigismember(&held, SIGTSTP) != 1) {
        return;
    }
    const sigset_t stops = StopSignals();
    stopFd = signalfd(-1, &stops, SFD_NONBLOCK | SFD_CLOEXEC);
    if (stopFd < 0) {
        return;
    }
    stopNotifier = new QSocketNotifier(static_cast<qintptr>(stopFd), QSocketNotifier::Read, this);
    connect(stopNotifier, &QSocketNotifier::activated, this, &TerminationWatch::DrainStops);
}

void TerminationWatch::DrainStops()
{
    signalfd_siginfo info;
    bool any = false;
    // The non-blocking read fails once the queue is empty, so several queued signals still give a
    // single emit.
    while (read(stopFd, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info))) {
        any = true;
    }
    if (any) {
        emit stopRequested();
    }
}

TerminationWatch::~TerminationWatch()
{
    // The notifiers go before their descriptors close; deleting a null pointer does nothing.
    delete notifier;
    delete stopNotifier;
    if (fd >= 0) {
        close(fd);
    }
    if (stopFd >= 0) {
        close(stopFd);
    }
}

void TerminationWatch::Drain()
{
    signalfd_siginfo info;
    bool any = false;
    while (read(fd, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info))) {
        any = true;
    }
    if (any) {
        emit requested();
    }
}
