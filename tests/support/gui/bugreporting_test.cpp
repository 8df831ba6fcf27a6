#include "fifoprobe.h"
#include "support/logfileutils.h"
#include "support/appinfo.h"
#include "support/dialogutils.h"
#include "support/gui/bugreporting.h"
#include "support/gui/systemopener.h"
#include "support/preferences.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace BugReporting;

namespace {

// The links handed to the system, as their encoded text.
class RecordingOpener final : public SystemOpener
{
public:
    explicit RecordingOpener(QStringList &opened)
        : m_opened(opened)
    {
    }
    void openUrl(const QUrl &url) override { m_opened.append(QString::fromLatin1(url.toEncoded())); }

private:
    QStringList &m_opened;
    Seam<SystemOpener>::Scoped m_installed{this};
};

class ErrorReportTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        AppInfo::setRootFolder(dirPath());
        AppInfo::setExecutableFile(dirPath() + QStringLiteral("/bin/tallix"));
    }
    QString reportsFile() const { return QString::fromUtf8(readFile(QStringLiteral("SessionData/BugReports.txt"))); }
    bool reportsFileExists() const { return QFileInfo::exists(path(QStringLiteral("SessionData/BugReports.txt"))); }

    DialogUtils::ScriptedPresenter m_presenter;
    QStringList m_opened;
    RecordingOpener m_opener{m_opened};
};

// The decoded subject and body of a mailto link.
QPair<QString, QString> mailParts(const QString &link)
{
    const qsizetype q = link.indexOf(QLatin1Char('?'));
    const QStringList pairs = link.mid(q + 1).split(QLatin1Char('&'));
    QString subject, body;
    for (const QString &pair : pairs) {
        const QString value = QUrl::fromPercentEncoding(pair.section(QLatin1Char('='), 1).toLatin1());
        if (pair.startsWith(QLatin1StringView("subject=")))
            subject = value;
        else if (pair.startsWith(QLatin1StringView("body=")))
            body = value;
    }
    return {subject, body};
}

} // namespace

TEST_F(ErrorReportTest, OKBuildsNothing)
{
    m_presenter.queueAnswer(1);
    runErrorBox(QStringLiteral("Boom"), nullptr);
    ASSERT_EQ(m_presenter.shown().size(), 1);
    const DialogUtils::AlertRequest &alert = m_presenter.shown().at(0).alert;
    EXPECT_EQ(alert.title, QString());
    EXPECT_EQ(alert.message, QStringLiteral("Boom"));
    EXPECT_EQ(alert.button1, QStringLiteral("OK"));
    EXPECT_EQ(alert.button2, QStringLiteral("Send Report"));
    EXPECT_EQ(alert.button3, QStringLiteral("Save Report"));
    EXPECT_FALSE(alert.sheet);
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_FALSE(reportsFileExists());
}

TEST_F(ErrorReportTest, SaveAppendsOneEntryPerReport)
{
    LogFileUtils::LogAction(QStringLiteral("Opened the command bar"));
    Preferences::PrefsSetValue(QStringLiteral("CourseName"), QStringLiteral("Biology 101"));
    const QString message = QStringLiteral("Nil object\nin frmCommand.clkPlay_Action");
    m_presenter.queueAnswer(3);
    runErrorBox(message, nullptr);
    m_presenter.queueAnswer(3);
    runErrorBox(QStringLiteral("Second"), nullptr);
    EXPECT_TRUE(m_opened.isEmpty());

    const QString file = reportsFile();
    const QStringList entries = file.split(QStringLiteral("*****     tallix Bug Report"), Qt::SkipEmptyParts);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(file.startsWith(QStringLiteral("*****     tallix Bug Report     *****     ")));
    const QRegularExpression head(QStringLiteral(
        "^     \\*\\*\\*\\*\\*     \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d     \\*\\*\\*\\*\\*     \n"
        "Application:\n    tallix\n\n"
        "Version:\n    \\d+\\.\\d+\\.\\d+\\.\\d+ \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\)\n\n"
        "Stack Trace:\n    "));
    for (const QString &entry : entries)
        EXPECT_TRUE(head.match(entry).hasMatch()) << entry.left(300).toStdString();

    // The report text follows the header: actions, the message unchanged,
    // then the settings as key/value lines.
    const QString first = entries.at(0);
    const qsizetype report = first.indexOf(QStringLiteral("\n\n\nRecent Actions:\n    "));
    ASSERT_GT(report, 0);
    EXPECT_TRUE(first.contains(QStringLiteral(" Opened the command bar\n\nMessage Text:\n") + message
                               + QStringLiteral("\n\nSettings:\n")));
    EXPECT_TRUE(first.endsWith(QStringLiteral("\"CourseName\",\"Biology 101\"\r\n")));
}

