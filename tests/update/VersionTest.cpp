/*
 * Tests the firmware version checks: which 8-byte version texts are allowed, when the
 * main-processor field counts as blank, how CompareVersion orders a radio's identity answer
 * against the program's images per target, which target FirstOutdated picks, and the text
 * ImageVersion reports. Each case builds an identity answer with Ident and checks it against
 * TestFirmware's images. The invalid and refused flags are preset to values the call must change,
 * so each test shows which calls write them.
 */
#include "OwnedImage.h"
#include "Targets.h"
#include "VersionCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Copies each char as one byte with no terminating zero; the size comes from the string, so
// embedded zero bytes are kept.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Identity answer: 8 main-processor characters, the variant mark, 8 DSP characters.
std::vector<uint8_t> Ident(const std::string& cpu, char mark, const std::string& dsp)
{
    // No lengths are checked: callers pass 8-character texts so the mark lands at offset 8 and the
    // DSP text at 9 to 16, 17 bytes in all.
    std::vector<uint8_t> ident = Bytes(cpu);
    ident.push_back(static_cast<uint8_t>(mark));
    const std::vector<uint8_t> d = Bytes(dsp);
    ident.insert(ident.end(), d.begin(), d.end());
    return ident;
}

// Test images: main processor "2.10-300" and DSP "3.45-6789", the DSP field
// ending in two bytes that are not part of the comparison.
struct TestFirmware {
    OwnedImage cpu{0xE80480, Bytes("2.10-300")};
    // Each DSP character follows a zero byte; ImageVersion reads this field as "3.45-6789", and
    // the tables match it with identity text "03456789", whose first character is not compared.
    OwnedImage dsp{0x01000E, {0x00, '3', 0x00, '.', 0x00, '4', 0x00, '5', 0x00, '-',
                              0x00, '6', 0x00, '7', 0x00, '8', 0x00, '9', 0x12, 0x34}};
    // An empty record; Unloadable puts it in every slot to stand for images that cannot be loaded.
    OwnedImage none{0, {}};

    FirmwareSet Set() const { return {none.Record(), cpu.Record(), dsp.Record()}; }
    // Images that cannot be loaded, to show that a path loads nothing.
    FirmwareSet Unloadable() const { return {none.Record(), none.Record(), none.Record()}; }
};

// name becomes the test's name through the lambda in the instantiation; text must be exactly 8
// bytes; allowed is the expected answer.
struct TextCase {
    std::string name;
    std::string text;
    bool allowed;
};

// Lets gtest print a case by its name instead of dumping its fields, some of which hold raw
// non-printing bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirmVersionText : public ::testing::TestWithParam<TextCase> {};

TEST_P(FirmVersionText, Allowed)
{
    const TextCase& c = GetParam();
    // IsVersionText takes only a pointer, so the length is fixed here; the ZeroByte case builds
    // its string with an explicit length to keep the zero.
    ASSERT_EQ(c.text.size(), 8u);
    EXPECT_EQ(IsVersionText(Bytes(c.text).data()), c.allowed);
}

// Allowed are digits, letters, '.', '-' and space; the neighbours of those ranges ('/', ':', '@',
// '[', '`', '{'), control bytes and bytes of 0x80 and above are refused.
INSTANTIATE_TEST_SUITE_P(FirmVersion, FirmVersionText, ::testing::Values(
    TextCase{"Digits", "1.05-120", true},
    TextCase{"CpuPlaceholder", "X.XX-XXX", true},
    TextCase{"EightBlanks", "        ", true},
    TextCase{"Letters", "abcXYZ09", true},
    TextCase{"Slash", "1/05-120", false},
    TextCase{"Underscore", "1.05_120", false},
    TextCase{"ZeroByte", std::string("1.05-12\0", 8), false},
    TextCase{"Tab", "1.05-12\t", false},
    TextCase{"Byte0x80", "1.05-12\x80", false},
    TextCase{"Byte0xFF", "\xFF.05-120", false},
    TextCase{"AtSign", "@.05-120", false},
    TextCase{"Bracket", "[.05-120", false},
    TextCase{"Backquote", "`.05-120", false},
    TextCase{"Brace", "{.05-120", false},
    TextCase{"Colon", "1:05-120", false}),
    [](const auto& info) { return info.param.name; });

