/*
 * Keeps the run's one App in the program state, so windows reach it through instance() while that
 * state exists. Closing and the unhandled-error report each run only once, guarded by flags. The
 * error path logs the error, shows the box, saves a session that holds polls, and then asks to
 * quit. quit() acts on the first request alone, emitting quitting before the quitter runs.
 */
#include "shell/app.h"

#include "session/currentsession.h"
#include "session/lecture.h"
#include "session/remotetranslation.h"
#include "support/logfileutils.h"
#include "support/appinfo.h"
#include "support/checked.h"
#include "support/dialogutils.h"
#include "support/eventscripts.h"
#include "support/gui/winalertpanel.h"
#include "support/gui/resources.h"
#include "support/programstate.h"
#include "uikit/modhelp.h"

#include <QApplication>
#include <QIcon>

namespace {

// The run's App, which every window reaches.
struct TheApp
{
    App *app = nullptr;
};

// The constructor reaches this slot directly, while instance() and the destructor check
// ProgramState::exists() before reaching it.
TheApp &registered()
{
    return ProgramState::current().part<TheApp>();
}

} // namespace

App::App(QObject *parent)
    : QObject(parent)
{
    registered().app = this;
    // By default, quitting ends the event loop with status 0; setQuitter replaces this.
    m_quitter = [] { QCoreApplication::exit(0); };
}

App::~App()
{
    // A later App may have registered itself since, so only this object's own registration is
    // cleared.
    if (ProgramState::exists() && registered().app == this)
        registered().app = nullptr;
}

App *App::instance()
{
    return ProgramState::exists() ? registered().app : nullptr;
}

QString App::helpFolder() const
{
    return modHelp::helpFolder();
}

void App::setHelpFolder(const QString &folder)
{
    modHelp::setHelpFolder(folder);
}

void App::Event_Open(const QString &rootFolder)
{
    const QPixmap icon = Resources::ThemePicture(QString(), QStringLiteral("base"));
    // Without a theme picture, the default alert and window icons stay.
    if (!icon.isNull()) {
        DialogUtils::setAlertIcon(icon);
        QApplication::setWindowIcon(QIcon(icon));
    }
    m_rootFolder = rootFolder;
    AppInfo::setRootFolder(rootFolder);
    LogFileUtils::LogAction(QStringLiteral("Course folder ") + rootFolder);
}

void App::Event_Close()
{
    // Several roads lead here; the flag keeps SessionStop and the remote save to a single run.
    if (m_closed)
        return;
    m_closed = true;
    EventScripts::TriggeredEvent(QStringLiteral("SessionStop"), {}, 0);
    RemoteTranslation::saveRemotes();
}

QString App::unhandledErrorMessage(const QString &kindName)
{
    return QStringLiteral("An unexpected error occurred : ") + kindName + QStringLiteral("\n\n")
        + QStringLiteral("This application will now quit but will attempt to save the current session before closing.")
        + QStringLiteral("\n\n") + QStringLiteral("To help improve Tallix for everyone this error should be reported.");
}

bool App::Event_UnhandledException(const std::exception *error)
{
    if (m_handledException)
        return false;
    // Set before any step below, so a second unhandled error, even one raised during this report,
    // returns at once.
    m_handledException = true;

    const QString name = error ? Checked::errorName(*error) : QString();
    LogFileUtils::LogAction(QStringLiteral("Unhandled error ") + (name.isEmpty() ? QStringLiteral("(other)") : name)
                            + QStringLiteral(": ") + (error ? QString::fromLocal8Bit(error->what()) : QString()));
    // A failure inside the report is not reported again; it must not keep
    // the session from being saved or the program from quitting.
    try {
        DialogUtils::FErrBox(unhandledErrorMessage(name), nullptr);
    } catch (...) {
        LogFileUtils::LogAction(QStringLiteral("The error box failed"));
    }
    try {
        // A session without polls has nothing to keep, and saving it would
        // write a file named after its still empty ID.
        const auto session = Voting::CurrentSession(true);
        if (session && session->pollCount() > 0)
            session->save(QString(), QString());
    } catch (...) {
        LogFileUtils::LogAction(QStringLiteral("Saving the session after an unhandled error failed"));
    }
    // Reached even when the box or the save failed, since both failures are caught above.
    quit();
    return false;
}

void App::quit()
{
    if (m_quitRequested)
        return;
    m_quitRequested = true;
    LogFileUtils::LogAction(QStringLiteral("Quit"));
    // Listeners hear this before the quitter ends the loop.
    emit quitting();
    if (m_quitter)
        m_quitter();
}
