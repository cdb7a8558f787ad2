/*
 * Turns the emulated radio's command-line arguments into RadioArgs. Plain flags set RadioOptions
 * fields, and numeric values are checked against their ranges by ParseNumber. A firmware name
 * picks one row of a table. Each --fault is split into a point and a kind and then passed to a
 * throwaway FaultPlan, so an unknown point is rejected while parsing. The first error stops the
 * whole parse and leaves its message in error, and --help skips the check that --port-dir and
 * --com were given.
 */
#include "RadioArgs.h"

#include "FaultPlan.h"

#include <charconv>

namespace {
// The latency timer most USB-serial adapters (FTDI's among them) come with.
constexpr int defaultAdapterLatencyMs = 16;

// from_chars has to consume the whole text: "12x", " 12" and "" all fail. On failure value may
// already have been overwritten, for example with 12 from "12x".
bool ParseNumber(const std::string& text, int low, int high, int& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// Each row sets both processors to the same firmware. "refused" is the old firmware with the mark
// 'J', which stands for a radio that is not to be updated.
struct FirmwareChoice {
    const char* name;
    CpuFirmware cpu;
    DspFirmware dsp;
    uint8_t mark;
};
constexpr FirmwareChoice firmwareChoices[] = {
    {"old", CpuFirmware::Older, DspFirmware::Older, 'E'},
    {"new", CpuFirmware::Newer, DspFirmware::Newer, 'E'},
    {"same", CpuFirmware::Same, DspFirmware::Same, 'E'},
    {"blank", CpuFirmware::Blank, DspFirmware::Blank, 'E'},
    {"badtext", CpuFirmware::BadText, DspFirmware::BadText, 'E'},
    {"refused", CpuFirmware::Older, DspFirmware::Older, 'J'},
};

bool ParseFirmware(const std::string& name, RadioOptions& options)
{
    for (const auto& choice : firmwareChoices) {
        if (name == choice.name) {
            options.cpu = choice.cpu;
            options.dsp = choice.dsp;
            options.variantMark = choice.mark;
            return true;
        }
    }
    return false;
}

// Suffixes come off in a fixed order: first a trailing '*', then "@N". "wrong@3*" gives WrongByte
// with nth 3, firing every time. "wrong*@3" fails, because the text after '@' is then "3*", which
// is not a number.
bool ParseKind(std::string kind, Fault& fault)
{
    if (!kind.empty() && kind.back() == '*') {
        fault.everyTime = true;
        kind.pop_back();
    }
    const size_t at = kind.rfind('@');
    if (at != std::string::npos) {
        if (!ParseNumber(kind.substr(at + 1), 1, 65535, fault.nth))
            return false;
        kind.erase(at);
    }
    const std::string late = "late=";
    // rfind with position 0 only matches at the start, so this is a prefix test.
    if (kind.rfind(late, 0) == 0) {
        fault.kind = FaultKind::Late;
        return ParseNumber(kind.substr(late.size()), 0, 600000, fault.lateMs);
    }
    const std::string wrongAt = "wrong=";
    if (kind.rfind(wrongAt, 0) == 0) {
        fault.kind = FaultKind::WrongLater;
        return ParseNumber(kind.substr(wrongAt.size()), 1, 65535, fault.nth);
    }
    static constexpr struct {
        const char* name;
        FaultKind kind;
    } kinds[] = {{"silent", FaultKind::Silent},
                 {"wrong", FaultKind::WrongByte},
                 {"hangup", FaultKind::HangUp},
                 {"noise", FaultKind::Noise},
                 {"corrupt", FaultKind::Corrupt},
                 {"drop", FaultKind::Drop},
                 {"break", FaultKind::Break}};
    for (const auto& k : kinds) {
        if (kind == k.name) {
            fault.kind = k.kind;
            return true;
        }
    }
    return false;
}
}

// The usage text lists the accepted points and kinds; they must be kept in step with ParseKind and
// FaultPlan.
std::string RadioUsage()
{
    return "usage: rx77nova-radio --port-dir DIR --com N [--firmware old|new|same|blank|badtext|refused]\n"
           "                      [--paced] [--latency MS] [--adapter[=MS]] [--echo-writer]\n"
           "                      [--system-area-matches] [--fault POINT:KIND]...\n"
           "  Emulates an RX-77NOVA in update mode on a pseudo-terminal linked as DIR/comN\n"
           "  (run the program with RX77NOVA_PORT_DIR=DIR). Serves until SIGINT or SIGTERM,\n"
           "  then prints what it saw. SIGUSR1 switches the radio off and on (update mode\n"
           "  again, flash kept, a hung-up line replaced).\n"
           "  --latency MS   every answer starts MS ms after its request (a slow radio)\n"
           "  --adapter[=MS] answers reach the computer as a USB-serial adapter hands them\n"
           "                 over: when its latency timer runs out (16 ms unless given) or\n"
           "                 62 bytes are waiting\n"
           "  POINT: ident boot marker sync key model version size writer writer_aa dsp_ready\n"
           "         sys_check sys_data data sum dsp_sum end exit blockN; cpu. or dsp. in\n"
           "         front limits it to one processor\n"
           "  KIND:  silent wrong hangup noise late=MS wrong=N (right until the N-th pass)\n"
           "         corrupt (one bit of the answer's first byte flipped) drop (its first\n"
           "         byte lost) break (a 0x00 before it, as a break reads); @N after the\n"
           "         kind fires it at the N-th pass, a trailing * every time\n";
}

bool ParseFault(const std::string& text, Fault& fault, std::string& error)
{
    // The text is split at its last colon, so any earlier colons stay part of the point.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        error = "fault \"" + text + "\" is not POINT:KIND";
        return false;
    }
    fault = Fault{};
    fault.point = text.substr(0, colon);
    if (!ParseKind(text.substr(colon + 1), fault)) {
        error = "fault \"" + text + "\": unknown kind";
        return false;
    }
    // Set reports an unknown point with its own message in error.
    FaultPlan check;
    return check.Set({fault}, error);
}

