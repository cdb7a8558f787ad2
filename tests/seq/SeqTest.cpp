/*
 * Tests the firmware-update sequencer clsMainSeq against a simulated radio supplied by
 * RadioSeqFixture, from construction through evaluation, whole updates, injected faults, restarts
 * and a missing port. Each fixture test first configures the radio with StartRadio, then builds
 * the sequencer with MakeSequencer, then ticks it with RunFirstHalf, RunToCompletion or the
 * driver's RunUntil helpers. It then compares the driver's recorded events, the sequencer's state
 * and counters, and the radio's Report against expected values. Table-driven suites print each
 * case by its name. The last group repeats key runs over a pseudo-terminal in real time, where
 * each body runs through AttemptOnFreshRadios.
 */
#include "RadioSeqFixture.h"

#include "OwnedImage.h"
#include "VersionCheck.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using enum SeqEvent;
using enum SeqState;

// --- without a radio --------------------------------------------------------

TEST(SeqBasics, RestsInStandbyTwoStepsAfterConstruction)
{
    // A fresh sequencer starts in Opening and cannot start an update yet. Two steps without events
    // bring it through Reset to Standby, where it can start, with port 1 and no target as
    // defaults.
    clsMainSeq seq;
    EXPECT_EQ(seq.GetState(), Opening);
    EXPECT_FALSE(seq.CanStart());
    EXPECT_EQ(seq.Step(), EvNone);
    EXPECT_EQ(seq.GetState(), Reset);
    EXPECT_EQ(seq.Step(), EvNone);
    EXPECT_EQ(seq.GetState(), Standby);
    EXPECT_TRUE(seq.CanStart());
    EXPECT_EQ(seq.GetPort(), 1);
    EXPECT_EQ(seq.GetTarget(), TargetNone);
}

TEST(SeqBasics, KeyByteFromRandomNumber)
{
    // Each row pairs a random input with the key byte expected from it, following the formula in
    // the comment below.
    struct Case {
        uint32_t random;
        uint8_t key;
    };
    // c = r mod 65536; key = (c div 255 + c mod 255) mod 256
    for (const Case& c : {Case{254, 254}, Case{255, 1}, Case{65535, 1}, Case{65536 + 254, 254}, Case{0, 0},
                          Case{510, 2}, Case{2147483647, 1}}) {
        // Worked example: r = 65535 gives c = 65535, and 65535 div 255 = 257 with remainder 0, so
        // the sum 257 wraps mod 256 to 1. For r = 65536 + 254, c is 254, giving 0 + 254 = 254.
        EXPECT_EQ(clsMainSeq::KeyByteFrom(c.random), c.key) << "r = " << c.random;
    }
}

// --- evaluation -------------------------------------------------------------

struct EvalCase {
    const char* name;
    CpuFirmware cpu;
    DspFirmware dsp;
    uint8_t mark;
    std::vector<SeqEvent> events;
    // A negative value skips the write-time check, for runs that end before an update is offered.
    int writeTime;
    int target;
    SeqState restsIn;
    // True when the run is expected to have sent the exit command, so the radio must no longer be
    // in update mode.
    bool exitSent;
};

// Makes gtest print a failing parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const EvalCase& c, std::ostream* os) { *os << c.name; }

class SeqEvaluate : public RadioSeqFixture, public testing::WithParamInterface<EvalCase> {};

// Runs only the evaluation half. It must either stop in Confirm, asking the user, or end in
// Standby after reporting completion or refusal, and it never writes a block.
TEST_P(SeqEvaluate, FirstHalfAsksOrEnds)
{
    const EvalCase& c = GetParam();
    RadioOptions options;
    options.cpu = c.cpu;
    options.dsp = c.dsp;
    options.variantMark = c.mark;
    StartRadio(options);
    MakeSequencer();
    RunFirstHalf();
    EXPECT_EQ(driver->Events(), c.events);
    EXPECT_EQ(seq->GetState(), c.restsIn);
    EXPECT_EQ(seq->GetTarget(), c.target);
    // A negative writeTime marks cases where no time is compared.
    if (c.writeTime >= 0) {
        EXPECT_EQ(seq->GetWriteTime(), c.writeTime);
    }
    EXPECT_EQ(Report().inUpdateMode, !c.exitSent);
    EXPECT_EQ(Report().blocksWritten, 0);
}

