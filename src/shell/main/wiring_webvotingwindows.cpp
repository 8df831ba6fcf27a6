#include "shell/main/wiring.h"

#include "commandbar/frmcommand.h"
#include "session/sessionfolder.h"
#include "support/dialogutils.h"
#include "webvoting/gui/frminstructorregistration.h"
#include "webvoting/gui/winloginstatus.h"
#include "webvoting/modgeneralfunctions.h"
#include "webvoting/registrationclient.h"
#include "webvoting/webclient.h"

#include <QFileInfo>
#include <QPointer>

namespace Wiring {
namespace {

// The bar's one login status window: opened by its "Student Login Status"
// entry, prepared afresh at each opening, shown modally. Owned by the bar.
class LoginStatusOpener final : public QObject
{
public:
    explicit LoginStatusOpener(frmCommand *bar)
        : QObject(bar)
    {
        connect(bar, &frmCommand::loginStatusRequested, this, &LoginStatusOpener::open);
    }

    void open()
    {
        if (!m_window) {
            m_window = new winLoginStatus();
            m_window->setAttribute(Qt::WA_DeleteOnClose);
            m_window->setWindowModality(Qt::ApplicationModal);
            m_window->Event_Open();
        }
        m_window->show();
        m_window->raise();
    }

    ~LoginStatusOpener() override { delete m_window.data(); }

private:
    QPointer<winLoginStatus> m_window;
};

// One opening's connection to the service: a client of its own and the
// window's calls on it, ending with the window.
class RegistrationConnection final : public QObject
{
public:
    WebVoting::Client client{this};
    Registration::ClientCalls calls{client};
};

} // namespace

frmInstructorRegistration *openInstructorRegistration(QWidget *settingsWindow)
{
    if (modGeneralFunctions::webState().strCurrentCourseName.trimmed().isEmpty())
        return nullptr;
    const QString configFile = SessionFolder::filePath(QStringLiteral("config.csv"));
    if (!QFileInfo(configFile).isFile()) {
        DialogUtils::ShowMessage(QStringLiteral("Set Preferences"), QStringLiteral("Set Preferences"), settingsWindow,
                                 QStringLiteral("Before enabling your Nimbra please set the preferences for your course"));
        return nullptr;
    }
    auto *connection = new RegistrationConnection();
    frmInstructorRegistration *window =
        frmInstructorRegistration::openForCourse(connection->calls, configFile, nullptr);
    connection->setParent(window);
    if (settingsWindow) {
        QPointer<QWidget> opener(settingsWindow);
        settingsWindow->hide();
        QObject::connect(window, &QDialog::finished, settingsWindow, [opener] {
            if (opener)
                opener->show();
        });
    }
    return window;
}

void connectBarToWebVoting(frmCommand *bar)
{
    new LoginStatusOpener(bar);
}

} // namespace Wiring
