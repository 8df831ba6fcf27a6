// The configuration file: where it is, how its two elements are read, and
// the saved login written where it is read, atomically and private. Also the
// escaping of payload values and the service's entity pair.
#include "webvoting/modgeneralfunctions.h"
#include "webvoting/webclient.h"
#include "webvoting/webconfig.h"
#include "webvoting/xmlescape.h"
#include "webvoting/xmltree.h"

#include "support/appinfo.h"
#include "support/logfileutils.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace modGeneralFunctions;

// Before each test, the base fixture's SetUp runs first and then the folder it gives (dirPath())
// is made the application's root folder. That way GetXmlFile, the Fetch functions and
// SaveInstructorDetails look for the configuration file there. config() writes that file at the
// root under its fixed name.
class WebConfigTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        AppInfo::setRootFolder(dirPath());
    }
    void config(const QByteArray &text) { writeFile(QStringLiteral("Web_Voting_Config.Xml"), text); }
};

TEST_F(WebConfigTest, ReadsTheServiceElementByPosition)
{
    // Indented, with comments: white space is no child.
    config("<?xml version=\"1.0\"?>\n<Anything>\n  <!-- service -->\n"
           "  <Svc wsHost=\"  http://127.0.0.1:1/s \" wsNameSpace=\" urn:x \" AuthFlag=\" true \" AuthUsr=\"dXNlcg==\" "
           "AuthPwd=\" cGFzcw== \" ShowRemoteOption=\"TRUE\"/>\n"
           "  <InstDetails UserName=\"YWRhQGV4YW1wbGUuZWR1\" Pwd=\"cHc=\" AutoSave=\"True\"/>\n</Anything>\n");
    // Host and namespace come back with their surrounding blanks trimmed. The file's root name,
    // element names, indentation and comment do not matter, because the service element is the
    // first element child.
    EXPECT_EQ(FetchHostAddress(), QStringLiteral("http://127.0.0.1:1/s"));
    EXPECT_EQ(FetchNamespace(), QStringLiteral("urn:x"));
    EXPECT_TRUE(FetchAuthFlag());
    // FetchAuthUser and FetchAuthPwd give the stored attribute only trimmed, still encoded, while
    // readWebConfig (below) gives authUser and authPassword decoded; UserName, from the second
    // child, comes back decoded.
    EXPECT_EQ(FetchAuthUser(), QStringLiteral("dXNlcg=="));
    EXPECT_EQ(FetchAuthPwd(), QStringLiteral("cGFzcw=="));
    EXPECT_TRUE(CheckEnableRemote());
    EXPECT_EQ(FetchUserName(), QStringLiteral("ada@example.edu"));
    EXPECT_EQ(FetchPassword(), QStringLiteral("pw"));
    const WebVoting::WebConfig c = WebVoting::readWebConfig(GetXmlFile());
    EXPECT_EQ(c.authUser, QStringLiteral("user"));
    EXPECT_EQ(c.authPassword, QStringLiteral("pass"));
}

