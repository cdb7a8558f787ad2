// The update as the field has it, on the in-memory cable and its virtual
// clock: one answer late at every request the program waits on, the line
// faults of a noisy cable, a slow radio and the hand-over of USB adapters.
// An answer inside its state's time-out gives a completed update; past it,
// the state's own failure, and a retry after the radio is switched off and
// on completes.
#include "RadioSeqFixture.h"

#include "FirmImages.h"
#include "OwnedImage.h"
#include "SerialDriver.h"
#include "TickClock.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using enum SeqEvent;

// Each request the program waits on an answer for, with the time its state
// gives that answer and the failure past it. Where a request is answered
// by nothing ("end", "exit", the flash-writing program's bytes), the radio
// is busy that long instead and its next answer waits behind.
struct Request {
    const char* name;
    const char* point;   // the radio's fault point
    int nth;             // the pass of the point (the identity: which connection)
    int timeoutMs;       // from the request to the time-out; 0: nothing is awaited
    SeqEvent pastEvent;  // the failure past the time-out
    int pastTarget;
};

// The identity is asked at three connections on a radio whose main
// processor is older: before the question, after Yes, and after the main
// processor was written. After an end packet the program waits 2000 ms, then
// asks the identity (after the 100 ms that empties the input) for 5000 ms.
const Request requests[] = {
    {"identity_first", "ident", 1, 5000, EvNoAnswer, TargetNone},
    {"identity_after_question", "ident", 2, 5000, EvNoAnswer, TargetNone},
    {"identity_after_cpu", "ident", 3, 5000, EvNoAnswer, TargetCpu},
    {"boot", "cpu.boot", 1, 5000, EvBoot, TargetCpu},
    // The first marker goes out once the boot request's repeat interval is
    // over, 100 ms into the 5000 ms that the 0xAA started.
    {"marker", "cpu.marker", 1, 4900, EvBoot, TargetCpu},
    {"sync", "cpu.sync", 1, 5000, EvHandshake, TargetCpu},
    {"key", "cpu.key", 1, 5000, EvHandshake, TargetCpu},
    {"model", "cpu.model", 1, 5000, EvModel, TargetCpu},
    {"version", "cpu.version", 1, 5000, EvVersionAnswer, TargetCpu},
    {"writer_size", "size", 1, 8000, EvFirmUpload, TargetCpu},
    {"writer_bytes", "writer", 1, 8000, EvFirmUpload, TargetCpu},
    {"writer_answer", "writer_aa", 1, 8000, EvFirmUpload, TargetCpu},
    {"dsp_ready", "dsp.dsp_ready", 1, 8000, EvFirmUpload, TargetDsp},
    {"system_check", "sys_check", 1, 8000, EvRomData, TargetCpu},
    {"system_block", "sys_data", 1, 8000, EvRomData, TargetCpu},
    {"cpu_block", "cpu.block 40", 1, 8000, EvRomData, TargetCpu},
    {"dsp_block", "dsp.block 100", 1, 8000, EvRomData, TargetDsp},
    {"cpu_sum", "cpu.sum", 1, 8000, EvRomData, TargetCpu},
    {"dsp_sum_taken", "dsp.sum", 1, 8000, EvRomData, TargetDsp},
    {"dsp_sum_checked", "dsp.dsp_sum", 1, 15000, EvRomData, TargetDsp},
    {"cpu_end", "cpu.end", 1, 7100, EvNoAnswer, TargetCpu},
    {"dsp_end", "dsp.end", 1, 7100, EvNoAnswer, TargetDsp},
    {"exit", "exit", 1, 0, EvNone, TargetNone},
};

// Inside the time-out by this much, or past it: a few steps of the
// program's own lie between a request and the start of its count-down.
constexpr int timeOutMargin = 20;

struct LateCase {
    Request request;
    int lateMs;
    bool inTime() const { return request.timeoutMs == 0 || lateMs < request.timeoutMs; }
};

std::string CaseName(const LateCase& c)
{
    const int timeout = c.request.timeoutMs;
    std::string when = std::to_string(c.lateMs);
    if (timeout > 0 && c.lateMs == timeout - timeOutMargin)
        when = "just_inside";
    else if (timeout > 0 && c.lateMs == timeout + timeOutMargin)
        when = "just_past";
    return std::string(c.request.name) + "_" + when;
}

void PrintTo(const LateCase& c, std::ostream* os) { *os << CaseName(c); }

std::vector<LateCase> LateCases()
{
    std::vector<LateCase> cases;
    for (const Request& r : requests) {
        std::vector<int> delays = {0, 50, 99, 101, 150, 400, 1000};
        if (r.timeoutMs > 0) {
            delays.push_back(r.timeoutMs - timeOutMargin);
            delays.push_back(r.timeoutMs + timeOutMargin);
        }
        for (const int ms : delays) {
            cases.push_back({r, ms});
        }
    }
    return cases;
}

