/*
 * Turns why a port failed to open into one sentence for the user. The browser's last stated reason
 * is added when it gave one, and the port number and error code are ignored.
 */
#include "OpenCause.h"

#include "WebSerialDriver.h"

// No process list in a browser: another program that holds the port shows
// only as the browser's refusal.
std::vector<PortHolder> PortHolders(const std::string&)
{
    return {};
}

std::string OpenCauseText(int, OpenFailure failure, int, const std::vector<ComPort>&)
{
    // Without a failure there is nothing to explain, so the text stays empty.
    if (failure == OpenFailure::None) {
        return {};
    }
    const std::string reason = WebSerialDriver::LastOpenReason();
    const std::string said = reason.empty() ? std::string() : " The browser says: " + reason;
    switch (failure) {
    case OpenFailure::Busy:
        return "Cause: the system would not open the port you picked." + said;
    case OpenFailure::Missing:
        return "Cause: the port you picked is no longer there: plug the cable in and pick it again." + said;
    case OpenFailure::Permission:
        return "Cause: the browser did not allow this page to use the port." + said;
    default:
        return "Cause: the browser could not open the port you picked." + said;
    }
}

std::string OpenCauseText(int number, OpenFailure failure, int error)
{
    // The short overload hands the long one an empty port list.
    return OpenCauseText(number, failure, error, {});
}