TEST(FirmVersion, HasBlankCpu)
{
    // The cases show that an uppercase leading "X.X" decides: "X.X12345" is blank whatever its
    // mark or DSP field, while "X.Y1-234" and lowercase "x.xx-xxx" are not.
    EXPECT_TRUE(HasBlankCpu(Ident("X.XX-XXX", ' ', "01020035").data()));
    EXPECT_TRUE(HasBlankCpu(Ident("X.X12345", 'J', "        ").data()));
    EXPECT_FALSE(HasBlankCpu(Ident("X.Y1-234", ' ', "01020035").data()));
    EXPECT_FALSE(HasBlankCpu(Ident("x.xx-xxx", ' ', "01020035").data()));
    EXPECT_FALSE(HasBlankCpu(Ident("1.05-120", ' ', "01020035").data()));
}

TEST(FirmVersion, WriteTimes)
{
    // The table is indexed by the target constants, so this pins each target's entry.
    EXPECT_EQ(writeTimeTable[TargetCpu], 350);
    EXPECT_EQ(writeTimeTable[TargetDsp], 90);
}

// Only the sign of CompareVersion's result is checked, except for invalid text, which must give
// exactly -1.
enum class Sign { Older, Equal, Newer };

struct CompareCase {
    std::string name;
    std::vector<uint8_t> ident;
    int target;
    // unloadable swaps in Unloadable(), so a case passes only if its path needs no image.
    bool unloadable;  // use images that cannot be loaded
    Sign sign;
    bool invalid;
    bool refused;
};

void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirmVersionCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(FirmVersionCompare, Result)
{
    const CompareCase& c = GetParam();
    const TestFirmware firmware;
    bool invalid = false;
    // Preset to the opposite of the expectation: for the main processor a call that left it alone
    // would fail, and for the DSP it must stay untouched.
    bool refused = !c.refused;  // must be overwritten for the main processor
    const int result = CompareVersion(c.ident.data(), c.target, invalid,
                                      refused, c.unloadable ? firmware.Unloadable() : firmware.Set());
    switch (c.sign) {
    case Sign::Older: EXPECT_LT(result, 0); break;
    case Sign::Equal: EXPECT_EQ(result, 0); break;
    case Sign::Newer: EXPECT_GT(result, 0); break;
    }
    // Invalid input ranks as older with the fixed value -1, so a caller treats it as needing an
    // update.
    if (c.invalid) {
        EXPECT_EQ(result, -1);
    }
    EXPECT_EQ(invalid, c.invalid);
    if (c.target == TargetCpu) {
        EXPECT_EQ(refused, c.refused);
    } else {
        EXPECT_EQ(refused, !c.refused) << "only the main processor's check sets refused";
    }
}

