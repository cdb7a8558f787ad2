/*
 * Drives the radio on its pseudo-terminal into one malformed step per case and checks three
 * things: the exact bytes it answers, one recorded protocol error containing the expected text,
 * and a boot loader that has started over and answers the identity again. A case first gets as far
 * as its Stage asks: idle, or a full main-processor or DSP boot whose answers must match the
 * expected ones. Its faulty step then sends the bad bytes, either through the codec or as
 * hand-made frames.
 */
#include "RadioSupport.h"

#include "ScrambleKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <termios.h>

namespace {

// In the sum cases, each 0xFB comes before the final refusal byte 0x00.
constexpr uint8_t FB = 0xFB;

// Idle cases run their own partial hand-shake; the others first need a complete Boot.
enum class Stage { Idle, CpuPackets, DspPackets };

struct RefusalCase {
    std::string name;
    Stage stage;  // how far the client gets before the faulty step
    std::function<void(RadioClient&)> faulty;
    Bytes answer;       // worked out by hand: never what the step awaits
    std::string error;  // a piece of the protocol error recorded
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

// Built once and shared by every case that sends a full main-processor block.
const Bytes& Block()
{
    static const Bytes block = SmallFirmware().CpuBlock(0xE80000);
    return block;
}

// The hand-shake up to the model code, then `model` and what follows it.
void UpToModel(RadioClient& client, bool dsp)
{
    // The four sends go without waiting; the radio's four answers are read together afterwards.
    client.Send(Command(dsp ? 0x81 : 0x80));
    client.Send(Text(dsp ? "VEXA5127D" : "VEXA5127M"));
    client.Send({0x00, RadioClient::keyByte});
    client.Receive(4);
}

void CpuUpToSize(RadioClient& client)
{
    UpToModel(client, false);
    // Seeds the codec for model 99 just as Boot does, then reads the answers to the model code and
    // the version text.
    client.codec.SetSeed(99 ^ RadioClient::keyByte, counterSeed);
    client.Send({99});
    client.Send(Text("2.10-300"));
    client.Receive(2);
}

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, AnswersAnotherByteAndRecordsIt)
{
    const RefusalCase& c = GetParam();
    const TestFirmware& fw = SmallFirmware();
    const auto radio = StartRadio(RadioOptions{});
    RadioClient client(radio->DevicePath());
    if (c.stage == Stage::CpuPackets) {
        ASSERT_EQ(client.Boot(false, fw.writerPlain, 99), CpuBootAnswers(fw.writerPlain.size()));
    }
    if (c.stage == Stage::DspPackets) {
        ASSERT_EQ(client.Boot(true, {}, 30), DspBootAnswers());
    }

    c.faulty(client);
    // Answer waits for exactly the expected count and then 200 ms more, so a surplus byte makes
    // the comparison fail.
    EXPECT_EQ(client.Answer(c.answer.size()), c.answer);
    const RadioReport report = radio->Report();
    ASSERT_EQ(report.protocolErrors.size(), 1u) << FormatReport(report);
    EXPECT_NE(report.protocolErrors[0].find(c.error), std::string::npos) << report.protocolErrors[0];

    // The boot loader has started over: it answers the identity again.
    client.SetSpeed(B38400);
    EXPECT_EQ(AskIdentity(client).size(), 17u);
}

Bytes Frame(std::initializer_list<uint8_t> middle)
{
    // Two 0xFE open and one 0xFD closes, hence three extra bytes: Frame({0x05, 0x01}) is FE FE 05
    // 01 FD.
    Bytes frame(middle.size() + 3, 0xFE);
    std::copy(middle.begin(), middle.end(), frame.begin() + 2);
    frame.back() = 0xFD;
    return frame;
}

const RefusalCase refusalCases[] = {
    {"frame_out_of_step", Stage::CpuPackets,
     [](RadioClient& c) {
         c.codec.MakeEnd();  // built, never sent: the states part
         c.SendData(Block(), 0xE80000, 0x00);
     },
     {0x00}, "does not start FE FE"},
    {"bad_escape", Stage::CpuPackets, [](RadioClient& c) { c.SendFrame(Frame({0x00, 0xE8, 0x00, 0x00, 0xFF, 0x03})); },
     {0x00}, "bad escape FF 03"},
    {"unescaped_byte", Stage::CpuPackets, [](RadioClient& c) { c.SendFrame(Frame({0x00, 0xE8, 0x00, 0x00, 0xFC})); },
     {0x00}, "unescaped byte 0xFC"},
    {"unknown_command", Stage::CpuPackets, [](RadioClient& c) { c.SendFrame(Frame({0x05, 0x01})); }, {0x00},
     "unknown packet command 0x05"},
    {"short_block", Stage::CpuPackets, [](RadioClient& c) { c.SendData(Bytes(16, 0x11), 0xE80000, 0x00); }, {0x00},
     "data packet of 16 bytes"},
    {"address_outside_flash", Stage::CpuPackets, [](RadioClient& c) { c.SendData(Block(), 0x000100, 0x00); },
     {0x00}, "block address 0x000100"},
    {"address_off_block", Stage::CpuPackets, [](RadioClient& c) { c.SendData(Block(), 0xE80010, 0x00); }, {0x00},
     "block address 0xE80010"},
    {"address_below_dsp_area", Stage::DspPackets, [](RadioClient& c) { c.SendData(Block(), 0x00FF00, 0x00); },
     {0x00}, "block address 0x00FF00"},
    {"wrong_sum", Stage::CpuPackets,
     [](RadioClient& c) {
         c.SendData(Block(), 0xE80000, 0x00);
         c.SendSum(static_cast<uint16_t>(SmallFirmware().CpuSum() + 1));
     },
     {FB, 0x00}, "differs from the main processor's flash"},
    {"wrong_dsp_sum", Stage::DspPackets,
     [](RadioClient& c) {
         // Blocks are 0x100 bytes from 0x010000: up to 0x03FEFF is 767 blocks, so the sum comes
         // where the DSP takes it, and the last block follows it.
         WriteEveryBlock(c, SmallFirmware().dspPlain, 0, 0x010000, 0x03FEFF);
         c.SendSum(static_cast<uint16_t>(SmallFirmware().DspSum() + 1));
         c.SendData(SmallFirmware().DspBlock(0x03FF00), 0x03FF00, 0x00);
     },
     {FB, FB, 0x00}, "differs from the DSP's flash"},
    {"dsp_sum_first", Stage::DspPackets,
     [](RadioClient& c) { c.SendSum(SmallFirmware().DspSum()); },
     {0x00}, "sum packet after 0 blocks; the DSP takes it between block 767 and block 768"},
    {"dsp_sum_after_the_last_block", Stage::DspPackets,
     [](RadioClient& c) {
         // Through 0x03FFFF: (0x040000 - 0x010000) / 0x100 = 768 blocks, one past where the sum
         // belongs.
         WriteEveryBlock(c, SmallFirmware().dspPlain, 0, 0x010000, 0x03FFFF);
         c.SendSum(SmallFirmware().DspSum());
     },
     {0x00}, "sum packet after 768 blocks"},
    {"dsp_sum_one_block_early", Stage::DspPackets,
     [](RadioClient& c) {
         // Through 0x03FDFF: 0x2FE00 / 0x100 = 766 blocks, one short.
         WriteEveryBlock(c, SmallFirmware().dspPlain, 0, 0x010000, 0x03FDFF);
         c.SendSum(SmallFirmware().DspSum());
     },
     {0x00}, "sum packet after 766 blocks"},
    {"end_without_01", Stage::CpuPackets, [](RadioClient& c) { c.SendFrame(Frame({0x0F, 0x02})); }, {0x00},
     "end packet"},
    {"model_code", Stage::Idle,
     [](RadioClient& c) {
         UpToModel(c, false);
         c.Send({30});
     },
     {0x00}, "model code 30"},
    {"version_text", Stage::Idle,
     [](RadioClient& c) {
         UpToModel(c, true);
         c.Send({30});
         c.Receive(1);
         c.Send(Text("1.0/-000"));
     },
     {0x00}, "version text"},
    {"dsp_version_text_not_the_fixed_one", Stage::Idle,
     [](RadioClient& c) {
         UpToModel(c, true);
         c.Send({30});
         c.Receive(1);
         c.Send(Text("1.00-000"));
     },
     {0x00}, "not \"0.00-000\""},
    // 836 = 0x0344: 0x0343 is announced, so the second echo is 0x43 ^ 0xFF.
    {"writer_size", Stage::Idle,
     [](RadioClient& c) {
         CpuUpToSize(c);
         c.Send({0x03, 0x43});
     },
     {0x03, 0xBC}, "of 835 bytes announced"},
    // The test writer's first byte is 0xC3 (7 * 101 = 0x2C3), so the
    // refusal is 0xC3 ^ 0xFF.
    {"writer_byte", Stage::Idle,
     [](RadioClient& c) {
         CpuUpToSize(c);
         c.Send({0x03, 0x44});
         // Only the lowest bit of the plain byte is changed; the byte is scrambled as Boot would
         // scramble it, so only its value is wrong.
         Bytes wrong = {static_cast<uint8_t>(SmallFirmware().writerPlain[0] ^ 0x01)};
         c.codec.Scramble(wrong.data(), 1);
         c.Send(wrong);
     },
     {0x03, 0x44, 0x3C}, "flash-writing program byte 0"},
    {"other_processors_marker", Stage::Idle,
     [](RadioClient& c) {
         // The main processor's boot request followed by the DSP's marker: the request is accepted
         // with 0xAA, and the marker is refused.
         c.Send(Command(0x80));
         c.Send(Text("VEXA5127D"));
     },
     {0xAA, 0x00}, "boot marker VEXA5127D"},
    {"line_at_9600", Stage::Idle,
     [](RadioClient& c) {
         // The radio takes the bytes at the other speed as garbage: it sends nothing back, and the
         // error names the speed.
         c.SetSpeed(B9600);
         c.Send(Command(0x82));
     },
     {}, "9600 bit/s"},
    {"unknown_four_byte_command", Stage::Idle, [](RadioClient& c) { c.Send(Command(0x84)); }, {},
     "unknown command 33 90 82 84"},
};

// Each case is named for its test by its own name.
INSTANTIATE_TEST_SUITE_P(Malformed, Refusal, ::testing::ValuesIn(refusalCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