// The built-in firmware with the main processor's application area cut to
// its first 64 blocks (the rest blank, so not sent): the same protocol, the
// same version texts and system area, a sixth of the blocks, so that the
// table's few hundred whole updates stay quick, under the sanitizers too.
const FirmwareSet& FieldFirmware()
{
    static const OwnedImage cpu = [] {
        std::vector<uint8_t> plain = PlainBytes(CpuImage());
        const size_t kept = 64 * 256;
        const size_t systemArea = std::min<size_t>(cpuVariantAddress - cpuFirst, plain.size());
        std::fill(plain.begin() + static_cast<std::ptrdiff_t>(kept),
                  plain.begin() + static_cast<std::ptrdiff_t>(systemArea), uint8_t{0xFF});
        return OwnedImage(cpuFirst, plain);
    }();
    static const FirmwareSet images{FlashWriterImage(), cpu.Record(), DspImage()};
    return images;
}

// A radio whose DSP needs writing only where the row is about the DSP's
// session: the other rows write the main processor alone, a fraction of
// the blocks.
RadioOptions RadioFor(const char* point)
{
    RadioOptions options;
    options.dsp = std::string(point).rfind("dsp.", 0) == 0 ? DspFirmware::Older : DspFirmware::Same;
    return options;
}

// The whole run with a fixed key byte, so that every case sees the same bytes.
class FieldRun : public RadioSeqFixture {
protected:
    void Start(RadioOptions options)
    {
        options.images = &FieldFirmware();
        StartRadio(options);
        MakeSequencer(FieldFirmware());
        seq->SeedKey(77);
    }

    void ExpectCompleted()
    {
        const std::vector<SeqEvent> events = driver->Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), EvCompleted) << testing::PrintToString(events) << "\n" << FormatReport(Report());
        for (const SeqEvent e : events) {
            EXPECT_GE(e, EvUpdatingCpu) << "a failure on the way: " << testing::PrintToString(events);
        }
        ExpectFlashesEqualImages();
        // The exit command is on its way when the port closes (a port drains
        // on close); on a paced line it takes a few milliseconds more.
        driver->RunUntil([] { return false; }, 10);
        EXPECT_FALSE(Report().inUpdateMode) << "the exit command did not arrive";
    }

    // The one failure is `event`, nothing completed, and the radio switched
    // off and on then takes a whole update.
    void ExpectFailureThenRetry(SeqEvent event, int target)
    {
        const std::vector<SeqEvent> events = driver->Events();
        int failures = 0;
        for (const SeqRecord& r : driver->Records()) {
            if (r.event < EvUpdatingCpu) {
                ++failures;
                EXPECT_EQ(r.event, event) << testing::PrintToString(events);
                EXPECT_EQ(r.target, target);
            }
        }
        EXPECT_EQ(failures, 1) << testing::PrintToString(events);
        EXPECT_EQ(std::count(events.begin(), events.end(), EvCompleted), 0);
        EXPECT_EQ(seq->GetState(), SeqState::Standby);
        EXPECT_FALSE(seq->IsInProgress());
        RetryAfterPowerCycle();
    }
};

class LateAnswer : public FieldRun, public testing::WithParamInterface<LateCase> {};

TEST_P(LateAnswer, CompletesInsideTheTimeOutAndFailsByItPast)
{
    const LateCase& c = GetParam();
    RadioOptions options = RadioFor(c.request.point);
    Fault fault{c.request.point, FaultKind::Late, c.lateMs};
    fault.nth = c.request.nth;
    options.faults = {fault};
    Start(options);
    RunToCompletion();
    ASSERT_FALSE(Report().faultsInjected.empty()) << "the late answer never came due";
    if (c.inTime()) {
        ExpectCompleted();
    } else {
        ExpectFailureThenRetry(c.request.pastEvent, c.request.pastTarget);
    }
}

INSTANTIATE_TEST_SUITE_P(Field, LateAnswer, testing::ValuesIn(LateCases()),
                         [](const testing::TestParamInfo<LateCase>& info) { return CaseName(info.param); });

// --- a noisy line ------------------------------------------------------------

