// Opens the registration window on the service's loopback stand-in (a look-up
// for the zip code 12345, a university chosen) and the login status window,
// and saves a picture of each, and of the message a submit to a plain http
// address of another machine gets, for a look under xvfb-run; not a test.
// Usage: webvoting_shots <output folder>
#include "standin.h"
#include "support/appinfo.h"
#include "support/gui/winalertpanel.h"
#include "webvoting/gui/frminstructorregistration.h"
#include "webvoting/gui/winloginstatus.h"
#include "webvoting/registrationclient.h"
#include "webvoting/webclient.h"
#include "support/programstate.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const ProgramState state;
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    QTextStream err(stderr);

    StandIn standIn;
    if (!standIn.start()) {
        err << "stand-in: " << standIn.error() << '\n';
        return 1;
    }
    QTemporaryDir course;
    AppInfo::setRootFolder(course.path());
    standIn.writeConfig(course.path(), QStringLiteral("ShowRemoteOption=\"True\""));

    WebVoting::Client client;
    Registration::ClientCalls calls(client);
    auto *window = new frmInstructorRegistration(calls);
    window->Event_Open();
    window->show();
    const auto field = [window](const char *name) { return window->findChild<QLineEdit *>(QLatin1String(name)); };
    field("txtEmailID")->setText(QStringLiteral("ada@example.edu"));
    field("txtConfirmEmail")->setText(QStringLiteral("ada@example.edu"));
    field("txtPwd")->setText(QStringLiteral("Secret1"));
    field("txtConfirmPwd")->setText(QStringLiteral("Secret1"));
    field("txtFirstName")->setText(QStringLiteral("Ada"));
    field("txtMiddleName")->setText(QStringLiteral("B"));
    field("txtLastName")->setText(QStringLiteral("Lovelace"));
    field("txtZipCode")->setText(QStringLiteral("12345"));
    window->findChild<QPushButton *>(QStringLiteral("cmdGetUniv"))->click();
    auto *list = window->findChild<QComboBox *>(QStringLiteral("cmbUnivName"));
    if (!QTest::qWaitFor([list] { return list->count() == 3; }, 10000)) {
        err << "no university list\n";
        return 1;
    }
    list->setCurrentIndex(2);
    QTest::qWait(200);
    window->grab().save(out.filePath(QStringLiteral("registration.png")));
    list->showPopup();
    QTest::qWait(300);
    window->screen()->grabWindow(0).save(out.filePath(QStringLiteral("registration-list.png")));
    list->hidePopup();

    // The password is not sent to a plain http address of another machine:
    // the message says so, and what to do.
    {
        QFile config(QDir(course.path()).filePath(QStringLiteral("Web_Voting_Config.Xml")));
        if (config.open(QIODevice::WriteOnly))
            config.write("<WebVoting><Service wsHost=\"http://192.0.2.1/service\" wsNameSpace=\"urn:x\"/></WebVoting>");
    }
    DialogUtils::WidgetPresenter presenter;
    Seam<DialogUtils::Presenter>::Scoped shown(&presenter);
    QTimer::singleShot(800, window, [window, &out] {
        window->screen()->grabWindow(0).save(out.filePath(QStringLiteral("registration-https-message.png")));
        if (QWidget *message = QApplication::activeModalWidget())
            message->close();
    });
    window->findChild<QPushButton *>(QStringLiteral("cmdSyncData"))->click();
    QTest::qWait(1500);

    winLoginStatus status;
    status.Event_Open();
    status.show();
    QTest::qWait(200);
    status.grab().save(out.filePath(QStringLiteral("loginstatus.png")));
    status.resize(800, 400);
    QTest::qWait(200);
    status.grab().save(out.filePath(QStringLiteral("loginstatus-wide.png")));
    delete window;
    return 0;
}
