// The processor profiles: each row holds together, and the rows carry the
// values an update of each processor is described with.
#include "ProcessorProfile.h"
#include "VersionCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Gives each row a short name for test names and failure messages; any target other than TargetCpu
// is named "dsp".
const char* NameOf(const ProcessorProfile& p)
{
    return p.target == TargetCpu ? "cpu" : "dsp";
}

// Each TEST_P of this suite runs once for every pointer in processorProfiles, through the
// instantiation further down.
class Profile : public testing::TestWithParam<const ProcessorProfile*> {};

// Each instance is named after its row's target, so the cpu row's tests end in "/cpu" and the dsp
// row's in "/dsp".
std::string RowName(const testing::TestParamInfo<const ProcessorProfile*>& info)
{
    return NameOf(*info.param);
}

TEST_P(Profile, IsFoundByItsTarget)
{
    // ProfileFor must hand back the very row object, compared by pointer, not just an equal copy.
    EXPECT_EQ(ProfileFor(GetParam()->target), GetParam());
}

TEST_P(Profile, BlocksTileItsAreas)
{
    const ProcessorProfile& p = *GetParam();
    // Asserted first because the modulo checks below would otherwise divide by zero.
    ASSERT_GT(p.blockSize, 0);
    struct Area {
        const char* name;
        int32_t first;
        int32_t last;
    };
    // The app data area starts with the app area but ends at AppDataLast, which the next test ties
    // to the system area.
    std::vector<Area> areas = {{"app", p.appFirst, p.appLast}, {"sum", p.sumFirst, p.sumLast},
                               {"app data", p.appFirst, AppDataLast(p)}};
    if (p.hasSystemArea) {
        areas.push_back({"system", p.sysFirst, p.sysLast});
    }
    for (const Area& a : areas) {
        EXPECT_LT(a.first, a.last) << a.name;
        // Each area must start on a block boundary and span whole blocks: with blockSize 256,
        // first 0 and last 255 give one block, while last 254 leaves 255 bytes and fails.
        EXPECT_EQ(a.first % p.blockSize, 0) << a.name;
        EXPECT_EQ((a.last - a.first + 1) % p.blockSize, 0) << a.name;
        // Compared as unsigned, so a negative last becomes a huge value and fails rather than
        // slipping under the capacity.
        EXPECT_LT(static_cast<uint32_t>(a.last), p.storeCapacity) << a.name << " lies beyond the store";
    }
}

TEST_P(Profile, SystemAreaClosesTheApplicationArea)
{
    const ProcessorProfile& p = *GetParam();
    // Without a system area, app data runs to the end of the app area.
    if (!p.hasSystemArea) {
        EXPECT_EQ(AppDataLast(p), p.appLast);
        return;
    }
    // A system area shares the app area's last address and starts inside it, so app data stops one
    // address before the system area.
    EXPECT_EQ(p.sysLast, p.appLast);
    EXPECT_GT(p.sysFirst, p.appFirst);
    EXPECT_EQ(AppDataLast(p), p.sysFirst - 1);
}

TEST_P(Profile, ProgressCountsWhatIsSent)
{
    const ProcessorProfile& p = *GetParam();
    // A row that skips blank blocks must leave progressBlocks at 0. Otherwise the count is the
    // number of app data blocks: the dsp row's 768 blocks of 256 bytes cover 196608 bytes.
    if (p.skipsBlankBlocks) {
        EXPECT_EQ(p.progressBlocks, 0) << "blank blocks are skipped: the count depends on the image";
    } else {
        EXPECT_EQ(p.progressBlocks, (AppDataLast(p) - p.appFirst + 1) / p.blockSize) << "every block is sent";
    }
}

TEST_P(Profile, WaitsAreSet)
{
    const ProcessorProfile& p = *GetParam();
    EXPECT_GT(p.blockTimeout, 0);
    EXPECT_GT(p.endWait, 0);
    EXPECT_GT(p.writeTimeSeconds, 0);
    // writeTimeTable is indexed by target and must agree with the row's own value.
    EXPECT_EQ(writeTimeTable[p.target], p.writeTimeSeconds);
    if (p.sumBeforeLastBlock) {
        // The sum's answer comes once the last block is in flash as well.
        EXPECT_GT(p.sumWait, p.blockTimeout);
    }
}

TEST_P(Profile, BootBytesAreCommandsAndMarker)
{
    const ProcessorProfile& p = *GetParam();
    // The marker is exactly nine characters and the first three boot bytes are shared. The fourth
    // byte carries the per-processor command, so it must not clash with the two commands named in
    // the messages.
    EXPECT_EQ(std::strlen(p.marker), 9u);
    EXPECT_EQ(p.bootRequest[0], 0x33);
    EXPECT_EQ(p.bootRequest[1], 0x90);
    EXPECT_EQ(p.bootRequest[2], 0x82);
    EXPECT_NE(p.bootRequest[3], 0x82) << "the identity request";
    EXPECT_NE(p.bootRequest[3], 0x83) << "the exit command";
}