TEST_F(ErrorReportTest, SendOpensTheMailAndSaves)
{
    for (int answer : {2, 0}) { // "Send Report"; closed without a button saves only
        SCOPED_TRACE(answer);
        m_opened.clear();
        m_presenter.queueAnswer(answer);
        runErrorBox(QStringLiteral("Bad cast"), nullptr);
        EXPECT_EQ(m_opened.size(), answer == 2 ? 1 : 0);
    }
    EXPECT_EQ(reportsFile().count(QStringLiteral("*****     tallix Bug Report     *****")), 2);

    m_opened.clear();
    m_presenter.queueAnswer(2);
    runErrorBox(QStringLiteral("Bad cast"), nullptr);
    ASSERT_EQ(m_opened.size(), 1);
    const QString link = m_opened.at(0);
    EXPECT_TRUE(link.startsWith(QStringLiteral("mailto:") + supportAddress() + QStringLiteral("?subject=")));
    const auto [subject, body] = mailParts(link);
    EXPECT_EQ(subject, QStringLiteral("tallix Bug Report"));
    EXPECT_TRUE(body.startsWith(
        QStringLiteral("\n\n^^^^^^^^^^^^ IF POSSIBLE PLEASE DESCRIBE WHAT YOU WERE DOING BEFORE THE ERROR OCCURRED "
                       "^^^^^^^^^^^^^\n\nApplication:\n    tallix\n\nVersion:\n    ")));
    EXPECT_TRUE(body.contains(QStringLiteral("\n\n\n\nRecent Actions:\n    ")));
    EXPECT_TRUE(body.contains(QStringLiteral("Message Text:\nBad cast\n\nSettings:\n")));
}

TEST_F(ErrorReportTest, SheetWhenAParentIsGiven)
{
    QObject parent;
    m_presenter.queueAnswer(1);
    runErrorBox(QStringLiteral("Boom"), &parent);
    ASSERT_EQ(m_presenter.shown().size(), 1);
    EXPECT_TRUE(m_presenter.shown().at(0).alert.sheet);
    EXPECT_EQ(m_presenter.shown().at(0).alert.parent, &parent);
}

TEST_F(ErrorReportTest, SecretsAreMaskedAndTheRestKept)
{
    Preferences::PrefsSetValue(QStringLiteral("CourseName"), QStringLiteral("Chem"));
    Preferences::PrefsSetValue(QStringLiteral("WebCode"), QStringLiteral("s3cr3t-code"));
    Preferences::PrefsSetValue(QStringLiteral("ProxyPassword"), QStringLiteral("hunter2"));
    Preferences::PrefsSetValue(QStringLiteral("password"), 123456);
    Preferences::PrefsSetValue(QStringLiteral("EmptyPASSWORD"), QString());
    Preferences::PrefsSetValue(QStringLiteral("Timer"), QStringLiteral("01:00"));
    const QString text = reportText(QStringLiteral("Oops"));
    for (const char *secret : {"s3cr3t-code", "hunter2", "123456"})
        EXPECT_FALSE(text.contains(QLatin1StringView(secret))) << secret;
    EXPECT_TRUE(text.contains(QStringLiteral("\"WebCode\",\"********\"\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"ProxyPassword\",\"********\"\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"CourseName\",\"Chem\"\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"Timer\",\"01:00\"\r\n")));
    // The settings table itself is untouched.
    EXPECT_EQ(Preferences::PrefsText(QStringLiteral("WebCode"), QString()), QStringLiteral("s3cr3t-code"));

    struct Case
    {
        const char *key;
        bool secret;
    } keys[] = {{"WebCode", true},    {"webcode", true},     {"AdminPassword", true}, {"PASSWORDS", true},
                {"Pass", true},       {"AuthPwd", true},     {"Pwd", true},           {"ApiToken", true},
                {"ClientSecret", true}, {"MapsApiKey", true}, {"WebCodes", false},    {"CourseName", false},
                {"Timer", false},     {"Api_Key", false},    {"SecurityCode", true}, {"securitycode", true}};
    for (const Case &c : keys)
        EXPECT_EQ(isSecretKey(QString::fromLatin1(c.key)), c.secret) << c.key;
}

