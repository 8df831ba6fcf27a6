#include "shell/signalquit.h"

#include "shell/app.h"
#include "shell/guard.h"
#include "support/dialogutils.h"
#include "support/logfileutils.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The one value kept outside the program state, by necessity: a signal
// handler is a plain function that may run at any instant on any thread, and
// can reach nothing but a static it may read without a lock. It is the write
// end of the live SignalQuit's pipe (-1 when none), and the count of handlers
// that may be writing to it now, so that the pipe is closed only once none
// is (its number could otherwise be another file's by the time one writes).
std::atomic<int> g_signalPipe{-1};
std::atomic<int> g_writing{0};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

void onSignal(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Only async-signal-safe calls here; a full pipe drops the byte, and one
    // byte already waiting is enough. With no catcher alive any more the
    // program is ending: the signal changes nothing.
    g_writing.fetch_add(1);
    const int fd = g_signalPipe.load();
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    g_writing.fetch_sub(1);
    errno = savedErrno;
}

} // namespace

static_assert(SIGTERM == 15 && SIGHUP == 1 && SIGINT == 2);

SignalQuit::SignalQuit(App *app, QObject *parent)
    : QObject(parent)
    , m_app(app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_pipe) != 0) {
        LogFileUtils::LogAction(QStringLiteral("Signals not caught: no socket pair"));
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    g_signalPipe = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalQuit::readSignal);
    for (const int number : kSignals) {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // The handler stays for every later signal: one that ended the
        // process the default way while the quit road runs would lose the
        // votes it is saving.
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
}

SignalQuit::~SignalQuit()
{
    if (m_pipe[0] < 0)
        return;
    // The handler is not given back: this ends only as the program's windows
    // have ended, whichever way out they took, and what follows (the base
    // link's shutdown, for seconds, and the process's end) is still the
    // first road's; a signal then ending the process the default way would
    // end it with that signal's status instead. The handler writes nowhere
    // from now on, so such a signal changes nothing, and a later catcher
    // (as in the tests) takes its place unchanged. A handler, unlike an
    // ignored signal, is not handed on to the programs a script starts.
    g_signalPipe = -1;
    while (g_writing.load() != 0)
        std::this_thread::yield();
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void SignalQuit::readSignal()
{
    unsigned char byte = 0;
    // Signals that came while the road ran (its waits for the base) wait in
    // the pipe together; each is read and logged.
    while (::read(m_pipe[0], &byte, 1) == 1) {
        const int number = byte;
        if (m_quitting) {
            LogFileUtils::LogAction(
                QStringLiteral("Signal %1 while quitting: ignored, the session is saved first").arg(number));
            continue;
        }
        m_quitting = true;
        LogFileUtils::LogAction(QStringLiteral("Quit on signal %1").arg(number));
        // A logout or shutdown waits for no one: what the road has to tell
        // (a save that failed) goes to the standard error and the action
        // log, and the program ends instead of waiting for a press. A box
        // already up closes unanswered, whichever road it holds: this one's,
        // or a way out already under way (Exit, the lost-base alert's Quit),
        // whose close steps then go on to their end.
        DialogUtils::setUnattended();
        Guard::run([this] {
            emit quitting();
            if (m_app)
                m_app->quit();
        });
        emit caught(number);
    }
}
