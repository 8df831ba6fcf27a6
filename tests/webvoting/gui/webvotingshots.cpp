// Opens the registration window (filled through a look-up) and the login
// status window, and saves a picture of each, for a look under xvfb-run; not
// a test. Usage: webvoting_shots <output folder>
#include "fakecalls.h"
#include "webvoting/gui/frminstructorregistration.h"
#include "webvoting/gui/winloginstatus.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

    FakeCalls calls;
    calls.email = QStringLiteral("ada@example.edu");
    calls.remoteBases = true;
    auto *window = new frmInstructorRegistration(calls);
    window->Event_Open();
    window->show();
    const auto field = [window](const char *name) { return window->findChild<QLineEdit *>(QLatin1String(name)); };
    field("txtConfirmEmail")->setText(QStringLiteral("ada@example.edu"));
    field("txtPwd")->setText(QStringLiteral("Secret1"));
    field("txtConfirmPwd")->setText(QStringLiteral("Secret1"));
    field("txtFirstName")->setText(QStringLiteral("Ada"));
    field("txtMiddleName")->setText(QStringLiteral("B"));
    field("txtLastName")->setText(QStringLiteral("Lovelace"));
    field("txtZipCode")->setText(QStringLiteral("12345"));
    calls.answerDocument(QStringLiteral("<Univs><U UnivName=\"Stand-in University\"/>"
                                        "<U UnivName=\"Lakeside College &amp; &quot;Institute&quot; &lt;North&gt;\"/></Univs>"));
    window->findChild<QPushButton *>(QStringLiteral("cmdGetUniv"))->click();
    if (!QTest::qWaitFor([window] { return !window->busy(); }, 5000))
        return 1;
    window->findChild<QComboBox *>(QStringLiteral("cmbUnivName"))->setCurrentIndex(2);
    QTest::qWait(200);
    window->grab().save(out.filePath(QStringLiteral("registration.png")));

    winLoginStatus status;
    status.Event_Open();
    status.show();
    QTest::qWait(200);
    status.grab().save(out.filePath(QStringLiteral("loginstatus.png")));
    delete window;
    return 0;
}
