/*
 * Tests the main window and the card as built, without a radio: pixel layout, what OK, Exit and a
 * close request do in each of the sixteen scenes, how typed port text is accepted or refused,
 * which events lead to which scene and sound, and the write-time and title texts. The MainWindow
 * fixture offers one pseudo-terminal port and creates the windows in SetUp. Reach then opens the
 * main window, ticks once so the sequencer can start, and walks the user's path to the scene.
 * Reach also zeroes the sound count, so each test counts only what its own action causes. The case
 * tables for port text and events come from SceneCases.h.
 */
#include "MainWindowFixture.h"
#include "SceneCases.h"
#include "SeqEvents.h"
#include "Targets.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>

#include <optional>
#include <vector>

namespace {

using enum SeqEvent;

// The caption expected on the main window, on the card and on error boxes, and the window title
// whenever no processor is being written.
const QString AppTitle = QStringLiteral("RX-77NOVA Firm Update (Release E2)");

class MainWindow : public WindowsFixture {
protected:
    void SetUp() override
    {
        WindowsFixture::SetUp();
        // Port 1 is the only port in the folder, which is why the port box later shows "1" and why
        // port 7 is unavailable.
        ports.AddPty(1);
        Create(false);
    }

    // A scene reached the way the user and the sequencer get there.
    void Reach(Scene scene)
    {
        OpenMain();
        Tick();  // the sequencer comes to rest: it can start
        ReachFromThePortScreen(scene);
        // Sounds from the scenes passed on the way are dropped here, so a test's beep count starts
        // at zero at the scene it asked for.
        beeps = 0;
    }
};

TEST_F(MainWindow, LayoutFollowsTheCatalogueSize)
{
    // 440 x 200 outside; a 3-pixel border and a 19-pixel caption leave 434 x 175.
    EXPECT_EQ(form->size(), QSize(434, 175));
    EXPECT_EQ(form->findChild<QWidget*>(QStringLiteral("Panel1"))->geometry(), QRect(3, 31, 428, 141));
    EXPECT_EQ(form->findChild<QWidget*>(QStringLiteral("Panel_Main"))->geometry(), QRect(4, 32, 426, 139));
    EXPECT_EQ(Bar()->geometry(), QRect(10, 87, 406, 16));  // 139 - 2.5 * 16 - 12
    EXPECT_EQ(Bar()->maximum(), 255);
    // W = 406 / 5 = 81, H = 24, top = 139 - 24 - 2.
    EXPECT_EQ(form->OkHome(), QRect(249, 113, 81, 24));
    EXPECT_EQ(form->ExitHome(), QRect(334, 113, 81, 24));
    EXPECT_EQ(Ok()->geometry(), QRect(249, 113, 81, 24));
    EXPECT_EQ(Exit()->geometry(), QRect(334, 113, 81, 24));
    // The message area runs from y 10 to 123 (10 + 113), so it reaches 10 pixels into the button
    // row that starts at 113.
    EXPECT_EQ(Message()->geometry(), QRect(10, 10, 406, 113));
    // The width follows the window's font through the sample string's advance, not a fixed pixel
    // count.
    EXPECT_EQ(PortBox()->width(), QFontMetrics(form->font()).horizontalAdvance(QStringLiteral("2555WWWWW")));
    EXPECT_EQ(PortBox()->lineEdit()->maxLength(), 4);
    EXPECT_EQ(PortBox()->parentWidget(), form);
    EXPECT_TRUE(PortBox()->currentText().isEmpty());
    EXPECT_EQ(form->windowTitle(), AppTitle);
    // Until the card's Yes is taken, the window stays in the Opening scene, before scene 1.
    EXPECT_EQ(form->CurrentScene(), Scene::Opening);
    // The message is disabled, read-only and takes no focus, so Tab and Enter never land on it.
    EXPECT_FALSE(Message()->isEnabled());
    EXPECT_TRUE(Message()->isReadOnly());
    EXPECT_EQ(Message()->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainWindow, CardIsCentredWithButtonsTenApart)
{
    EXPECT_EQ(card->size(), QSize(412, 442));
    EXPECT_EQ(card->windowTitle(), AppTitle);
    EXPECT_EQ(Yes()->geometry(), QRect(126, 403, 75, 25));     // 206 - 75 - 5
    EXPECT_EQ(No()->geometry(), QRect(211, 403, 75, 25));      // 206 + 5
    EXPECT_FALSE(Caution()->isEnabled());
    EXPECT_TRUE(card->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(MainWindow, CardShowsSceneZeroWithTheFocusOnNo)
{
    card->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card));
    const std::vector<ShownLine> lines = ShownLines(Caution());
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(ColourPattern(lines), "rrbbbbbrbb");
    EXPECT_EQ(Yes()->text(), QStringLiteral("Yes"));
    EXPECT_EQ(No()->text(), QStringLiteral("No"));
    // The focus starts on No, so an Enter pressed straight away declines.
    EXPECT_EQ(card->focusWidget(), No());
}

TEST_F(MainWindow, YesHidesTheCardAndShowsSceneOne)
{
    OpenMain();
    EXPECT_FALSE(card->isVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->CurrentScene(), Scene::PortEntry);
    // Only the first 17 characters are compared, the start of the connect instruction.
    EXPECT_EQ(ShownLines(Message()).front().text.left(17), QStringLiteral("Connect the RX-77"));
    EXPECT_EQ(PortBox()->currentText(), QStringLiteral("1"));  // the only port there is
    EXPECT_EQ(EndCount(), 0);
}

struct DeclineCase {
    const char* name;
    // Every route here must end the program once and leave neither window visible.
    int key;  // 0: click "No"
};

void PrintTo(const DeclineCase& c, std::ostream* os) { *os << c.name; }

class Decline : public MainWindow, public testing::WithParamInterface<DeclineCase> {};

TEST_P(Decline, EndsTheProgram)
{
    card->show();
    card->activateWindow();
    // Waiting until the card is active makes sure the key click reaches the card.
    ASSERT_TRUE(QTest::qWaitForWindowActive(card));
    if (GetParam().key == 0) {
        No()->click();
    } else {
        QTest::keyClick(card, static_cast<Qt::Key>(GetParam().key));
    }
    EXPECT_EQ(EndCount(), 1);
    EXPECT_FALSE(card->isVisible());
    EXPECT_FALSE(form->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Card, Decline,
                         testing::Values(DeclineCase{"no_button", 0}, DeclineCase{"escape", Qt::Key_Escape},
                                         DeclineCase{"enter_on_the_focused_no", Qt::Key_Return}),
                         [](const testing::TestParamInfo<DeclineCase>& info) { return std::string(info.param.name); });

// What the OK and Exit buttons and a close request do in each scene.
struct TransitionCase {
    const char* name;
    Scene scene;
    // Ends marks the scenes where OK ends the program, not a next scene.
    std::optional<Scene> afterOk;  // empty: the program ends
    bool exitCommand;              // Exit sends the radio its exit command first
    bool closeEnds;                // Exit or a close request ends the program (never while writing)
};

void PrintTo(const TransitionCase& c, std::ostream* os) { *os << c.name; }

// Ends is an alias for an empty optional, so the table reads as "OK ends the program".
constexpr std::optional<Scene> Ends = std::nullopt;

// One row per scene from 1 to 16. In scenes 2, 5, 6 and 7, OK leaves the scene as it is. Only the
// writing scenes 6 and 7 refuse Exit and close. Only the two question scenes 3 and 4 send the exit
// command on Exit.
const TransitionCase TransitionCases[] = {
    {"s01_connect", Scene::PortEntry, Scene::Connecting, false, true},
    {"s02_connecting", Scene::Connecting, Scene::Connecting, false, true},
    {"s03_downgrade", Scene::ConfirmDowngrade, Scene::ConfirmUpdate, true, true},
    {"s04_confirm", Scene::ConfirmUpdate, Scene::ConnectingToWrite, true, true},
    {"s05_connecting", Scene::ConnectingToWrite, Scene::ConnectingToWrite, false, true},
    {"s06_writing_cpu", Scene::WritingCpu, Scene::WritingCpu, false, false},
    {"s07_writing_dsp", Scene::WritingDsp, Scene::WritingDsp, false, false},
    {"s08_completed", Scene::Completed, Ends, false, true},
    {"s09_not_needed", Scene::NotNeeded, Ends, false, true},
    {"s10_no_port", Scene::PortUnavailable, Scene::PortEntry, false, true},
    {"s11_no_answer", Scene::NoAnswer, Scene::PortEntry, false, true},
    {"s12_cannot_update", Scene::CannotUpdate, Ends, false, true},
    {"s13_cpu_transfer", Scene::CpuTransferFailed, Scene::PortEntry, false, true},
    {"s14_dsp_transfer", Scene::DspTransferFailed, Scene::PortEntry, false, true},
    {"s15_cpu_failed", Scene::CpuUpdateFailed, Ends, false, true},
    {"s16_dsp_failed", Scene::DspUpdateFailed, Ends, false, true},
};

class Transitions : public MainWindow, public testing::WithParamInterface<TransitionCase> {};

TEST_P(Transitions, OkButton)
{
    const TransitionCase& c = GetParam();
    Reach(c.scene);
    ASSERT_EQ(form->CurrentScene(), c.scene);
    // The OK handler is called directly, not through a click on the button.
    form->Button_StartClick();
    if (!c.afterOk) {
        EXPECT_EQ(EndCount(), 1);
        return;
    }
    EXPECT_EQ(EndCount(), 0);
    EXPECT_EQ(form->CurrentScene(), *c.afterOk);
    EXPECT_TRUE(boxes.empty());
}

TEST_P(Transitions, ExitButton)
{
    const TransitionCase& c = GetParam();
    Reach(c.scene);
    // Bytes already sent on port 1 while reaching the scene are dropped, so only what Exit sends
    // is compared.
    ports.Drain(1);
    form->Button_ExitClick();
    EXPECT_EQ(EndCount(), c.closeEnds ? 1 : 0);
    // The four bytes expected on port 1 when Exit sends the radio its exit command.
    const std::vector<unsigned char> exitCommand{0x33, 0x90, 0x82, 0x83};
    std::vector<unsigned char> sent;
    // Where none is due, a short look that nothing comes.
    (void)QTest::qWaitFor(
        [&] {
            const std::vector<unsigned char> more = ports.Drain(1);
            sent.insert(sent.end(), more.begin(), more.end());
            return sent.size() >= exitCommand.size();
        },
        c.exitCommand ? 10000 : 100);
    EXPECT_EQ(sent, c.exitCommand ? exitCommand : std::vector<unsigned char>{});
}

TEST_P(Transitions, CloseRequest)
{
    const TransitionCase& c = GetParam();
    Reach(c.scene);
    form->close();
    EXPECT_EQ(EndCount(), c.closeEnds ? 1 : 0);
    if (!c.closeEnds) {
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->CurrentScene(), c.scene);
        // The system's close request to the (hidden) card is refused as well.
        EXPECT_FALSE(card->close());
        EXPECT_EQ(EndCount(), 0);
        EXPECT_TRUE(form->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Main, Transitions, testing::ValuesIn(TransitionCases),
                         [](const testing::TestParamInfo<TransitionCase>& info) { return std::string(info.param.name); });

// The port box's text on OK in scene 1 (SceneCases.h).
class PortText : public MainWindow, public testing::WithParamInterface<PortTextCase> {};

TEST_P(PortText, IsAcceptedOrRefused)
{
    const PortTextCase& c = GetParam();
    Reach(Scene::PortEntry);
    PortBox()->setEditText(QString::fromLatin1(c.text));
    form->Button_StartClick();
    // A port of 0 in the case means the text must be refused; otherwise it is the port the
    // sequencer must be given.
    if (c.port != 0) {
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(form->CurrentScene(), Scene::Connecting);
        EXPECT_EQ(form->Sequencer().GetPort(), c.port);
        return;
    }
    EXPECT_EQ(form->CurrentScene(), Scene::PortEntry);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("The numerical value is outside the range."));
    EXPECT_EQ(boxes[0].caption, AppTitle);
    // The refusal uses the error icon with a single OK button, under the program's caption.
    EXPECT_EQ(boxes[0].style, MsgIconError | MsgOk);
    QWidget* focus = form->focusWidget();
    // Either the combo box or its line edit may hold the focus after the box, so both count as the
    // port box.
    EXPECT_TRUE(focus == PortBox() || focus == PortBox()->lineEdit());
    // CanStart still being true shows that the refused text did not start the sequencer.
    EXPECT_TRUE(form->Sequencer().CanStart());  // not started
}

INSTANTIATE_TEST_SUITE_P(Main, PortText, testing::ValuesIn(PortTextCases),
                         [](const testing::TestParamInfo<PortTextCase>& info) { return std::string(info.param.name); });

// Event codes and the scenes they lead to, with the critical-stop sound
// (SceneCases.h); the test starts in scene 1, which an event that changes
// nothing leaves as it is, not drawn again.
class Events : public MainWindow, public testing::WithParamInterface<EventSceneCase> {};

TEST_P(Events, LeadToTheirScene)
{
    const EventSceneCase& c = GetParam();
    Reach(Scene::PortEntry);
    const QString before = ShownLines(Message()).front().text;
    form->HandleEvent(static_cast<SeqEvent>(c.code), c.target);  // by number, as the codes are fixed
    // An empty scene in the case means the event changes nothing, so scene 1 must remain.
    EXPECT_EQ(form->CurrentScene(), c.scene.value_or(Scene::PortEntry));
    EXPECT_EQ(beeps, c.beep ? 1 : 0);
    if (!c.scene) {
        EXPECT_EQ(ShownLines(Message()).front().text, before);  // not drawn again
    }
}

INSTANTIATE_TEST_SUITE_P(Main, Events, testing::ValuesIn(EventSceneCases),
                         [](const testing::TestParamInfo<EventSceneCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindow, CompletedForARefusedRadioLeavesSceneTwelve)
{
    Reach(Scene::CannotUpdate);
    // Completed for the refused target must not replace scene 12, and must make no sound.
    form->HandleEvent(EvCompleted, TargetRefused);
    EXPECT_EQ(form->CurrentScene(), Scene::CannotUpdate);
    EXPECT_EQ(beeps, 0);
}

struct WriteTimeCase {
    const char* name;
    int seconds;
    const char* minutes;
};

void PrintTo(const WriteTimeCase& c, std::ostream* os) { *os << c.name; }

class WriteTimeText : public testing::TestWithParam<WriteTimeCase> {};

// The cases place the step at 40 seconds: 40 shows 1 and 41 shows 2. Zero seconds shows 1, never
// 0, and 350 + 90 = 440 seconds shows 8.
TEST_P(WriteTimeText, RoundsUpFromTwentySeconds)
{
    EXPECT_EQ(TForm1::WriteTimeText(GetParam().seconds), GetParam().minutes);
}

INSTANTIATE_TEST_SUITE_P(Main, WriteTimeText,
                         testing::Values(WriteTimeCase{"cpu_and_dsp_440", 440, "8"}, WriteTimeCase{"cpu_350", 350, "7"},
                                         WriteTimeCase{"dsp_90", 90, "2"}, WriteTimeCase{"zero", 0, "1"},
                                         WriteTimeCase{"just_below_two", 40, "1"}, WriteTimeCase{"two", 41, "2"}),
                         [](const testing::TestParamInfo<WriteTimeCase>& info) { return std::string(info.param.name); });

struct TitleCase {
    const char* name;
    bool inProgress;
    int position;
    const char* title;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class Title : public testing::TestWithParam<TitleCase> {};

TEST_P(Title, ShowsThePercentageWhileWriting)
{
    const TitleCase& c = GetParam();
    // The position is out of the bar's maximum of 255 and is rounded down. For example, 128 × 100
    // / 255 = 50.2 gives " 50%", and 254 gives 99.6, which shows " 99%". The percentage is padded
    // with spaces to three characters.
    EXPECT_EQ(TForm1::ProgressTitle(c.inProgress, c.position, "RX-77NOVA Firm Update (Release E2)").toStdString(),
              c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Main, Title,
    testing::Values(TitleCase{"half", true, 128, " 50% - RX-77NOVA Firm Update (Release E2)"},
                    TitleCase{"full", true, 255, "100% - RX-77NOVA Firm Update (Release E2)"},
                    TitleCase{"start", true, 0, "  0% - RX-77NOVA Firm Update (Release E2)"},
                    TitleCase{"one_below_full", true, 254, " 99% - RX-77NOVA Firm Update (Release E2)"},
                    TitleCase{"not_writing", false, 128, "RX-77NOVA Firm Update (Release E2)"}),
    [](const testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindow, TickEnablesOkExactlyWhenTheSequencerCanStart)
{
    Reach(Scene::PortEntry);
    EXPECT_TRUE(Ok()->isEnabled());
    PortBox()->setEditText(QStringLiteral("5"));
    // Once started, the sequencer can no longer start, and the next Tick is what disables OK.
    form->Button_StartClick();  // started: no longer able to start
    Tick();
    EXPECT_FALSE(form->Sequencer().CanStart());
    EXPECT_FALSE(Ok()->isEnabled());
    EXPECT_EQ(form->windowTitle(), AppTitle);  // not writing
}

TEST_F(MainWindow, RetryShowsThePortOfTheFailedAttempt)
{
    Reach(Scene::PortEntry);
    EXPECT_EQ(PortBox()->currentText(), QStringLiteral("1"));
    PortBox()->setEditText(QStringLiteral("7"));  // no such port in the folder
    form->Button_StartClick();
    ASSERT_EQ(form->CurrentScene(), Scene::Connecting);
    // The failure to open port 7 is only reached by ticking the sequencer, with the sound counted
    // once.
    ASSERT_TRUE(TickUntilScene(Scene::PortUnavailable, 10000));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(ShownLines(Message()).front().text, QStringLiteral("Cannot access COM port."));
    Tick();
    form->Button_StartClick();  // Retry
    EXPECT_EQ(form->CurrentScene(), Scene::PortEntry);
    // Retry goes back to scene 1 with the failed attempt's port still in the box, not the folder's
    // first port.
    EXPECT_EQ(PortBox()->currentText(), QStringLiteral("7"));
}

TEST_F(MainWindow, EnterInThePortBoxPressesOk)
{
    Reach(Scene::PortEntry);
    PortBox()->setFocus();
    // The text is selected first, so the typed "1" replaces it instead of being appended.
    PortBox()->lineEdit()->selectAll();
    QTest::keyClicks(PortBox()->lineEdit(), QStringLiteral("1"));
    QTest::keyClick(PortBox()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(form->CurrentScene(), Scene::Connecting);
    EXPECT_EQ(form->Sequencer().GetPort(), 1);
}

TEST_F(MainWindow, EscapeDoesNothingInTheMainWindow)
{
    Reach(Scene::ConfirmDowngrade);
    // Escape is ignored both by the window and by the focused Exit button; scene 3 and the program
    // stay as they were.
    QTest::keyClick(form, Qt::Key_Escape);
    QTest::keyClick(Exit(), Qt::Key_Escape);
    EXPECT_EQ(form->CurrentScene(), Scene::ConfirmDowngrade);
    EXPECT_EQ(EndCount(), 0);
}

TEST_F(MainWindow, TypedPortBoxLimitsToFourCharacters)
{
    Reach(Scene::PortEntry);
    PortBox()->setFocus();
    PortBox()->lineEdit()->selectAll();
    // Six digits are typed, and the line edit's four-character limit keeps only the first four.
    QTest::keyClicks(PortBox()->lineEdit(), QStringLiteral("123456"));
    EXPECT_EQ(PortBox()->currentText(), QStringLiteral("1234"));
}

TEST_F(MainWindow, DropDownRefillsTheListAndKeepsTheTypedText)
{
    Reach(Scene::PortEntry);
    ASSERT_EQ(PortBox()->count(), 1);
    // Port 12 appears after the list was filled, so only opening the drop-down can bring it in.
    ports.AddPty(12);
    PortBox()->setEditText(QStringLiteral("99"));
    PortBox()->showPopup();
    PortBox()->hidePopup();
    ASSERT_EQ(PortBox()->count(), 2);
    EXPECT_EQ(PortBox()->itemText(0), QStringLiteral("1"));
    EXPECT_EQ(PortBox()->itemText(1), QStringLiteral("12"));
    // Refilling the list keeps the folder's order, 1 then 12, and leaves the typed "99" as the
    // edit text.
    EXPECT_EQ(PortBox()->currentText(), QStringLiteral("99"));
}

} // namespace
