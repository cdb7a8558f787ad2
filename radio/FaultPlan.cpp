/*
 * Holds the planned faults, each tied to a named answer point or to a numbered data packet and, by
 * a "cpu." or "dsp." prefix, to one processor's session. Set parses and checks the list and resets
 * all counts; BootLoader then calls Fire at each answer point. Fire returns the first entry whose
 * session, point and pass count match, and records a readable line for each fault injected.
 */
#include "FaultPlan.h"

#include <charconv>

namespace {
constexpr std::string_view pointNames[] = {
    "ident", "boot",      "marker",    "sync",      "key",      "model", "version", "size", "writer",
    "writer_aa", "dsp_ready", "sys_check", "sys_data", "data", "sum",     "dsp_sum", "end", "exit"};
constexpr std::string_view blockPrefix = "block";

bool TakePrefix(std::string_view& text, std::string_view prefix)
{
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    text.remove_prefix(prefix.size());
    return true;
}
}

bool FaultPlan::IsKnownPoint(std::string_view point)
{
    for (const auto name : pointNames) {
        if (name == point)
            return true;
    }
    return false;
}

const char* FaultPlan::KindName(FaultKind kind)
{
    switch (kind) {
    case FaultKind::Silent: return "silent";
    case FaultKind::WrongByte: return "wrong byte";
    case FaultKind::HangUp: return "hang-up";
    case FaultKind::Noise: return "noise";
    case FaultKind::Late: return "late";
    case FaultKind::WrongLater: return "wrong later byte";
    case FaultKind::Corrupt: return "corrupted byte";
    case FaultKind::Drop: return "dropped byte";
    case FaultKind::Break: return "break";
    }
    return "?";
}

bool FaultPlan::Parse(const Fault& fault, Entry& entry)
{
    std::string_view text = fault.point;
    entry.fault = fault;
    // Without a prefix the target stays as a fresh Entry sets it.
    if (TakePrefix(text, "cpu."))
        entry.target = CpuSession;
    else if (TakePrefix(text, "dsp."))
        entry.target = DspSession;
    if (TakePrefix(text, blockPrefix)) {
        // "block 3", "block=3" and "block3" are all accepted, so "dsp.block=12" targets the DSP's
        // twelfth data packet.
        if (!text.empty() && (text.front() == ' ' || text.front() == '='))
            text.remove_prefix(1);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), entry.block);
        // The number must fill the rest of the text and be at least 1, so "block 3x" and "block 0"
        // are rejected.
        return ec == std::errc() && end == text.data() + text.size() && entry.block >= 1;
    }
    entry.name = std::string(text);
    return IsKnownPoint(text);
}

bool FaultPlan::Set(const std::vector<Fault>& faults, std::string& error)
{
    entries.clear();
    injected.clear();
    for (const auto& fault : faults) {
        Entry entry;
        if (!Parse(fault, entry)) {
            error = "unknown fault point \"" + fault.point + "\"";
            return false;
        }
        if (fault.kind == FaultKind::Late && fault.lateMs < 0) {
            error = "fault at \"" + fault.point + "\": a negative delay";
            return false;
        }
        // nth counts passes from 1; 1 means the first time the point is reached.
        if (fault.nth < 1) {
            error = "fault at \"" + fault.point + "\": passes are counted from 1";
            return false;
        }
        entries.push_back(entry);
    }
    return true;
}

const Fault* FaultPlan::Fire(std::string_view point, Session session, int block)
{
    for (auto& entry : entries) {
        // Fired entries are skipped, and a target only filters when both it and the session are
        // known.
        if (entry.fired || (entry.target != NoSession && session != NoSession && entry.target != session))
            continue;
        const bool matches = entry.block > 0 ? entry.block == block : entry.name == point;
        if (!matches)
            continue;
        // Every match counts a pass, so with nth 3 the third "sum" answer fires.
        if (++entry.passes < entry.fault.nth)
            continue;
        // An everyTime entry stays armed and fires on each later match as well.
        entry.fired = !entry.fault.everyTime;
        std::string text = std::string(KindName(entry.fault.kind));
        if (entry.fault.kind == FaultKind::Late)
            text += " " + std::to_string(entry.fault.lateMs) + " ms";
        if (entry.fault.kind == FaultKind::WrongLater)
            text += " " + std::to_string(entry.fault.nth);
        else if (entry.fault.nth > 1)
            text += " (pass " + std::to_string(entry.fault.nth) + ")";
        text += " at " + entry.fault.point;
        if (session != NoSession)
            text += session == DspSession ? " (DSP)" : " (main processor)";
        injected.push_back(text);
        // Points into entries, so it stays valid until Set rebuilds the list.
        return &entry.fault;
    }
    return nullptr;
}
