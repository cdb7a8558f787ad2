// Where the radio's flash first differs from a reference: what a report
// says of each processor, and what every whole-update test checks.
#include "RadioFlash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t First = 0x10000;
constexpr uint32_t Size = 3 * 4096 + 17;  // more than one compared block, and a short last one

struct DifferenceCase {
    const char* name;
    int64_t changedAt;     // offset of a byte changed in the reference; -1 none
    int64_t lengthChange;  // bytes added to (or taken from) the reference
    int64_t expected;      // offset expected; -1: the same
};

class FirstDifference : public testing::TestWithParam<DifferenceCase> {};

TEST_P(FirstDifference, IsTheFirstByteThatDiffers)
{
    const DifferenceCase& c = GetParam();
    RadioFlash flash(First, First + Size - 1);
    std::vector<uint8_t> bytes(Size);
    for (uint32_t i = 0; i < Size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    flash.Write(First, bytes.data(), Size);

    std::vector<uint8_t> reference = bytes;
    reference.resize(static_cast<size_t>(int64_t{Size} + c.lengthChange), 0xFF);
    if (c.changedAt >= 0) {
        reference[static_cast<size_t>(c.changedAt)] ^= 0x40;
        // A later difference must not be the one found.
        reference.back() ^= 0x01;
    }
    const int64_t found = flash.FirstDifference(reference);
    EXPECT_EQ(found, c.expected < 0 ? -1 : int64_t{First} + c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstDifference,
    testing::Values(DifferenceCase {"Same", -1, 0, -1},
                    DifferenceCase {"FirstByte", 0, 0, 0},
                    DifferenceCase {"InsideTheFirstBlock", 1000, 0, 1000},
                    DifferenceCase {"LastByteOfABlock", 4095, 0, 4095},
                    DifferenceCase {"FirstByteOfTheNextBlock", 4096, 0, 4096},
                    DifferenceCase {"InTheShortLastBlock", 3 * 4096 + 5, 0, 3 * 4096 + 5},
                    DifferenceCase {"LastByte", Size - 1, 0, Size - 1},
                    DifferenceCase {"ReferenceShorter", -1, -100, Size - 100},
                    DifferenceCase {"ReferenceLonger", -1, 100, Size}),
    [](const testing::TestParamInfo<DifferenceCase>& info) { return info.param.name; });

} // namespace
