#pragma once
#include <csignal>

// The requests to end that both forms of the program watch (and refuse
// while a processor is written): the session's end, Ctrl+C and Ctrl+\.
inline sigset_t TerminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    return set;
}

// Every signal that ends the process by default and that can be held back
// without harm: the four above, and those a stray kill, a timer or a limit
// may send. Each is a request to end, refused like SIGTERM while a
// processor is written. Left out: SIGKILL and SIGSTOP (cannot be caught),
// the faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS: the
// program's own errors, which holding back would hide or hang), SIGPIPE
// (ignored: a closed output is an output error) and the signals whose
// default does not end the process. The real-time signals below SIGRTMIN
// belong to the C library's threads.
inline sigset_t EndingSignals()
{
    sigset_t set = TerminationSignals();
    for (const int number : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGXCPU, SIGXFSZ,
#ifdef SIGSTKFLT
                             SIGSTKFLT,
#endif
#ifdef SIGPWR
                             SIGPWR,
#endif
                             SIGTERM}) {
        sigaddset(&set, number);
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        sigaddset(&set, number);
    }
    return set;
}

// The job-control stops: Ctrl+Z (SIGTSTP) and a background job's reading
// (SIGTTIN) or, with `stty tostop`, writing (SIGTTOU) at the terminal. Held
// back while a processor is written, since a stopped program leaves its
// radio half-written; otherwise they stop the program as usual.
inline sigset_t JobControlSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGTTIN);
    sigaddset(&set, SIGTTOU);
    return set;
}

// Everything the terminal form takes through its signal descriptor: the
// requests to end, the job-control stops and SIGCONT, whose arrival says
// that the process may have been stopped (SIGSTOP cannot be caught).
// Blocking SIGCONT does not keep it from continuing the process.
inline sigset_t WatchedSignals()
{
    sigset_t set = EndingSignals();
    for (const int number : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) {
        sigaddset(&set, number);
    }
    return set;
}
