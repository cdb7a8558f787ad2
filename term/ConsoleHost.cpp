#include "ConsoleHost.h"

#include "TickRhythm.h"

// The same on every platform: a request to end or a typed line is taken at
// once; a short rest waits on the port, so the radio's answer is taken the
// moment it arrives and the next packet leaves at once, and then looks again
// for what came meanwhile; a long rest (the port closed, nothing running)
// waits on the console alone. Output held back is written at each rest.
TermHost::Wake ConsoleHost::RestAfterTick(const Rest& rest)
{
    outWriter.Pump();
    errWriter.Pump();
    const Wake now = Watch(rest.wantInput, 0);
    if (now.signal != 0 || now.input || now.stop != 0) {
        return now;
    }
    Wake later;
    if (rest.waitOnPort && rest.ms >= 0 && rest.ms <= TickRhythm::BusyMs) {
        rest.waitOnPort(rest.ms);
        later = Watch(rest.wantInput, 0);
    } else {
        // Output held back is written at the next rest: an endless one
        // would keep it back for good.
        const bool held = outWriter.Held() > 0 || errWriter.Held() > 0;
        later = Watch(rest.wantInput, rest.ms < 0 && held ? TickRhythm::RestMs : rest.ms);
    }
    later.resumed = later.resumed || now.resumed;  // what the first look took is not lost
    return later;
}

namespace {

// "standard error, /mnt/full/trace.txt: No space left on device"; the file
// behind the descriptor where the system names it.
std::string Problem(const char* stream, int fd, const OutputWriter& writer)
{
    const std::string path = ConsoleHost::DescriptorPath(fd);
    return std::string(stream) + (path.empty() ? "" : ", " + path) + ": " + writer.ErrorText();
}

} // namespace

std::string ConsoleHost::OutputProblem() const
{
    if (outWriter.Failed()) {
        return Problem("standard output", 1, outWriter);
    }
    if (errWriter.Failed()) {
        return Problem("standard error", 2, errWriter);
    }
    return {};
}

bool ConsoleHost::ErrorLineOnOutput() const
{
    return errWriter.Failed() && !outWriter.Failed();
}

void ConsoleHost::ErrorLine(const std::string& text)
{
    std::ostream& to = ErrorLineOnOutput() ? outStream : errStream;
    to << text << '\n' << std::flush;
}

bool ConsoleHost::LineReady() const
{
    return inputEnded || pending.find('\n') != std::string::npos || pending.size() >= MaxLineBytes;
}

// Lines are read ahead in blocks and kept here for the next question.
bool ConsoleHost::ReadLine(std::string& line)
{
    line.clear();
    const size_t end = pending.find('\n');
    if (end != std::string::npos && end < MaxLineBytes) {
        line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return true;
    }
    if (pending.size() >= MaxLineBytes) {
        // Overlong: taken as an empty line, and the rest of it is dropped.
        skipping = end == std::string::npos;
        pending.erase(0, end == std::string::npos ? pending.size() : end + 1);
        return true;
    }
    if (!inputEnded || pending.empty()) {
        return false;
    }
    line.swap(pending);
    return true;
}