// Traced cases: "2.10-30A" beats "2.10-300", so a letter ranks above a digit; eight blanks are
// older; mark 'J' gives Equal with refused set, unless the text is not allowed, then -1 and
// invalid; allowed text against an unloadable image is invalid too.
INSTANTIATE_TEST_SUITE_P(FirmVersion, FirmVersionCompare, ::testing::Values(
    CompareCase{"CpuEqual", Ident("2.10-300", ' ', "03456789"), TargetCpu, false, Sign::Equal, false, false},
    CompareCase{"CpuOlderMinor", Ident("2.09-999", ' ', "03456789"), TargetCpu, false, Sign::Older, false, false},
    CompareCase{"CpuOlderMajor", Ident("1.99-999", 'A', "03456789"), TargetCpu, false, Sign::Older, false, false},
    CompareCase{"CpuNewerBuild", Ident("2.10-301", ' ', "03456789"), TargetCpu, false, Sign::Newer, false, false},
    CompareCase{"CpuNewerLetter", Ident("2.10-30A", ' ', "03456789"), TargetCpu, false, Sign::Newer, false, false},
    CompareCase{"CpuBlankIsOlder", Ident("        ", ' ', "03456789"), TargetCpu, false, Sign::Older, false, false},
    // The placeholder is older without any image being loaded.
    CompareCase{"CpuPlaceholder", Ident("X.XX-XXX", ' ', "03456789"), TargetCpu, true, Sign::Older, false, false},
    CompareCase{"CpuRefusedAllowedText", Ident("1.00-000", 'J', "03456789"), TargetCpu, true, Sign::Equal, false, true},
    CompareCase{"CpuRefusedPlaceholder", Ident("X.XX-XXX", 'J', "03456789"), TargetCpu, false, Sign::Equal, false, true},
    CompareCase{"CpuRefusedBadText", Ident("1/00-000", 'J', "03456789"), TargetCpu, false, Sign::Older, true, true},
    CompareCase{"CpuSlash", Ident("2/10-300", ' ', "03456789"), TargetCpu, false, Sign::Older, true, false},
    CompareCase{"CpuHighByte", Ident("2.10-30\xB0", ' ', "03456789"), TargetCpu, false, Sign::Older, true, false},
    CompareCase{"CpuImageNotLoadable", Ident("2.10-300", ' ', "03456789"), TargetCpu, true, Sign::Older, true, false},
    CompareCase{"DspEqual", Ident("2.10-300", ' ', "03456789"), TargetDsp, false, Sign::Equal, false, false},
    CompareCase{"DspFirstCharNotCompared", Ident("2.10-300", ' ', "Z3456789"), TargetDsp, false, Sign::Equal, false, false},
    CompareCase{"DspOlder", Ident("2.10-300", ' ', "03456780"), TargetDsp, false, Sign::Older, false, false},
    CompareCase{"DspNewer", Ident("2.10-300", ' ', "04000000"), TargetDsp, false, Sign::Newer, false, false},
    CompareCase{"DspNewerMinor", Ident("2.10-300", ' ', "03460000"), TargetDsp, false, Sign::Newer, false, false},
    CompareCase{"DspBlanksArePlaceholder", Ident("2.10-300", ' ', "        "), TargetDsp, true, Sign::Older, false, false},
    CompareCase{"DspOneBlankIsText", Ident("2.10-300", ' ', " 3456789"), TargetDsp, false, Sign::Equal, false, false},
    CompareCase{"DspSlash", Ident("2.10-300", ' ', "0345678/"), TargetDsp, false, Sign::Older, true, false},
    CompareCase{"DspHighByte", Ident("2.10-300", ' ', "\xE9" "3456789"), TargetDsp, false, Sign::Older, true, false},
    CompareCase{"DspIgnoresRefusedMark", Ident("2.10-300", 'J', "03456789"), TargetDsp, false, Sign::Equal, false, false}),
    [](const auto& info) { return info.param.name; });

struct FirstCase {
    std::string name;
    std::vector<uint8_t> ident;
    int target;
    bool invalid;
    bool refused;
};

