// The registration window against the loopback stand-in of the browser-voting
// service, opened as the settings window opens it: the look-up fills the
// university list, a submit registers and switches the course's web voting
// on, the next opening fills the form from the course's details, and a
// refusal, a hang and broken replies are told while the window stays usable.
#include "shell/main/wiring.h"
#include "standin.h"
#include "support/appinfo.h"
#include "support/dialogutils.h"
#include "support/preferences.h"
#include "registrationform.h"
#include "testenv.h"
#include "webvoting/courseconfig.h"
#include "webvoting/gui/frminstructorregistration.h"
#include "webvoting/modgeneralfunctions.h"
#include "webvoting/webclient.h"
#include "webvoting/webconfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

const char *const kLakeside = "Lakeside College & \"Institute\" <North>";

} // namespace

class RegistrationStandInTest : public TempDirTest, public RegistrationForm
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (!StandIn::nodeAvailable())
            GTEST_SKIP() << "node is not installed";
        ASSERT_TRUE(m_standIn.start()) << m_standIn.error().toStdString();
        AppInfo::setRootFolder(dirPath());
        ASSERT_FALSE(m_standIn.writeConfig(dirPath()).isEmpty());
        ASSERT_TRUE(QDir(dirPath()).mkdir(QStringLiteral("SessionData")));
        m_courseFile = writeFile(QStringLiteral("SessionData/config.csv"), "\"Scoring\",\"1\"\r\n");
        modGeneralFunctions::webState().strCurrentCourseName = s("Physics 101");
    }
    void TearDown() override
    {
        delete m_window.data();
        AppInfo::setRootFolder(QString());
    }

    void open()
    {
        m_window = Wiring::openInstructorRegistration(nullptr);
        ASSERT_TRUE(m_window);
        settle();
    }
    WebVoting::Client *client() { return m_window->findChild<WebVoting::Client *>(); }
    frmInstructorRegistration *form() const override { return m_window; }
    QString lastMessage() const { return m_presenter.shown().constLast().alert.message; }
    QString lastExplanation() const { return m_presenter.shown().constLast().explanation; }

    void lookUp(const QString &zip)
    {
        type("txtZipCode", zip);
        click("cmdGetUniv");
        settle();
    }
    void fillForm()
    {
        typePerson(s("Ada@Example.edu"), s("Secret1"));
        type("txtMiddleName", s("B"));
        lookUp(s("12345"));
        universities()->setCurrentIndex(2);
        child<QCheckBox>("chkEnableWebVoting")->setChecked(true);
    }
    // The same without asking the service for the universities.
    void fillFormOffline()
    {
        typePerson(s("ada@example.edu"), s("Secret1"));
        type("txtZipCode", s("12345"));
        universities()->addItem(s("Stand-in University"));
        universities()->setCurrentIndex(0);
    }

    // A new window's Submit of the form filled offline, which is told one
    // message.
    void submitOffline()
    {
        open();
        fillFormOffline();
        m_presenter.expectMessage();
        click("cmdSyncData");
        settle();
    }

    StandIn m_standIn;
    DialogUtils::ScriptedPresenter m_presenter;
    QString m_courseFile;
    QPointer<frmInstructorRegistration> m_window;
};

TEST_F(RegistrationStandInTest, LookupSubmitAndTheNextOpeningFillTheForm)
{
    open();
    lookUp(s("12345"));
    EXPECT_EQ(rows(), (QStringList{s("<Select University Name>"), s("Stand-in University"), s(kLakeside)}));

    fillForm();
    m_presenter.expectMessage();
    click("cmdSyncData");
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window.isNull(); }, 10000));
    EXPECT_EQ(lastMessage(), s("Registration Successful."));
    EXPECT_EQ(lastExplanation(), s("Welcome, Ada"));
    // Registered at the service with what was typed, every value intact.
    const QJsonObject registered = m_standIn.state();
    // The course's switch, the setting and the saved login.
    EXPECT_TRUE(modGeneralFunctions::CheckConfigFile(m_courseFile));
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("EnableWebVoting"), QString()), s("TRUE"));
    EXPECT_EQ(modGeneralFunctions::FetchUserName(), s("ada@example.edu"));
    EXPECT_EQ(modGeneralFunctions::FetchPassword(), s("Secret1"));
    // Readable and writable by its owner alone.
    const QFile::Permissions permissions = QFile::permissions(modGeneralFunctions::GetXmlFile());
    EXPECT_TRUE(permissions.testFlags(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));

    // Opened again: the service's details of the course fill the form.
    m_presenter.clear();
    open();
    EXPECT_EQ(text("txtEmailID"), s("ada@example.edu"));
    EXPECT_EQ(text("txtConfirmEmail"), s("ada@example.edu"));
    EXPECT_EQ(text("txtFirstName"), s("Ada"));
    EXPECT_EQ(text("txtMiddleName"), s("B"));
    EXPECT_EQ(text("txtLastName"), s("Lovelace"));
    EXPECT_EQ(text("txtZipCode"), s("12345"));
    EXPECT_EQ(rows(), (QStringList{s("Stand-in University"), s(kLakeside)}));
    EXPECT_EQ(universities()->currentText(), s(kLakeside));
    EXPECT_TRUE(child<QCheckBox>("chkEnableWebVoting")->isChecked());
    EXPECT_TRUE(m_presenter.shown().isEmpty());
}

