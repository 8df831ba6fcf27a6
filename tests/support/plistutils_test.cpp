#include "support/dictionary.h"
#include "support/plistutils.h"
#include "testenv.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace PlistUtils;

namespace {

QString wrap(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">") + body + QStringLiteral("</plist>");
}

QVariant read(const char *body)
{
    return itemForPListString(wrap(QString::fromUtf8(body)));
}

Dictionary dictOf(const QVariant &v)
{
    EXPECT_TRUE(v.canConvert<Dictionary>()) << v.typeName();
    return v.value<Dictionary>();
}

} // namespace

TEST(PlistTest, ReadsTheScriptsFileShape)
{
    QVariant v = QStringLiteral("untouched");
    ASSERT_TRUE(readItemFromFile(QStringLiteral(TALLIX_TEST_DATA_DIR "/scripts.plist"), v));
    const Dictionary d = dictOf(v);
    ASSERT_EQ(d.keys(), (QStringList{QStringLiteral("Source"), QStringLiteral("enabled"), QStringLiteral("name")}));
    EXPECT_EQ(d.value(QStringLiteral("source")).toString(),
              QStringLiteral("if (a < b && c > d) log(\"Grüße\");"));
    EXPECT_EQ(d.value(QStringLiteral("ENABLED")), QVariant(true));
    EXPECT_EQ(d.value(QStringLiteral("name")).toString(), QStringLiteral("PollStart"));
}

TEST(PlistTest, MissingOrEmptyFileLeavesOrClearsValue)
{
    QVariant v = QStringLiteral("untouched");
    EXPECT_FALSE(readItemFromFile(QStringLiteral(TALLIX_TEST_DATA_DIR "/no-such.plist"), v));
    EXPECT_EQ(v, QVariant(QStringLiteral("untouched")));
    EXPECT_FALSE(readItemFromFile(QString(), v));
    EXPECT_EQ(v, QVariant(QStringLiteral("untouched")));

    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.plist"));
    QFile f(empty);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(readItemFromFile(empty, v));
    EXPECT_FALSE(v.isValid());
}

