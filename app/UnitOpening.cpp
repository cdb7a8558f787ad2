/*
 * Builds the opening card, a fixed-size, white, frameless window, and routes its input to the main
 * window's scene controller. Each non-spontaneous show draws the opening scene, grows the card if
 * its text overflows, and announces the text to screen readers. When Form1 exists, the buttons,
 * Enter, Esc and close requests go through its controller and Carry. Without Form1, Cancel and
 * close end through CloseNow, which hides the card and emits closed once.
 */
#include "UnitOpening.h"

#include "Accessibility.h"
#include "NoticeBox.h"
#include "ScenePresenter.h"
#include "WindowKit.h"
#include "frmMain.h"
#include "ui_UnitOpening.h"

#include <QCloseEvent>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

TFormOpening* FormOpening = nullptr;

namespace {

constexpr const char* CardCaption = "RX-77NOVA Firm Update (Release E2)";
constexpr int CardWidth = 412;
constexpr int CardHeight = 442;
// Room kept between the last line of text and the buttons.
constexpr int TextGap = 2;

} // namespace

TFormOpening::TFormOpening(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui(std::make_unique<Ui::TFormOpening>())
{
    InstallAccessibility();
    RenewAccessible(this);
    LoadPictures();
    ui->setupUi(this);
    setFont(WindowFont());
    setFixedSize(CardWidth, CardHeight);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    // Centred across, in the upper part of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // On a 1920×1080 screen, x = (1920 − 412) / 2 = 754 and y = 0.3 × (1080 − 442) = 191.4,
        // cut to 191.
        move((area.width() - width()) / 2, static_cast<int>(0.3 * (area.height() - height())));
    }

    setWindowTitle(QString::fromLatin1(CardCaption));
    ui->Label1->setText(QStringLiteral("Release E2"));
    // The buttons sit 10 pixels apart about the centre: on the 412-wide card OK ends at 201 and
    // Cancel starts at 211.
    ui->btOK->move(width() / 2 - ui->btOK->width() - 5, ui->btOK->y());
    ui->btCancel->move(width() / 2 + 5, ui->btCancel->y());

    // White in every colour group, the disabled notice still looks like paper; disabled, it takes
    // no focus or typing.
    QPalette paper = ui->reCaution->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        paper.setColor(group, QPalette::Base, Qt::white);
    }
    ui->reCaution->setPalette(paper);
    ui->reCaution->setEnabled(false);
    // The pictures, named for a screen reader; the notice and the buttons
    // are read by their words.
    ui->ImgTitle->setAccessibleName(QString::fromLatin1(CardCaption));
    ui->imgBack->setAccessibleName(QStringLiteral("Caution card"));

    connect(ui->btOK, &QPushButton::clicked, this, &TFormOpening::btOKClick);
    connect(ui->btCancel, &QPushButton::clicked, this, &TFormOpening::btCancelClick);
    focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] { ShowEnterTarget(this, nullptr); });
}

TFormOpening::~TFormOpening()
{
    // The controls go after this body; focus moving among them then must not
    // reach this window.
    disconnect(focusWatch);
}

void TFormOpening::FormShow()
{
    SceneControls controls;
    controls.box = ui->reCaution;
    controls.button1 = ui->btOK;
    controls.button2 = ui->btCancel;
    controls.home1 = ui->btOK->geometry();
    controls.home2 = ui->btCancel->geometry();
    // Without a main window the card shows the opening scene on its own.
    const SceneView view = Form1 != nullptr ? *Form1->Controller().OpenCard().view : MakeSceneView(Scene::Opening);
    DrawScene(controls, view, 1);
    FitText();
    ui->reCaution->Announce(view.alert);
    ShowEnterTarget(this, nullptr);
}

// Where the fonts measure the caution taller than the card allows, the text
// and the card grow and the buttons move down: the question stays readable.
void TFormOpening::FitText()
{
    const int overflow = TextOverflow(ui->reCaution, {ui->btOK, ui->btCancel});
    if (overflow == 0) {
        return;
    }
    // With an overflow of 10, delta is 12: the card grows from 442 to 454, the background is
    // stretched to the new size, the notice grows by 12 and both buttons move 12 down.
    const int delta = overflow + TextGap;
    setFixedSize(width(), height() + delta);
    ui->imgBack->resize(width(), height());
    ui->reCaution->resize(ui->reCaution->width(), ui->reCaution->height() + delta);
    const QList<QWidget*> below {ui->btOK, ui->btCancel};
    for (QWidget* widget : below) {
        widget->move(widget->x(), widget->y() + delta);
    }
}

void TFormOpening::btOKClick()
{
    if (Form1 != nullptr) {
        Form1->Carry(Form1->Controller().Press(SceneControl::Button1));
    }
}

void TFormOpening::btCancelClick()
{
    if (Form1 != nullptr) {
        Form1->Carry(Form1->Controller().Press(SceneControl::Button2));
    } else {
        CloseNow();
    }
}

bool TFormOpening::FormCloseQuery() const
{
    return Form1 == nullptr || Form1->FormCloseQuery();
}

bool TFormOpening::RequestClose()
{
    if (hasClosed) {
        return true;
    }
    if (Form1 == nullptr) {
        CloseNow();
        return true;
    }
    // Carry may reach EndProgram, which calls CloseNow and sets hasClosed, so the value returned
    // tells whether the controller let the card close.
    Form1->Carry(Form1->Controller().AskEnd(EndAsker::Window));
    return hasClosed;
}

void TFormOpening::CloseNow()
{
    if (hasClosed) {
        return;
    }
    // Set before hide, so a second call returns early and closed is emitted at most once.
    hasClosed = true;
    hide();
    emit closed();
}

void TFormOpening::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A show from the window system, such as a restore, neither redraws nor announces the scene
    // again.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TFormOpening::closeEvent(QCloseEvent* event)
{
    if (RequestClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TFormOpening::keyPressEvent(QKeyEvent* event)
{
    // Enter stays the key for Return and the keypad's Enter; any other key goes to QWidget.
    SceneKey key = SceneKey::Enter;
    switch (event->key()) {
    case Qt::Key_Escape:
        key = SceneKey::Escape;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    const QWidget* focused = focusWidget();
    // Focus anywhere but the two buttons, or on no widget, counts as FocusAt::None.
    const FocusAt focus = focused == ui->btOK ? FocusAt::Button1
        : focused == ui->btCancel             ? FocusAt::Button2
                                              : FocusAt::None;
    if (Form1 != nullptr) {
        Form1->Carry(Form1->Controller().Key(key, focus));
    }
}
