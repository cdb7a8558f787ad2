#include "Platform.h"

#include "PortList.h"
#include "SerialCommKey.h"
#include "SerialDriverWindows.h"

#include <algorithm>
#include <windows.h>

namespace {

constexpr int kLowestCom = 1;
constexpr int kHighestCom = 256;

std::string DeviceName(int number)
{
    return "\\\\.\\COM" + std::to_string(number);
}

// Milliseconds from the performance counter, truncated to 32 bits so that
// they wrap as GetTickCount's do. GetTickCount moves in steps of the system
// timer (15.6 ms by default), so a 100 ms repeat measured by it came after
// 85 to 100 ms, and every count-down ran short by up to a step.
class WindowsTickClock final : public TickClock {
public:
    WindowsTickClock()
    {
        LARGE_INTEGER f {};
        QueryPerformanceFrequency(&f);  // never fails from Windows XP on
        frequency = f.QuadPart > 0 ? f.QuadPart : 1;
    }

    uint32_t Now() const override
    {
        LARGE_INTEGER now {};
        QueryPerformanceCounter(&now);
        // Whole seconds and the rest apart: ticks * 1000 would overflow
        // after some weeks at a 10 MHz counter.
        const int64_t seconds = now.QuadPart / frequency;
        const int64_t rest = now.QuadPart % frequency;
        return static_cast<uint32_t>(seconds * 1000 + rest * 1000 / frequency);
    }

private:
    int64_t frequency = 1;
};

} // namespace

std::unique_ptr<SerialDriver> PlatformSerialDriver()
{
    return std::make_unique<SerialDriverWindows>();
}

ComResolver PlatformComResolver()
{
    return [](int number) -> std::optional<std::string> {
        if (number < kLowestCom || number > kHighestCom) {
            return std::nullopt;
        }
        return DeviceName(number);
    };
}

// Every registered device is there: drivers remove the value when the
// device goes.
std::vector<ComPort> PlatformComPorts()
{
    std::vector<ComPort> ports;
    for (const SerialCommEntry& entry : ReadSerialCommKey()) {
        const int number = PortNumberOf(entry.port);
        ports.push_back({number, DeviceName(number), true});
    }
    std::stable_sort(ports.begin(), ports.end(),
                     [](const ComPort& a, const ComPort& b) { return a.number < b.number; });
    return ports;
}

std::string ProgramFileName()
{
    char path[MAX_PATH + 1] {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        return {};
    }
    const std::string full(path, n);
    const auto separator = full.find_last_of("\\/:");
    return separator == std::string::npos ? full : full.substr(separator + 1);
}

const TickClock& PlatformClock()
{
    static const WindowsTickClock clock;
    return clock;
}