TEST_P(Profile, ModelCodeHasASource)
{
    const ProcessorProfile& p = *GetParam();
    // With no variant address the row must carry a fixedModel that is not the refusal code.
    if (p.variantAddress < 0) {
        EXPECT_NE(p.fixedModel, modelRefused);
        return;
    }
    // The whole variant text at variantAddress must lie inside the store, and each listed text is
    // one character shorter than variantTextLength.
    EXPECT_LE(static_cast<uint32_t>(p.variantAddress + variantTextLength), p.storeCapacity);
    for (const ModelVariant& v : p.variants) {
        ASSERT_NE(v.text, nullptr);
        EXPECT_EQ(std::strlen(v.text), static_cast<size_t>(variantTextLength - 1));
        EXPECT_NE(v.code, modelRefused) << v.text;
    }
    // Only the first two variants are checked against each other, and their codes must differ.
    EXPECT_NE(p.variants[0].code, p.variants[1].code);
}

TEST_P(Profile, VersionFieldsFit)
{
    const ProcessorProfile& p = *GetParam();
    // The row's version text must fit inside the identity answer without covering
    // identVariantMark.
    EXPECT_LE(p.identText + versionTextLength, identLength);
    EXPECT_FALSE(identVariantMark >= p.identText && identVariantMark < p.identText + versionTextLength)
        << "the radio's text covers the variant mark";
    EXPECT_EQ(std::strlen(p.placeholder), static_cast<size_t>(versionTextLength));
    EXPECT_TRUE(IsVersionText(reinterpret_cast<const uint8_t*>(p.placeholder)));
    EXPECT_LE(p.versionLength, versionFieldMax);
    EXPECT_LE(p.versionCompared, p.versionLength);
    // Plain version fields are compared over the text length, and any other form over 18 bytes.
    EXPECT_EQ(p.versionCompared, p.versionForm == VersionForm::Plain ? versionTextLength : 18);
    // A negative sentVersionAddress means the row supplies the sent text itself, which must be a
    // valid version text of full length.
    if (p.sentVersionAddress < 0) {
        ASSERT_NE(p.sentVersionText, nullptr);
        EXPECT_EQ(std::strlen(p.sentVersionText), static_cast<size_t>(versionTextLength));
        EXPECT_TRUE(IsVersionText(reinterpret_cast<const uint8_t*>(p.sentVersionText)));
    } else {
        EXPECT_LE(static_cast<uint32_t>(p.sentVersionAddress + versionTextLength), p.storeCapacity);
    }
}

// The radio's text is read where the identity answer holds it: a character
// that is not allowed there spoils that processor's version, and only that
// one's; the placeholder there counts as older than the image.
TEST_P(Profile, RadioTextIsReadWhereTheAnswerHoldsIt)
{
    const ProcessorProfile& p = *GetParam();
    // Builds a space-padded identity answer holding every row's placeholder at its own offset.
    // Every processor must then read as valid and older than the built-in image.
    uint8_t ident[identLength];
    std::memset(ident, ' ', sizeof ident);
    for (const ProcessorProfile* each : processorProfiles) {
        std::memcpy(ident + each->identText, each->placeholder, versionTextLength);
    }
    for (const ProcessorProfile* each : processorProfiles) {
        bool invalid = false;
        bool refused = false;
        EXPECT_LT(CompareVersion(ident, each->target, invalid, refused, BuiltInFirmware()), 0) << NameOf(*each);
        EXPECT_FALSE(invalid) << NameOf(*each);
    }
    // Each character of this row's text is set in turn to 0x01. Only this row's reading may become
    // invalid, which catches a row reading at another row's offset.
    for (int i = 0; i < versionTextLength; ++i) {
        uint8_t spoiled[identLength];
        std::memcpy(spoiled, ident, sizeof spoiled);
        spoiled[p.identText + i] = 0x01;
        for (const ProcessorProfile* each : processorProfiles) {
            bool invalid = false;
            bool refused = false;
            CompareVersion(spoiled, each->target, invalid, refused, BuiltInFirmware());
            EXPECT_EQ(invalid, each == &p) << NameOf(p) << " character " << i << ", read as " << NameOf(*each);
        }
    }
}

