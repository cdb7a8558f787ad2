/*
 * Runs one radio update as a state machine that Step advances, one state's work per tick. It opens
 * the port, asks for the identity, compares versions and stops in Confirm with a question. After
 * StartUpdate it asks again, picks the first differing processor and takes it through the boot
 * hand-shake, an optional writer upload, and the block, sum and end packets, then returns to the
 * identity until nothing differs and the exit command goes out. stepTimer bounds the current
 * state, resendTimer paces repeats, cursor tracks the write, and event waits for the caller.
 */
#include "clsMainSeq.h"

#include "FirmImages.h"
#include "ProcessorProfile.h"
#include "ScrambleKey.h"
#include "TickRhythm.h"
#include "VersionCheck.h"
#include "clsMotS.h"
#include "clsPacket.h"
#include "PlainTaskTimers.h"
#include "Platform.h"
#include "SerialDriver.h"
#include "cmcComm.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

using enum SeqState;
using enum SeqEvent;

namespace {

const uint8_t IdentRequest[4] = {0x33, 0x90, 0x82, 0x82};
const uint8_t ExitCommand[4] = {0x33, 0x90, 0x82, 0x83};
constexpr uint8_t Accepted = 0xAA;
constexpr uint8_t MarkerAccepted = 0x55;
constexpr uint8_t BlockAccepted = 0xFB;
constexpr uint8_t SyncByte = 0x00;
constexpr uint8_t CmdWrite = 0x00;
constexpr uint8_t CmdCheck = 0x08;
// The command bytes of the sum and end packets (clsPacket writes them).
constexpr uint8_t CmdSum = 0x01;
constexpr uint8_t CmdEnd = 0x0F;
constexpr int MarkerLength = 9;
constexpr const char* PortSettings = "9600,N,8,1";
constexpr int LineRate = 38400;
// Milliseconds, given to stepTimer, resendTimer or delayTimer, or passed to hold.
constexpr int IdentTimeout = 5000;
constexpr int BootTimeout = 5000;
constexpr int ResendInterval = clsMainSeq::ResendIntervalMs;
constexpr int WriterTimeout = 8000;
constexpr int WriteSettle = 300;
constexpr int OpenRetryDelay = 3000;
constexpr int SettleTime = 1000;
constexpr int FlushHold = 100;
// Counts, not times: the most bytes one Flush drains, and the most the upload checks and sends in
// one Step.
constexpr int FlushLimit = 65535;
constexpr int WriterCheckRounds = 8;
constexpr int WriterCheckChunk = 16;
constexpr int WriterSendPerStep = 255;

void SleepFor(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

clsMainSeq::clsMainSeq() : clsMainSeq(BuiltInFirmware())
{
}

// Empty platform parts are replaced: hold sleeps the thread, and the port gets the platform serial
// driver and resolver. Without given timers the sequencer owns PlainTaskTimers, which Step runs
// itself. comm is built from *ownTimers, so ownTimers must stay declared before comm.
clsMainSeq::clsMainSeq(const FirmwareSet& firmware, SeqPlatform platform)
    : images(firmware),
      hold(platform.hold ? std::move(platform.hold) : HoldFunction(SleepFor)),
      packetWatch(std::move(platform.packetWatch)),
      ownTimers(platform.timers != nullptr
                    ? nullptr
                    : std::make_unique<PlainTaskTimers>(platform.clock != nullptr ? *platform.clock : PlatformClock())),
      comm(std::make_unique<cmcComm>(platform.driver != nullptr ? std::move(platform.driver) : PlatformSerialDriver(),
                                     platform.resolver ? std::move(platform.resolver) : PlatformComResolver(),
                                     platform.timers != nullptr ? *platform.timers : *ownTimers)),
      packet(std::make_unique<clsPacket>()),
      stepTimer(platform.clock),
      resendTimer(platform.clock),
      delayTimer(platform.clock),
      settleTimer(platform.clock),
      random(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()))
{
    ClosePort();
}

clsMainSeq::~clsMainSeq() = default;

void clsMainSeq::SeedKey(uint32_t seed)
{
    random.seed(seed);
}

bool clsMainSeq::CanStart() const
{
    // Reset is included, so a start may come before the first ticks have reached Standby.
    return state == Reset || state == Standby || state == Confirm;
}

int clsMainSeq::TickWaitMs() const
{
    return ::TickWaitMs(state, comm->IsOpen(), inProgress);
}

bool clsMainSeq::RestsUntilStarted() const
{
    return ::RestsUntilStarted(state, comm->IsOpen(), inProgress);
}

int clsMainSeq::WaitUntilStartedMs() const
{
    return RestsUntilStarted() ? TickRhythm::UntilWoken : TickWaitMs();
}

bool clsMainSeq::WaitForInput(int ms)
{
    return comm->WaitForInput(ms);
}

OpenFailure clsMainSeq::GetOpenFailure() const
{
    return comm->LastOpenFailure();
}

int clsMainSeq::GetOpenError() const
{
    return comm->LastOpenError();
}

void clsMainSeq::SetPort(int n)
{
    portNumber = n;
}

void clsMainSeq::StartUpdate()
{
    // Only the confirmation of a question goes on to the writing; a start
    // that comes before a failed run has reached Standby must not reuse
    // that run's evaluation.
    if (state != Confirm) {
        evaluated = false;
    }
    state = Begin;
    // A confirmed start keeps the target and write time Evaluate found, so the write time shown
    // with the question still holds.
    if (!evaluated) {
        target = TargetNone;
        writeTime = 0;
    }
    // Evaluate or Select sets refused again from the new identity.
    refused = false;
}

SeqEvent clsMainSeq::Step()
{
    // Timers of its own run with the ticks; given ones run on their loop.
    if (ownTimers) {
        ownTimers->RunDue();
    }
    // The entry state is kept so TimeOut can tell whether this step left it.
    const SeqState s = state;
    switch (s) {
    case Opening: state = Reset; break;
    case Reset: ClosePort(); state = Standby; break;
    // Standby and Confirm keep the port closed on every tick. Standby also forgets the evaluation,
    // so a later start asks the question anew.
    case Standby: evaluated = false; ClosePort(); progress = 0; break;
    case Confirm: ClosePort(); progress = 0; break;
    case Begin:
        ClosePort();
        // The settle delay starts here but is only waited out in CommSettle, after the port has
        // opened.
        delayTimer.Start(SettleTime);
        progress = 0;
        state = CommOpen;
        break;
    case CommOpen: DoCommOpen(false); break;
    case CommRetry: DoCommOpen(true); break;
    case CommSettle:
        if (delayTimer.Remaining() == 0) {
            state = Ident_Setup;
        }
        break;
    case Ident_Setup: DoIdentSetup(); break;
    case Ident_Wait: DoIdentWait(); break;
    case Evaluate: DoEvaluate(); break;
    case Select: DoSelect(); break;
    case Image_Setup: DoImageSetup(); break;
    case Boot_Setup: DoBootSetup(); break;
    case Boot_Enter: DoBootEnter(); break;
    case Boot_Marker: DoBootMarker(); break;
    case Sync_Send00: DoSyncSend00(); break;
    case Sync_Wait00:
        // The sync byte must have left the transmit queue before its echo is read. Any other byte
        // is dropped without a failure.
        if (comm->PendingCount() == 0 && AwaitAnswer(SyncByte, EvNone) == Answer::Expected) {
            state = Key_Send;
        }
        break;
    case Key_Send: DoKeySend(); break;
    case Key_Wait:
        // The radio answers the key with every bit inverted: key 0x5A needs 0xA5.
        if (AwaitAnswer(static_cast<uint8_t>(keyByte ^ 0xFF), EvHandshake) == Answer::Expected) {
            state = ModelChk;
        }
        break;
    case ModelChk: DoModelChk(); break;
    case ModelChk_WaitAA:
        if (AwaitAnswer(Accepted, EvCannotUpdate) == Answer::Expected) {
            state = VerChk;
        }
        break;
    case VerChk: DoVerChk(); break;
    case VerChk_WaitAA: DoVerWait(); break;
    case Firm_SendSize: DoFirmSendSize(); break;
    case Firm_ReplySize_U:
        if (AwaitAnswer(cursor.sizeBytes[0], EvFirmUpload) == Answer::Expected) {
            state = Firm_ReplySize_L;
        }
        break;
    case Firm_ReplySize_L:
        if (AwaitAnswer(cursor.sizeBytes[1], EvFirmUpload) == Answer::Expected) {
            state = Firm_SendData;
        }
        break;
    case Firm_SendData: DoFirmSendData(); break;
    case Firm_WaitAA:
        if (AwaitAnswer(Accepted, EvFirmUpload) == Answer::Expected) {
            state = RomW_Setup;
        }
        break;
    case RomW_Setup: DoRomSetup(); break;
    case RomW_Setup_Wait:
        if (resendTimer.Remaining() == 0) {
            // The write settle ran on resendTimer; only after it does the block time-out start.
            stepTimer.Start(profile->blockTimeout);
            state = RomW_Branch;
        }
        break;
    // Without a system area, RomW_SysCheck goes straight to the application area.
    case RomW_Branch: state = profile->hasSystemArea ? RomW_SysStart : RomW_SysCheck; break;
    case RomW_SysStart:
        cursor.address = profile->sysFirst;
        state = RomW_SysCheck;
        break;
    case RomW_SysCheck: DoRomSysCheck(); break;
    case RomW_SysData:
    case RomW_Data: DoRomData(s); break;
    case RomW_Sum: DoRomSum(); break;
    case RomW_End: DoRomEnd(); break;
    case Wake_Wait:
        if (stepTimer.Remaining() == 0) {
            state = Ident_Setup;  // ask for the identity again: not a failure
        }
        break;
    case Wake_Reset:
        Send(ExitCommand, sizeof ExitCommand);
        // The exit command gets ExitHandOverMs to leave the transmit queue before Standby closes
        // the port.
        stepTimer.Start(ExitHandOverMs);
        state = Completed;
        break;
    case Completed:
        // Standby closes the port, and closing drops what was not handed
        // over: a radio never told to leave update mode.
        if (comm->UnsentCount() > 0 && stepTimer.Remaining() != 0) {
            break;
        }
        inProgress = false;
        event = EvCompleted;
        state = Standby;
        break;
    // An unknown state restarts from Reset.
    default: state = Reset; break;
    }
    // Time-outs are judged before the write-error check. A write error in the same step therefore
    // replaces the time-out's event and sends the sequencer to Reset.
    TimeOut(s);
    if (comm->HasWriteError()) {
        FailByState();
    }
    // Events ordered before EvUpdatingCpu end the run and clear inProgress; the updating events
    // keep it. Step never clears event itself, so it stays until the caller clears it.
    if (event != EvNone && event < EvUpdatingCpu) {
        inProgress = false;
    }
    return event;
}

// --- helpers --------------------------------------------------------------

void clsMainSeq::TimeOut(SeqState entry)
{
    const StateFailure* failure = FailureOf(entry);
    // Only a state that this step did not leave can fail on time-out, and only when its failure
    // entry says it times out. The entry names both the event and the state that follows.
    if (failure != nullptr && TimesOut(*failure) && state == entry && stepTimer.Remaining() == 0) {
        Fail(failure->event, failure->afterTimeOut);
    }
}

void clsMainSeq::Fail(SeqEvent ev, SeqState next)
{
    // Fail only sets the event and the next state. The question and updating events go through it
    // too, without being failures.
    event = ev;
    state = next;
}

void clsMainSeq::FailByState()
{
    const StateFailure* failure = FailureOf(state);
    // A write error reports the state's own event only where the entry names write errors;
    // elsewhere it reports EvUnknown. Either way the run restarts at Reset.
    Fail(failure != nullptr && NamesWriteError(*failure) ? failure->event : EvUnknown, Reset);
}

clsMainSeq::Answer clsMainSeq::AwaitAnswer(uint8_t expected, SeqEvent wrong)
{
    uint8_t b;
    // Nothing means no byte yet. Other means a wrong byte, which fails only when a wrong event is
    // given and is otherwise dropped.
    if (!ReadByte(b)) {
        return Answer::Nothing;
    }
    if (b == expected) {
        return Answer::Expected;
    }
    if (wrong != EvNone) {
        Fail(wrong, Reset);
    }
    return Answer::Other;
}

bool clsMainSeq::Repeat(const uint8_t* request, int count)
{
    // At most one send per ResendIntervalMs; false means the request was held back.
    if (resendTimer.Remaining() != 0) {
        return false;
    }
    Send(request, count);
    resendTimer.Start(ResendInterval);
    return true;
}

void clsMainSeq::ClosePort()
{
    if (comm->IsOpen()) {
        comm->SetDtr(0);
        comm->SetRts(0);
        comm->Close();
    }
}

void clsMainSeq::Flush()
{
    if (!comm->IsOpen()) {
        return;
    }
    // The hold lets bytes still on the line arrive before the input is drained. Draining stops at
    // FlushLimit bytes, so a line that keeps sending cannot hold Step indefinitely.
    hold(FlushHold);
    uint8_t b;
    for (int n = 0; n < FlushLimit && comm->Read(&b, 1) > 0; ++n) {
    }
}

bool clsMainSeq::ReadByte(uint8_t& b)
{
    return comm->Read(&b, 1) > 0;
}

void clsMainSeq::Send(const uint8_t* data, int count)
{
    comm->Write(data, count);
}

void clsMainSeq::SendByte(uint8_t b)
{
    comm->Write(&b, 1);
}

void clsMainSeq::SendPacket(uint8_t command, uint32_t field)
{
    // txBuffer only grows and is reused for every packet. packetWatch sees the command, field and
    // length before the bytes are sent.
    const int n = packet->GetLength();
    if (packetWatch) {
        packetWatch(PacketNote {command, field, n});
    }
    if (static_cast<int>(txBuffer.size()) < n) {
        txBuffer.resize(n);
    }
    packet->CopyTo(txBuffer.data());
    Send(txBuffer.data(), n);
}

void clsMainSeq::SendBlock(int32_t at, uint8_t command)
{
    firmImage->Read(at, profile->blockSize, blockBuffer.data());
    packet->MakeData(blockBuffer.data(), static_cast<uint32_t>(at), profile->blockSize, command);
    // The watch is given the block's address cut to 24 bits.
    SendPacket(command, static_cast<uint32_t>(at) & 0xFFFFFF);
}

void clsMainSeq::SendSum()
{
    const uint16_t sum = firmImage->Sum(profile->sumFirst, profile->sumLast);
    packet->MakeSum(sum);
    SendPacket(CmdSum, sum);
}

void clsMainSeq::SetProgress()
{
    // Progress runs from 0 to 255: 10 of 40 blocks gives 10 * 255 / 40 = 63, and no blocks gives
    // 0.
    progress = blocksTotal > 0 ? blocksDone * 255 / blocksTotal : 0;
}

int clsMainSeq::CountDataBlocks(int32_t from, int32_t below) const
{
    int n = 0;
    // The address runs in 64 bits, so stepping past the 32-bit range cannot wrap. One block per
    // blockSize bytes is checked, and only non-blank ones are counted.
    for (int64_t a = from; a < below; a += profile->blockSize) {
        if (!firmImage->IsBlank(static_cast<int32_t>(a), profile->blockSize)) {
            ++n;
        }
    }
    return n;
}

void clsMainSeq::StartArea(int32_t first, int32_t last)
{
    cursor.address = first;
    cursor.areaLast = last;
}

uint8_t clsMainSeq::KeyByteFrom(uint32_t r)
{
    // Example: r = 70000 gives c = 4464, 4464 / 255 = 17 and 4464 % 255 = 129, so the key byte is
    // 146.
    const uint32_t c = r % 65536;
    return static_cast<uint8_t>((c / 255 + c % 255) % 256);
}

int clsMainSeq::CompareVersion(int t, bool& invalid)
{
    // Both wrappers use the stored identity and write the member refused.
    return ::CompareVersion(ident, t, invalid, refused, images);
}

int clsMainSeq::FirstOutdated(bool& invalid)
{
    return ::FirstOutdated(ident, invalid, refused, images);
}

// --- connection and identity ---------------------------------------------

void clsMainSeq::DoCommOpen(bool retry)
{
    // A retry first waits out OpenRetryDelay.
    if (retry && stepTimer.Remaining() != 0) {
        return;
    }
    // DTR and RTS are dropped before opening; DoIdentSetup and DoBootSetup raise them again.
    comm->SetDtr(0);
    comm->SetRts(0);
    // The port opens with PortSettings and then switches to LineRate, flushing before and after
    // the change.
    if (comm->Open(portNumber, PortSettings)) {
        Flush();
        comm->SetBitRate(LineRate);
        Flush();
        state = CommSettle;
    } else if (!retry) {
        stepTimer.Start(OpenRetryDelay);
        state = CommRetry;
    } else {
        Fail(EvComOpen, Reset);
    }
}

void clsMainSeq::DoIdentSetup()
{
    comm->SetDtr(1);
    comm->SetRts(1);
    comm->SetBitRate(LineRate);
    Flush();
    // A zero resend time lets Repeat send the first identity request without waiting. IdentTimeout
    // bounds the whole wait, repeats included.
    resendTimer.Start(0);
    stepTimer.Start(IdentTimeout);
    identRequests = 0;
    identSeen = 0;
    identPile.clear();
    state = Ident_Wait;
}

void clsMainSeq::DoIdentWait()
{
    // n counts both the bytes still in the port and the bytes already piled.
    const int n = static_cast<int>(comm->InCount() + identPile.size());
    // Exactly one whole answer with no pile is read directly. After an evaluation it goes to
    // Select, otherwise to Evaluate.
    if (n == identLength && identPile.empty()) {
        if (comm->Read(ident, identLength) > 0) {
            state = evaluated ? Select : Evaluate;
        }
    } else if (n > identLength || !identPile.empty()) {
        SettleIdentCopies(n);
    } else if (n <= 0 && Repeat(IdentRequest, sizeof IdentRequest)) {
        ++identRequests;
    }
}

// An answer later than the repeat interval arrives together with the answer
// to the repeat, as the radio answers every request it hears. Once the input
// has stopped growing, whole copies of one answer, no more than the requests
// sent, count as that answer; anything else fails as no answer. A last copy
// that begins as the others do is still on its way (a line or a radio that
// pauses longer than the settle): its rest is waited for, and when the
// time-out comes first it is taken as one on its way.
void clsMainSeq::SettleIdentCopies(int n)
{
    // Each change in the byte count restarts the settle wait. Copies are judged only after the
    // input has stayed still for IdentSettleMs, or once the time-out is up.
    if (n != identSeen) {
        identSeen = n;
        settleTimer.Start(IdentSettleMs);
    }
    const bool timeUp = stepTimer.Remaining() == 0;
    if (settleTimer.Remaining() != 0 && !timeUp) {
        return;
    }
    switch (JudgeIdentCopies(timeUp)) {
    case Pile::Taken: state = evaluated ? Select : Evaluate; break;
    case Pile::Arriving: break;
    case Pile::Wrong: stepTimer.Start(0); break;  // the time-out follows in this very step
    }
}

clsMainSeq::Pile clsMainSeq::JudgeIdentCopies(bool timeUp)
{
    const auto have = identPile.size();
    const auto more = static_cast<int32_t>(comm->InCount());
    identPile.resize(have + static_cast<size_t>(more));
    // All input is appended to the pile, and a short read counts as a wrong answer.
    if (more > 0 && comm->Read(identPile.data() + have, more) != more) {
        return Pile::Wrong;
    }
    const int n = static_cast<int>(identPile.size());
    // Copies are rounded up: 34 bytes make 2 copies and 40 bytes make 3. There cannot be more
    // copies than requests sent.
    const int copies = (n + identLength - 1) / identLength;
    if (copies > identRequests) {
        return Pile::Wrong;
    }
    // Each later copy must equal the first; a partial last copy is compared only over its length.
    for (int at = identLength; at < n; at += identLength) {
        if (std::memcmp(identPile.data(), identPile.data() + at, std::min(identLength, n - at)) != 0) {
            return Pile::Wrong;
        }
    }
    // A partial last copy waits for the rest of its bytes until the time-out, and then the first
    // copy is taken.
    if (n % identLength != 0 && !timeUp) {
        return Pile::Arriving;
    }
    std::memcpy(ident, identPile.data(), identLength);
    return Pile::Taken;
}

void clsMainSeq::DoEvaluate()
{
    enum { None, Update, Downgrade } kind = None;
    bool invalid = false;
    writeTime = 0;
    // Blank main-processor text means every processor is written. Otherwise each profile is
    // compared in order, and a disallowed text stops the loop.
    if (HasBlankCpu(ident)) {
        refused = false;
        kind = Update;
        for (const ProcessorProfile* p : processorProfiles) {
            writeTime += p->writeTimeSeconds;
        }
    } else {
        for (const ProcessorProfile* p : processorProfiles) {
            const int r = CompareVersion(p->target, invalid);
            if (invalid) {
                break;
            }
            // Each differing processor adds its write time. Any older one makes this an update,
            // while only newer ones make it a downgrade. An older first and a newer second
            // processor give Update with both times summed.
            if (r != 0) {
                writeTime += p->writeTimeSeconds;
                if (r < 0) {
                    kind = Update;
                } else if (kind == None) {
                    kind = Downgrade;
                }
            }
        }
    }
    // A disallowed text or the 'J' mark refuses the radio, which is still sent the exit command
    // through Wake_Reset.
    if (invalid || refused) {
        target = TargetRefused;
        Fail(EvCannotUpdate, Wake_Reset);
        return;
    }
    // From here a start from Confirm keeps this evaluation, and the next identity goes to Select.
    evaluated = true;
    switch (kind) {
    // With nothing differing, the run completes without a question.
    case None: state = Wake_Reset; break;
    case Downgrade: Fail(EvConfirmDowngrade, Confirm); break;
    case Update: Fail(EvConfirmUpdate, Confirm); break;
    }
}

void clsMainSeq::DoSelect()
{
    bool invalid = false;
    // Select reads a fresh identity both after the question and after each processor has been
    // written.
    const int d = FirstOutdated(invalid);
    if (invalid) {
        target = d;
        Fail(EvVersion, Standby);
    } else if (refused) {
        target = TargetRefused;
        Fail(EvCannotUpdate, Wake_Reset);
    } else if (d == TargetsDone) {
        state = Wake_Reset;
    } else if (d <= target) {
        Fail(EvFirmUpload, Standby);  // the target just written still differs
    } else {
        progress = 0;
        target = d;
        // The chosen processor is reported with EvUpdatingCpu or EvUpdatingDsp before its image is
        // loaded.
        Fail(d == TargetCpu ? EvUpdatingCpu : EvUpdatingDsp, Image_Setup);
    }
}

// --- boot hand-shake ------------------------------------------------------

void clsMainSeq::DoImageSetup()
{
    // The previous target's images are dropped before the new profile is looked up.
    flashWriter.reset();
    firmImage.reset();
    profile = ProfileFor(target);
    if (profile == nullptr) {
        Fail(EvUnknown, Reset);
        return;
    }
    // blockBuffer holds exactly one block for SendBlock.
    blockBuffer.assign(profile->blockSize, 0);
    firmImage = LoadImage(FirmwareRecord(images, *profile), profile->storeCapacity);
    if (profile->needsFlashWriter) {
        flashWriter = LoadImage(images.flashWriter, flashWriterCapacity);
    }
    if (!firmImage || (profile->needsFlashWriter && !flashWriter)) {
        // A record that does not load cannot be written.
        Fail(EvCannotUpdate, Reset);
        return;
    }
    state = Boot_Setup;
}

void clsMainSeq::DoBootSetup()
{
    comm->SetDtr(1);
    comm->SetRts(1);
    comm->SetBitRate(LineRate);
    Flush();
    // The boot time-out restarts on each accepted step of the hand-shake.
    stepTimer.Start(BootTimeout);
    state = Boot_Enter;
}

void clsMainSeq::DoBootEnter()
{
    switch (AwaitAnswer(Accepted, EvNone)) {
    case Answer::Expected:
        stepTimer.Start(BootTimeout);
        state = Boot_Marker;
        break;
    // The boot request repeats every ResendIntervalMs until 0xAA comes; other bytes are ignored.
    case Answer::Nothing: Repeat(profile->bootRequest, sizeof profile->bootRequest); break;
    case Answer::Other: break;
    }
}

void clsMainSeq::DoBootMarker()
{
    // inProgress is set from the marker on and stays set until an ending event or completion
    // clears it.
    inProgress = true;
    switch (AwaitAnswer(MarkerAccepted, EvNone)) {
    case Answer::Expected: state = Sync_Send00; break;
    // The 9-byte marker repeats like the boot request until 0x55 comes.
    case Answer::Nothing: Repeat(reinterpret_cast<const uint8_t*>(profile->marker), MarkerLength); break;
    case Answer::Other: break;
    }
}

void clsMainSeq::DoSyncSend00()
{
    stepTimer.Start(BootTimeout);
    uint8_t b;
    // Input is drained first, so leftover answers to repeated markers are not taken as the sync
    // echo.
    while (ReadByte(b)) {
    }
    SendByte(SyncByte);
    state = Sync_Wait00;
}

void clsMainSeq::DoKeySend()
{
    // The generator's value is shifted right by one, then KeyByteFrom reduces it to a byte.
    keyByte = KeyByteFrom(random() >> 1);
    SendByte(keyByte);
    state = Key_Wait;
}

int clsMainSeq::ModelCode()
{
    // A negative variant address means one fixed model. Otherwise the image's variant text must
    // match one of the profile's variants, and no match refuses the write.
    if (profile->variantAddress < 0) {
        return profile->fixedModel;
    }
    uint8_t text[variantTextLength];
    firmImage->Read(profile->variantAddress, variantTextLength, text);
    for (const ModelVariant& variant : profile->variants) {
        if (variant.text != nullptr && std::memcmp(text, variant.text, variantTextLength) == 0) {
            return variant.code;
        }
    }
    return modelRefused;
}

void clsMainSeq::DoModelChk()
{
    const int model = ModelCode();
    if (model == modelRefused) {
        Fail(EvCannotUpdate, Reset);
        return;
    }
    // The scrambler is seeded from model XOR key before the model byte goes out, so every later
    // scrambled byte depends on both.
    packet->SetSeed(static_cast<uint8_t>(model ^ keyByte), counterSeed);
    SendByte(static_cast<uint8_t>(model));
    state = ModelChk_WaitAA;
}

void clsMainSeq::DoVerChk()
{
    uint8_t text[versionTextLength];
    // The version is read from the image where the profile gives an address; otherwise the
    // profile's fixed text is sent.
    if (profile->sentVersionAddress >= 0) {
        firmImage->Read(profile->sentVersionAddress, versionTextLength, text);
    } else {
        std::memcpy(text, profile->sentVersionText, versionTextLength);
    }
    Send(text, versionTextLength);
    state = VerChk_WaitAA;
}

void clsMainSeq::DoVerWait()
{
    if (AwaitAnswer(Accepted, EvCannotUpdate) != Answer::Expected) {
        return;
    }
    if (profile->needsFlashWriter) {
        state = Firm_SendSize;
    } else {
        // Without an upload the radio still answers 0xAA once it is ready.
        stepTimer.Start(WriterTimeout);
        state = Firm_WaitAA;
    }
}

// --- flash-writing program ------------------------------------------------

void clsMainSeq::DoFirmSendSize()
{
    stepTimer.Start(WriterTimeout);
    cursor = WriteCursor{};
    const int32_t length = flashWriter->Length();
    // The length goes high byte first and each byte must be echoed back: 0x1234 sends 0x12, then
    // 0x34.
    cursor.sizeBytes[0] = static_cast<uint8_t>((length >> 8) & 0xFF);
    cursor.sizeBytes[1] = static_cast<uint8_t>(length & 0xFF);
    Send(cursor.sizeBytes, 2);
    state = Firm_ReplySize_U;
}

void clsMainSeq::DoFirmSendData()
{
    const int32_t first = flashWriter->FirstAddress();
    const int32_t length = flashWriter->Length();
    // Check pass: what came back must be the program's plain bytes, in order.
    for (int round = 0; round < WriterCheckRounds && cursor.writerChecked < cursor.writerSent && comm->InCount() > 0;
         ++round) {
        // Each step checks up to 8 rounds of at most 16 echoed bytes against the plain program at
        // the same offset. A mismatch fails with EvFirmUpload, and each matched round restarts the
        // writer time-out.
        uint8_t echoed[WriterCheckChunk];
        uint8_t expected[WriterCheckChunk];
        const int want = std::min(cursor.writerSent - cursor.writerChecked, WriterCheckChunk);
        const int got = comm->Read(echoed, want);
        flashWriter->Read(first + cursor.writerChecked, got, expected);
        if (std::memcmp(echoed, expected, got) != 0) {
            Fail(EvFirmUpload, Reset);
            return;
        }
        cursor.writerChecked += got;
        if (cursor.writerChecked >= length) {
            state = Firm_WaitAA;
            return;
        }
        stepTimer.Start(WriterTimeout);
    }
    // Send pass: keep less than half of the transmit queue in use.
    for (int n = 0; n < WriterSendPerStep && cursor.writerSent < length &&
                    comm->PendingCount() < comm->FreeCount() && !comm->HasWriteError();
         ++n) {
        // Up to 255 bytes go out scrambled per step, while pending bytes stay below free room.
        uint8_t b = flashWriter->GetByte(first + cursor.writerSent);
        ++cursor.writerSent;
        packet->Scramble(&b, 1);
        SendByte(b);
        if (cursor.writerSent == length) {
            state = Firm_WaitAA;
            break;
        }
    }
}

// --- writing --------------------------------------------------------------

void clsMainSeq::DoRomSetup()
{
    stepTimer.Start(profile->blockTimeout);
    resendTimer.Start(WriteSettle);
    // The total is the profile's fixed count if one is given, otherwise the image's non-blank
    // blocks, plus the head start. With a head start of 10 and 90 blocks, progress begins at 10 *
    // 255 / 100 = 25.
    const int32_t blocks =
        profile->progressBlocks > 0 ? profile->progressBlocks : CountDataBlocks(0, firmImage->LastAddress());
    blocksTotal = profile->progressHeadStart + blocks;
    blocksDone = profile->progressHeadStart;
    SetProgress();
    comm->SetBitRate(LineRate);
    Flush();
    cursor = WriteCursor{};
    state = RomW_Setup_Wait;
}

void clsMainSeq::DoRomSysCheck()
{
    if (!profile->hasSystemArea) {
        // Without a system area the application area runs to appLast.
        StartArea(profile->appFirst, profile->appLast);
        cursor.sumSent = false;
        state = RomW_Data;
        return;
    }
    uint8_t b;
    // System blocks are checked one at a time. An accepted check goes on, while any other answer
    // switches to writing the whole system area from sysFirst.
    if (cursor.awaitingAck && ReadByte(b)) {
        cursor.awaitingAck = false;
        if (b == BlockAccepted) {
            stepTimer.Start(profile->blockTimeout);
        } else {
            // The system area differs: write it.
            StartArea(profile->sysFirst, profile->sysLast);
            state = RomW_SysData;
            return;
        }
    }
    if (!cursor.awaitingAck && cursor.address <= profile->sysLast && !comm->HasWriteError()) {
        stepTimer.Start(profile->blockTimeout);
        SendBlock(cursor.address, CmdCheck);
        cursor.awaitingAck = true;
        cursor.address += profile->blockSize;
    }
    if (!cursor.awaitingAck && cursor.address > profile->sysLast) {
        // All system blocks matched, so they are not written and their count leaves the progress
        // total.
        StartArea(profile->appFirst, AppDataLast(*profile));
        blocksTotal -= CountDataBlocks(profile->sysFirst, profile->sysLast);
        state = RomW_Data;
    }
}

void clsMainSeq::DoRomData(SeqState entry)
{
    uint8_t b;
    // One block is in flight at a time. Its 0xFB advances progress and restarts the block
    // time-out, and any other answer fails with EvRomData.
    if (cursor.awaitingAck && ReadByte(b)) {
        if (b != BlockAccepted) {
            Fail(EvRomData, Reset);
            return;
        }
        cursor.awaitingAck = false;
        ++blocksDone;
        SetProgress();
        stepTimer.Start(profile->blockTimeout);
    }
    const int32_t size = profile->blockSize;
    while (!cursor.awaitingAck && cursor.address <= cursor.areaLast && !comm->HasWriteError()) {
        if (entry == RomW_Data && profile->sumBeforeLastBlock && !cursor.sumSent
            && cursor.address + size > cursor.areaLast) {
            // With sumBeforeLastBlock, the sum goes out in place of the last application block and
            // is awaited like one; the last block follows its answer.
            cursor.sumSent = true;
            SendSum();
            cursor.awaitingAck = true;
        } else if (profile->skipsBlankBlocks && firmImage->IsBlank(cursor.address, size)) {
            // Where the profile allows, blank blocks are skipped within the same step without
            // being sent.
            cursor.address += size;
        } else {
            SendBlock(cursor.address, CmdWrite);
            cursor.awaitingAck = true;
            cursor.address += size;
        }
    }
    // A finished system area leads on to the application area. A finished application area leads
    // to the sum, with sumWait as its time-out when positive.
    if (!cursor.awaitingAck && cursor.address > cursor.areaLast) {
        if (entry == RomW_SysData) {
            StartArea(profile->appFirst, AppDataLast(*profile));
            state = RomW_Data;
        } else {
            if (profile->sumWait > 0) {
                stepTimer.Start(profile->sumWait);
            }
            state = RomW_Sum;
        }
    }
}

void clsMainSeq::DoRomSum()
{
    uint8_t b;
    if (cursor.awaitingAck && ReadByte(b)) {
        // 0xFB for the sum leads to the end packet, and any other answer fails with EvRomData.
        if (b == BlockAccepted) {
            cursor.awaitingAck = false;
            state = RomW_End;
        } else {
            Fail(EvRomData, Reset);
        }
        return;
    }
    if (!cursor.awaitingAck) {
        // A sum that went out ahead of the last block has its answer still to come.
        if (!profile->sumBeforeLastBlock) {
            SendSum();
        }
        cursor.awaitingAck = true;
    }
}

void clsMainSeq::DoRomEnd()
{
    packet->MakeEnd();
    SendPacket(CmdEnd, 0);
    state = Wake_Wait;
    // endWait runs in Wake_Wait before the identity is asked for again.
    stepTimer.Start(profile->endWait);
}

// --- exit -----------------------------------------------------------------

void clsMainSeq::SendExit()
{
    // The port is reopened just for the exit command and closed again. If it cannot open, nothing
    // is sent and nothing is reported.
    ClosePort();
    if (!comm->Open(portNumber, PortSettings)) {
        return;
    }
    comm->SetBitRate(LineRate);
    Flush();
    Send(ExitCommand, sizeof ExitCommand);
    ClosePort();
}
