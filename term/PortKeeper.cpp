/*
 * Wraps another serial driver so that, once Keep is called, the sequencer's Close no longer
 * releases the device but only sets shut. While shut, each forwarded call checks Usable and
 * answers false, 0 or -1, as a closed port would. A later Open of the same path takes the device
 * up again by clearing shut. The destructor closes whatever is still held.
 */
#include "PortKeeper.h"

PortKeeper::PortKeeper(std::unique_ptr<SerialDriver> driver) : inner(std::move(driver))
{
}

PortKeeper::~PortKeeper()
{
    if (deviceOpen) {
        inner->Close();
    }
}

int PortKeeper::Open(const std::string& path)
{
    // Taken up again: nobody could have had it meanwhile. A device that went
    // away meanwhile (a cable pulled and plugged in again) is opened anew.
    if (deviceOpen && path == openPath && inner->Purge()) {
        shut = false;
        return 0;
    }
    if (deviceOpen) {
        inner->Close();
        deviceOpen = false;
    }
    const int error = inner->Open(path);
    deviceOpen = error == 0;
    openPath = deviceOpen ? path : std::string();
    shut = false;
    return error;
}

void PortKeeper::Close()
{
    if (!deviceOpen) {
        return;
    }
    if (keep) {
        shut = true;
        return;
    }
    inner->Close();
    deviceOpen = false;
    openPath.clear();
}

bool PortKeeper::SetQueueSizes(uint32_t inBytes, uint32_t outBytes)
{
    return Usable() && inner->SetQueueSizes(inBytes, outBytes);
}

bool PortKeeper::Purge()
{
    return Usable() && inner->Purge();
}

bool PortKeeper::Configure(const LineSettings& settings)
{
    return Usable() && inner->Configure(settings);
}

bool PortKeeper::SetModemLines(bool dtr, bool rts)
{
    return Usable() && inner->SetModemLines(dtr, rts);
}

uint32_t PortKeeper::InQueue()
{
    return Usable() ? inner->InQueue() : 0;
}

uint32_t PortKeeper::OutQueue()
{
    return Usable() ? inner->OutQueue() : 0;
}

uint32_t PortKeeper::Read(uint8_t* buffer, uint32_t count)
{
    return Usable() ? inner->Read(buffer, count) : 0;
}

uint32_t PortKeeper::Write(const uint8_t* data, uint32_t count, uint32_t timeoutMs)
{
    return Usable() ? inner->Write(data, count, timeoutMs) : 0;
}

int PortKeeper::InputDescriptor() const
{
    return Usable() ? inner->InputDescriptor() : -1;
}
