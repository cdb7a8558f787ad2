/*
 * Gives each test a radio and a sequencer on one of two lines. On the memory line, a MemoryRadio
 * and a VirtualPace share the fixture's clock, and the sequencer's cable comes from the radio,
 * optionally through cableFilter. On the pseudo-terminal line, an EmulatedRadio is linked into
 * portDir as RadioCom and the sequencer runs on the real clock. StartRadio must come before
 * MakeSequencer. RunFirstHalf and RunToCompletion drive the update, and Report, MsOf and
 * ExpectFlashesEqualImages read what happened.
 */
#include "RadioSeqFixture.h"

#include "ComPorts.h"
#include "LineAttempts.h"


RadioSeqFixture::RadioSeqFixture(SeqLine seqLine) : line(seqLine)
{
}

// Reverse order of dependence: the driver holds references to seq and pace, seq holds the radio's
// cable, and pace holds memoryRadio, so each goes before what it refers to.
RadioSeqFixture::~RadioSeqFixture()
{
    driver.reset();
    seq.reset();
    pace.reset();
    memoryRadio.reset();
    if (ptyRadio) {
        ptyRadio->Stop();
    }
    ptyRadio.reset();
}

void RadioSeqFixture::StartRadio(const RadioOptions& options)
{
    if (line == SeqLine::Memory) {
        std::string error;
        if (memoryRadio) {
            // Another radio on the cable the sequencer already holds.
            ASSERT_TRUE(memoryRadio->Swap(options, error)) << error;
            return;
        }
        memoryRadio = std::make_unique<MemoryRadio>(options, clock);
        ASSERT_TRUE(memoryRadio->SetUp(error)) << error;
        pace = std::make_unique<VirtualPace>(clock, *memoryRadio);
        return;
    }
    ASSERT_TRUE(portDir.Ok());
    // The old radio is stopped before the new one is linked under the same port name.
    if (ptyRadio) {
        ptyRadio->Stop();
    }
    ptyRadio = std::make_unique<EmulatedRadio>(options);
    ASSERT_TRUE(ptyRadio->Start()) << ptyRadio->Error();
    ASSERT_TRUE(ptyRadio->LinkAs(portDir.Path(), RadioCom));
}

void RadioSeqFixture::MakeSequencer(const FirmwareSet& images)
{
    if (line == SeqLine::Memory) {
        ASSERT_NE(memoryRadio, nullptr) << "start the radio first";
        std::unique_ptr<SerialDriver> cable = memoryRadio->Cable();
        if (cableFilter) {
            cable = cableFilter(std::move(cable));
        }
        seq = std::make_unique<clsMainSeq>(
            images, SeqPlatform{.driver = std::move(cable),
                                .resolver = [](int n) -> std::optional<std::string> {
                                    return n == RadioCom ? std::optional<std::string>("memory") : std::nullopt;
                                },
                                .clock = &clock,
                                .hold = [this](int ms) { pace->Hold(ms); }});
        driver = std::make_unique<SeqDriver>(*seq, *pace);
    } else {
        const std::string dir = portDir.Path();
        seq = std::make_unique<clsMainSeq>(
            images, SeqPlatform{.resolver = [dir](int n) { return ComPorts(dir).PathOf(n); }});
        driver = std::make_unique<SeqDriver>(*seq);
    }
    seq->SetPort(RadioCom);
    // A few ticks; on the real clock a loaded machine can take far longer
    // than the virtual clock's 100 ms.
    ASSERT_TRUE(driver->RunUntil([&] { return seq->GetState() == SeqState::Standby; }, pace ? 100 : 10000));
}

// Virtual time moves through pace; on the real clock the sequencer waits for input for one tick's
// time.
void RadioSeqFixture::Rest(bool busy)
{
    if (pace) {
        pace->Rest(busy);
    } else {
        seq->WaitForInput(seq->TickWaitMs());
    }
}

void RadioSeqFixture::PowerCycle()
{
    if (memoryRadio) {
        memoryRadio->PowerCycle();
    } else {
        ptyRadio->PowerCycle();
    }
}

RadioReport RadioSeqFixture::Report() const
{
    return memoryRadio ? memoryRadio->Report() : ptyRadio->Report();
}

void RadioSeqFixture::RunFirstHalf(int timeoutMs)
{
    ASSERT_TRUE(seq->CanStart());
    seq->StartUpdate();
    ASSERT_TRUE(driver->RunUntilResting(timeoutMs)) << "state " << testing::PrintToString(seq->GetState());
}

// A first half that ends anywhere but Confirm, such as a refused radio or a failure, starts no
// writing.
void RadioSeqFixture::RunToCompletion(int timeoutMs)
{
    // From the question the start goes on to the writing: it gets the
    // whole run's time, not the first half's.
    if (seq->GetState() != SeqState::Confirm) {
        RunFirstHalf();
    }
    if (seq->GetState() == SeqState::Confirm) {
        seq->StartUpdate();
        ASSERT_TRUE(driver->RunUntilResting(timeoutMs)) << "state " << testing::PrintToString(seq->GetState());
    }
}

void RadioSeqFixture::RetryAfterPowerCycle()
{
    PowerCycle();
    driver->ClearRecords();
    RunToCompletion();
    ASSERT_FALSE(driver->Events().empty());
    EXPECT_EQ(driver->Events().back(), SeqEvent::EvCompleted)
        << testing::PrintToString(driver->Events()) << "\n" << FormatReport(Report());
    ExpectFlashesEqualImages();
}

// The same fresh step prepares the first attempt and is the again callback, so each retry gets a
// new radio and a new sequencer.
void RadioSeqFixture::AttemptOnFreshRadios(const RadioOptions& options, const std::function<void()>& attempt)
{
    const auto fresh = [&] {
        StartRadio(options);
        MakeSequencer();
    };
    fresh();
    AttemptUntilTheMachineKeepsUp(attempt, fresh);
}

bool RadioSeqFixture::Saw(SeqEvent event) const
{
    return MsOf(event) >= 0;
}

// Returns the time of the first matching record, or -1 when the event never came; Saw depends on
// -1.
int64_t RadioSeqFixture::MsOf(SeqEvent event) const
{
    for (const SeqRecord& r : driver->Records()) {
        if (r.event == event) {
            return r.ms;
        }
    }
    return -1;
}

// The messages show where each flash first differs, in hex, and the full report when the protocol
// saw errors.
void RadioSeqFixture::ExpectFlashesEqualImages() const
{
    const RadioReport r = Report();
    EXPECT_TRUE(r.cpu.matchesImage) << "CPU flash differs at " << std::hex << r.cpu.firstDifference;
    EXPECT_TRUE(r.dsp.matchesImage) << "DSP flash differs at " << std::hex << r.dsp.firstDifference;
    EXPECT_TRUE(r.protocolErrors.empty()) << FormatReport(r);
}
