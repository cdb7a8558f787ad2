#pragma once
#include "SerialDriver.h"

#include <cstdint>
#include <string>

// The serial line through the browser's Web Serial API. The port itself is
// the one the user picked in the browser's chooser; the page's script
// (serial-link.js) holds it and reads its stream into a byte queue, and
// each call here asks that script. Opening, changing the line, the modem
// lines and writing are promises in the browser: the calls wait for them
// (the module is built with Asyncify), as the system's calls wait on
// Linux and Windows, so the sequencer above sees the same driver.
class WebSerialDriver final : public SerialDriver {
public:
    WebSerialDriver() = default;
    ~WebSerialDriver() override;
    WebSerialDriver(const WebSerialDriver&) = delete;
    WebSerialDriver& operator=(const WebSerialDriver&) = delete;

    // 0, or an errno value that says what the browser's open answered.
    int Open(const std::string& path) override;
    void Close() override;
    bool SetQueueSizes(uint32_t inBytes, uint32_t outBytes) override;
    bool Purge() override;
    bool Configure(const LineSettings& settings) override;
    bool SetModemLines(bool dtr, bool rts) override;
    uint32_t InQueue() override;
    uint32_t OutQueue() override;
    uint32_t Read(uint8_t* buffer, uint32_t count) override;
    uint32_t Write(const uint8_t* data, uint32_t count, uint32_t timeoutMs) override;
    bool WaitForInput(int timeoutMs) override;

    // The browser's words for the last failed open ("" when none failed).
    static std::string LastOpenReason();

private:
    bool open = false;
    uint32_t bufferSize = 32000;  // the browser's read buffer, from the receive queue's size
    LineSettings applied {};
    bool configured = false;
};
