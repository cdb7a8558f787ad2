// The port kept from the radio's answer: the system's serial driver on a
// pseudo-terminal, and a second driver standing for another copy of the
// program (which the single-instance lock of another runtime folder does
// not keep out).
#include "Platform.h"
#include "PortKeeper.h"
#include "PtyPair.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PortKeeper, KeptPortStaysClosedToOthersUntilTheKeeperGoes)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    auto keeper = std::make_unique<PortKeeper>(PlatformSerialDriver());
    ASSERT_EQ(keeper->Open(pty.SlavePath()), 0);
    keeper->Keep();
    keeper->Close();  // the sequencer closes it after the identity
    EXPECT_TRUE(keeper->Holding());
    EXPECT_EQ(keeper->InQueue(), 0u);  // closed for the sequencer
    EXPECT_EQ(keeper->InputDescriptor(), -1);
    const std::unique_ptr<SerialDriver> other = PlatformSerialDriver();
    EXPECT_NE(other->Open(pty.SlavePath()), 0) << "another copy opened the kept port";

    // Taken up again by the sequencer: the same device, usable.
    ASSERT_EQ(keeper->Open(pty.SlavePath()), 0);
    ASSERT_TRUE(keeper->Configure(LineSettings {}));  // raw, as the port sets it up after each open
    ASSERT_TRUE(pty.WriteMaster({0x55}));
    uint8_t byte = 0;
    for (int i = 0; i < 200 && keeper->InQueue() == 0; ++i) {
        keeper->WaitForInput(10);
    }
    EXPECT_EQ(keeper->Read(&byte, 1), 1u);
    EXPECT_EQ(byte, 0x55);

    keeper.reset();  // the program ends
    EXPECT_EQ(other->Open(pty.SlavePath()), 0);
}

TEST(PortKeeper, NotKeptPortIsLetGoAtItsClose)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    PortKeeper keeper(PlatformSerialDriver());
    ASSERT_EQ(keeper.Open(pty.SlavePath()), 0);
    keeper.Close();
    EXPECT_FALSE(keeper.Holding());
    const std::unique_ptr<SerialDriver> other = PlatformSerialDriver();
    EXPECT_EQ(other->Open(pty.SlavePath()), 0);
}

// A device that went away while kept (its cable pulled) is not taken up
// again as if nothing happened: it is opened anew, and the open says so.
TEST(PortKeeper, DeviceGoneWhileKeptIsOpenedAnew)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    PortKeeper keeper(PlatformSerialDriver());
    ASSERT_EQ(keeper.Open(pty.SlavePath()), 0);
    keeper.Keep();
    keeper.Close();
    pty.CloseMaster();
    EXPECT_NE(keeper.Open(pty.SlavePath()), 0);
    EXPECT_FALSE(keeper.Holding());
}

} // namespace