// The write times are consistent across rows: writing the DSP alone is 90 and the CPU alone is
// 350, and every row needing both gives their sum of 440. Equal versions finish at once with time
// 0. A variant mark other than 'E' and each BadText version end in a refusal with TargetRefused.
INSTANTIATE_TEST_SUITE_P(
    Seq, SeqEvaluate,
    testing::Values(
        EvalCase{"both_older", CpuFirmware::Older, DspFirmware::Older, 'E', {EvConfirmUpdate}, 440, TargetNone, Confirm, false},
        EvalCase{"blank_radio", CpuFirmware::Blank, DspFirmware::Blank, 'E', {EvConfirmUpdate}, 440, TargetNone, Confirm, false},
        EvalCase{"blank_cpu_equal_dsp", CpuFirmware::Blank, DspFirmware::Same, 'E', {EvConfirmUpdate}, 440, TargetNone, Confirm, false},
        EvalCase{"equal", CpuFirmware::Same, DspFirmware::Same, 'E', {EvCompleted}, 0, TargetNone, Standby, true},
        EvalCase{"dsp_newer_alone", CpuFirmware::Same, DspFirmware::Newer, 'E', {EvConfirmDowngrade}, 90, TargetNone, Confirm, false},
        EvalCase{"cpu_newer_alone", CpuFirmware::Newer, DspFirmware::Same, 'E', {EvConfirmDowngrade}, 350, TargetNone, Confirm, false},
        EvalCase{"cpu_older_dsp_newer", CpuFirmware::Older, DspFirmware::Newer, 'E', {EvConfirmUpdate}, 440, TargetNone, Confirm, false},
        EvalCase{"cpu_newer_dsp_older", CpuFirmware::Newer, DspFirmware::Older, 'E', {EvConfirmUpdate}, 440, TargetNone, Confirm, false},
        EvalCase{"refused_radio", CpuFirmware::Older, DspFirmware::Older, 'J', {EvCannotUpdate, EvCompleted}, -1, TargetRefused, Standby, true},
        EvalCase{"cpu_text_not_allowed", CpuFirmware::BadText, DspFirmware::Older, 'E', {EvCannotUpdate, EvCompleted}, -1, TargetRefused, Standby, true},
        EvalCase{"dsp_text_not_allowed", CpuFirmware::Older, DspFirmware::BadText, 'E', {EvCannotUpdate, EvCompleted}, -1, TargetRefused, Standby, true}),
    [](const testing::TestParamInfo<EvalCase>& info) { return std::string(info.param.name); });

// --- whole updates ----------------------------------------------------------

struct UpdateCase {
    const char* name;
    CpuFirmware cpu;
    DspFirmware dsp;
    bool systemAreaMatches;
    // Expected events across the confirmation and the update together.
    std::vector<SeqEvent> events;  // both halves
};

void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class SeqUpdate : public RadioSeqFixture, public testing::WithParamInterface<UpdateCase> {};

// Runs a whole update, confirmation included, and checks that only the differing processors are
// written and that both flashes end equal to their images.
TEST_P(SeqUpdate, WritesWhatDiffersAndEndsEqual)
{
    const UpdateCase& c = GetParam();
    RadioOptions options;
    options.cpu = c.cpu;
    options.dsp = c.dsp;
    options.systemAreaMatches = c.systemAreaMatches;
    StartRadio(options);
    MakeSequencer();
    RunToCompletion();
    EXPECT_EQ(driver->Events(), c.events);
    EXPECT_EQ(seq->GetState(), Standby);
    EXPECT_TRUE(seq->CanStart());
    // Progress must reach 255 and never go backwards, so the reported percentage climbs
    // monotonically to full.
    EXPECT_EQ(driver->MaxProgress(), 255);
    EXPECT_FALSE(driver->ProgressEverDropped());
    ExpectFlashesEqualImages();
    const RadioReport r = Report();
    EXPECT_FALSE(r.inUpdateMode);  // the exit command ended it
    // Every recorded progress value stays within 0..255, not just the maximum.
    for (const SeqRecord& rec : driver->Records()) {
        EXPECT_LE(rec.progress, 255);
    }
}