void PrintTo(const FirstCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirmVersionFirstOutdated : public ::testing::TestWithParam<FirstCase> {};

TEST_P(FirmVersionFirstOutdated, Target)
{
    const FirstCase& c = GetParam();
    const TestFirmware firmware;
    // Preset true to show FirstOutdated clears it even when it returns TargetsDone.
    bool invalid = true;  // cleared by FirstOutdated
    bool refused = false;
    EXPECT_EQ(FirstOutdated(c.ident.data(), invalid, refused, firmware.Set()), c.target);
    EXPECT_EQ(invalid, c.invalid);
    EXPECT_EQ(refused, c.refused);
}

// The main processor is checked first and any difference counts: CpuNewer's DSP is also older, yet
// TargetCpu comes back; a refused radio skips the main processor but still has its DSP checked.
INSTANTIATE_TEST_SUITE_P(FirmVersion, FirmVersionFirstOutdated, ::testing::Values(
    FirstCase{"BothEqual", Ident("2.10-300", ' ', "03456789"), TargetsDone, false, false},
    FirstCase{"CpuOlder", Ident("2.09-300", ' ', "03456789"), TargetCpu, false, false},
    FirstCase{"CpuNewer", Ident("2.11-300", ' ', "03456780"), TargetCpu, false, false},
    FirstCase{"DspNewer", Ident("2.10-300", ' ', "03456799"), TargetDsp, false, false},
    FirstCase{"DspOlder", Ident("2.10-300", ' ', "02456789"), TargetDsp, false, false},
    FirstCase{"BothPlaceholders", Ident("X.XX-XXX", ' ', "        "), TargetCpu, false, false},
    FirstCase{"CpuNotAllowed", Ident("2.10/300", ' ', "03456789"), TargetCpu, true, false},
    FirstCase{"DspNotAllowed", Ident("2.10-300", ' ', "0345678\x7F"), TargetDsp, true, false},
    FirstCase{"RefusedDspEqual", Ident("1.00-000", 'J', "03456789"), TargetsDone, false, true},
    FirstCase{"RefusedDspOlder", Ident("1.00-000", 'J', "        "), TargetDsp, false, true}),
    [](const auto& info) { return info.param.name; });

// Runs only when RX_SAMPLE_FIRMWARE is defined, since the expected versions are those of the
// sample images.
TEST(FirmVersion, BuiltInSampleMatchesItsOwnVersions)
{
#ifndef RX_SAMPLE_FIRMWARE
    GTEST_SKIP() << "built with maintainer-supplied images";
#endif
    bool invalid = false;
    bool refused = false;
    const std::vector<uint8_t> same = Ident("1.05-120", ' ', "01020035");
    EXPECT_EQ(FirstOutdated(same.data(), invalid, refused, BuiltInFirmware()), TargetsDone);
    EXPECT_FALSE(invalid);
    const std::vector<uint8_t> older = Ident("1.05-119", ' ', "01020035");
    // invalid and refused are carried across calls without reset, so the later EXPECT_FALSE covers
    // all the calls before it.
    EXPECT_EQ(FirstOutdated(older.data(), invalid, refused, BuiltInFirmware()), TargetCpu);
    EXPECT_LT(CompareVersion(older.data(), TargetCpu, invalid, refused, BuiltInFirmware()), 0);
    const std::vector<uint8_t> newerDsp = Ident("1.05-120", ' ', "01020036");
    EXPECT_GT(CompareVersion(newerDsp.data(), TargetDsp, invalid, refused, BuiltInFirmware()), 0);
    EXPECT_FALSE(invalid);
    EXPECT_EQ(ImageVersion(TargetCpu, BuiltInFirmware()), "1.05-120");
    // The DSP text is one character longer than the main processor's; identity "01020035" matches
    // it with its first character dropped.
    EXPECT_EQ(ImageVersion(TargetDsp, BuiltInFirmware()), "1.02-0035");
}

// The version an image carries, as the page names it: both forms of the
// field, the bytes after the compared ones left out; nothing for an image
// that cannot be loaded or a target that is none.
TEST(FirmVersion, ImageVersionAsTheFieldShowsIt)
{
    const TestFirmware firmware;
    const struct {
        int target;
        FirmwareSet images;
        std::string want;
    } cases[] = {
        {TargetCpu, firmware.Set(), "2.10-300"},
        {TargetDsp, firmware.Set(), "3.45-6789"},
        {TargetCpu, firmware.Unloadable(), ""},
        {TargetDsp, firmware.Unloadable(), ""},
        {TargetsDone, firmware.Set(), ""},
    };
    // The cases have no names, so the target is streamed into the failure message to tell them
    // apart.
    for (const auto& c : cases) {
        EXPECT_EQ(ImageVersion(c.target, c.images), c.want) << "target " << c.target;
    }
}

TEST(FirmVersion, UnknownTargetIsInvalid)
{
    const TestFirmware firmware;
    const std::vector<uint8_t> ident = Ident("2.10-300", ' ', "03456789");
    bool invalid = false;
    bool refused = false;
    // An unknown target is handled as invalid input: -1 with invalid set, the same as text that is
    // not allowed.
    EXPECT_EQ(CompareVersion(ident.data(), TargetNone, invalid, refused, firmware.Set()), -1);
    EXPECT_TRUE(invalid);
}

}  // namespace