TEST(PlistTest, ScalarValues)
{
    struct Case
    {
        const char *body;
        QVariant expected;
    } cases[] = {
        {"<integer>5</integer>", QVariant(5.0)},
        {"<real>2.5</real>", QVariant(2.5)},
        {"<real> -1e3 </real>", QVariant(-1000.0)},
        {"<integer>five</integer>", QVariant(0.0)},
        {"<true/>", QVariant(true)},
        {"<TRUE/>", QVariant(true)},
        {"<trueish>x</trueish>", QVariant(true)},
        {"<false/>", QVariant(false)},
        {"<STRING>caps</STRING>", QVariant(QStringLiteral("caps"))},
        {"<string>&amp;quot;</string>", QVariant(QStringLiteral("&quot;"))},
        {"<string>&amp;lt;</string>", QVariant(QStringLiteral("&lt;"))},
        {"<string>&lt;b&gt;</string>", QVariant(QStringLiteral("<b>"))},
        {"<string>&APOS;&Quot;</string>", QVariant(QStringLiteral("'\""))},
        {"<string></string>", QVariant(QString())},
        // Empty-element forms of valued tags, unknown tags and attributes
        // give none.
        {"<string/>", QVariant()},
        {"<integer/>", QVariant()},
        {"<dict/>", QVariant()},
        {"<data>AAAA</data>", QVariant()},
        {"<string id=\"1\">x</string>", QVariant()},
        {"", QVariant()},
        {"just text", QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        const QVariant v = read(c.body);
        EXPECT_EQ(v.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(v.metaType(), c.expected.metaType());
            EXPECT_EQ(v, c.expected);
        }
    }
}

TEST(PlistTest, Dates)
{
    const QVariant v = read("<date>2009-10-28T12:08:53Z</date>");
    ASSERT_EQ(v.metaType(), QMetaType::fromType<QDateTime>());
    EXPECT_EQ(v.toDateTime(), QDateTime(QDate(2009, 10, 28), QTime(12, 8, 53)));
    EXPECT_FALSE(read("<date>garbage</date>").isValid());
    EXPECT_FALSE(read("<date></date>").isValid());
}

TEST(PlistTest, ContainersAndNesting)
{
    const QVariantList array = read("<array><string>a</string><string>b</string><string>c</string></array>").toList();
    EXPECT_EQ(array, (QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    // A none element still takes its number.
    const QVariantList withNone = read("<array><string/><real>1</real></array>").toList();
    ASSERT_EQ(withNone.size(), 2);
    EXPECT_FALSE(withNone.at(0).isValid());
    EXPECT_EQ(withNone.at(1), QVariant(1.0));

    EXPECT_EQ(dictOf(read("<dict></dict>")).count(), 0);

    // The inner empty-element dict does not hide the outer closing tags.
    const Dictionary outer = dictOf(read("<dict><key>a</key><dict><key>b</key><dict/></dict>"
                                         "<key>c</key><string>after</string></dict>"));
    ASSERT_EQ(outer.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    const Dictionary inner = dictOf(outer.value(QStringLiteral("a")));
    EXPECT_TRUE(inner.hasKey(QStringLiteral("b")));
    EXPECT_FALSE(inner.value(QStringLiteral("b")).isValid());
    EXPECT_EQ(outer.value(QStringLiteral("c")).toString(), QStringLiteral("after"));
}

TEST(PlistTest, DictKeyRules)
{
    // A value without a key is skipped; a key right after a key becomes the
    // first key's (none) value; a later equal key replaces; a key left
    // pending is dropped.
    const Dictionary d = dictOf(read("<dict><string>orphan</string>"
                                     "<key>A</key><key>B</key><string>skipped</string>"
                                     "<key>x</key><real>1</real><key>X</key><real>2</real>"
                                     "<key>k&amp;v</key><true/><key>dangling</key></dict>"));
    EXPECT_EQ(d.keys(), (QStringList{QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("k&v")}));
    EXPECT_FALSE(d.value(QStringLiteral("a")).isValid());
    EXPECT_EQ(d.value(QStringLiteral("x")), QVariant(2.0));
    EXPECT_EQ(d.value(QStringLiteral("k&v")), QVariant(true));
}

TEST(PlistTest, TagNamesArePrefixMatched)
{
    // "</dictionary" closes a "dict" too: a quirk the format relies on.
    qsizetype pos = 0;
    TagInfo tag;
    const QString text = QStringLiteral("<dict>ab</dictionary> <x/>");
    ASSERT_TRUE(nextTagInfo(text, pos, tag));
    EXPECT_EQ(tag.name, QStringLiteral("dict"));
    EXPECT_EQ(text.mid(tag.start, tag.length), QStringLiteral("ab"));
    ASSERT_TRUE(nextTagInfo(text, pos, tag));
    EXPECT_EQ(tag.name, QStringLiteral("x/"));
    EXPECT_EQ(tag.length, 0);
    EXPECT_FALSE(nextTagInfo(text, pos, tag));
    EXPECT_EQ(pos, -1);
}

TEST(PlistTest, MalformedInputNeverCrashes)
{
    struct Case
    {
        const char *text;
        bool valid;
    } cases[] = {
        {"", false},
        {"<plist>", false},                                         // no closing tag
        {"<plist", false},                                          // no ">"
        {"<plist></plist>", false},                                 // empty
        {"<plist><string>cut</plist>", true},                       // runs on to the end
        {"<plist><dict><key>a</key><string>b</plist>", true},       // truncated dict
        {"<plist><dict><key>a</key><string</plist>", true},         // tag without ">"
        {"<plist><!-- c --><string>x</string></plist>", false},     // a comment is an unknown tag
        {"<plist><<<>>></plist>", false},
        {"<plist><string>x</string></plist><plist><true/></plist>", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(itemForPListString(QString::fromUtf8(c.text)).isValid(), c.valid);
    }
    const Dictionary truncated = dictOf(itemForPListString(QStringLiteral("<plist><dict><key>a</key><string>b</plist>")));
    EXPECT_EQ(truncated.value(QStringLiteral("a")).toString(), QStringLiteral("b"));
}

TEST(PlistTest, DeepNestingIsCutOffWithoutOverflow)
{
    const int levels = 10000;
    QString body;
    for (int i = 0; i < levels; ++i)
        body += QStringLiteral("<dict><key>k</key>");
    body += QStringLiteral("<string>deep</string>");
    for (int i = 0; i < levels; ++i)
        body += QStringLiteral("</dict>");
    const QVariant top = itemForPListString(wrap(body));
    // Walk down to where the reader stopped: a none value at the cut-off.
    QVariant v = top;
    int depth = 0;
    while (v.canConvert<Dictionary>() && v.metaType() == QMetaType::fromType<Dictionary>()) {
        v = v.value<Dictionary>().value(QStringLiteral("k"));
        ++depth;
    }
    EXPECT_EQ(depth, MaxNesting);
    EXPECT_FALSE(v.isValid());

    // Within the limit the whole value is read.
    QString shallow;
    for (int i = 0; i < 50; ++i)
        shallow += QStringLiteral("<array>");
    shallow += QStringLiteral("<true/>");
    for (int i = 0; i < 50; ++i)
        shallow += QStringLiteral("</array>");
    QVariant a = itemForPListString(wrap(shallow));
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(a.toList().size(), 1) << i;
        a = a.toList().at(0);
    }
    EXPECT_EQ(a, QVariant(true));
}