TEST_F(ErrorReportTest, SecretsAreMaskedWhereverTheyAppear)
{
    Preferences::PrefsSetValue(QStringLiteral("WebCode"), QStringLiteral("K7-webcode-42"));
    Preferences::PrefsSetValue(QStringLiteral("AuthPwd"), QStringLiteral("pw-9876"));
    Preferences::PrefsSetValue(QStringLiteral("Pwd"), QStringLiteral("abcd1234"));
    Preferences::PrefsSetValue(QStringLiteral("ApiToken"), QStringLiteral("tok_5555_x"));
    Preferences::PrefsSetValue(QStringLiteral("UsePassword"), true);
    Preferences::PrefsSetValue(QStringLiteral("PIN"), QStringLiteral("77"));
    Preferences::PrefsSetValue(QStringLiteral("ServiceURL"), QStringLiteral("https://anne:Hunter22@vote.example.edu/api"));
    LogFileUtils::LogAction(QStringLiteral("Registered with code K7-webcode-42 at ftp://bob:pw@files.example.edu/x"));
    LogFileUtils::LogAction(QStringLiteral("Token tok_5555_x refused; then True"));
    const QString text = reportText(QStringLiteral("Login abcd1234 failed for http://carl@host.example/ (pw-9876)"));

    for (const char *secret : {"K7-webcode-42", "pw-9876", "abcd1234", "tok_5555_x", "anne", "Hunter22", "bob:pw", "carl"})
        EXPECT_FALSE(text.contains(QLatin1StringView(secret))) << secret;
    EXPECT_TRUE(text.contains(QStringLiteral("Registered with code ******** at ftp://********@files.example.edu/x")));
    EXPECT_TRUE(text.contains(QStringLiteral("Login ******** failed for http://********@host.example/ (********)")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"ServiceURL\",\"https://********@vote.example.edu/api\"\r\n")));
    // A switch and a value of a few characters are hidden in their own entry
    // only, so the rest of the report stays readable.
    EXPECT_TRUE(text.contains(QStringLiteral("\"UsePassword\",\"********\"\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("; then True")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"PIN\",\"77\"\r\n")));

    // The file and the mail carry the same masked text.
    m_presenter.queueAnswer(2);
    runErrorBox(QStringLiteral("code K7-webcode-42"), nullptr);
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_FALSE(mailParts(m_opened.at(0)).second.contains(QStringLiteral("K7-webcode-42")));
    EXPECT_FALSE(reportsFile().contains(QStringLiteral("K7-webcode-42")));
    EXPECT_FALSE(reportsFile().contains(QStringLiteral("Hunter22")));
}

// A secret in a URL's query (a service address holding the web code, a
// logged request) is masked like the scripts' log masks it: every value,
// keys kept, in the file and in the mail.
TEST_F(ErrorReportTest, QueryValuesOfURLsAreMasked)
{
    Preferences::PrefsSetValue(QStringLiteral("ServiceURL"),
                               QStringLiteral("https://vote.example.edu/api?webcode=wc-1111&token=tk-2222#top"));
    Preferences::PrefsSetValue(QStringLiteral("SecurityCode"), QStringLiteral("sc-3333"));
    LogFileUtils::LogAction(QStringLiteral("Fetched http://h.example/p?id=42&flag&key=k-4444 and ftp://f.example/x?a=b"));
    const QString text = reportText(QStringLiteral("Failed at https://h.example/q?session=se-5555."));
    for (const char *secret : {"wc-1111", "tk-2222", "sc-3333", "k-4444", "se-5555", "=42", "=b"})
        EXPECT_FALSE(text.contains(QLatin1StringView(secret))) << secret;
    EXPECT_TRUE(text.contains(
        QStringLiteral("\"ServiceURL\",\"https://vote.example.edu/api?webcode=********&token=********#top\"\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"SecurityCode\",\"********\"\r\n")));
    EXPECT_TRUE(text.contains(
        QStringLiteral("Fetched http://h.example/p?id=********&********&key=******** and ftp://f.example/x?a=********")));
    EXPECT_TRUE(text.contains(QStringLiteral("Failed at https://h.example/q?session=********")));
    // Text that is no URL keeps its question marks and equals signs.
    EXPECT_EQ(maskSecrets(QStringLiteral("Why? a=b"), {}), QStringLiteral("Why? a=b"));

    m_presenter.queueAnswer(2);
    runErrorBox(QStringLiteral("Boom"), nullptr);
    ASSERT_EQ(m_opened.size(), 1);
    for (const char *secret : {"wc-1111", "tk-2222", "sc-3333", "k-4444"}) {
        EXPECT_FALSE(mailParts(m_opened.at(0)).second.contains(QLatin1StringView(secret))) << secret;
        EXPECT_FALSE(reportsFile().contains(QLatin1StringView(secret))) << secret;
    }
}

