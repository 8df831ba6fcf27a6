// The configuration file: where it is, how its two elements are read, and
// the saved login written where it is read, atomically and private. Also the
// escaping of payload values and the service's entity pair.
#include "webvoting/modgeneralfunctions.h"
#include "webvoting/webconfig.h"
#include "webvoting/xmlescape.h"
#include "webvoting/xmltree.h"

#include "support/appinfo.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace modGeneralFunctions;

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
    EXPECT_EQ(FetchHostAddress(), QStringLiteral("http://127.0.0.1:1/s"));
    EXPECT_EQ(FetchNamespace(), QStringLiteral("urn:x"));
    EXPECT_TRUE(FetchAuthFlag());
    EXPECT_EQ(FetchAuthUser(), QStringLiteral("dXNlcg=="));
    EXPECT_EQ(FetchAuthPwd(), QStringLiteral("cGFzcw=="));
    EXPECT_TRUE(CheckEnableRemote());
    EXPECT_EQ(FetchUserName(), QStringLiteral("ada@example.edu"));
    EXPECT_EQ(FetchPassword(), QStringLiteral("pw"));
    const WebVoting::WebConfig c = WebVoting::readWebConfig(GetXmlFile());
    EXPECT_EQ(c.authUser, QStringLiteral("user"));
    EXPECT_EQ(c.authPassword, QStringLiteral("pass"));
}

TEST_F(WebConfigTest, MissingDamagedOrShortFilesGiveTheDefaults)
{
    EXPECT_FALSE(ReadXML().has_value());
    EXPECT_TRUE(FetchHostAddress().isEmpty());
    const QByteArray files[] = {
        "<Root/>",
        "<Root><Svc wsHost=\"h\" AuthFlag=\"yes\"/></Root>", // one child: no login
        "<Root><Svc wsHost=\"h\"", // not well-formed
        "<!DOCTYPE r [<!ENTITY e \"x\">]><Root><Svc wsHost=\"&e;\"/></Root>", // no DTDs
    };
    for (const QByteArray &text : files) {
        SCOPED_TRACE(text.constData());
        config(text);
        EXPECT_FALSE(FetchAuthFlag());
        EXPECT_TRUE(FetchUserName().isEmpty());
        EXPECT_TRUE(FetchPassword().isEmpty());
        EXPECT_NE(FetchHostAddress(), QStringLiteral("x"));
    }
}

TEST_F(WebConfigTest, TheResourcesFolderComesFirst)
{
    config("<Root><Svc wsHost=\"root\"/></Root>");
    EXPECT_EQ(FetchHostAddress(), QStringLiteral("root"));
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
    ASSERT_TRUE(SaveInstructorDetails(QStringLiteral("a@b.c"), QStringLiteral("pw"), false));
    EXPECT_TRUE(FetchPassword().isEmpty());
    EXPECT_EQ(ReadXML()->children.last().attribute(QStringLiteral("AutoSave")), QStringLiteral("False"));
}

TEST_F(WebConfigTest, NoFileNoLogin)
{
    EXPECT_FALSE(SaveInstructorDetails(QStringLiteral("a@b.c"), QStringLiteral("pw"), true));
    EXPECT_FALSE(QFileInfo::exists(GetXmlFile()));
}

TEST_F(WebConfigTest, ALongLoginIsStoredInBase64Lines)
{
    config("<Root><Svc/><InstDetails/></Root>");
    const QString longMail = QString(80, u'a') + QStringLiteral("@example.edu");
    ASSERT_TRUE(SaveInstructorDetails(longMail, QStringLiteral("pw"), true));
    EXPECT_EQ(FetchUserName(), longMail);
    EXPECT_TRUE(ReadXML()->children.last().attribute(QStringLiteral("UserName")).contains(u'\n'));
}

TEST(XmlEscape, EscapesOnlyWhatXmlCannotCarry)
{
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