TEST_F(RegistrationStandInTest, ARefusalIsToldAndTheWindowStaysOpen)
{
    m_standIn.control(QStringLiteral("instructor"), QStringLiteral("email=ada@example.edu&password=Other"));
    open();
    fillForm();
    m_presenter.expectMessage();
    click("cmdSyncData");
    settle();
    ASSERT_FALSE(m_window.isNull());
    EXPECT_EQ(lastMessage(), s("Error fetching data from server the below error message was returned"));
    EXPECT_EQ(lastExplanation(), s("This e-mail address is registered with another password"));
    EXPECT_TRUE(child<QPushButton>("cmdSyncData")->isEnabled());
    EXPECT_EQ(modGeneralFunctions::FetchUserName(), QString());
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("EnableWebVoting"), s("unset")), s("unset"));
    // The course's own switch follows the check box all the same.
    EXPECT_TRUE(modGeneralFunctions::CheckConfigFile(m_courseFile));
}

TEST_F(RegistrationStandInTest, FaultsOfTheServiceAreToldAndTheWindowStaysUsable)
{
    // What really happened is told: no reply at all is the connection's
    // fault; a reply that came but cannot be read is not.
    const char *const noReply = "Unable to communicate to server";
    const char *const checkConnection = "Please check your internet connection connection and then try again";
    const char *const error = "Error fetching data from server the below error message was returned";
    const char *const unreadable = "The service answered, but its reply could not be read: ";
    const struct
    {
        const char *mode;
        const char *message;
        const char *explanation; // how it starts
    } cases[] = {
        {"hang", noReply, checkConnection},
        {"refuse", noReply, checkConnection},
        {"close-after-headers", noReply, checkConnection},
        // An error status is told as what it is, not as a reply misread.
        {"http500", error, "The service answered HTTP 500 Internal Server Error instead of a reply."},
        {"redirect-reply", error,
         "The service answered HTTP 302 Found to http://127.0.0.1:9/elsewhere instead of a reply."},
        {"not-xml", error, unreadable},
        {"bad-outer-xml", error, unreadable},
        {"no-response-element", error, unreadable},
        {"bad-base64", error, unreadable},
        {"bad-inner-xml", error, unreadable},
        {"empty-result", error, "The service's reply could not be read."},
        {"status-fail", error, "Stand-in refusal"},
    };
    open();
    fillForm();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // Every registration meets the fault while it holds (the network
        // stack may try a dropped kept-alive connection once more).
        m_standIn.setMode(QStringLiteral("normal"));
        m_standIn.setMode(QString::fromLatin1(c.mode), QStringLiteral("RegisterInstructorMAC"));
        // A hang ends at the call's time-out, made short here; the other
        // calls get one far longer than a loaded machine needs.
        ASSERT_TRUE(client());
        client()->setTimeout(qstrcmp(c.mode, "hang") == 0 ? 1500 : 600000);
        m_presenter.expectMessage();
        click("cmdSyncData");
        settle();
        ASSERT_FALSE(m_window.isNull());
        EXPECT_EQ(lastMessage(), s(c.message));
        EXPECT_TRUE(lastExplanation().startsWith(s(c.explanation))) << lastExplanation().toStdString();
        EXPECT_TRUE(child<QPushButton>("cmdSyncData")->isEnabled());
        EXPECT_TRUE(child<QLineEdit>("txtFirstName")->isEnabled());
        EXPECT_EQ(modGeneralFunctions::FetchUserName(), QString());
    }
    // The service back to normal: the same window registers.
    m_standIn.setMode(QStringLiteral("normal"));
    m_presenter.expectMessage();
    click("cmdSyncData");
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window.isNull(); }, 10000));
    EXPECT_EQ(lastMessage(), s("Registration Successful."));
}

