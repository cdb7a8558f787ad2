#include "Platform.h"

#include "WebSerialDriver.h"

#include <emscripten.h>

namespace {

// What a COM number stands for in the page: the one port picked in the
// browser's chooser. The page offers no numbers; any valid one opens it.
constexpr const char* PickedPort = "web-serial";

// performance.now() in milliseconds, truncated to 32 bits.
class PageTickClock final : public TickClock {
public:
    uint32_t Now() const override
    {
        return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
    }
};

} // namespace

std::unique_ptr<SerialDriver> PlatformSerialDriver()
{
    return std::make_unique<WebSerialDriver>();
}

ComResolver PlatformComResolver()
{
    return [](int number) -> std::optional<std::string> {
        if (number < 1 || number > 256) {
            return std::nullopt;
        }
        return std::string(PickedPort);
    };
}

// The browser's chooser takes the port list's place: no numbered ports.
std::vector<ComPort> PlatformComPorts()
{
    return {};
}

// The page's title names the program.
std::string ProgramFileName()
{
    return "rx77nova-update";
}

const TickClock& PlatformClock()
{
    static const PageTickClock clock;
    return clock;
}