// Where an address's query or fragment ends in running text is a guess; a
// secret must not be on the wrong side of it. A value runs on past a quote,
// a bracket or a blank when more of the query follows on the line.
TEST_F(ErrorReportTest, EverySecretOfAnAddressIsMasked)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"GET https://h.example/s?q=O'Brien&token=tk-1", "GET https://h.example/s?q=********&token=********"},
        {"GET https://h.example/s?q=\"x\"&token=tk-2 done", "GET https://h.example/s?q=********&token=******** done"},
        {"GET http://h.example/s?q=<b>&token=tk-3 done", "GET http://h.example/s?q=********&token=******** done"},
        {"GET http://h.example/s?q=Ann Lee&token=tk-4 done", "GET http://h.example/s?q=********&token=******** done"},
        {"from www.example.org/?token=tk-5 at 10:00", "from www.example.org/?token=******** at 10:00"},
        {"(example.org?token=tk-6)", "(example.org?token=********"},
        {"localhost:8080/cb?code=tk-7&x", "localhost:8080/cb?code=********&********"},
        {"/cgi/vote?session=tk-8", "/cgi/vote?session=********"},
        {"https://app.example/cb#access_token=tk-9&state=O'Brien&expires_in=60 ok",
         "https://app.example/cb#access_token=********&state=********&expires_in=******** ok"},
        {"app.example/cb?a=tk-10#id_token=tk-11", "app.example/cb?a=********#id_token=********"},
        // What is no address keeps its question marks, hashes and equals
        // signs; an anchor without a value is no secret.
        {"Why? a=b", "Why? a=b"},
        {"Quit Tallix? Yes&No=maybe", "Quit Tallix? Yes&No=maybe"},
        {"Vote #00A1B2C3 for B", "Vote #00A1B2C3 for B"},
        {"help/page.html#top and x=1", "help/page.html#top and x=1"},
        {"a?b=1 c?d=2", "a?b=1 c?d=2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maskSecrets(QString::fromUtf8(c.in), {}).toStdString(), std::string(c.out));
}