bool ParseRadioArgs(const std::vector<std::string>& args, RadioArgs& out, std::string& error)
{
    out = RadioArgs{};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A value is taken from the next argument, and ++i below skips past it. An option given
        // last, with nothing after it, fails.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--paced") {
            out.options.paced = true;
        } else if (arg == "--echo-writer") {
            out.options.echoWriter = true;
        } else if (arg == "--system-area-matches") {
            out.options.systemAreaMatches = true;
        } else if (arg == "--adapter") {
            // A bare --adapter uses the 16 ms default. "--adapter=N" accepts only 1 to 255, so 0
            // ("no adapter") cannot be asked for.
            out.options.adapterLatencyMs = defaultAdapterLatencyMs;
        } else if (arg.rfind("--adapter=", 0) == 0) {
            const std::string value = arg.substr(std::string("--adapter=").size());
            if (!ParseNumber(value, 1, 255, out.options.adapterLatencyMs)) {
                error = arg + ": a latency timer from 1 to 255 ms";
                return false;
            }
        } else if (arg == "--port-dir" || arg == "--com" || arg == "--firmware" || arg == "--fault"
                   || arg == "--latency") {
            if (!hasValue) {
                error = arg + " needs a value";
                return false;
            }
            const std::string& value = args[++i];
            if (arg == "--port-dir") {
                out.portDir = value;
            } else if (arg == "--com") {
                if (!ParseNumber(value, 1, 256, out.com)) {
                    error = "--com " + value + ": not a number from 1 to 256";
                    return false;
                }
            } else if (arg == "--latency") {
                if (!ParseNumber(value, 0, 600000, out.options.latencyMs)) {
                    error = "--latency " + value + ": not a number of milliseconds from 0 to 600000";
                    return false;
                }
            } else if (arg == "--firmware") {
                if (!ParseFirmware(value, out.options)) {
                    error = "--firmware " + value + ": not old, new, same, blank, badtext or refused";
                    return false;
                }
            } else {
                Fault fault;
                if (!ParseFault(value, fault, error))
                    return false;
                out.options.faults.push_back(fault);
            }
        } else {
            error = "unknown argument \"" + arg + "\"";
            return false;
        }
    }
    // Help is returned before the required options are checked, so "--help" on its own succeeds.
    if (out.help)
        return true;
    // A given --com must lie between 1 and 256, so 0 here can only be the value com started with.
    if (out.portDir.empty() || out.com == 0) {
        error = "--port-dir and --com are required";
        return false;
    }
    return true;
}
