#pragma once
#include "SerialDriver.h"

#include <atomic>
#include <memory>
#include <string>

// A serial driver that, once told to keep its port, no longer lets it go
// when the sequencer closes it: the device stays open (and locked against
// other programs, another copy of this one included, whatever its runtime
// folder) until the keeper itself goes, at the program's end. The
// sequencer's next open of the same device takes it up again; meanwhile it
// behaves as a closed port. Every other call goes to the driver within.
class PortKeeper final : public SerialDriver {
public:
    explicit PortKeeper(std::unique_ptr<SerialDriver> inner);
    ~PortKeeper() override;
    PortKeeper(const PortKeeper&) = delete;
    PortKeeper& operator=(const PortKeeper&) = delete;

    // From now on the port open (or the next one opened) is kept.
    void Keep() { keep = true; }
    // The device is open, whether or not the sequencer has closed it.
    bool Holding() const { return deviceOpen; }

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
    bool WaitForInput(int timeoutMs) override { return inner->WaitForInput(timeoutMs); }
    int InputDescriptor() const override;

private:
    bool Usable() const { return deviceOpen && !shut; }

    std::unique_ptr<SerialDriver> inner;
    std::string openPath;
    bool keep = false;
    bool deviceOpen = false;
    std::atomic<bool> shut {false};  // closed for the sequencer, kept open below
};