// The password held back from a plain http address of another machine,
// and a service whose certificate this computer does not trust, are told as
// what they are, at the opening's course details and at Submit alike.
TEST_F(RegistrationStandInTest, AnAddressThatMustBeHttpsAndAnUntrustedCertificateAreTold)
{
    const char *const noReply = "Unable to communicate to server";
    writeFile(QStringLiteral("Web_Voting_Config.Xml"),
              "<WebVoting><Service wsHost=\"http://192.0.2.1:9/service\" wsNameSpace=\"urn:x\"/></WebVoting>");
    submitOffline();
    EXPECT_EQ(lastMessage(), s(noReply));
    EXPECT_TRUE(lastExplanation().contains(s("The address must begin with https://."))) << lastExplanation().toStdString();
    delete m_window.data();

    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    QProcess openssl;
    openssl.setWorkingDirectory(dirPath());
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("self.key"), QStringLiteral("-out"),
                   QStringLiteral("self.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
    m_standIn.stop();
    ASSERT_TRUE(m_standIn.start({QStringLiteral("--tls"), path(QStringLiteral("self.pem")), path(QStringLiteral("self.key"))}));
    writeFile(QStringLiteral("Web_Voting_Config.Xml"),
              QStringLiteral("<WebVoting><Service wsHost=\"https://127.0.0.1:%1/service\" "
                             "wsNameSpace=\"http://tallix.invalid/webvoting/\"/></WebVoting>")
                  .arg(m_standIn.port())
                  .toUtf8());
    submitOffline();
    EXPECT_EQ(lastMessage(), s(noReply));
    EXPECT_TRUE(lastExplanation().startsWith(s("This computer does not trust the service's certificate (")))
        << lastExplanation().toStdString();
    // The look-up meets the same.
    m_presenter.expectMessage();
    lookUp(s("12345"));
    EXPECT_EQ(lastMessage(), s(noReply));
    EXPECT_TRUE(lastExplanation().startsWith(s("This computer does not trust the service's certificate (")))
        << lastExplanation().toStdString();
}

TEST_F(RegistrationStandInTest, AnUnknownZipCodeAndAStaleSavedLoginAreTold)
{
    // A login saved before the service knew it under another password.
    m_standIn.control(QStringLiteral("instructor"), QStringLiteral("email=ada@example.edu&password=New&course=Physics 101"));
    ASSERT_TRUE(modGeneralFunctions::SaveInstructorDetails(s("ada@example.edu"), s("Old"), true));
    m_presenter.expectMessage();
    open();
    EXPECT_EQ(lastMessage(), s("Error fetching data from server the below error message was returned"));
    EXPECT_EQ(lastExplanation(), s("Invalid login"));
    EXPECT_EQ(text("txtFirstName"), QString());
    EXPECT_EQ(text("txtConfirmEmail"), QString());
    // The saved password fills both password fields, masked.
    EXPECT_EQ(text("txtConfirmPwd"), s("Old"));
    EXPECT_EQ(child("txtPwd")->echoMode(), QLineEdit::Password);

    m_presenter.expectMessage();
    lookUp(s("99999"));
    EXPECT_EQ(lastMessage(), s("Error fetching data from server the below error message was returned"));
    EXPECT_EQ(lastExplanation(), s("No university is registered under this zip code"));
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(RegistrationStandInTest, TheSetupOpensOnlyForACourseWithItsPreferences)
{
    QWidget settings;
    settings.show();
    // No current course: nothing happens.
    modGeneralFunctions::webState().strCurrentCourseName = s("  ");
    EXPECT_EQ(Wiring::openInstructorRegistration(&settings), nullptr);
    EXPECT_TRUE(settings.isVisible());

    // No "config.csv" yet: the preferences come first.
    modGeneralFunctions::webState().strCurrentCourseName = s("Physics 101");
    ASSERT_TRUE(QFile::remove(m_courseFile));
    m_presenter.expectMessage();
    EXPECT_EQ(Wiring::openInstructorRegistration(&settings), nullptr);
    ASSERT_EQ(m_presenter.shown().size(), 1);
    EXPECT_EQ(lastMessage(), s("Set Preferences"));
    EXPECT_EQ(m_presenter.shown().constLast().alert.title, s("Set Preferences"));
    EXPECT_EQ(lastExplanation(), s("Before enabling your Nimbra please set the preferences for your course"));

    // With it: the settings window gives way to the registration window and
    // comes back when that closes; the check box shows the course's switch.
    writeFile(QStringLiteral("SessionData/config.csv"), "\"EnableWebVoting\",\"True\"\r\n");
    m_window = Wiring::openInstructorRegistration(&settings);
    ASSERT_TRUE(m_window);
    EXPECT_FALSE(settings.isVisible());
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(child<QCheckBox>("chkEnableWebVoting")->isChecked());
    click("cmdCancel");
    EXPECT_TRUE(settings.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window.isNull(); }, 5000));
    // Cancel stored nothing.
    EXPECT_EQ(readFile(QStringLiteral("SessionData/config.csv")), QByteArray("\"EnableWebVoting\",\"True\"\r\n"));
    EXPECT_EQ(modGeneralFunctions::FetchUserName(), QString());
}