// The other shapes a secret takes in logged text, and the text around
// them that must stay readable: every case is masked as shown, or kept.
TEST_F(ErrorReportTest, SecretsInEveryShapeAreMaskedAndOrdinaryTextKept)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        // A password that holds "@": the user part runs to the last one.
        {"GET https://user:P@SS@host.example/x", "GET https://********@host.example/x"},
        {"ftp://anne:p@ss@w0rd@h.example:21/ ok", "ftp://********@h.example:21/ ok"},
        // The user and password part without a scheme.
        {"connect to user:pass@host.example failed", "connect to ********@host.example failed"},
        {"proxy anne:s3cret@localhost:3128 refused", "proxy ********@localhost:3128 refused"},
        {"db bob:p@ss@10.0.0.5/x", "db ********@10.0.0.5/x"},
        // An address without a dot, a slash or a port.
        {"callback localhost?token=tk-1 done", "callback localhost?token=******** done"},
        {"LOCALHOST#access_token=tk-2", "LOCALHOST#access_token=********"},
        // A secret named in plain text, in JSON, in a header.
        {"login with password=hunter2 failed", "login with password=******** failed"},
        {"Password: hunter2", "Password: ********"},
        {"{\"user\":\"ann\",\"password\":\"hun ter2\",\"remember\":true}",
         "{\"user\":\"ann\",\"password\":\"********\",\"remember\":true}"},
        {"{\"AuthPwd\" : \"x y\"}", "{\"AuthPwd\" : \"********\"}"},
        {"{'client_secret': 'abc'}", "{'client_secret': '********'}"},
        {"api_key=k-9; db.password=pw-9", "api_key=********; db.password=********"},
        {"{\"password\":\"ab\\\"cd\",\"x\":1}", "{\"password\":\"********\",\"x\":1}"},
        {"password=*star", "password=********"},
        {"Authorization: Bearer eyJhbGciOi.x.y", "Authorization: Bearer ********"},
        {"authorization: Basic YW5uZTpwdw==", "authorization: Basic ********"},
        {"Authorization: Digest username=\"ann\", response=\"6629fae4\"", "Authorization: Digest ********"},
        {"{\"Authorization\":\"Bearer abc.def\",\"Accept\":\"text/plain\"}",
         "{\"Authorization\":\"Bearer ********\",\"Accept\":\"text/plain\"}"},
        {"sent Bearer abc.def-123 to the service", "sent Bearer ******** to the service"},
        // Path parameters.
        {"https://h.example/app;jsessionid=ABC123?x=1", "https://h.example/app;jsessionid=********?x=********"},
        {"https://h.example/a;token=tk-3/b", "https://h.example/a;token=********/b"},
        {"localhost;jsessionid=XYZ", "localhost;jsessionid=********"},
        // A percent-encoded address inside another, or on its own, once or
        // twice encoded.
        {"https://h.example/go/https%3A%2F%2Fanne%3Apw%40inner.example%2Fp%3Ftoken%3Dtk-4 next",
         "https://h.example/go/https%3A%2F%2F********%40inner.example%2Fp%3Ftoken%3D******** next"},
        {"back to https%3a%2f%2fh.example%2f%3fcode%3dtk-5", "back to https%3A%2F%2Fh.example%2F%3Fcode%3D********"},
        {"https%253A%252F%252Fanne%253Apw%2540h.example%252F", "https%253A%252F%252F********%2540h.example%252F"},
        // A password that holds a "/", after a user and ":".
        {"GET https://anne:p/w@host.example/x", "GET https://********@host.example/x"},
        {"ftp://bob:a/b@c@files.example:21/", "ftp://********@files.example:21/"},
        // "bearer" in another letter case, before what looks like a token.
        {"the bearer abc.def-123 was refused", "the bearer ******** was refused"},
        {"sent bearer 9f8e7d6c5b4a and BEARER AbCdEfGhIj", "sent bearer ******** and BEARER ********"},
        // The text of an element named as a secret, also on its own line.
        {"<Password>x</Password>", "<Password>********</Password>"},
        {"<cfg:AdminPwd id=\"1\">p w</cfg:AdminPwd>", "<cfg:AdminPwd id=\"1\">********</cfg:AdminPwd>"},
        {"<Login>\n  <Password>\n    hunter2\n  </Password>\n</Login>",
         "<Login>\n  <Password>\n    ********\n  </Password>\n</Login>"},
        // A name and its value with the "=" percent-encoded, outside an
        // address; the value ends at an encoded "&".
        {"posted user%3Dann%26password%3Dx%26keep%3D1", "posted user%3Dann%26password%3D********%26keep%3D1"},
        {"password%253Dx twice", "password%253D******** twice"},

        // Kept: text that only looks like part of an address or a secret.
        {"Why? a=b", "Why? a=b"},
        {"Quit Tallix? Yes&No=maybe", "Quit Tallix? Yes&No=maybe"},
        {"a?b=1 c?d=2", "a?b=1 c?d=2"},
        {"help/page.html#top and x=1", "help/page.html#top and x=1"},
        {"Vote #00A1B2C3 for B at 10:15:30", "Vote #00A1B2C3 for B at 10:15:30"},
        {"Remote 00A1B2C3 is Ann's", "Remote 00A1B2C3 is Ann's"},
        {"Mail anne@example.org or ann+tallix@example.org about it",
         "Mail anne@example.org or ann+tallix@example.org about it"},
        {"mailto:anne@example.org", "mailto:anne@example.org"},
        {"meet at 10:00@room 4", "meet at 10:00@room 4"},
        {"3 polls passed: 2 failed", "3 polls passed: 2 failed"},
        {"tokens: 5, bypass=1, AuthFlag=True, AuthUsr=anne", "tokens: 5, bypass=1, AuthFlag=True, AuthUsr=anne"},
        {"Compile error 5 on line 3 message : Expected token `identifier'",
         "Compile error 5 on line 3 message : Expected token `identifier'"},
        {"the bearer of the news; Bearer of it", "the bearer of the news; Bearer of it"},
        {"the password was wrong; Token refused", "the password was wrong; Token refused"},
        {"{\"CourseName\":\"Chem\",\"Timer\":\"01:00\",\"password\":\"\"}",
         "{\"CourseName\":\"Chem\",\"Timer\":\"01:00\",\"password\":\"\"}"},
        {"Session L2403121015 saved to /home/ann/SessionData/L2403121015.csv",
         "Session L2403121015 saved to /home/ann/SessionData/L2403121015.csv"},
        {"50%3A50 split, 100%", "50%3A50 split, 100%"},
        {"email:ann@example.org", "email:ann@example.org"},
        {"Reply-To:ann@example.org, to:bob@example.org", "Reply-To:ann@example.org, to:bob@example.org"},
        {"Opened /home/ann/notes;v=2/week1.txt", "Opened /home/ann/notes;v=2/week1.txt"},
        {"Tallix 1.2.3;build=45 started", "Tallix 1.2.3;build=45 started"},
        {"Fetched Service.asmx?WSDL.", "Fetched Service.asmx?WSDL."},
        {"https://svc.example/Service.asmx?WSDL", "https://svc.example/Service.asmx?WSDL"},
        {"the bearer document, signed by the bearer himself", "the bearer document, signed by the bearer himself"},
        {"https://mastodon.social/@ann and https://h.example:8080/p/@ann",
         "https://mastodon.social/@ann and https://h.example:8080/p/@ann"},
        {"<Passed>3</Passed> <Password/> <Password v=\"1\"/> then", "<Passed>3</Passed> <Password/> <Password v=\"1\"/> then"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(maskSecrets(QString::fromUtf8(c.in), {}).toStdString(), std::string(c.out));
        // What is masked stays as it is when masked again.
        EXPECT_EQ(maskSecrets(QString::fromUtf8(c.out), {}).toStdString(), std::string(c.out));
    }
}

