#pragma once
#include <QObject>

class QSocketNotifier;

// Turns the session's end, Ctrl+C and Ctrl+\ (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT), and every other signal whose default would end the process
// (EndingSignals), into a close request on the user-interface thread, so
// that the program then ends the orderly way, or refuses while firmware is
// written.
class TerminationWatch : public QObject {
    Q_OBJECT
public:
    // Holds those signals back in every thread started from now on;
    // call before any thread exists. False when it could not be done.
    static bool BlockSignals();
    // The window's stops from the terminal that started it (Ctrl+Z,
    // SIGTSTP, SIGTTIN, SIGTTOU) held back the same way, so that a stop in
    // the middle of a write is refused (stopRequested), and output to the
    // terminal never stops the program.
    static bool BlockStops();

    explicit TerminationWatch(QObject* parent = nullptr);
    ~TerminationWatch() override;
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

signals:
    void requested();
    // A stop from the terminal came (only where BlockStops held it back).
    void stopRequested();

private:
    void Drain();
    void DrainStops();

    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    int stopFd = -1;
    QSocketNotifier* stopNotifier = nullptr;
};