// A fault on the line in one answer: where the program ignores other bytes
// (the boot request's and the marker's answers, which it repeats) nothing
// changes; in an answer it checks, that state's own failure.
struct LineCase {
    const char* name;
    const char* point;
    FaultKind kind;
    SeqEvent event;  // EvNone: the update completes
    int target;
    int nth = 1;     // the pass of the point
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class NoisyLine : public FieldRun, public testing::WithParamInterface<LineCase> {};

TEST_P(NoisyLine, ChangesNothingOrFailsInItsOwnState)
{
    const LineCase& c = GetParam();
    RadioOptions options = RadioFor(c.point);
    Fault fault{c.point, c.kind};
    fault.nth = c.nth;
    options.faults = {fault};
    Start(options);
    RunToCompletion();
    ASSERT_FALSE(Report().faultsInjected.empty()) << "the fault never came due";
    if (c.event == EvNone) {
        ExpectCompleted();
    } else {
        ExpectFailureThenRetry(c.event, c.target);
    }
}

using enum FaultKind;

INSTANTIATE_TEST_SUITE_P(
    Field, NoisyLine,
    testing::Values(
        // The first identity is asked again after Yes: a changed bit there only
        // changes the question, and the writing goes by the second answer.
        LineCase{"identity_corrupt", "ident", Corrupt, EvNone, TargetNone},
        LineCase{"identity_drop", "ident", Drop, EvNoAnswer, TargetNone},
        LineCase{"identity_break", "ident", Break, EvNoAnswer, TargetNone},
        // After a processor was written, the answer is checked: the main
        // processor seems not to have taken its firmware.
        LineCase{"identity_after_cpu_corrupt", "ident", Corrupt, EvFirmUpload, TargetCpu, 3},
        LineCase{"boot_corrupt", "cpu.boot", Corrupt, EvNone, TargetNone},
        LineCase{"boot_drop", "cpu.boot", Drop, EvNone, TargetNone},
        LineCase{"boot_break", "cpu.boot", Break, EvNone, TargetNone},
        LineCase{"marker_corrupt", "cpu.marker", Corrupt, EvNone, TargetNone},
        LineCase{"marker_drop", "cpu.marker", Drop, EvNone, TargetNone},
        LineCase{"marker_break", "cpu.marker", Break, EvNone, TargetNone},
        LineCase{"sync_corrupt", "cpu.sync", Corrupt, EvHandshake, TargetCpu},
        LineCase{"sync_drop", "cpu.sync", Drop, EvHandshake, TargetCpu},
        LineCase{"sync_break", "cpu.sync", Break, EvHandshake, TargetCpu},
        LineCase{"key_corrupt", "cpu.key", Corrupt, EvHandshake, TargetCpu},
        LineCase{"key_drop", "cpu.key", Drop, EvHandshake, TargetCpu},
        LineCase{"key_break", "cpu.key", Break, EvHandshake, TargetCpu},
        LineCase{"model_corrupt", "cpu.model", Corrupt, EvCannotUpdate, TargetCpu},
        LineCase{"model_drop", "cpu.model", Drop, EvModel, TargetCpu},
        LineCase{"model_break", "cpu.model", Break, EvCannotUpdate, TargetCpu},
        LineCase{"version_corrupt", "cpu.version", Corrupt, EvCannotUpdate, TargetCpu},
        LineCase{"version_drop", "cpu.version", Drop, EvVersionAnswer, TargetCpu},
        LineCase{"version_break", "cpu.version", Break, EvCannotUpdate, TargetCpu},
        LineCase{"size_corrupt", "size", Corrupt, EvFirmUpload, TargetCpu},
        LineCase{"size_drop", "size", Drop, EvFirmUpload, TargetCpu},
        LineCase{"size_break", "size", Break, EvFirmUpload, TargetCpu},
        LineCase{"writer_answer_corrupt", "writer_aa", Corrupt, EvFirmUpload, TargetCpu},
        LineCase{"writer_answer_drop", "writer_aa", Drop, EvFirmUpload, TargetCpu},
        LineCase{"writer_answer_break", "writer_aa", Break, EvFirmUpload, TargetCpu},
        LineCase{"dsp_ready_corrupt", "dsp.dsp_ready", Corrupt, EvFirmUpload, TargetDsp},
        LineCase{"cpu_block_corrupt", "cpu.block 40", Corrupt, EvRomData, TargetCpu},
        LineCase{"cpu_block_drop", "cpu.block 40", Drop, EvRomData, TargetCpu},
        LineCase{"cpu_block_break", "cpu.block 40", Break, EvRomData, TargetCpu},
        LineCase{"dsp_block_corrupt", "dsp.block 100", Corrupt, EvRomData, TargetDsp},
        LineCase{"cpu_sum_corrupt", "cpu.sum", Corrupt, EvRomData, TargetCpu},
        LineCase{"cpu_sum_drop", "cpu.sum", Drop, EvRomData, TargetCpu},
        LineCase{"dsp_sum_checked_corrupt", "dsp.dsp_sum", Corrupt, EvRomData, TargetDsp},
        LineCase{"dsp_sum_checked_break", "dsp.dsp_sum", Break, EvRomData, TargetDsp},
        // Nothing is awaited after the end packet until the input is emptied.
        LineCase{"cpu_end_break", "cpu.end", Break, EvNone, TargetNone},
        LineCase{"exit_break", "exit", Break, EvNone, TargetNone}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// --- a slow radio, and adapters that hand the bytes over in bursts -------------

struct PaceCase {
    const char* name;
    int latencyMs;         // every answer this much later
    int adapterMs;         // the adapter's latency timer; 0: none
    bool paced;            // 38,400 bit/s
    const char* latePoint; // and one answer late on top, or none
    int lateMs;
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class SlowLine : public FieldRun, public testing::WithParamInterface<PaceCase> {};

TEST_P(SlowLine, AWholeUpdateCompletes)
{
    const PaceCase& c = GetParam();
    RadioOptions options;
    options.latencyMs = c.latencyMs;
    options.adapterLatencyMs = c.adapterMs;
    options.paced = c.paced;
    if (c.latePoint != nullptr) {
        options.faults = {Fault{c.latePoint, FaultKind::Late, c.lateMs}};
    }
    Start(options);
    RunToCompletion(20000000);
    ExpectCompleted();
}

INSTANTIATE_TEST_SUITE_P(
    Field, SlowLine,
    testing::Values(PaceCase{"adapter_16ms", 0, 16, false, nullptr, 0},
                    PaceCase{"adapter_50ms", 0, 50, false, nullptr, 0},
                    PaceCase{"adapter_16ms_paced", 0, 16, true, nullptr, 0},
                    PaceCase{"adapter_50ms_paced", 0, 50, true, nullptr, 0},
                    PaceCase{"adapter_16ms_identity_late_150", 0, 16, true, "ident", 150},
                    PaceCase{"paced_identity_late_4900", 0, 0, true, "ident", 4900},
                    PaceCase{"adapter_16ms_identity_late_4850", 0, 16, true, "ident", 4850},
                    PaceCase{"adapter_50ms_identity_late_4850", 0, 50, true, "ident", 4850},
                    PaceCase{"adapter_50ms_marker_late_400", 0, 50, true, "cpu.marker", 400},
                    PaceCase{"every_answer_150ms_late", 150, 0, false, nullptr, 0},
                    PaceCase{"every_answer_400ms_late", 400, 0, false, nullptr, 0}),
    [](const testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

// An adapter whose transmit side holds each write for its latency timer:
// the driver counts the bytes as queued until then, so that the program's
// next write waits in its send buffer for the send task's next turn.
class HeldTransmit final : public SerialDriver {
public:
    HeldTransmit(std::unique_ptr<SerialDriver> cable, const TickClock& clock, uint32_t holdMs)
        : cable(std::move(cable)), clock(clock), holdMs(holdMs)
    {
    }

    int Open(const std::string& path) override { return cable->Open(path); }
    void Close() override { cable->Close(); }
    bool Purge() override { return cable->Purge(); }
    bool Configure(const LineSettings& settings) override { return cable->Configure(settings); }
    bool SetModemLines(bool dtr, bool rts) override { return cable->SetModemLines(dtr, rts); }
    uint32_t InQueue() override { return cable->InQueue(); }
    uint32_t OutQueue() override
    {
        const bool holding = static_cast<int32_t>(clock.Now() - heldFrom) < static_cast<int32_t>(holdMs);
        return cable->OutQueue() + (holding ? held : 0);
    }
    uint32_t Read(uint8_t* buffer, uint32_t count) override { return cable->Read(buffer, count); }
    uint32_t Write(const uint8_t* data, uint32_t count, uint32_t timeoutMs) override
    {
        held = count;
        heldFrom = clock.Now();
        return cable->Write(data, count, timeoutMs);
    }
    bool WaitForInput(int ms) override { return cable->WaitForInput(ms); }

private:
    std::unique_ptr<SerialDriver> cable;
    const TickClock& clock;
    uint32_t holdMs;
    uint32_t held = 0;
    uint32_t heldFrom = 0;
};

// The exit command goes out a moment after the last identity request, while
// such an adapter still holds the request: it waits in the send buffer, and
// the port that closes after the update must not drop it, or the radio is
// left in update mode under a "completed".
class HeldTransmitLine : public FieldRun, public testing::WithParamInterface<int> {};

TEST_P(HeldTransmitLine, TheExitCommandStillReachesTheRadio)
{
    cableFilter = [this](std::unique_ptr<SerialDriver> cable) -> std::unique_ptr<SerialDriver> {
        return std::make_unique<HeldTransmit>(std::move(cable), Clock(), static_cast<uint32_t>(GetParam()));
    };
    Start(RadioFor("ident"));
    RunToCompletion(20000000);
    ExpectCompleted();
}

INSTANTIATE_TEST_SUITE_P(Field, HeldTransmitLine, testing::Values(4, 16),
                         [](const testing::TestParamInfo<int>& info) {
                             return "held_" + std::to_string(info.param) + "ms";
                         });

} // namespace
