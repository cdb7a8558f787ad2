/*
 * Puts a relay between the program and a radio device. The program opens the slave end of a fresh
 * pseudo-terminal, whose name is kept in programDevice, and the relay opens the radio device. A
 * worker thread running Relay polls both ends and copies bytes each way through Pass. While noise
 * is on, it also writes random bytes towards the program and counts what the master accepted in
 * noiseBytes. SetNoise and Stop wake the worker through a self-pipe, and Stop joins the thread
 * before closing every descriptor, so the cable can be started again afterwards.
 */
#include "NoisyCable.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <random>
#include <termios.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// One chunk is written on each turn of the relay loop while noise is on; with no traffic, a turn
// comes about every NoiseIntervalMs.
constexpr int NoiseChunk = 64;
constexpr int NoiseIntervalMs = 2;

// Sets raw mode at 38400 baud in both directions; CLOCAL ignores modem lines and CREAD enables the
// receiver. It returns false if either reading or setting the attributes fails.
bool MakeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        return false;
    }
    cfmakeraw(&t);
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    t.c_cflag |= CLOCAL | CREAD;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Resets fd to -1 so that a second call does nothing; Stop runs after a failed Start and again
// from the destructor.
void CloseFd(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

} // namespace

// Joins the worker before the members it uses are destroyed; destroying a joinable std::thread
// would terminate the process.
NoisyCable::~NoisyCable()
{
    Stop();
}

bool NoisyCable::Start(const std::string& radioDevice)
{
    stopping = false;  // a cable stopped may be started again
    noiseBytes = 0;
    char name[128] = {};
    if (openpty(&programMaster, &programSlave, name, nullptr, nullptr) != 0) {
        return false;
    }
    // The slave's path, which the program side opens as its serial port.
    programDevice = name;
    radioFd = open(radioDevice.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw at once: a cooked line would echo the noise back towards the radio.
    if (radioFd < 0 || !MakeRaw(radioFd) || !MakeRaw(programSlave) || pipe2(wake, O_CLOEXEC) != 0) {
        Stop();
        return false;
    }
    // The master is made non-blocking so that relaying or noise towards a program side that is not
    // reading never stalls the loop.
    fcntl(programMaster, F_SETFD, FD_CLOEXEC);
    fcntl(programSlave, F_SETFD, FD_CLOEXEC);
    fcntl(programMaster, F_SETFL, fcntl(programMaster, F_GETFL) | O_NONBLOCK);
    // The thread starts only once every descriptor it polls is open.
    worker = std::thread([this] { Relay(); });
    return true;
}

// The byte on the wake pipe makes poll return at once, so a new interval (2 ms or 100 ms) takes
// effect without waiting out the old one.
void NoisyCable::SetNoise(bool on)
{
    noise = on;
    if (wake[1] >= 0) {
        const char c = 0;
        (void)!write(wake[1], &c, 1);
    }
}

// stopping is set before the wake, so the loop sees it when poll returns; the join comes before
// the closes, so the thread never polls a closed descriptor.
void NoisyCable::Stop()
{
    stopping = true;
    if (worker.joinable()) {
        SetNoise(false);
        worker.join();
    }
    CloseFd(programMaster);
    CloseFd(programSlave);
    CloseFd(radioFd);
    CloseFd(wake[0]);
    CloseFd(wake[1]);
}

// Moves what is waiting on `from` to `to`; false when `from` is gone.
bool NoisyCable::Pass(int from, int to)
{
    uint8_t buffer[512];
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n <= 0) {
        return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
        if (w < 0 && errno != EAGAIN && errno != EINTR) {
            return true;  // the far side is gone; drop the bytes as a cable would
        }
        done += w > 0 ? w : 0;
    }
    return true;
}

// The fixed seed gives the same noise bytes on every run. The priority result is ignored because a
// negative nice value needs privilege; without it, the thread keeps its default priority.
void NoisyCable::Relay()
{
    // The cable is part of the radio's side: ahead of ordinary work where allowed.
    [[maybe_unused]] const int ignored = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -10);
    std::mt19937 random(4242);
    while (!stopping) {
        pollfd fds[3] = {{programMaster, POLLIN, 0}, {radioFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        // With noise off, the 100 ms timeout still lets the loop check stopping at least ten times
        // a second.
        const int ready = poll(fds, 3, noise ? NoiseIntervalMs : 100);
        if (ready < 0 && errno != EINTR) {
            return;
        }
        // Draining keeps the pipe from staying readable, which would make every poll return at
        // once.
        if ((fds[2].revents & POLLIN) != 0) {
            char drain[16];
            (void)!read(wake[0], drain, sizeof drain);
        }
        if ((fds[0].revents & POLLIN) != 0) {
            Pass(programMaster, radioFd);
        }
        if ((fds[1].revents & POLLIN) != 0) {
            Pass(radioFd, programMaster);
        }
        if (noise) {
            uint8_t bytes[NoiseChunk];
            for (uint8_t& b : bytes) {
                b = static_cast<uint8_t>(random());
            }
            // Only the bytes the master accepted are counted; a full buffer gives a short write or
            // -1.
            const ssize_t w = write(programMaster, bytes, sizeof bytes);
            noiseBytes += w > 0 ? static_cast<uint64_t>(w) : 0;
        }
    }
}