TEST_P(Profile, BuiltInRecordFitsItsStoreAndHoldsTheVersionField)
{
    const ProcessorProfile& p = *GetParam();
    // The built-in firmware's record for this row must be non-empty, end inside the store, contain
    // the whole version field, and load.
    const ImageRecord& record = FirmwareRecord(BuiltInFirmware(), p);
    ASSERT_GT(RecordLength(record), 0u);
    EXPECT_LT(record.last, p.storeCapacity);
    EXPECT_GE(static_cast<uint32_t>(p.versionAddress), record.first);
    EXPECT_LE(static_cast<uint32_t>(p.versionAddress + p.versionLength - 1), record.last);
    EXPECT_NE(LoadImage(record, p.storeCapacity), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rows, Profile, testing::ValuesIn(processorProfiles), RowName);

TEST(ProfileTable, OtherCodesHaveNoRow)
{
    // Codes that name no processor, and the out-of-range values -1 and 5, all map to no row.
    for (const int target : {TargetNone, TargetsDone, TargetRefused, -1, 5}) {
        EXPECT_EQ(ProfileFor(target), nullptr) << target;
    }
}

TEST(ProfileTable, RowsDifferWhereTheRadioTellsThemApart)
{
    EXPECT_NE(cpuProfile.target, dspProfile.target);
    EXPECT_NE(cpuProfile.bootRequest[3], dspProfile.bootRequest[3]);
    EXPECT_STRNE(cpuProfile.marker, dspProfile.marker);
    EXPECT_NE(cpuProfile.identText, dspProfile.identText);
    // The order of processorProfiles matters: the cpu row comes first.
    EXPECT_EQ(processorProfiles[0], &cpuProfile) << "the main processor is written first";
}

// The values the two processors' updates are described with.
struct Documented {
    const ProcessorProfile* row;
    uint8_t bootCommand;
    const char* marker;
    uint32_t storeCapacity;
    bool flashWriter;
    bool systemArea;
    bool skipsBlank;
    bool sumBeforeLast;
    int sumWait;
    int32_t writeTime;
};

// Lets gtest show a Documented parameter by its row's name instead of its raw bytes.
void PrintTo(const Documented& d, std::ostream* os) { *os << NameOf(*d.row); }

class ProfileValues : public testing::TestWithParam<Documented> {};

TEST_P(ProfileValues, AreTheDescribedOnes)
{
    const Documented& d = GetParam();
    const ProcessorProfile& p = *d.row;
    EXPECT_EQ(p.bootRequest[3], d.bootCommand);
    EXPECT_STREQ(p.marker, d.marker);
    EXPECT_EQ(p.storeCapacity, d.storeCapacity);
    EXPECT_EQ(p.needsFlashWriter, d.flashWriter);
    EXPECT_EQ(p.hasSystemArea, d.systemArea);
    EXPECT_EQ(p.skipsBlankBlocks, d.skipsBlank);
    EXPECT_EQ(p.sumBeforeLastBlock, d.sumBeforeLast);
    EXPECT_EQ(p.sumWait, d.sumWait);
    EXPECT_EQ(p.writeTimeSeconds, d.writeTime);
    // Block size and waits are the same for both rows, so they are checked as constants rather
    // than kept in Documented.
    EXPECT_EQ(p.blockSize, 256);
    EXPECT_EQ(p.blockTimeout, 8000);
    EXPECT_EQ(p.endWait, 2000);
}

// Reading the cpu row by field order gives boot command 0x80, a 16777216-byte store, flash writer,
// system area and blank skipping all on, no early sum (sumWait 0), and a write time of 350.
INSTANTIATE_TEST_SUITE_P(
    Rows, ProfileValues,
    testing::Values(Documented{&cpuProfile, 0x80, "VEXA5127M", 16777216, true, true, true, false, 0, 350},
                    Documented{&dspProfile, 0x81, "VEXA5127D", 262144, false, false, false, true, 15000, 90}),
    [](const testing::TestParamInfo<Documented>& info) { return std::string(NameOf(*info.param.row)); });

TEST(ProfileValues, ModelCodesAndVersionsSent)
{
    EXPECT_EQ(cpuProfile.variantAddress, 0xFFC000);
    EXPECT_STREQ(cpuProfile.variants[0].text, "P-SCAN ON");
    EXPECT_EQ(cpuProfile.variants[0].code, 99);
    EXPECT_STREQ(cpuProfile.variants[1].text, "DUP- DTCS");
    EXPECT_EQ(cpuProfile.variants[1].code, 60);
    EXPECT_EQ(modelRefused, 10);
    EXPECT_LT(dspProfile.variantAddress, 0);
    EXPECT_EQ(dspProfile.fixedModel, 30);
    EXPECT_EQ(cpuProfile.identText, 0);
    EXPECT_EQ(dspProfile.identText, 9);
    // The cpu sends its version to the same address its version field is read from, while the dsp
    // sends the fixed text instead.
    EXPECT_EQ(cpuProfile.sentVersionAddress, 0xE80480);
    EXPECT_STREQ(dspProfile.sentVersionText, "0.00-000");
    EXPECT_EQ(cpuProfile.versionAddress, 0xE80480);
    EXPECT_EQ(dspProfile.versionAddress, 0x01000E);
    EXPECT_EQ(dspProfile.versionLength, 20);
    EXPECT_EQ(dspProfile.progressBlocks, 768);
    EXPECT_EQ(cpuProfile.progressHeadStart, 2);
}

} // namespace