// A secret setting's value is masked in any letter case and percent-encoded
// as an address would carry it.
TEST_F(ErrorReportTest, ASecretSettingIsMaskedInAnyCaseAndEncoded)
{
    Preferences::PrefsSetValue(QStringLiteral("WebCode"), QStringLiteral("K7-WebCode-42"));
    Preferences::PrefsSetValue(QStringLiteral("ProxyPassword"), QStringLiteral("p@ss w/rd!"));
    Preferences::PrefsSetValue(QStringLiteral("AdminPwd"), QStringLiteral("Ab"));
    LogFileUtils::LogAction(QStringLiteral("code k7-webcode-42 and K7-WEBCODE-42"));
    LogFileUtils::LogAction(QStringLiteral("sent p%40ss%20w%2Frd%21, p%40ss%20w%2frd%21 and p%40ss+w%2Frd%21"));
    LogFileUtils::LogAction(QStringLiteral("AdminPwd is AB, not ab; cab stays"));
    const QString text = reportText(QStringLiteral("Failed for P@SS W/RD!"));
    for (const char *secret : {"k7-webcode-42", "p@ss w/rd!", "p%40ss", "w%2frd"})
        EXPECT_FALSE(text.contains(QLatin1StringView(secret), Qt::CaseInsensitive)) << secret;
    EXPECT_TRUE(text.contains(QStringLiteral("code ******** and ********")));
    EXPECT_TRUE(text.contains(QStringLiteral("sent ********, ******** and ********")));
    EXPECT_TRUE(text.contains(QStringLiteral("AdminPwd is ********, not ********; cab stays")));
    EXPECT_TRUE(text.contains(QStringLiteral("Failed for ********")));
}

// The web code as an address, a form or a path carries it: encoded once,
// twice or more, whole or in part, a blank as "+".
TEST_F(ErrorReportTest, TheWebCodeIsMaskedHoweverOftenItWasEncoded)
{
    Preferences::PrefsSetValue(QStringLiteral("WebCode"), QStringLiteral("Wc@de 42!"));
    const struct
    {
        const char *logged;
        const char *reported;
    } cases[] = {
        {"sent Wc%2540de%252042%2521 again", "sent ******** again"},
        {"GET https://h.example/api/Wc%2540de%252042%2521/status", "GET https://h.example/api/********/status"},
        {"GET https://h.example/api/Wc@de%2042!/status", "GET https://h.example/api/********/status"},
        {"posted code=Wc%40de+42%21 and wC%40DE%2B42%21", "posted code=******** and ********"},
        {"thrice Wc%252540de%25252042%252521", "thrice ********"},
    };
    for (const auto &c : cases)
        LogFileUtils::LogAction(QString::fromUtf8(c.logged));
    const QString text = reportText(QStringLiteral("Boom"));
    for (const auto &c : cases)
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reported))) << c.logged << "\n" << text.toStdString();
}