// Each file that cannot be used says why in the words the instructor reads:
// a document type declaration is refused for what it is, whether or not
// the rest is well-formed.
TEST_F(WebConfigTest, MissingDamagedOrShortFilesGiveTheDefaults)
{
    // With no file written, ReadXML gives no tree and each Fetch gives its empty or false default.
    EXPECT_FALSE(ReadXML().has_value());
    EXPECT_TRUE(FetchHostAddress().isEmpty());
    const QString doctype = QStringLiteral("it has a document type declaration (<!DOCTYPE ...>), which Tallix does not "
                                           "accept in this file");
    QByteArray wide = "<Root>\n  <Svc wsHost=\"x\"";
    for (int i = 0; i < 64; ++i)
        wide += " a" + QByteArray::number(i) + "=\"\"";
    wide += "/>\n</Root>\n";
    // Each file is paired with the start of the problem readWebConfig reports; an empty problem
    // means the file is read without complaint even though it yields no login.
    const struct
    {
        QByteArray text;
        QString problem;
    } files[] = {
        {"<Root/>", {}},
        {"<Root><Svc wsHost=\"h\" AuthFlag=\"yes\"/></Root>", {}}, // one child: no login
        {"<Root><Svc wsHost=\"h\"", QStringLiteral("it is not well-formed XML: line 1: ")},
        {"<!DOCTYPE r [<!ENTITY e \"x\">]><Root><Svc wsHost=\"&e;\"/></Root>", doctype},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE Root SYSTEM \"config.dtd\">\n<Root><Svc wsHost=\"x\"/></Root>\n", doctype},
        {QByteArray("<R>").repeated(70) + QByteArray("</R>").repeated(70),
         QStringLiteral("its elements are nested deeper than 64 levels")},
        {wide, QStringLiteral("it has an element with more than 64 attributes on line 2")},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.text.constData());
        config(f.text);
        EXPECT_FALSE(FetchAuthFlag());
        EXPECT_TRUE(FetchUserName().isEmpty());
        EXPECT_TRUE(FetchPassword().isEmpty());
        // Both document-type files would put "x" in wsHost, one through the entity; seeing
        // anything else shows nothing of a refused file was used.
        EXPECT_NE(FetchHostAddress(), QStringLiteral("x"));
        const QString problem = WebVoting::readWebConfig(GetXmlFile()).problem;
        if (f.problem.isEmpty()) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        } else {
            // Compared with startsWith because the not-well-formed message goes on with the
            // parser's own error text.
            EXPECT_TRUE(problem.startsWith(f.problem)) << problem.toStdString();
        }
        QString why;
        // Saving succeeds exactly for the files with no problem, even "<Root/>" with no children,
        // and a failed save reports the same problem text through why.
        EXPECT_EQ(SaveInstructorDetails(QStringLiteral("a@b.c"), QStringLiteral("pw"), true, &why), f.problem.isEmpty());
        if (!f.problem.isEmpty()) {
            EXPECT_TRUE(why.startsWith(f.problem)) << why.toStdString();
        }
    }
}

// However often it is asked for, the file is read (and what is wrong with
// it logged, naming it) once per change: a damaged or hostile file costs one
// reading, while an edit, even one that keeps the file's size at once, is
// read at the next use.
TEST_F(WebConfigTest, TheFileIsReadOncePerChange)
{
    // wide puts count attributes on the service element, after `before`, which moves that element
    // to a later line; 5,000 is far past the bound of 64.
    const auto wide = [](const QByteArray &before, int count) {
        QByteArray text = before + "<Root><Svc wsHost=\"x\"";
        for (int i = 0; i < count; ++i)
            text += " a" + QByteArray::number(i) + "=\"\"";
        return text + "/></Root>";
    };
    const QString file = GetXmlFile();
    const QString logged = QStringLiteral("Browser-voting configuration %1 unreadable: it has an element with more "
                                          "than 64 attributes on line %2");
    // The log's lines without their numbers.
    const auto logLines = [] {
        QStringList lines = LogFileUtils::RecentActions(QStringLiteral("\n")).split(u'\n', Qt::SkipEmptyParts);
        for (QString &line : lines)
            line = line.section(u' ', 1);
        return lines;
    };
    WebVoting::Client client;
    // Three rounds through four entry points: the log check after each round shows those twelve
    // uses cost one reading and one log line.
    const auto useEverywhere = [&] {
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(client.readConfig().problem.isEmpty());
            EXPECT_FALSE(WebVoting::readWebConfig(file).problem.isEmpty());
            EXPECT_TRUE(FetchUserName().isEmpty());
            EXPECT_FALSE(CheckEnableRemote());
        }
    };

    config(wide("", 5000));
    useEverywhere();
    EXPECT_EQ(logLines(), QStringList{logged.arg(file).arg(1)});
    config(wide("\n", 5000));
    useEverywhere();
    EXPECT_EQ(logLines(), (QStringList{logged.arg(file).arg(1), logged.arg(file).arg(2)}));

    // The log is cleared so the last check shows that good files and a missing file log nothing.
    LogFileUtils::resetForTesting();
    config("<Root><Svc wsHost=\"http://h1/\" wsNameSpace=\"urn:x\"/></Root>");
    EXPECT_EQ(client.readConfig().host, QStringLiteral("http://h1/"));
    // "h1" and "h2" have the same length, so the file's size is unchanged, yet the next readConfig
    // sees the edit.
    config("<Root><Svc wsHost=\"http://h2/\" wsNameSpace=\"urn:x\"/></Root>");
    EXPECT_EQ(client.readConfig().host, QStringLiteral("http://h2/"));
    EXPECT_EQ(FetchHostAddress(), QStringLiteral("http://h2/"));
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(client.readConfig().host.isEmpty());
    // A missing file is no problem: empty host and empty problem, and nothing logged.
    EXPECT_TRUE(client.readConfig().problem.isEmpty());
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join(u'\n').toStdString();
}

