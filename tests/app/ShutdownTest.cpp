// Ending the program while the worker ticks: no tick reaches a window or a
// sequencer that is going, nothing waits on itself, nothing crashes.
#include "MainWindowFixture.h"

#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>

namespace {

class Shutdown : public WindowsFixture {};

TEST_F(Shutdown, HundredWindowsDestroyedWhileTicking)
{
    for (int round = 0; round < 100; ++round) {
        Create(true);
        OpenMain();
        // Let the worker deliver some ticks, then end in the middle of it.
        QDeadlineTimer deadline(3 + round % 7);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(form->CurrentScene(), Scene::PortEntry);
        form->Button_ExitClick();
        ASSERT_EQ(EndCount(), 1);
        Destroy();
    }
}

TEST_F(Shutdown, WorkerTicksWhileTheWindowIsHidden)
{
    Create(true);
    // The sequencer comes to rest through ticks alone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Sequencer().CanStart(); }, 10000));
    EXPECT_FALSE(form->isVisible());
}

// The worker's ticks reach the sequencer inside a message box's own loop:
// an update started on a port that is not there moves on from its start
// while a box is open. (At rest the worker sleeps until a start, so the
// box is opened on a running update.)
TEST_F(Shutdown, TicksRunInsideAnOpenMessageBox)
{
    Create(true);
    OpenMain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Sequencer().CanStart(); }, 10000));
    PortBox()->setEditText(QStringLiteral("7"));
    form->Button_StartClick();
    ASSERT_FALSE(form->Sequencer().CanStart()) << "the update did not start";
    const SeqState started = form->Sequencer().GetState();
    bool tickInside = false;
    QMessageBox box(QMessageBox::Information, QStringLiteral("box"), QStringLiteral("inside"), QMessageBox::Ok);
    QDeadlineTimer deadline(30000);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!box.isVisible()) {
            return;
        }
        tickInside = form->Sequencer().GetState() != started;
        if (tickInside || deadline.hasExpired()) {
            box.accept();
        }
    });
    poll.start(5);
    box.exec();
    poll.stop();
    EXPECT_TRUE(tickInside) << "the sequencer stayed in state " << static_cast<int>(started);
}

} // namespace
