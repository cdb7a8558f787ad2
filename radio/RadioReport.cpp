/*
 * Renders a RadioReport as the plain-text summary printed when the radio stops. It covers byte and
 * request counts, the program's turn-round statistics and packets per command. It also lists the
 * injected faults and protocol errors, compares each flash with the built-in image, and gives the
 * final state.
 */
#include "RadioReport.h"

#include <cstdio>

namespace {
// The address prints as at least six hex digits. snprintf cuts off any line longer than the
// 160-byte buffer.
std::string FlashLine(const char* name, const FlashReport& flash)
{
    char line[160];
    if (flash.matchesImage)
        std::snprintf(line, sizeof line, "%s flash: equals the built-in image; %s\n", name,
                      flash.intact ? "intact" : "not intact");
    else
        std::snprintf(line, sizeof line, "%s flash: differs from the built-in image at 0x%06llX; %s\n",
                      name, static_cast<unsigned long long>(flash.firstDifference),
                      flash.intact ? "intact" : "not intact");
    return line;
}

std::string List(const char* title, const std::vector<std::string>& items)
{
    // An empty list prints "none"; otherwise its count, followed by one indented line for each
    // item.
    std::string text = std::string(title) + ": " + (items.empty() ? "none" : std::to_string(items.size())) + "\n";
    for (const auto& item : items)
        text += "  " + item + "\n";
    return text;
}
}

std::string FormatReport(const RadioReport& report)
{
    std::string text;
    text += "bytes received: " + std::to_string(report.bytesReceived) + ", sent: "
        + std::to_string(report.bytesSent) + "\n";
    text += "identity answers: " + std::to_string(report.identitiesAnswered)
        + ", boot sessions: " + std::to_string(report.bootSessions)
        + ", requests held back on the way: " + std::to_string(report.requestsHeldBack) + "\n";
    char turn[200];
    std::snprintf(turn, sizeof turn,
                  "program's turn-round: %d times, median %.2f ms, 90th percentile %.2f ms, total %.3f s"
                  " (%d waits of 100 ms or more left out)\n",
                  report.turnarounds, report.turnaroundMedianMs, report.turnaroundP90Ms,
                  report.turnaroundTotalSeconds, report.turnaroundsLong);
    text += turn;
    text += "packets:";
    if (report.packetsByCommand.empty())
        text += " none";
    // Each command prints as " 0xNN x count", for example " 0x08 x 12", in the order the container
    // holds them.
    for (const auto& [command, count] : report.packetsByCommand) {
        char item[32];
        std::snprintf(item, sizeof item, " 0x%02X x %d", command, count);
        text += item;
    }
    text += "\n";
    text += "blocks written: " + std::to_string(report.blocksWritten) + ", checked: "
        + std::to_string(report.blocksChecked) + "\n";
    text += List("faults injected", report.faultsInjected);
    text += List("protocol errors", report.protocolErrors);
    text += FlashLine("main processor", report.cpu);
    text += FlashLine("DSP", report.dsp);
    // The suffixes are added only for a radio that left update mode or a line that hung up.
    text += "state: " + report.phase + (report.inUpdateMode ? "" : ", update mode left")
        + (report.hungUp ? ", line hung up" : "") + "\n";
    return text;
}
