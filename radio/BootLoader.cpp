/*
 * Emulates a radio's boot loader as a state machine fed one byte at a time: Feed dispatches on the
 * current phase, and each step pushes its answers into an Emission list. A session runs from a 33
 * 90 82 xx command through the boot marker, a 0x00, the key byte, the model code and the version
 * text. The main processor then takes a size and a scrambled flash-writing program, while the DSP
 * goes straight to packets that write, check and sum flash blocks. Every answer passes through
 * Answer, where the FaultPlan may alter, delay or withhold it, and Refuse logs an error and
 * returns to Idle. SetUp must succeed before any byte is fed.
 */
#include "BootLoader.h"

#include "FirmwareVariant.h"
#include "RadioImages.h"
#include "RadioLayout.h"

#include <cstdio>
#include <cstring>
#include <utility>

using namespace radio;

namespace {
// Stray bytes a Noise fault sends; none of them is an answer the program awaits.
const std::vector<uint8_t> noiseBytes = {0x13, 0x37, 0xC4, 0x7E, 0x91};
// A data packet holds a three-byte block address followed by one block, and HandleData accepts
// exactly this many fields.
constexpr size_t dataFields = 3 + blockSize;

std::string Hex(uint32_t value, int digits)
{
    char text[16];
    // Pads to at least `digits` hex digits, so Hex(0x5, 2) gives "0x05"; HandleCommand strips the
    // "0x" with substr(2).
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// A refusal byte for an answer the program compares with `expected`, that
// cannot pass for the 0xAA it may be waiting for instead.
uint8_t NotThisNorAccepted(uint8_t expected)
{
    const auto byte = static_cast<uint8_t>(expected ^ 0xFF);
    // The complement of an expected byte can itself be answerAccepted; that one case is replaced
    // by answerRefused so that a refusal never reads as acceptance.
    return byte == answerAccepted ? answerRefused : byte;
}

const char* PhaseName(int phase)
{
    // Indexed by the integer value of Phase, so the order must follow that enumeration; the size
    // text appears twice because SizeHigh and SizeLow each have an entry.
    static const char* const names[] = {"idle",
                                        "awaiting the boot marker",
                                        "awaiting the 0x00",
                                        "awaiting the key byte",
                                        "awaiting the model code",
                                        "awaiting the version text",
                                        "awaiting the size",
                                        "awaiting the size",
                                        "receiving the flash-writing program",
                                        "receiving packets",
                                        "out of update mode"};
    return names[phase];
}
}

BootLoader::BootLoader() : cpuFlash(cpuFlashFirst, cpuFlashLast), dspFlash(dspFlashFirst, dspFlashLast) {}

bool BootLoader::SetUp(const RadioOptions& options, const FirmwareSet& images, std::string& error)
{
    // A zero-length record in any of the three images stops setup before anything is loaded.
    if (RadioRecordLength(images.cpu) == 0 || RadioRecordLength(images.dsp) == 0
        || RadioRecordLength(images.flashWriter) == 0) {
        error = "the firmware images are missing";
        return false;
    }
    cpuReference = FlashImage(images.cpu, cpuFlashFirst, cpuFlashLast);
    dspReference = FlashImage(images.dsp, dspFlashFirst, dspFlashLast);
    writer = RadioPlainBytes(images.flashWriter);
    variantMark = options.variantMark;
    echoWriter = options.echoWriter;
    // The steps run in order and stop at the first failure, each leaving its own text in error.
    if (!faults.Set(options.faults, error)
        || !SetUpCpuFlash(cpuFlash, cpuReference, options.cpu, options.systemAreaMatches, error)
        || !SetUpDspFlash(dspFlash, dspReference, options.dsp, error)) {
        return false;
    }
    // An empty frozenIdentity means identities are read from flash; clearing it keeps a frozen one
    // from an earlier setup from lasting.
    frozenIdentity.clear();
    if (options.keepsOldVersion) {
        // Captured once here, so later identity answers keep the old version text even after new
        // firmware is written.
        frozenIdentity = IdentityFromFlash();
    }
    return true;
}

void BootLoader::PowerCycle()
{
    // Only a power cycle lifts the silence left by a Silent or HangUp fault; StartOver keeps it.
    silenced = false;
    StartOver();
}

void BootLoader::StartOver()
{
    // Resets the per-session state only: counters, errors, flash contents, dspSession and keyByte
    // survive, so the report still covers every session.
    phase = Phase::Idle;
    command.clear();
    recent.clear();
    version.clear();
    writerIndex = 0;
    systemErased = appErased = false;
    dataPackets = 0;
    sumPending = lastBlockWritten = false;
}

void BootLoader::RecordError(std::string text)
{
    errors.push_back(std::move(text));
}

FaultPlan::Session BootLoader::Session() const
{
    // Outside a boot session the answer belongs to no processor, and FaultPlan then matches
    // entries of either target.
    if (phase == Phase::Idle || phase == Phase::Off)
        return FaultPlan::NoSession;
    return dspSession ? FaultPlan::DspSession : FaultPlan::CpuSession;
}

// With quiet set nothing is sent on the normal path, but the point still counts a pass and a fault
// can still fire there; block numbers the data packet for block faults.
void BootLoader::Answer(std::string_view point, std::vector<uint8_t> bytes, std::vector<Emission>& out,
                        bool quiet, int block)
{
    if (silenced)
        return;
    const Fault* fault = faults.Fire(point, Session(), block);
    Emission emission;
    if (fault == nullptr) {
        if (!quiet)
            out.push_back(Emission{std::move(bytes)});
        return;
    }
    switch (fault->kind) {
    case FaultKind::Silent:
        // Sends nothing now and suppresses every later answer, including refusals, until
        // PowerCycle.
        silenced = true;
        return;
    case FaultKind::HangUp:
        silenced = true;
        emission.hangUp = true;
        break;
    case FaultKind::WrongByte:
    case FaultKind::WrongLater:
        // An empty answer, as for exit, is replaced by answerRefused before flipping; a quiet
        // answer keeps only the flipped first byte, so an unechoed writer byte 0x12 comes out as
        // 0xED.
        emission.bytes = bytes.empty() ? std::vector<uint8_t>{answerRefused} : bytes;
        emission.bytes[0] ^= 0xFF;
        if (quiet)
            emission.bytes.resize(1);
        break;
    case FaultKind::Noise:
        emission.bytes = noiseBytes;
        if (!quiet)
            emission.bytes.insert(emission.bytes.end(), bytes.begin(), bytes.end());
        break;
    case FaultKind::Late:
        // Where nothing is answered, the radio is busy that long all the same.
        if (!quiet)
            emission.bytes = std::move(bytes);
        emission.delayMs = fault->lateMs;
        break;
    case FaultKind::Corrupt:
        // Corrupt and Drop change only bytes that would have been sent, so on a quiet or empty
        // answer they send nothing at all.
        if (quiet || bytes.empty())
            return;
        emission.bytes = std::move(bytes);
        emission.bytes[0] ^= 0x01;
        break;
    case FaultKind::Drop:
        if (quiet || bytes.empty())
            return;
        // A one-byte answer leaves an emission with no bytes.
        emission.bytes.assign(bytes.begin() + 1, bytes.end());
        break;
    case FaultKind::Break:
        emission.bytes = {0x00};
        if (!quiet)
            emission.bytes.insert(emission.bytes.end(), bytes.begin(), bytes.end());
        break;
    }
    out.push_back(std::move(emission));
}

void BootLoader::Refuse(std::string text, uint8_t refusal, std::vector<Emission>& out)
{
    // The refusal byte goes out directly, so fault points never act on it; silence still
    // suppresses it.
    errors.push_back(std::move(text));
    if (!silenced)
        out.push_back(Emission{{refusal}});
    // Any refusal ends the session and waits in Idle for a new command.
    StartOver();
}

void BootLoader::Feed(uint8_t byte, std::vector<Emission>& out)
{
    switch (phase) {
    case Phase::Idle: FeedIdle(byte, out); break;
    case Phase::Marker: FeedMarker(byte, out); break;
    case Phase::Sync: FeedSync(byte, out); break;
    case Phase::Key:
        // The key is answered with its complement, 0x3C with 0xC3, and is kept to seed the
        // descrambler once the model code arrives.
        keyByte = byte;
        phase = Phase::Model;
        Answer("key", {static_cast<uint8_t>(byte ^ 0xFF)}, out);
        break;
    case Phase::Model: FeedModel(byte, out); break;
    case Phase::Version: FeedVersion(byte, out); break;
    case Phase::SizeHigh:
    case Phase::SizeLow: FeedSize(byte, out); break;
    case Phase::Writer: FeedWriter(byte, out); break;
    case Phase::Packets: FeedPacket(byte, out); break;
    // After the exit command every byte is ignored until PowerCycle or SetUp's caller restarts the
    // state.
    case Phase::Off: break;
    }
}

// Keeps the bytes that can still begin 33 90 82 xx; true once all four are in.
bool BootLoader::CommandComplete(uint8_t byte)
{
    // For input 33 33 90 82 05 the window [33 33] fails against the prefix and its first byte is
    // dropped, leaving [33], which then grows to the four bytes.
    command.push_back(byte);
    while (!command.empty()) {
        const size_t n = std::min(command.size(), sizeof commandPrefix);
        if (std::memcmp(command.data(), commandPrefix, n) == 0)
            break;
        command.erase(command.begin());
    }
    // Only the prefix bytes are compared, so the fourth byte may be any command code; callers
    // clear the buffer once this returns true.
    return command.size() == sizeof commandPrefix + 1;
}

void BootLoader::FeedIdle(uint8_t byte, std::vector<Emission>& out)
{
    // Bytes in Idle that do not form a command are dropped without an error.
    if (!CommandComplete(byte))
        return;
    const uint8_t code = command.back();
    command.clear();
    HandleCommand(code, out);
}

void BootLoader::Heard(int request)
{
    ++requestsHeard;
    lastRequest = request;
}

void BootLoader::HandleCommand(uint8_t code, std::vector<Emission>& out)
{
    Heard(code);
    switch (code) {
    case commandIdentity:
        // Identity and boot commands both abandon whatever session was under way.
        StartOver();
        AnswerIdentity(out);
        break;
    case commandBootCpu:
    case commandBootDsp:
        StartOver();
        // Counts boot commands handled here; repeats of the own boot request during the marker
        // phase are answered in FeedMarker and not counted.
        ++bootSessions;
        dspSession = code == commandBootDsp;
        phase = Phase::Marker;
        Answer("boot", {answerAccepted}, out);
        break;
    case commandExit:
        StartOver();
        phase = Phase::Off;
        // Exit is never answered, but its point can still carry a fault.
        Answer("exit", {}, out, true);
        break;
    default:
        // An unknown code is logged while the phase stays as it was.
        errors.push_back("unknown command 33 90 82 " + Hex(code, 2).substr(2));
        break;
    }
}

void BootLoader::AnswerIdentity(std::vector<Emission>& out)
{
    ++identitiesAnswered;
    Answer("ident", frozenIdentity.empty() ? IdentityFromFlash() : frozenIdentity, out);
}

std::vector<uint8_t> BootLoader::IdentityFromFlash() const
{
    // Laid out as the main processor's version text, one variant byte, then the DSP's text; a
    // flash being rewritten, not yet marked intact, answers with placeholder text.
    std::vector<uint8_t> answer(identityLength);
    if (cpuFlash.intact)
        cpuFlash.Read(cpuVersionAddress, versionLength, answer.data());
    else
        std::memcpy(answer.data(), cpuPlaceholder, versionLength);
    answer[versionLength] = variantMark;
    uint8_t* dspText = answer.data() + versionLength + 1;
    if (dspFlash.intact) {
        uint8_t field[dspVersionFieldLength];
        dspFlash.Read(dspVersionAddress, dspVersionFieldLength, field);
        DspTextFromField(field, dspText);
    } else {
        std::memcpy(dspText, dspPlaceholder, versionLength);
    }
    return answer;
}

// The program repeats the boot request and the marker every 100 ms until it
// hears the answer, so repeats are expected here. Any other command starts
// the boot loader over.
void BootLoader::FeedMarker(uint8_t byte, std::vector<Emission>& out)
{
    // Commands are looked for before markers, so a repeated boot request is answered again without
    // leaving the marker phase.
    if (CommandComplete(byte)) {
        const uint8_t code = command.back();
        command.clear();
        const uint8_t ownBoot = dspSession ? commandBootDsp : commandBootCpu;
        if (code == ownBoot) {
            Heard(code);
            Answer("boot", {answerAccepted}, out);
        }
        else
            HandleCommand(code, out);
        return;
    }
    // recent holds the last markerLength bytes as a sliding window, so stray bytes ahead of the
    // marker slide out of it.
    recent.push_back(byte);
    if (recent.size() > markerLength)
        recent.erase(recent.begin());
    if (recent.size() < markerLength)
        return;
    const char* own = dspSession ? dspMarker : cpuMarker;
    const char* other = dspSession ? cpuMarker : dspMarker;
    if (std::memcmp(recent.data(), own, markerLength) == 0) {
        Heard(markerRequest);
        phase = Phase::Sync;
        // Both buffers are emptied so that marker bytes do not count toward the next phase.
        command.clear();
        recent.clear();
        Answer("marker", {answerMarker}, out);
    } else if (std::memcmp(recent.data(), other, markerLength) == 0) {
        // The other processor's marker ends the session; any other full window just keeps waiting.
        Refuse(std::string("boot marker ") + other + " after the boot request of the other processor",
               answerRefused, out);
    }
}

void BootLoader::FeedSync(uint8_t byte, std::vector<Emission>& out)
{
    if (CommandComplete(byte)) {
        const uint8_t code = command.back();
        command.clear();
        HandleCommand(code, out);
        return;
    }
    if (byte != 0x00) {
        // A marker repeated before its 0x55 reached the program is answered
        // again; anything else is ignored until the 0x00.
        recent.push_back(byte);
        if (recent.size() > markerLength)
            recent.erase(recent.begin());
        const char* own = dspSession ? dspMarker : cpuMarker;
        if (recent.size() == markerLength && std::memcmp(recent.data(), own, markerLength) == 0) {
            Heard(markerRequest);
            recent.clear();
            Answer("marker", {answerMarker}, out);
        }
        return;
    }
    // Only a 0x00 moves the session on, and it is echoed as 0x00.
    phase = Phase::Key;
    Answer("sync", {0x00}, out);
}

void BootLoader::FeedModel(uint8_t byte, std::vector<Emission>& out)
{
    // The DSP accepts only modelDsp, the main processor either of its two codes.
    const bool known = dspSession ? byte == modelDsp : (byte == modelScanOn || byte == modelDupDtcs);
    if (!known) {
        Refuse("model code " + std::to_string(byte) + " is not one of this processor's", answerRefused, out);
        return;
    }
    // Seeded from model code and key together, so both decide how the flash-writing program and
    // the packets are descrambled.
    decoder.SetSeed(static_cast<uint8_t>(byte ^ keyByte), counterSeed);
    modelCode = byte;
    version.clear();
    phase = Phase::Version;
    Answer("model", {answerAccepted}, out);
}

void BootLoader::FeedVersion(uint8_t byte, std::vector<Emission>& out)
{
    version.push_back(byte);
    // The text is judged only once versionLength bytes are in.
    if (version.size() < versionLength)
        return;
    if (!AllowedVersionText(version.data())) {
        Refuse("the version text sent is not an allowed text", answerRefused, out);
        return;
    }
    if (dspSession && std::memcmp(version.data(), dspBootVersion, versionLength) != 0) {
        Refuse("the DSP's version text is \"" + std::string(version.begin(), version.end()) + "\", not \""
                   + dspBootVersion + "\"",
               answerRefused, out);
        return;
    }
    if (!dspSession) {
        phase = Phase::SizeHigh;
        Answer("version", {answerAccepted}, out);
        return;
    }
    // The DSP skips the size and the flash-writing program; its two answers are separate fault
    // points.
    phase = Phase::Packets;
    Answer("version", {answerAccepted}, out);
    Answer("dsp_ready", {answerAccepted}, out);
}

void BootLoader::FeedSize(uint8_t byte, std::vector<Emission>& out)
{
    if (phase == Phase::SizeHigh) {
        sizeHigh = byte;
        phase = Phase::SizeLow;
        // The high byte is echoed before the size is known to be right.
        Answer("size", {byte}, out);
        return;
    }
    // A high byte 0x12 and a low byte 0x34 give 0x1234, 4660 bytes, which must equal the plain
    // flash-writing program's length.
    const size_t length = size_t{sizeHigh} << 8 | byte;
    if (length != writer.size()) {
        Refuse("flash-writing program of " + std::to_string(length) + " bytes announced, expected "
                   + std::to_string(writer.size()),
               static_cast<uint8_t>(byte ^ 0xFF), out);
        return;
    }
    writerIndex = 0;
    phase = Phase::Writer;
    Answer("size", {byte}, out);
}

void BootLoader::FeedWriter(uint8_t byte, std::vector<Emission>& out)
{
    // The descrambler's state carries on from these bytes into the packet phase, so the program's
    // bytes must all be taken in order.
    const uint8_t plain = decoder.Descramble(byte);
    const uint8_t expected = writer[writerIndex];
    if (plain != expected) {
        Refuse("flash-writing program byte " + std::to_string(writerIndex) + " is " + Hex(plain, 2)
                   + ", expected " + Hex(expected, 2),
               NotThisNorAccepted(expected), out);
        return;
    }
    ++writerBytesTaken;
    // Without echoWriter the answer is quiet, yet each byte still counts as a pass of the writer
    // point.
    Answer("writer", {plain}, out, !echoWriter);
    if (++writerIndex < writer.size())
        return;
    phase = Phase::Packets;
    Answer("writer_aa", {answerAccepted}, out);
}

void BootLoader::FeedPacket(uint8_t byte, std::vector<Emission>& out)
{
    // The decoder assembles frames across calls; only a whole packet goes past this switch.
    switch (decoder.Feed(byte)) {
    case FrameDecoder::Result::More:
        return;
    case FrameDecoder::Result::Error:
        Refuse(decoder.ErrorText(), answerRefused, out);
        return;
    case FrameDecoder::Result::Packet:
        break;
    }
    // Counted before the checks, so refused packets are counted as well.
    ++packetsByCommand[decoder.Command()];
    switch (decoder.Command()) {
    case packetWrite:
    case packetCheck: HandleData(out); break;
    case packetSum: HandleSum(out); break;
    // Any command other than write, check or sum is handled as the end packet, which then checks
    // its own field.
    default: HandleEnd(out); break;
    }
}

void BootLoader::HandleData(std::vector<Emission>& out)
{
    const auto& f = decoder.Fields();
    if (f.size() != dataFields) {
        // Shows the length net of the three address bytes, or 0 for fewer than three fields.
        Refuse("data packet of " + std::to_string(f.size() < 3 ? 0 : f.size() - 3) + " bytes, expected "
                   + std::to_string(blockSize),
               answerRefused, out);
        return;
    }
    // Fields 01 20 00 give the address 0x012000.
    const uint32_t address = uint32_t{f[0]} << 16 | uint32_t{f[1]} << 8 | f[2];
    const uint32_t areaFirst = dspSession ? dspAreaFirst : cpuFlashFirst;
    const uint32_t areaLast = dspSession ? dspAreaLast : cpuFlashLast;
    // The block must be aligned and lie wholly in the area; for the DSP that area is dspAreaFirst
    // to dspAreaLast, not all of its flash.
    if (address % blockSize != 0 || address < areaFirst || address + blockSize - 1 > areaLast) {
        Refuse("block address " + Hex(address, 6) + " is not a block of the "
                   + (dspSession ? "DSP's area" : "main processor's flash"),
               answerRefused, out);
        return;
    }
    RadioFlash& flash = dspSession ? dspFlash : cpuFlash;
    const uint8_t* block = f.data() + 3;
    // Write and check packets share one count from 1, which is the number block faults match.
    const int number = ++dataPackets;
    if (decoder.Command() == packetCheck) {
        ++blocksChecked;
        const bool same = flash.Equals(address, block, blockSize);
        // A check packet compares without writing and answers answerBlock when the block is the
        // same.
        Answer("sys_check", {same ? answerBlock : answerDiffers}, out, false, number);
        return;
    }
    // The first block into an area erases all of it, so that blocks the
    // program skips as blank read 0xFF.
    const bool system = !dspSession && address >= cpuSystemFirst;
    bool& erased = system ? systemErased : appErased;
    if (!erased) {
        if (dspSession)
            flash.Erase(dspAreaFirst, dspAreaLast);
        else if (system)
            flash.Erase(cpuSystemFirst, cpuSystemLast);
        else
            flash.Erase(cpuAppFirst, cpuAppLast);
        erased = true;
        // The flash counts as not intact until a sum packet verifies it, so the identity shows
        // placeholder text meanwhile.
        flash.intact = false;
    }
    flash.Write(address, block, blockSize);
    ++blocksWritten;
    Answer(system ? "sys_data" : "data", {answerBlock}, out, false, number);
    // The DSP's sum is judged only once the block at the end of its area is in, whichever of the
    // two arrives last.
    if (dspSession && address + blockSize - 1 == dspAreaLast) {
        lastBlockWritten = true;
        if (sumPending)
            DspVerdict(out);
    }
}

void BootLoader::HandleSum(std::vector<Emission>& out)
{
    const auto& f = decoder.Fields();
    if (f.size() != 2) {
        Refuse("sum packet with " + std::to_string(f.size()) + " bytes, expected 2", answerRefused, out);
        return;
    }
    // The sum arrives high byte first.
    const auto value = static_cast<uint16_t>(f[0] << 8 | f[1]);
    if (dspSession) {
        // The DSP takes its sum between its last two data packets, after exactly dspBlocks - 1 of
        // them.
        if (dataPackets != dspBlocks - 1) {
            Refuse("sum packet after " + std::to_string(dataPackets) + " blocks; the DSP takes it between block "
                       + std::to_string(dspBlocks - 1) + " and block " + std::to_string(dspBlocks),
                   answerRefused, out);
            return;
        }
        // Taken now; it is checked once the last block is in.
        sumPending = true;
        pendingSum = value;
        Answer("sum", {answerBlock}, out);
        if (lastBlockWritten)
            DspVerdict(out);
        return;
    }
    // The main processor's sum covers its whole flash and is checked at once, then version and
    // variant follow before the flash is marked intact.
    const uint16_t sum = cpuFlash.Sum(cpuFlashFirst, cpuFlashLast);
    if (value != sum) {
        Refuse("sum " + Hex(value, 4) + " differs from the main processor's flash, " + Hex(sum, 4),
               answerRefused, out);
        return;
    }
    if (!CpuFlashAgreesWithSession(out))
        return;
    cpuFlash.intact = true;
    Answer("sum", {answerBlock}, out);
}

// Before it takes the main processor's firmware as complete, the boot
// loader checks that what was written is what the session announced: the
// version text sent after the model code, and the variant text of the
// model code itself.
bool BootLoader::CpuFlashAgreesWithSession(std::vector<Emission>& out)
{
    uint8_t text[versionLength];
    cpuFlash.Read(cpuVersionAddress, versionLength, text);
    if (std::memcmp(text, version.data(), versionLength) != 0) {
        Refuse("the version text sent, \"" + std::string(version.begin(), version.end())
                   + "\", is not the one written, \"" + std::string(text, text + versionLength) + "\"",
               answerRefused, out);
        return false;
    }
    uint8_t variant[variantTextLength];
    cpuFlash.Read(cpuVariantAddress, variantTextLength, variant);
    // Any code other than modelScanOn expects variantDupDtcs, as FeedModel lets only these two
    // through for the main processor.
    const char* expected = modelCode == modelScanOn ? variantScanOn : variantDupDtcs;
    if (std::memcmp(variant, expected, variantTextLength) != 0) {
        Refuse("model code " + std::to_string(modelCode) + " does not match the variant text written",
               answerRefused, out);
        return false;
    }
    return true;
}

void BootLoader::DspVerdict(std::vector<Emission>& out)
{
    // Cleared first, so the verdict is given once, whichever path calls it.
    sumPending = false;
    const uint16_t sum = dspFlash.Sum(dspAreaFirst, dspAreaLast);
    if (pendingSum != sum) {
        Refuse("sum " + Hex(pendingSum, 4) + " differs from the DSP's flash, " + Hex(sum, 4), answerRefused,
               out);
        return;
    }
    dspFlash.intact = true;
    Answer("dsp_sum", {answerBlock}, out);
}

void BootLoader::HandleEnd(std::vector<Emission>& out)
{
    const auto& f = decoder.Fields();
    // The end packet must carry exactly one field, 0x01.
    if (f.size() != 1 || f[0] != 0x01) {
        Refuse("end packet without its fixed byte 01", answerRefused, out);
        return;
    }
    // No answer: the boot loader restarts and answers the identity from the new flash.
    Answer("end", {answerBlock}, out, true);
    StartOver();
}

void BootLoader::FillReport(RadioReport& report) const
{
    report.packetsByCommand = packetsByCommand;
    report.blocksWritten = blocksWritten;
    report.blocksChecked = blocksChecked;
    report.identitiesAnswered = identitiesAnswered;
    report.bootSessions = bootSessions;
    report.writerBytesTaken = writerBytesTaken;
    report.faultsInjected = faults.Injected();
    report.protocolErrors = errors;
    // A negative first difference means the flash matches its reference image.
    report.cpu.firstDifference = cpuFlash.FirstDifference(cpuReference);
    report.cpu.matchesImage = report.cpu.firstDifference < 0;
    report.cpu.intact = cpuFlash.intact;
    report.dsp.firstDifference = dspFlash.FirstDifference(dspReference);
    report.dsp.matchesImage = report.dsp.firstDifference < 0;
    report.dsp.intact = dspFlash.intact;
    report.phase = PhaseName(static_cast<int>(phase));
    if (silenced)
        report.phase += ", silent";
    // Only the exit command leaves update mode.
    report.inUpdateMode = phase != Phase::Off;
}
