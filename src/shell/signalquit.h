// The end of a session from outside: a logout or `kill` (SIGTERM, SIGHUP,
// SIGINT) takes the road of Quit without asking. The signal only writes to a
// pipe; the event loop reads it and stops the base's acceptance of votes
// (which stops and saves a running question) and asks the application to
// quit, whose close steps save the remote table. No one is there to answer a
// window on that road: a box already up closes unanswered, also one that
// holds a way out begun before the signal, and what the road has to tell
// goes to the standard error and the action log. Further signals while that
// road runs are logged and change nothing, so the votes already received are
// saved whatever comes; once the catcher has ended (the program's last steps,
// the base link's shutdown, the process's end), whatever road ended the
// windows, a signal changes nothing at all and the program ends with that
// road's status. SIGKILL stays the way to end the program at once.
#pragma once

#include <QObject>

#include <array>
#include <csignal>

class App;
class QSocketNotifier;

class SignalQuit : public QObject
{
    Q_OBJECT
public:
    // Catches the signals for as long as it lives (one instance at a time);
    // afterwards they change nothing until the process ends or another one
    // catches them.
    explicit SignalQuit(App *app, QObject *parent = nullptr);
    ~SignalQuit() override;

    static constexpr std::array<int, 3> kSignals{15, 1, 2}; // SIGTERM, SIGHUP, SIGINT

signals:
    // The quit road begins: the base is to stop accepting votes (which stops
    // and saves a running question) before the application is asked to
    // quit.
    void quitting();
    // A caught signal, after its quit road ran.
    void caught(int signalNumber);

private:
    void readSignal();

    App *m_app;
    int m_pipe[2] = {-1, -1}; // read end, write end
    QSocketNotifier *m_notifier = nullptr;
    bool m_quitting = false; // the quit road has begun
};