// With the DSP already equal, only the CPU is written. When the system area also matches, it is
// skipped as well (see SeqSystemArea).
INSTANTIATE_TEST_SUITE_P(
    Seq, SeqUpdate,
    testing::Values(
        UpdateCase{"both_older", CpuFirmware::Older, DspFirmware::Older, false,
                   {EvConfirmUpdate, EvUpdatingCpu, EvUpdatingDsp, EvCompleted}},
        UpdateCase{"blank_radio", CpuFirmware::Blank, DspFirmware::Blank, false,
                   {EvConfirmUpdate, EvUpdatingCpu, EvUpdatingDsp, EvCompleted}},
        UpdateCase{"dsp_downgrade", CpuFirmware::Same, DspFirmware::Newer, false,
                   {EvConfirmDowngrade, EvUpdatingDsp, EvCompleted}},
        UpdateCase{"cpu_only_system_area_equal", CpuFirmware::Older, DspFirmware::Same, true,
                   {EvConfirmUpdate, EvUpdatingCpu, EvCompleted}}),
    [](const testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

// Counts the blocks of the CPU image that are not blank, from..below.
int DataBlocks(int32_t from, int32_t below)
{
    // Loads the CPU image into a store sized to the profile's capacity, so blank blocks can be
    // told from data ones.
    auto image = LoadImage(CpuImage(), cpuProfile.storeCapacity);
    int n = 0;
    // Steps in 256-byte blocks. From 0xFFC000 below 0xFFFFFF, the last block starts at 0xFFFF00,
    // giving 64 blocks.
    for (int32_t a = from; a < below; a += 256) {
        n += image->IsBlank(a, 256) ? 0 : 1;
    }
    return n;
}

struct SystemAreaCase {
    const char* name;
    bool matches;
};

void PrintTo(const SystemAreaCase& c, std::ostream* os) { *os << c.name; }

class SeqSystemArea : public RadioSeqFixture, public testing::WithParamInterface<SystemAreaCase> {};

TEST_P(SeqSystemArea, IsCheckedAndWrittenOnlyWhenItDiffers)
{
    RadioOptions options;
    options.cpu = CpuFirmware::Older;
    options.dsp = DspFirmware::Same;
    options.systemAreaMatches = GetParam().matches;
    StartRadio(options);
    MakeSequencer();
    RunToCompletion();
    ExpectFlashesEqualImages();
    // The system area spans 0xFFC000 to the top of the address space, and the application area
    // lies below it down to 0xE80000.
    const int sysBlocks = DataBlocks(0xFFC000, 0xFFFFFF);
    const int appBlocks = DataBlocks(0xE80000, 0xFFC000);
    const RadioReport r = Report();
    if (GetParam().matches) {
        // When the system area matches, all 64 of its blocks are checked, none are written, and
        // only the application's data blocks count toward the total.
        EXPECT_EQ(r.blocksChecked, 64);  // every check answered 0xFB
        EXPECT_EQ(r.blocksWritten, appBlocks);
        // The total is two more than the data blocks written, in both branches.
        EXPECT_EQ(seq->GetBlocksTotal(), 2 + appBlocks);
    } else {
        // When the system area differs, one check is enough: all its non-blank blocks are then
        // written along with the application's.
        EXPECT_EQ(r.blocksChecked, 1);  // the first different block ends the check
        EXPECT_EQ(r.blocksWritten, sysBlocks + appBlocks);
        EXPECT_EQ(seq->GetBlocksTotal(), 2 + sysBlocks + appBlocks);
    }
    // The done counter must reach the total exactly, so progress accounting matches the blocks
    // actually handled.
    EXPECT_EQ(seq->GetBlocksDone(), seq->GetBlocksTotal());
}

INSTANTIATE_TEST_SUITE_P(Seq, SeqSystemArea,
                         testing::Values(SystemAreaCase{"equal_is_not_rewritten", true},
                                         SystemAreaCase{"different_is_written", false}),
                         [](const testing::TestParamInfo<SystemAreaCase>& info) { return std::string(info.param.name); });

// --- failures ---------------------------------------------------------------

struct FailCase {
    const char* name;
    // Names the exchange where the fault is injected, optionally with a processor prefix and a
    // block number. An empty string injects nothing.
    const char* point;
    FaultKind kind;
    SeqEvent event;     // EvNone: the run is expected to complete despite the fault
    int target;         // target when the event came
    // True when the radio echoes the flash-writing program back as it is sent.
    bool echoWriter = false;  // the radio echoes the flash-writing program
    int lateMs = 0;           // for a late answer
    bool keepsOldVersion = false;  // the radio reports its old versions after a write
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class SeqFailure : public RadioSeqFixture, public testing::WithParamInterface<FailCase> {};

TEST_P(SeqFailure, ReportsOnceRestsAndARetryCompletes)
{
    const FailCase& c = GetParam();
    RadioOptions options;
    // Cases with an empty point rely only on echoWriter or keepsOldVersion to fail.
    if (c.point[0] != '\0') {
        options.faults.push_back(Fault{c.point, c.kind, c.lateMs, false});
    }
    options.echoWriter = c.echoWriter;
    options.keepsOldVersion = c.keepsOldVersion;
    StartRadio(options);
    MakeSequencer();
    // Allows 60,000 ms because some faults, such as late answers and hang-ups, wait for timeouts
    // before failing.
    RunToCompletion(60000);
    const std::vector<SeqEvent> events = driver->Events();
    if (c.event == EvNone) {
        EXPECT_EQ(events.back(), EvCompleted);
        ExpectFlashesEqualImages();
        return;
    }
    // ASSERT stops here, because the checks below assume the failure event was recorded.
    ASSERT_TRUE(Saw(c.event)) << "events: " << testing::PrintToString(events);
    EXPECT_NE(events.back(), EvCompleted);
    int failures = 0;
    for (const SeqRecord& r : driver->Records()) {
        // Records whose event orders below EvUpdatingCpu are counted as failures. Exactly one must
        // occur, and it must carry the case's event and target.
        if (r.event < EvUpdatingCpu) {
            ++failures;
            EXPECT_EQ(r.event, c.event);
            EXPECT_EQ(r.target, c.target);
        }
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(seq->GetState(), Standby);
    EXPECT_TRUE(seq->CanStart());
    EXPECT_FALSE(seq->IsInProgress());

    if (c.echoWriter || c.keepsOldVersion) {
        // An echoing radio fails every upload: the echoes of the last bytes
        // arrive where the program's answer is awaited. A radio that keeps
        // its old versions fails every run the same way.
        return;
    }
    // The owner switches the radio off and on again and retries.
    RetryAfterPowerCycle();
}

// A wrong byte at boot or marker is tolerated and the update completes. A wrong model or version
// byte is a refusal (EvCannotUpdate), not a handshake error. A 1,500 ms late answer is still
// accepted, while a 9,000 ms one fails with EvRomData.
INSTANTIATE_TEST_SUITE_P(
    Seq, SeqFailure,
    testing::Values(
        FailCase{"identity_silent", "ident", FaultKind::Silent, EvNoAnswer, TargetNone},
        FailCase{"identity_too_long", "ident", FaultKind::Noise, EvNoAnswer, TargetNone},
        FailCase{"boot_silent", "boot", FaultKind::Silent, EvBoot, TargetCpu},
        FailCase{"boot_wrong_byte_ignored", "boot", FaultKind::WrongByte, EvNone, 0},
        FailCase{"marker_silent", "marker", FaultKind::Silent, EvBoot, TargetCpu},
        FailCase{"marker_wrong_byte_ignored", "marker", FaultKind::WrongByte, EvNone, 0},
        FailCase{"sync_silent", "sync", FaultKind::Silent, EvHandshake, TargetCpu},
        FailCase{"key_silent", "key", FaultKind::Silent, EvHandshake, TargetCpu},
        FailCase{"key_wrong_byte", "key", FaultKind::WrongByte, EvHandshake, TargetCpu},
        FailCase{"model_silent", "model", FaultKind::Silent, EvModel, TargetCpu},
        FailCase{"model_wrong_byte", "model", FaultKind::WrongByte, EvCannotUpdate, TargetCpu},
        FailCase{"version_silent", "version", FaultKind::Silent, EvVersionAnswer, TargetCpu},
        FailCase{"version_wrong_byte", "version", FaultKind::WrongByte, EvCannotUpdate, TargetCpu},
        FailCase{"size_silent", "size", FaultKind::Silent, EvFirmUpload, TargetCpu},
        FailCase{"size_wrong_byte", "size", FaultKind::WrongByte, EvFirmUpload, TargetCpu},
        FailCase{"writer_echo_differs", "writer", FaultKind::WrongByte, EvFirmUpload, TargetCpu, true},
        FailCase{"writer_echo_read_as_answer", "", FaultKind::Silent, EvFirmUpload, TargetCpu, true},
        FailCase{"writer_answer_silent", "writer_aa", FaultKind::Silent, EvFirmUpload, TargetCpu},
        FailCase{"writer_answer_wrong", "writer_aa", FaultKind::WrongByte, EvFirmUpload, TargetCpu},
        FailCase{"dsp_ready_silent", "dsp.dsp_ready", FaultKind::Silent, EvFirmUpload, TargetDsp},
        FailCase{"dsp_ready_wrong", "dsp.dsp_ready", FaultKind::WrongByte, EvFirmUpload, TargetDsp},
        FailCase{"system_check_silent", "sys_check", FaultKind::Silent, EvRomData, TargetCpu},
        FailCase{"system_data_silent", "sys_data", FaultKind::Silent, EvRomData, TargetCpu},
        FailCase{"system_data_wrong", "sys_data", FaultKind::WrongByte, EvRomData, TargetCpu},
        FailCase{"data_silent", "cpu.data", FaultKind::Silent, EvRomData, TargetCpu},
        FailCase{"data_wrong_byte", "cpu.block 200", FaultKind::WrongByte, EvRomData, TargetCpu},
        FailCase{"dsp_data_wrong_byte", "dsp.block 100", FaultKind::WrongByte, EvRomData, TargetDsp},
        FailCase{"data_hang_up", "cpu.block 1000", FaultKind::HangUp, EvRomData, TargetCpu},
        FailCase{"sum_silent", "cpu.sum", FaultKind::Silent, EvRomData, TargetCpu},
        FailCase{"sum_wrong_byte", "cpu.sum", FaultKind::WrongByte, EvRomData, TargetCpu},
        FailCase{"dsp_sum_silent", "dsp.dsp_sum", FaultKind::Silent, EvRomData, TargetDsp},
        FailCase{"late_answer_within_time", "cpu.block 10", FaultKind::Late, EvNone, 0, false, 1500},
        FailCase{"late_answer_too_late", "cpu.block 10", FaultKind::Late, EvRomData, TargetCpu, false, 9000},
        FailCase{"old_version_after_write", "", FaultKind::Silent, EvFirmUpload, TargetCpu, false, 0, true}),
    [](const testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

// A radio that echoes the flash-writing program gets one byte wrong, well
// inside the first chunk the program compares: the program stops sending at
// that comparison, instead of handing the radio the rest of a program that
// it will run.
TEST_F(RadioSeqFixture, LaterEchoByteWrongStopsTheUploadAtTheCheck)
{
    // Echoing is enabled and only the sixth echoed byte of the writer is corrupted, so the first
    // bytes compare correctly.
    RadioOptions options;
    options.echoWriter = true;
    Fault fault{"writer", FaultKind::WrongLater};
    fault.nth = 6;
    options.faults.push_back(fault);
    StartRadio(options);
    MakeSequencer();
    RunToCompletion(60000);
    const std::vector<SeqEvent> events = driver->Events();
    EXPECT_EQ(events, (std::vector<SeqEvent>{EvConfirmUpdate, EvUpdatingCpu, EvFirmUpload}));
    const RadioReport report = Report();
    EXPECT_EQ(report.faultsInjected, (std::vector<std::string>{"wrong later byte 6 at writer (main processor)"}));
    // At least the six bytes up to the bad one were taken, but fewer than the whole writer record.
    // The upload was cut at the comparison, not after sending everything.
    EXPECT_GE(report.writerBytesTaken, 6);
    EXPECT_LT(report.writerBytesTaken, static_cast<int>(RecordLength(FlashWriterImage()))) << FormatReport(report);
    EXPECT_EQ(seq->GetState(), Standby);
}

// The radio hangs up at CPU block 2000. After a power cycle the half-written radio evaluates as
// needing the full update again, with the same 440 as both_older, and a full retry completes.
TEST_F(RadioSeqFixture, CutOffHalfWayLeavesAPlaceholderAndTheNextRunRestores)
{
    RadioOptions options;
    options.faults.push_back(Fault{"cpu.block 2000", FaultKind::HangUp, 0, false});
    StartRadio(options);
    MakeSequencer();
    RunToCompletion(60000);
    ASSERT_TRUE(Saw(EvRomData));
    PowerCycle();
    driver->ClearRecords();
    RunFirstHalf();
    EXPECT_EQ(driver->Events(), std::vector<SeqEvent>{EvConfirmUpdate});
    EXPECT_EQ(seq->GetWriteTime(), 440);  // the radio reports "X.XX-XXX"
    seq->StartUpdate();
    ASSERT_TRUE(driver->RunUntilResting(120000));
    EXPECT_EQ(driver->Events().back(), EvCompleted);
    ExpectFlashesEqualImages();
}

// A start that arrives before the failed run has rested must evaluate again,
// not reuse the failed run's evaluation.
TEST_F(RadioSeqFixture, StartRightAfterAFailureEvaluatesAfresh)
{
    // A wrong key byte fails the handshake after confirmation.
    RadioOptions options;
    options.faults.push_back(Fault{"key", FaultKind::WrongByte, 0, false});
    StartRadio(options);
    MakeSequencer();
    RunFirstHalf();
    ASSERT_EQ(seq->GetState(), Confirm);
    seq->StartUpdate();
    ASSERT_TRUE(driver->RunUntilEvent(EvHandshake, 15000));
    // After the failure the sequencer is back in Reset, not yet Standby, but already accepts a new
    // start.
    ASSERT_EQ(seq->GetState(), Reset);
    ASSERT_TRUE(seq->CanStart());
    PowerCycle();
    driver->ClearRecords();
    // Starting here must redo the identity and version evaluation. The only event is a fresh
    // EvConfirmUpdate and the sequencer waits in Confirm, rather than proceeding on the failed
    // run's results.
    seq->StartUpdate();
    ASSERT_TRUE(driver->RunUntilResting(15000));
    EXPECT_EQ(driver->Events(), std::vector<SeqEvent>{EvConfirmUpdate});
    EXPECT_EQ(seq->GetState(), Confirm);
}

// Starts a run on COM7, where nothing is, and ticks until it fails and
// rests: the ms from the start to EvComOpen, -1 when it never came.
int64_t RunOnAMissingPort(clsMainSeq& seq, SeqDriver& driver, int limitMs)
{
    // Port 7 has nothing attached in either kind of line, so opening it must fail.
    seq.SetPort(7);
    seq.StartUpdate();
    const int64_t started = driver.ElapsedMs();
    if (!driver.RunUntilEvent(EvComOpen, limitMs)) {
        return -1;
    }
    // The time is measured from the start to the EvComOpen record, which is the last one when the
    // wait succeeds.
    const int64_t failed = driver.Records().back().ms - started;
    // After the failure the sequencer must settle in Standby within a second, having reported only
    // the port failure.
    EXPECT_TRUE(driver.RunUntil([&] { return seq.GetState() == Standby; }, 1000));
    EXPECT_EQ(driver.Events(), std::vector<SeqEvent>{EvComOpen});
    return failed;
}

// The port is tried once more after 3,000 ms, then given up: one tick from
// the start to the first try, then the 3,000 ms.
TEST_F(RadioSeqFixture, PortThatCannotBeOpenedFailsAfterTheRetry)
{
    StartRadio(RadioOptions{});
    MakeSequencer();
    EXPECT_EQ(RunOnAMissingPort(*seq, *driver, 10000), 3001);
}

TEST_F(RadioSeqFixture, ImageWithoutKnownVariantIsRefusedBeforeWriting)
{
    std::vector<uint8_t> plain = PlainBytes(CpuImage());
    // Overwrites the CPU image's variant text with 10 bytes, nine characters plus the terminating
    // zero, so that no known variant is found.
    std::memcpy(plain.data() + (cpuVariantAddress - cpuFirst), "Q-SCAN ON", 10);
    OwnedImage cpu(cpuFirst, plain);
    const FirmwareSet images{FlashWriterImage(), cpu.Record(), DspImage()};
    StartRadio(RadioOptions{});
    MakeSequencer(images);
    RunToCompletion(30000);
    EXPECT_EQ(driver->Events(), (std::vector<SeqEvent>{EvConfirmUpdate, EvUpdatingCpu, EvCannotUpdate}));
    EXPECT_EQ(seq->GetState(), Standby);
    const RadioReport r = Report();
    EXPECT_EQ(r.blocksWritten, 0);
    // No packet of any command reached the radio, so the refusal happened before any writing
    // began.
    EXPECT_TRUE(r.packetsByCommand.empty());
}

// A flash-writing program that cannot be loaded is found before anything
// is sent to the boot loader.
TEST_F(RadioSeqFixture, WriterThatCannotBeLoadedIsRefusedBeforeWriting)
{
    // An empty record stands in the writer's place, so loading the flash-writing program fails.
    const FirmwareSet images{ImageRecord{}, CpuImage(), DspImage()};
    StartRadio(RadioOptions{});
    MakeSequencer(images);
    RunToCompletion();
    EXPECT_EQ(driver->Events(), (std::vector<SeqEvent>{EvConfirmUpdate, EvUpdatingCpu, EvCannotUpdate}));
    EXPECT_EQ(seq->GetState(), Standby);
    const RadioReport r = Report();
    // No boot session was opened and no protocol error arose, confirming the check happens before
    // any boot-loader traffic.
    EXPECT_EQ(r.bootSessions, 0);
    EXPECT_TRUE(r.packetsByCommand.empty());
    EXPECT_EQ(r.blocksWritten, 0);
    EXPECT_TRUE(r.protocolErrors.empty()) << FormatReport(r);
}

struct SelectCase {
    const char* name;
    CpuFirmware cpu;
    DspFirmware dsp;
    // The target the sequencer reports when the changed radio is refused.
    int target;
};

void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class SeqSelect : public RadioSeqFixture, public testing::WithParamInterface<SelectCase> {};

// The radio changes between the question and the confirmation.
TEST_P(SeqSelect, TextNotAllowedAfterConfirmation)
{
    // The first radio has default firmware and reaches Confirm. The radio is then replaced with
    // one carrying a disallowed version text before the user confirms.
    StartRadio(RadioOptions{});
    MakeSequencer();
    RunFirstHalf();
    ASSERT_EQ(seq->GetState(), Confirm);
    RadioOptions other;
    other.cpu = GetParam().cpu;
    other.dsp = GetParam().dsp;
    StartRadio(other);
    driver->ClearRecords();
    // Confirming on the changed radio must re-read the versions. It ends with a single EvVersion
    // and returns to Standby, with the target naming the processor whose text was refused.
    seq->StartUpdate();
    ASSERT_TRUE(driver->RunUntilResting(15000));
    EXPECT_EQ(driver->Events(), std::vector<SeqEvent>{EvVersion});
    EXPECT_EQ(seq->GetTarget(), GetParam().target);
    EXPECT_EQ(seq->GetState(), Standby);
}

INSTANTIATE_TEST_SUITE_P(Seq, SeqSelect,
                         testing::Values(SelectCase{"cpu", CpuFirmware::BadText, DspFirmware::Older, TargetCpu},
                                         SelectCase{"dsp", CpuFirmware::Same, DspFirmware::BadText, TargetDsp}),
                         [](const testing::TestParamInfo<SelectCase>& info) { return std::string(info.param.name); });

// --- the real path: pseudo-terminal, termios, the radio's thread, real time ---

class SeqOverPty : public RadioSeqFixture {
protected:
    // Uses a pseudo-terminal line instead of the simulated one, so data passes through termios and
    // the radio runs on its own thread.
    SeqOverPty() : RadioSeqFixture(SeqLine::Pty) {}
};

TEST_F(SeqOverPty, WholeUpdateOfBothProcessors)
{
    // Runs the body against a fresh radio, so an attempt spoiled by machine load can be made again
    // from a clean start.
    AttemptOnFreshRadios(RadioOptions{}, [&] {
        RunToCompletion();
        EXPECT_EQ(driver->Events(), (std::vector<SeqEvent>{EvConfirmUpdate, EvUpdatingCpu, EvUpdatingDsp, EvCompleted}))
            << FormatReport(Report());
        EXPECT_EQ(driver->MaxProgress(), 255);
        EXPECT_FALSE(driver->ProgressEverDropped());
        ExpectFlashesEqualImages();
        // The exit command is handled on the radio's thread, so its effect is polled for up to
        // 5,000 ms instead of being read at once.
        EXPECT_TRUE(driver->RunUntil([&] { return !Report().inUpdateMode; }, 5000));  // the exit command
    });
}

// Real time, real termios: the identity answered 150 ms late at each of the
// three connections, so that every time it arrives together with the answer
// to the repeat.
TEST_F(SeqOverPty, IdentityLateAtEveryConnectionCompletes)
{
    RadioOptions options;
    // One late-identity fault per connection, selected by nth 1 to 3, so each of the three
    // connections sees it once.
    for (const int pass : {1, 2, 3}) {
        Fault late{"ident", FaultKind::Late, 150};
        late.nth = pass;
        options.faults.push_back(late);
    }
    AttemptOnFreshRadios(options, [&] {
        RunToCompletion();
        EXPECT_EQ(driver->Events(), (std::vector<SeqEvent>{EvConfirmUpdate, EvUpdatingCpu, EvUpdatingDsp, EvCompleted}))
            << FormatReport(Report());
        // All three injected faults must have fired, proving each connection actually met a late
        // identity.
        EXPECT_EQ(Report().faultsInjected.size(), 3u) << FormatReport(Report());
        ExpectFlashesEqualImages();
    });
}

TEST_F(SeqOverPty, HangUpInTheDataThenARetryCompletes)
{
    RadioOptions options;
    options.faults.push_back(Fault{"cpu.block 1000", FaultKind::HangUp, 0, false});
    // The cut and the retry together: a retry a stalled machine spoiled may
    // have written both flashes before it failed, so the next attempt
    // starts again from a fresh radio with the cut, not from that one.
    AttemptOnFreshRadios(options, [&] {
        RunToCompletion();
        // The hang-up during CPU data ends the first run with EvRomData, after which the
        // power-cycled retry must complete.
        EXPECT_EQ(driver->Events(), (std::vector<SeqEvent>{EvConfirmUpdate, EvUpdatingCpu, EvRomData}));
        EXPECT_EQ(seq->GetState(), Standby);
        RetryAfterPowerCycle();
    });
}

// Real time: never earlier than the 3,000 ms; later only as the machine's load makes it.
TEST_F(SeqOverPty, PortThatCannotBeOpenedFailsAfterTheRetry)
{
    StartRadio(RadioOptions{});
    MakeSequencer();
    // Only a lower bound is checked, since in real time scheduling can only delay the retry.
    EXPECT_GE(RunOnAMissingPort(*seq, *driver, 30000), 3000);
}

} // namespace

// Initializes gtest from the command line and runs every registered test, returning nonzero if any
// fails.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
