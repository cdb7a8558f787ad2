/*
 * Injects faults by named point into an emulated radio and checks, from a client on its device,
 * what the program would see: silence, a changed byte, extra bytes, a late byte or a hung-up line.
 * Each case puts its faults into RadioOptions before StartRadio, runs its own check against the
 * radio and a client, and then compares the radio's report of injected faults with the
 * descriptions it expects. The client is destroyed in its own scope before the report is read. A
 * point the radio does not know makes Start fail with an error that names it.
 */
#include "RadioSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <unistd.h>

namespace {

constexpr uint8_t FB = 0xFB;
// The noise cases expect exactly these bytes ahead of the usual answer, so they must match what
// the emulated radio sends for a Noise fault.
const Bytes noise = {0x13, 0x37, 0xC4, 0x7E, 0x91};

struct FaultCase {
    std::string name;
    std::vector<Fault> faults;
    // Drives the radio and checks, from the client's side, what the fault did.
    std::function<void(EmulatedRadio&, RadioClient&)> check;
    // One description per injection, in order; a fault that repeats is listed as often as it
    // fires.
    std::vector<std::string> injected;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, SeenFromTheProgramsSide)
{
    const FaultCase& c = GetParam();
    RadioOptions options;
    options.faults = c.faults;
    const auto radio = StartRadio(options);
    {
        RadioClient client(radio->DevicePath());
        c.check(*radio, client);
    }
    EXPECT_EQ(radio->Report().faultsInjected, c.injected) << FormatReport(radio->Report());
}

// The usual identity answer, expected after a power cycle and after the noise in the repeating
// case.
const Bytes older = Identity("2.10-200", 'E', "D3456788");

const FaultCase faultCases[] = {
    {"silent_at_ident",
     {{"ident", FaultKind::Silent}},
     [](EmulatedRadio& radio, RadioClient& client) {
         EXPECT_EQ(AskIdentity(client), Bytes{});
         client.Send(Command(0x82));
         // Silence lasts past the fault point: a second command gets nothing within 200 ms.
         EXPECT_EQ(client.Drain(200), Bytes{});  // silent from there on
         // A power cycle ends the fault, and the identity comes back as usual.
         radio.PowerCycle();
         EXPECT_EQ(AskIdentity(client), older);
     },
     {"silent at ident"}},
    {"wrong_byte_at_boot",
     {{"boot", FaultKind::WrongByte}},
     [](EmulatedRadio&, RadioClient& client) {
         client.Send(Command(0x80));
         EXPECT_EQ(client.Answer(1), Bytes{0x55});  // 0xAA inverted
     },
     {"wrong byte at boot (main processor)"}},
    {"noise_at_key",
     {{"key", FaultKind::Noise}},
     [](EmulatedRadio&, RadioClient& client) {
         client.Send(Command(0x80));
         client.Send(Text("VEXA5127M"));
         client.Send({0x00, RadioClient::keyByte});
         // The noise comes after the 0xAA, 0x55 and 0x00 answers and before the key's inverted
         // echo.
         Bytes expected = {0xAA, 0x55, 0x00};
         expected.insert(expected.end(), noise.begin(), noise.end());
         expected.push_back(static_cast<uint8_t>(RadioClient::keyByte ^ 0xFF));
         EXPECT_EQ(client.Answer(expected.size()), expected);
     },
     {"noise at key (main processor)"}},
    {"late_at_marker",
     {{"marker", FaultKind::Late, 400}},
     [](EmulatedRadio&, RadioClient& client) {
         client.Send(Command(0x80));
         EXPECT_EQ(client.Receive(1), Bytes{0xAA});
         client.Send(Text("VEXA5127M"));
         // The byte is held back 400 ms: nothing within 100 ms, then it arrives well inside 3000
         // ms.
         EXPECT_EQ(client.Receive(1, 100), Bytes{});
         EXPECT_EQ(client.Receive(1, 3000), Bytes{0x55});
     },
     {"late 400 ms at marker (main processor)"}},
    {"hang_up_at_block_2",
     {{"block 2", FaultKind::HangUp}},
     [](EmulatedRadio& radio, RadioClient& client) {
         const TestFirmware& fw = SmallFirmware();
         // ASSERT, because the data blocks below need a writer that booted.
         ASSERT_EQ(client.Boot(false, fw.writerPlain, 99), CpuBootAnswers(fw.writerPlain.size()));
         client.SendData(fw.CpuBlock(0xE80000), 0xE80000, 0x00);
         EXPECT_EQ(client.Receive(1), Bytes{FB});
         client.SendData(fw.CpuBlock(0xE80400), 0xE80400, 0x00);
         // The first block was acknowledged with FB; the second reaches the fault point and the
         // line hangs up.
         EXPECT_TRUE(client.HungUp(2000));
         EXPECT_TRUE(radio.Report().hungUp);
         // Switched on again, on a new line; the erased firmware shows its placeholder.
         radio.PowerCycle();
         // The old line is gone, so a new client opens the device again.
         RadioClient again(radio.DevicePath());
         EXPECT_EQ(AskIdentity(again), Identity("X.XX-XXX", 'E', "D3456788"));
         EXPECT_FALSE(radio.Report().hungUp);
     },
     {"hang-up at block 2 (main processor)"}},
    {"wrong_byte_while_writer_is_not_echoed",
     {{"writer", FaultKind::WrongByte}},
     [](EmulatedRadio&, RadioClient& client) {
         const TestFirmware& fw = SmallFirmware();
         // The stray byte comes where the 0xAA was awaited: the first
         // program byte 0xC3 inverted. The 0xAA follows.
         Bytes expected = CpuBootAnswers(fw.writerPlain.size());
         expected.back() = 0x3C;
         EXPECT_EQ(client.Boot(false, fw.writerPlain, 99), expected);
         EXPECT_EQ(client.Answer(1), Bytes{0xAA});
     },
     {"wrong byte at writer (main processor)"}},
    {"only_the_dsp_session",
     {{"dsp.model", FaultKind::Silent}},
     [](EmulatedRadio&, RadioClient& client) {
         const TestFirmware& fw = SmallFirmware();
         // The fault names a DSP point, so the whole main-processor boot answers as usual, and the
         // report tags the injection with (DSP).
         EXPECT_EQ(client.Boot(false, fw.writerPlain, 99), CpuBootAnswers(fw.writerPlain.size()));
         client.SendEnd();            // the boot loader restarts
         client.Send(Command(0x81));  // a new session, for the DSP
         client.Send(Text("VEXA5127D"));
         client.Send({0x00, RadioClient::keyByte, 30});
         EXPECT_EQ(client.Answer(4), (Bytes{0xAA, 0x55, 0x00, static_cast<uint8_t>(RadioClient::keyByte ^ 0xFF)}));
     },
     {"silent at dsp.model (DSP)"}},
    {"every_time",
     {{"ident", FaultKind::Noise, 0, true}},
     [](EmulatedRadio&, RadioClient& client) {
         // The repeating flag makes the fault fire at each identity request, so both answers carry
         // the noise and the report lists it twice.
         Bytes expected = noise;
         expected.insert(expected.end(), older.begin(), older.end());
         for (int i = 0; i < 2; ++i) {
             client.Send(Command(0x82));
             EXPECT_EQ(client.Receive(22), expected);
         }
     },
     {"noise at ident", "noise at ident"}},
};

INSTANTIATE_TEST_SUITE_P(Point, Faults, ::testing::ValuesIn(faultCases),
                         [](const auto& info) { return info.param.name; });

TEST(FaultPoints, UnknownPointStopsTheStart)
{
    RadioOptions options;
    options.faults = {{"nowhere", FaultKind::Silent}};
    options.images = &SmallFirmware().set;
    EmulatedRadio radio(options);
    // An unknown point is refused at Start rather than ignored, and the error names it.
    EXPECT_FALSE(radio.Start());
    EXPECT_NE(radio.Error().find("nowhere"), std::string::npos);
}

}  // namespace