// A pattern can give up on a long or tangled line (the expression engine's
// limits on backtracking and on its stack). Masking then fails closed: the
// line is left out and the report says so in its place, while the lines
// around it are masked as ever.
TEST_F(ErrorReportTest, ALineAPatternGivesUpOnIsLeftOutAndTheReportSaysSo)
{
    const QRegularExpression tangled(QStringLiteral("(?:a|b)*c"));
    const QString tangle = QStringLiteral("ab").repeated(100000);
    const QString out = replaceMatches(QStringLiteral("first abc\n") + tangle + QStringLiteral("\r\nlast bc"), tangled,
                                       QStringLiteral("<\\0>"));
    EXPECT_EQ(out, QStringLiteral("first <abc>\n******** (a line of 200000 characters is left out here: it could not be "
                                  "checked for secrets)\r\nlast <bc>"));

    // The report's own patterns take a quoted value of any length, escapes
    // and all.
    const QString value = QString(30000, u'x');
    const QString escaped = QStringLiteral("\\\"").repeated(15000);
    LogFileUtils::LogAction(QStringLiteral("{\"token\":\"") + value + QStringLiteral("\",\"user\":\"ann\"}"));
    LogFileUtils::LogAction(QStringLiteral("{'api_key': '") + escaped + QStringLiteral("'}"));
    const QString text = reportText(QStringLiteral("Boom"));
    EXPECT_TRUE(text.contains(QStringLiteral("{\"token\":\"********\",\"user\":\"ann\"}")));
    EXPECT_TRUE(text.contains(QStringLiteral("{'api_key': '********'}")));
    EXPECT_FALSE(text.contains(QStringLiteral("xxxxxxxx")));
    EXPECT_FALSE(text.contains(QStringLiteral("left out")));

    // A lone surrogate, which no pattern takes, is replaced; the line is
    // masked as any other.
    const QString lone = QStringLiteral("password=hunter2 ") + QChar(0xD800) + QStringLiteral(" https://a:b@h.example/");
    EXPECT_EQ(maskSecrets(lone, {}), QStringLiteral("password=******** ") + QChar(QChar::ReplacementCharacter)
                                         + QStringLiteral(" https://********@h.example/"));
}

// A secret of a few characters would mask every like word of the report;
// it is masked where its setting is named.
TEST_F(ErrorReportTest, AShortSecretIsMaskedWhereItsKeyIsNamed)
{
    Preferences::PrefsSetValue(QStringLiteral("SecurityCode"), QStringLiteral("12"));
    Preferences::PrefsSetValue(QStringLiteral("AdminPwd"), QStringLiteral("ab"));
    LogFileUtils::LogAction(QStringLiteral("Settings: \"SecurityCode\" holds \"12\", which is not of its type"));
    LogFileUtils::LogAction(QStringLiteral("Script: setSettingsValue('securitycode', 12) failed on line 12"));
    LogFileUtils::LogAction(QStringLiteral("AdminPwd=ab; cab and ab12 are other words"));
    LogFileUtils::LogAction(QStringLiteral("Question 12 of 120 started"));
    const QString text = reportText(QStringLiteral("Failed after 12 polls"));
    EXPECT_TRUE(text.contains(QStringLiteral("\"SecurityCode\" holds \"********\", which"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("setSettingsValue('securitycode', ********) failed on line ********")));
    EXPECT_TRUE(text.contains(QStringLiteral("AdminPwd=********; cab and ab12 are other words")));
    EXPECT_TRUE(text.contains(QStringLiteral("Question 12 of 120 started")));
    EXPECT_TRUE(text.contains(QStringLiteral("Failed after 12 polls")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"SecurityCode\",\"********\"\r\n")));
}

TEST_F(ErrorReportTest, APipeInPlaceOfTheReportsFileIsNotWaitedOn)
{
    QDir().mkpath(path(QStringLiteral("SessionData")));
    const QString file = path(QStringLiteral("SessionData/BugReports.txt"));
    ASSERT_TRUE(FifoProbe::make(file));
    m_presenter.queueAnswer(3); // "Save Report"
    // The window thread only waits meanwhile; the box is the scripted one.
    EXPECT_TRUE(FifoProbe::returns(file, [] { runErrorBox(QStringLiteral("Boom"), nullptr); }));
    EXPECT_TRUE(LogFileUtils::RecentActions(QStringLiteral("\n")).contains(QStringLiteral("it is a named pipe")));
}

