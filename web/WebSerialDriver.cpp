#include "WebSerialDriver.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdlib>

// Each function waits for the promise of the page's serial link (Asyncify).
// Module.rxSerial is serial-link.js's object for the port the user picked.

// clang-format off
EM_ASYNC_JS(int, rx_serial_open, (int baudRate, int dataBits, int stopBits, int bufferSize), {
    return await Module.rxSerial.open({baudRate, dataBits, stopBits, bufferSize});
});

EM_ASYNC_JS(void, rx_serial_close, (), {
    await Module.rxSerial.close();
});

EM_ASYNC_JS(int, rx_serial_reopen, (int baudRate, int dataBits, int stopBits, int bufferSize), {
    return await Module.rxSerial.reopen({baudRate, dataBits, stopBits, bufferSize});
});

EM_ASYNC_JS(int, rx_serial_signals, (int dtr, int rts), {
    return await Module.rxSerial.setSignals(dtr !== 0, rts !== 0) ? 1 : 0;
});

EM_ASYNC_JS(int, rx_serial_write, (const uint8_t* data, int count, int timeoutMs), {
    return await Module.rxSerial.write(HEAPU8.slice(data, data + count), timeoutMs);
});

EM_ASYNC_JS(int, rx_serial_wait, (int timeoutMs), {
    return await Module.rxSerial.waitForInput(timeoutMs) ? 1 : 0;
});

EM_JS(int, rx_serial_purge, (), {
    Module.rxSerial.purge();
    return 1;
});

EM_JS(int, rx_serial_in_queue, (), {
    return Module.rxSerial.inQueue();
});

EM_JS(int, rx_serial_out_queue, (), {
    return Module.rxSerial.outQueue();
});

EM_JS(int, rx_serial_read, (uint8_t* buffer, int count), {
    const bytes = Module.rxSerial.read(count);
    HEAPU8.set(bytes, buffer);
    return bytes.length;
});

EM_JS(char*, rx_serial_last_reason, (), {
    const text = Module.rxSerial.lastReason();
    const size = lengthBytesUTF8(text) + 1;
    const at = _malloc(size);
    stringToUTF8(text, at, size);
    return at;
});
// clang-format on

namespace {

// What serial-link.js answers to an open: the browser's refusal sorted by
// what the user can do about it.
constexpr int OpenedOk = 0;
constexpr int OpenedBusy = 1;        // the port is held elsewhere (NetworkError, InvalidStateError)
constexpr int OpenedMissing = 2;     // no port picked, or it went away (NotFoundError)
constexpr int OpenedForbidden = 3;   // not allowed (SecurityError, NotAllowedError)

int ErrnoOfAnswer(int answer)
{
    switch (answer) {
    case OpenedOk:
        return 0;
    case OpenedBusy:
        return EBUSY;
    case OpenedMissing:
        return ENOENT;
    case OpenedForbidden:
        return EACCES;
    default:
        return EINVAL;
    }
}

// Web Serial gives 7 or 8 data bits and one or two stop bits: the nearest.
int WebDataBits(uint8_t dataBits)
{
    return dataBits < 8 ? 7 : 8;
}

int WebStopBits(uint8_t stopBits)
{
    return stopBits == 0 ? 1 : 2;
}

bool SameLine(const LineSettings& a, const LineSettings& b)
{
    return a.bitRate == b.bitRate && WebDataBits(a.dataBits) == WebDataBits(b.dataBits)
        && WebStopBits(a.stopBits) == WebStopBits(b.stopBits);
}

} // namespace

WebSerialDriver::~WebSerialDriver()
{
    WebSerialDriver::Close();
}

// The line is opened at the rate a port opens with (9,600 bit/s, 8N1):
// Web Serial takes the rate with the open, and Configure opens it anew when
// another rate is asked for.
int WebSerialDriver::Open(const std::string&)
{
    if (open) {
        return EBUSY;
    }
    applied = LineSettings {};
    const int answer = rx_serial_open(static_cast<int>(applied.bitRate), WebDataBits(applied.dataBits),
                                      WebStopBits(applied.stopBits), static_cast<int>(bufferSize));
    open = answer == OpenedOk;
    configured = false;
    return ErrnoOfAnswer(answer);
}

void WebSerialDriver::Close()
{
    if (open) {
        rx_serial_close();
    }
    open = false;
}

bool WebSerialDriver::SetQueueSizes(uint32_t inBytes, uint32_t)
{
    // The read buffer the browser keeps; taken at the next open.
    bufferSize = inBytes > 0 ? inBytes : bufferSize;
    return open;
}

bool WebSerialDriver::Purge()
{
    return open && rx_serial_purge() != 0;
}

bool WebSerialDriver::Configure(const LineSettings& settings)
{
    if (!open) {
        return false;
    }
    if (configured ? SameLine(settings, applied) : SameLine(settings, LineSettings {})) {
        applied = settings;
        configured = true;
        return true;
    }
    // Web Serial has no call that changes an open line: the port is closed
    // and opened again with the new settings (the modem lines are set
    // again by the caller, right after).
    const int answer = rx_serial_reopen(static_cast<int>(settings.bitRate), WebDataBits(settings.dataBits),
                                        WebStopBits(settings.stopBits), static_cast<int>(bufferSize));
    if (answer != OpenedOk) {
        return false;
    }
    applied = settings;
    configured = true;
    return true;
}

bool WebSerialDriver::SetModemLines(bool dtr, bool rts)
{
    return open && rx_serial_signals(dtr ? 1 : 0, rts ? 1 : 0) != 0;
}

uint32_t WebSerialDriver::InQueue()
{
    return open ? static_cast<uint32_t>(rx_serial_in_queue()) : 0;
}

uint32_t WebSerialDriver::OutQueue()
{
    return open ? static_cast<uint32_t>(rx_serial_out_queue()) : 0;
}

uint32_t WebSerialDriver::Read(uint8_t* buffer, uint32_t count)
{
    if (!open || count == 0) {
        return 0;
    }
    return static_cast<uint32_t>(rx_serial_read(buffer, static_cast<int>(count)));
}

uint32_t WebSerialDriver::Write(const uint8_t* data, uint32_t count, uint32_t timeoutMs)
{
    if (!open || count == 0) {
        return 0;
    }
    return static_cast<uint32_t>(rx_serial_write(data, static_cast<int>(count), static_cast<int>(timeoutMs)));
}

bool WebSerialDriver::WaitForInput(int timeoutMs)
{
    return rx_serial_wait(timeoutMs) != 0;
}

std::string WebSerialDriver::LastOpenReason()
{
    char* text = rx_serial_last_reason();
    std::string reason(text);
    std::free(text);
    return reason;
}