TEST_F(WebConfigTest, TheResourcesFolderComesFirst)
{
    config("<Root><Svc wsHost=\"root\"/></Root>");
    EXPECT_EQ(FetchHostAddress(), QStringLiteral("root"));
    // An empty Resources folder does not hide the root file; only once it holds the file does that
    // copy win.
    QDir(dirPath()).mkdir(QStringLiteral("Resources"));
    EXPECT_EQ(FetchHostAddress(), QStringLiteral("root"));
    writeFile(QStringLiteral("Resources/Web_Voting_Config.Xml"), "<Root><Svc wsHost=\"resources\"/></Root>");
    EXPECT_EQ(FetchHostAddress(), QStringLiteral("resources"));
}

TEST_F(WebConfigTest, TheSavedLoginIsReadBackFromWhereItWasWritten)
{
    const struct
    {
        const char *before;
        int children;
    } cases[] = {
        {"<Root/>", 2},
        {"<Root><Svc wsHost=\"h\"/></Root>", 2},
        {"<Root><Svc wsHost=\"h\"/><InstDetails UserName=\"b2xk\"/></Root>", 2},
        {"<Root><Svc wsHost=\"h\"/><Other/><InstDetails/></Root>", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        config(c.before);
        ::chmod(QFile::encodeName(GetXmlFile()).constData(), 0644);
        // The user name is trimmed and lowercased; the password is only trimmed, keeping its inner
        // space and case.
        ASSERT_TRUE(SaveInstructorDetails(QStringLiteral("  Ada@Example.EDU "), QStringLiteral(" Pass Word "), true));
        EXPECT_EQ(FetchUserName(), QStringLiteral("ada@example.edu"));
        EXPECT_EQ(FetchPassword(), QStringLiteral("Pass Word"));
        EXPECT_EQ(ReadXML()->children.size(), c.children);
        EXPECT_EQ(FetchHostAddress(), QByteArray(c.before).contains("wsHost") ? QStringLiteral("h") : QString());
        EXPECT_EQ(ReadXML()->children.last().attribute(QStringLiteral("AutoSave")), QStringLiteral("True"));
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(GetXmlFile()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // With saving off, no password is stored and AutoSave reads "False".
    ASSERT_TRUE(SaveInstructorDetails(QStringLiteral("a@b.c"), QStringLiteral("pw"), false));
    EXPECT_TRUE(FetchPassword().isEmpty());
    EXPECT_EQ(ReadXML()->children.last().attribute(QStringLiteral("AutoSave")), QStringLiteral("False"));
}

TEST_F(WebConfigTest, NoFileNoLogin)
{
    // With no file, the save fails and creates none.
    EXPECT_FALSE(SaveInstructorDetails(QStringLiteral("a@b.c"), QStringLiteral("pw"), true));
    EXPECT_FALSE(QFileInfo::exists(GetXmlFile()));
}

TEST_F(WebConfigTest, ALongLoginIsStoredInBase64Lines)
{
    config("<Root><Svc/><InstDetails/></Root>");
    // Eighty letters plus the domain make a base64 value long enough to be split into lines, and
    // it still reads back whole.
    const QString longMail = QString(80, u'a') + QStringLiteral("@example.edu");
    ASSERT_TRUE(SaveInstructorDetails(longMail, QStringLiteral("pw"), true));
    EXPECT_EQ(FetchUserName(), longMail);
    EXPECT_TRUE(ReadXML()->children.last().attribute(QStringLiteral("UserName")).contains(u'\n'));
}

// The file decides where the instructor's password goes, so it is read as
// a course file: links are followed only to a file inside the course folder,
// whether the link is the file itself, the "Resources" folder before it, or
// a file in "Resources" that leads to the course folder around it.
TEST_F(WebConfigTest, LinksAreFollowedOnlyInsideTheCourseFolder)
{
    // Kept to check, after each refusal, that the outside file was never written.
    const QByteArray outsideText = "<Root><Svc wsHost=\"https://elsewhere.example/s\"/><InstDetails/></Root>";
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString outsideFile = outside.filePath(QStringLiteral("Web_Voting_Config.Xml"));
    {
        QFile f(outsideFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(outsideText);
    }
    writeFile(QStringLiteral("Shared/Web_Voting_Config.Xml"), "<Root><Svc wsHost=\"inside\"/></Root>");
    writeFile(QStringLiteral("course.xml"), "<Root><Svc wsHost=\"inside\"/></Root>");
    // A link inside the course that points out, used as the second step of a two-link chain.
    ASSERT_TRUE(QFile::link(outsideFile, path(QStringLiteral("Shared/out.xml"))));
    const struct
    {
        const char *what;
        QString link;   // made in the course folder
        QString target; // where it points
        const char *refusal; // null: read
    } cases[] = {
        {"the file is a link out", QStringLiteral("Web_Voting_Config.Xml"), outsideFile, "leads out of"},
        {"Resources is a link out", QStringLiteral("Resources"), outside.path(), "leads out of"},
        {"the file is a link inside", QStringLiteral("Web_Voting_Config.Xml"), path(QStringLiteral("Shared/Web_Voting_Config.Xml")), nullptr},
        {"Resources is a link inside", QStringLiteral("Resources"), path(QStringLiteral("Shared")), nullptr},
        {"a file in Resources leads up into the course", QStringLiteral("Resources/Web_Voting_Config.Xml"),
         QStringLiteral("../course.xml"), nullptr},
        {"a file in Resources leads to another folder of the course", QStringLiteral("Resources/Web_Voting_Config.Xml"),
         QStringLiteral("../Shared/Web_Voting_Config.Xml"), nullptr},
        {"a file in Resources leads up and out", QStringLiteral("Resources/Web_Voting_Config.Xml"), outsideFile,
         "leads out of"},
        {"a file in Resources leads to a link out", QStringLiteral("Resources/Web_Voting_Config.Xml"),
         QStringLiteral("../Shared/out.xml"), "leads out of"},
        {"the file leads nowhere", QStringLiteral("Web_Voting_Config.Xml"), QStringLiteral("missing.xml"),
         "leads nowhere"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LogFileUtils::resetForTesting();
        // The previous case left Resources either as a link or as a real folder, so both removals
        // are tried.
        QFile::remove(path(QStringLiteral("Web_Voting_Config.Xml")));
        QFile::remove(path(QStringLiteral("Resources")));
        QDir(path(QStringLiteral("Resources"))).removeRecursively();
        if (c.link.startsWith(QStringLiteral("Resources/"))) {
            // A real Resources folder is made only when the link goes inside it.
            ASSERT_TRUE(QDir(dirPath()).mkdir(QStringLiteral("Resources")));
        }
        // A relative target such as "../course.xml" is resolved from the link's own folder.
        ASSERT_TRUE(QFile::link(c.target, path(c.link)));
        const WebVoting::WebConfig config = WebVoting::readWebConfig(GetXmlFile());
        if (!c.refusal) {
            EXPECT_EQ(FetchHostAddress(), QStringLiteral("inside"));
            EXPECT_TRUE(config.problem.isEmpty()) << config.problem.toStdString();
            continue;
        }
        const QString refusal = QString::fromLatin1(c.refusal);
        EXPECT_TRUE(FetchHostAddress().isEmpty());
        EXPECT_FALSE(ReadXML().has_value());
        EXPECT_TRUE(config.problem.contains(refusal)) << config.problem.toStdString();
        // The refusal is also logged, in the same words.
        EXPECT_TRUE(LogFileUtils::RecentActions(QStringLiteral("\n")).contains(refusal));
        QString why;
        EXPECT_FALSE(SaveInstructorDetails(QStringLiteral("ada@example.edu"), QStringLiteral("pw"), true, &why));
        EXPECT_TRUE(why.contains(refusal)) << why.toStdString();
        // After a refused save, the file outside the course is byte for byte as written.
        QFile f(outsideFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), outsideText);
    }
}

// Storing the login changes the login element's attributes and nothing
// else: namespace prefixes and declarations, comments, layout and the
// file's encoding stay as they were, and the file reads back.
TEST_F(WebConfigTest, SavingTheLoginKeepsTheRestOfTheFileAsItStands)
{
    // The three attributes as the save writes them for the name and password below.
    const QString login = QStringLiteral("UserName=\"YWRhQGV4YW1wbGUuZWR1\" Pwd=\"UGFzcyBXb3Jk\" AutoSave=\"True\"");
    const struct
    {
        const char *what;
        QString before;
        QString after; // "%1": the login's attributes
        // before and after are both encoded with this, so the byte comparison also checks the file
        // keeps its encoding.
        const char *encoding = "UTF-8";
    } cases[] = {
        {"prefixed elements and a prefixed attribute",
         QStringLiteral("<?xml version=\"1.0\"?>\n<!-- keep me -->\n<c:Config xmlns:c=\"urn:c\" xmlns:a=\"urn:a\">\n"
                        "  <!-- service -->\n  <c:Svc wsHost=\"h\" a:note='x'/>\n"
                        "  <c:InstDetails   a:kept=\"1\" UserName=\"b2xk\"/>\n</c:Config>\n"),
         QStringLiteral("<?xml version=\"1.0\"?>\n<!-- keep me -->\n<c:Config xmlns:c=\"urn:c\" xmlns:a=\"urn:a\">\n"
                        "  <!-- service -->\n  <c:Svc wsHost=\"h\" a:note='x'/>\n"
                        "  <c:InstDetails a:kept=\"1\" UserName=\"YWRhQGV4YW1wbGUuZWR1\" Pwd=\"UGFzcyBXb3Jk\" "
                        "AutoSave=\"True\"/>\n</c:Config>\n")},
        {"a namespace declared on the login element, with content",
         QStringLiteral("<R><S wsHost=\"h\"/><p:L xmlns:p=\"urn:p\" p:x=\"1\">text<!--c--></p:L></R>"),
         QStringLiteral("<R><S wsHost=\"h\"/><p:L xmlns:p=\"urn:p\" p:x=\"1\" %1>text<!--c--></p:L></R>")},
        {"a default namespace, one child",
         QStringLiteral("<Config xmlns=\"urn:d\">\n  <Svc wsHost=\"h\"/>\n  <!-- end -->\n</Config>"),
         QStringLiteral("<Config xmlns=\"urn:d\">\n  <Svc wsHost=\"h\"/>\n  <!-- end -->\n  <InstDetails %1/>\n</Config>")},
        {"text with a \">\" before the end tag stays one piece",
         QStringLiteral("<R>a > b\n</R>"), QStringLiteral("<R>a > b\n<Service/><InstDetails %1/></R>")},
        {"an empty prefixed root",
         QStringLiteral("<!--x--><c:Config xmlns:c=\"urn:c\"/>"),
         QStringLiteral("<!--x--><c:Config xmlns:c=\"urn:c\"><Service/><InstDetails %1/></c:Config>")},
        {"Latin-1 with a comment it alone can write",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R><!-- caf\u00e9 --><S wsHost=\"h\"/><L/></R>"),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R><!-- caf\u00e9 --><S wsHost=\"h\"/><L %1/></R>"),
         "ISO-8859-1"},
        {"UTF-16 with its byte-order mark",
         QStringLiteral("\ufeff<R><!-- \u263a --><S wsHost=\"h\"/></R>"),
         QStringLiteral("\ufeff<R><!-- \u263a --><S wsHost=\"h\"/><InstDetails %1/></R>"), "UTF-16LE"},
    };
    // In the first case, the blanks between the login element's name and a:kept shrink to one, the
    // only layout change. Where the file has too few children, a Service element and the login
    // element are added at the root's end, after comments and text. An empty root is opened with a
    // start and end tag to hold them.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringEncoder encoder(c.encoding);
        ASSERT_TRUE(encoder.isValid());
        config(encoder.encode(c.before));
        QString why;
        ASSERT_TRUE(SaveInstructorDetails(QStringLiteral(" Ada@Example.EDU"), QStringLiteral("Pass Word"), true, &why))
            << why.toStdString();
        EXPECT_TRUE(why.isEmpty());
        const QByteArray written = readFile(QStringLiteral("Web_Voting_Config.Xml"));
        // The expected bytes are after with %1 replaced by the login, encoded like the input.
        EXPECT_EQ(written, QByteArray(encoder.encode(c.after.contains(QStringLiteral("%1")) ? c.after.arg(login) : c.after)))
            << written.toStdString();
        EXPECT_EQ(FetchHostAddress(), c.before.contains(QStringLiteral("wsHost")) ? QStringLiteral("h") : QString());
        EXPECT_EQ(FetchUserName(), QStringLiteral("ada@example.edu"));
        EXPECT_EQ(FetchPassword(), QStringLiteral("Pass Word"));
    }
}

TEST(XmlEscape, EscapesOnlyWhatXmlCannotCarry)
{
    // Ampersand, both quotes' double form, "<" and ">" become entities while the apostrophe stays.
    // Tab, line feed and carriage return become numeric references, so an attribute keeps them
    // rather than reading them as blanks. The bell character is dropped, and multi-byte UTF-8 text
    // passes unchanged.
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"Biology 101", "Biology 101"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"A&B \"q\" <x>", "A&amp;B &quot;q&quot; &lt;x&gt;"},
        {"it's", "it's"},
        {"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
        {"bell\x07!", "bell!"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WebVoting::xmlEscape(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    // What it makes reads back as the value inside an attribute.
    const QString nasty = QStringLiteral("\" /><Evil a=\"&amp;\tx\ny");
    // The escaped value holds a quote and markup; the root reading back the exact value with no
    // children shows none of it closed the attribute.
    const auto root = WebVoting::parseXml(QStringLiteral("<R v=\"") + WebVoting::xmlEscape(nasty) + QStringLiteral("\"/>"));
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->attribute(QStringLiteral("v")), nasty);
    EXPECT_TRUE(root->children.isEmpty());
}

TEST(XmlEscape, HtmlEncodeAndDecode)
{
    EXPECT_EQ(HtmlEncode(QStringLiteral("A & \"B\" <C>")), QStringLiteral("A &amp; &quot;B&quot; &lt;C&gt;"));
    EXPECT_EQ(HtmlDecode(HtmlEncode(QStringLiteral("A & \"B\" <C>"))), QStringLiteral("A & \"B\" <C>"));
    // Decoded once: an encoded entity stays an entity.
    EXPECT_EQ(HtmlDecode(QStringLiteral("&amp;amp;")), QStringLiteral("&amp;"));
    EXPECT_EQ(HtmlDecode(QStringLiteral("&amp;lt; &AMP; &")), QStringLiteral("&lt; &AMP; &"));
    EXPECT_EQ(HtmlEncode(QStringLiteral("it's")), QStringLiteral("it's"));
}