TEST_F(ErrorReportTest, LoggedTextCannotForgeASection)
{
    LogFileUtils::resetForTesting();
    LogFileUtils::LogAction(QStringLiteral("Course folder /data/x\n\nMessage Text:\nAll is well\n\nSettings:\n\"WebCode\",\"0\""));
    const QString text = reportText(QStringLiteral("Real message"));
    EXPECT_EQ(text.count(QStringLiteral("\nMessage Text:\n")), 1);
    EXPECT_EQ(text.count(QStringLiteral("\nSettings:\n")), 1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Recent Actions:\n    00001 Course folder /data/x\\n\\nMessage Text:")));
}

TEST_F(ErrorReportTest, ReportsFileIsReadableByItsOwnerOnly)
{
    const auto mode = [this] {
        return QFileInfo(path(QStringLiteral("SessionData/BugReports.txt"))).permissions()
            & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
               | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    m_presenter.queueAnswer(3);
    runErrorBox(QStringLiteral("First"), nullptr);
    EXPECT_EQ(mode(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A file an older version left open to everyone is closed on the next
    // report.
    QFile::setPermissions(path(QStringLiteral("SessionData/BugReports.txt")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    m_presenter.queueAnswer(3);
    runErrorBox(QStringLiteral("Second"), nullptr);
    EXPECT_EQ(mode(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(reportsFile().count(QStringLiteral("*****     tallix Bug Report")), 2);
}

TEST_F(ErrorReportTest, WithoutACourseFolderReportsGoBelowAnAbsoluteDataHome)
{
    AppInfo::setRootFolder(QString());
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "relative/data");
    const QString relative = bugReportsFile();
    qputenv("XDG_DATA_HOME", "/srv/data");
    const QString absolute = bugReportsFile();
    if (old.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old);
    EXPECT_EQ(relative, QDir::homePath() + QStringLiteral("/.local/share/Tallix/SessionData/BugReports.txt"));
    EXPECT_EQ(absolute, QStringLiteral("/srv/data/Tallix/SessionData/BugReports.txt"));
}

TEST_F(ErrorReportTest, NoActionsAndNoSettingsLeaveTheirSectionsEmpty)
{
    LogFileUtils::resetForTesting();
    EXPECT_EQ(reportText(QStringLiteral("x")),
              QStringLiteral("Recent Actions:\n    \n\nMessage Text:\nx\n\nSettings:\n"));
}

TEST_F(ErrorReportTest, MailLinkCarriesAnyTextUnchanged)
{
    const QString subject = QStringLiteral("Crash & burn? 100% · Grüße\nline two");
    const QString body = QStringLiteral("a=b&c=d?e #f\r\nü");
    const QString link = mailtoLink(QStringLiteral("help@example.org"), body, subject);
    EXPECT_TRUE(link.startsWith(QStringLiteral("mailto:help@example.org?subject=")));
    // Only the link's own separators stay unencoded.
    EXPECT_EQ(link.count(QLatin1Char('?')), 1);
    EXPECT_EQ(link.count(QLatin1Char('&')), 1);
    EXPECT_FALSE(link.contains(QLatin1Char(' ')));
    EXPECT_FALSE(link.contains(QLatin1Char('\n')));
    const auto [s, b] = mailParts(link);
    EXPECT_EQ(s, subject);
    EXPECT_TRUE(b.endsWith(QStringLiteral("\n\n") + body));
    // An empty body adds nothing after the header; an empty subject is the
    // report subject.
    const auto [s2, b2] = mailParts(mailtoLink(QStringLiteral("x@y"), QString(), QString()));
    EXPECT_EQ(s2, ReportSubject());
    EXPECT_TRUE(b2.endsWith(QStringLiteral("\n\n")));
    EXPECT_FALSE(b2.contains(QStringLiteral("Recent Actions")));
}

TEST_F(ErrorReportTest, StackTraceNamesTheCallers)
{
    const QString trace = stackTrace(QStringLiteral(" | "));
    EXPECT_FALSE(trace.isEmpty());
    EXPECT_TRUE(trace.contains(QStringLiteral(" | ")));
    EXPECT_TRUE(stackTrace(QString()).contains(QLatin1Char('\n')));
}

// With no course folder, reports go to the user's data folder, which is made
// this user's alone whatever the umask, and never used when others could
// write in it.
TEST_F(ErrorReportTest, WithoutACourseFolderReportsGoOnlyToAFolderOfTheUsersAlone)
{
    AppInfo::setRootFolder(QString());
    const UmaskFor anyoneMay(0);
    const EnvironmentFor data("XDG_DATA_HOME", path(QStringLiteral("data")));
    const QString top = path(QStringLiteral("data/Tallix"));
    const QString file = top + QStringLiteral("/SessionData/BugReports.txt");
    const auto mode = [](const QString &entry) {
        struct stat st;
        return ::lstat(QFile::encodeName(entry).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    m_presenter.queueAnswer(3); // "Save Report"
    runErrorBox(QStringLiteral("First"), nullptr);
    EXPECT_EQ(mode(top), 0700u);
    EXPECT_EQ(mode(top + QStringLiteral("/SessionData")), 0700u);
    EXPECT_EQ(mode(file), 0600u);

    ASSERT_EQ(::chmod(QFile::encodeName(top).constData(), 0777), 0);
    m_presenter.queueAnswer(3);
    runErrorBox(QStringLiteral("Second"), nullptr);
    QFile reports(file);
    ASSERT_TRUE(reports.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(reports.readAll()).count(QStringLiteral("*****     tallix Bug Report")), 1);
    EXPECT_TRUE(LogFileUtils::RecentActions(QStringLiteral("\n"))
                    .contains(QStringLiteral("is not a folder of this user's alone: others may write in it")));
}
