/*
 * Tests the property-list reader. itemForPListString reads text, readItemFromFile reads a file,
 * nextTagInfo steps from tag to tag, and decodeTagValue turns one element into a value. Fixed
 * cases pin tag-name and key rules, scalar decoding and the nesting limit with its log entry. A
 * slow recursive reader in Plain, together with a seeded generator of plist-like text, then
 * requires the library to give the same values and the same scanner steps on thousands of
 * well-formed and broken inputs. A last test covers file bytes that are not valid UTF-8.
 */
#include "support/dictionary.h"
#include "support/plistutils.h"
#include "testenv.h"

#include "support/logfileutils.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace PlistUtils;

namespace {

// Builds the XML declaration and plist element around a body, the shape the reader looks for.
QString wrap(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">") + body + QStringLiteral("</plist>");
}

QVariant read(const char *body)
{
    return itemForPListString(wrap(QString::fromUtf8(body)));
}

// Records a failure but still returns, giving a default Dictionary when the value does not
// convert.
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
    // Lookups in another case ("source", "ENABLED") still find keys listed as "Source" and
    // "enabled".
    ASSERT_EQ(d.keys(), (QStringList{QStringLiteral("Source"), QStringLiteral("enabled"), QStringLiteral("name")}));
    EXPECT_EQ(d.value(QStringLiteral("source")).toString(),
              QStringLiteral("if (a < b && c > d) log(\"Grüße\");"));
    EXPECT_EQ(d.value(QStringLiteral("ENABLED")), QVariant(true));
    EXPECT_EQ(d.value(QStringLiteral("name")).toString(), QStringLiteral("PollStart"));
}

TEST(PlistTest, MissingOrEmptyFileLeavesOrClearsValue)
{
    QVariant v = QStringLiteral("untouched");
    // A missing file or an empty path returns false and leaves v as it was.
    EXPECT_FALSE(readItemFromFile(QStringLiteral(TALLIX_TEST_DATA_DIR "/no-such.plist"), v));
    EXPECT_EQ(v, QVariant(QStringLiteral("untouched")));
    EXPECT_FALSE(readItemFromFile(QString(), v));
    EXPECT_EQ(v, QVariant(QStringLiteral("untouched")));

    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.plist"));
    QFile f(empty);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // An empty file also returns false, but clears v to an invalid value.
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
    // Tag names match in any case, and any name starting with "true" gives true. Integers come
    // back as double, and text that is not a number gives 0.0 rather than none. &amp; is undone
    // only once, so "&amp;quot;" stays "&quot;".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        const QVariant v = read(c.body);
        EXPECT_EQ(v.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            // Comparing the type as well stops an int 5 from passing for 5.0.
            EXPECT_EQ(v.metaType(), c.expected.metaType());
            EXPECT_EQ(v, c.expected);
        }
    }
}

TEST(PlistTest, Dates)
{
    // Text that does not parse as a date, or no text at all, gives none.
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

    // An explicit open and close gives an empty Dictionary, whereas "<dict/>" gives none.
    EXPECT_EQ(dictOf(read("<dict></dict>")).count(), 0);

    // The inner empty-element dict does not hide the outer closing tags.
    const Dictionary outer = dictOf(read("<dict><key>a</key><dict><key>b</key><dict/></dict>"
                                         "<key>c</key><string>after</string></dict>"));
    ASSERT_EQ(outer.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    const Dictionary inner = dictOf(outer.value(QStringLiteral("a")));
    // The empty-element dict is stored under its key as a none value, so hasKey is true.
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
    // "orphan" has no key and is skipped. B is decoded as A's value and gives none, and "skipped"
    // then arrives with no key pending. X replaces x's value, but the key keeps the spelling "x".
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
    // The closing "</dictionary" ends "dict" by prefix, so the content is "ab" and pos moves past
    // that tag's '>'.
    ASSERT_TRUE(nextTagInfo(text, pos, tag));
    EXPECT_EQ(tag.name, QStringLiteral("dict"));
    EXPECT_EQ(text.mid(tag.start, tag.length), QStringLiteral("ab"));
    ASSERT_TRUE(nextTagInfo(text, pos, tag));
    // A self-closing tag keeps the '/' in its name and has no content.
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
    // A dict cut off before its end still keeps the pairs read so far.
    const Dictionary truncated = dictOf(itemForPListString(QStringLiteral("<plist><dict><key>a</key><string>b</plist>")));
    EXPECT_EQ(truncated.value(QStringLiteral("a")).toString(), QStringLiteral("b"));
}

TEST(PlistTest, DeepNestingIsCutOffWithoutOverflow)
{
    // Recursion has to stop at MaxNesting, or 10000 levels could overflow the stack.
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
    // Dictionaries at depths 0 to MaxNesting-1 are decoded, so the loop runs MaxNesting times and
    // ends on the none value. The type check stops on values that merely convert.
    while (v.canConvert<Dictionary>() && v.metaType() == QMetaType::fromType<Dictionary>()) {
        v = v.value<Dictionary>().value(QStringLiteral("k"));
        ++depth;
    }
    EXPECT_EQ(depth, MaxNesting);
    EXPECT_FALSE(v.isValid());

    // Within the limit the whole value is read.
    QString shallow;
    // Fifty nested arrays are well within the limit and must come back whole.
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

namespace {

// The reader as the format is defined, walking every element's content anew
// at each level: slow on deep files, but plainly right. The reader proper
// must give the same values on any text.
namespace Plain {

// Finds the tag that closes name, matching opening and closing names by case-insensitive prefix.
// Nested openings add depth unless the next '>' follows a '/'. For "<dict/>x</dictionary>" depth
// stays 1 until the closing tag. If nothing closes the element, the text size is returned, so it
// runs to the end.
qsizetype closeOf(const QString &text, const QString &name, qsizetype start)
{
    const QString closing = QStringLiteral("</") + name;
    const QString opening = QLatin1Char('<') + name;
    qsizetype depth = 1;
    for (qsizetype q = text.indexOf(QLatin1Char('<'), start); q >= 0; q = text.indexOf(QLatin1Char('<'), q + 1)) {
        if (QStringView(text).mid(q).startsWith(closing, Qt::CaseInsensitive)) {
            if (--depth == 0)
                return q;
        } else if (QStringView(text).mid(q).startsWith(opening, Qt::CaseInsensitive)) {
            const qsizetype gt = text.indexOf(QLatin1Char('>'), q + 1);
            if (!(gt > 0 && text.at(gt - 1) == QLatin1Char('/')))
                ++depth;
        }
    }
    return text.size();
}

// pos below 0 means the scan is over. A tag with no '>', or whose '>' is the last character,
// returns only its name, with start and length left at TagInfo's defaults, and ends the scan.
bool next(const QString &text, qsizetype &pos, TagInfo &tag)
{
    tag = TagInfo();
    if (pos < 0)
        return false;
    const qsizetype lt = text.indexOf(QLatin1Char('<'), pos);
    if (lt < 0) {
        pos = -1;
        return false;
    }
    const qsizetype gt = text.indexOf(QLatin1Char('>'), lt + 1);
    if (gt < 0 || gt == text.size() - 1) {
        tag.name = gt < 0 ? text.mid(lt + 1) : text.mid(lt + 1, gt - lt - 1);
        pos = -1;
        return true;
    }
    tag.name = text.mid(lt + 1, gt - lt - 1);
    // pos stops on the '>' itself; the next step searches for '<' from there.
    if (tag.name.endsWith(QLatin1Char('/'))) {
        pos = gt;
        return true;
    }
    tag.start = gt + 1;
    const qsizetype close = closeOf(text, tag.name, tag.start);
    tag.length = close - tag.start;
    // Content that runs to the end leaves close at the text size, where no '>' is found, so the
    // scan ends.
    const qsizetype after = text.indexOf(QLatin1Char('>'), close);
    pos = after < 0 ? -1 : after + 1;
    return true;
}

// Decodes one element by name, in a fixed order. The order matters: "string" is matched whole
// before the true and false prefixes, so "<trueish>" reads true.
QVariant decode(const QString &name, const QString &content, int depth)
{
    const auto is = [&name](const char *n) { return name.compare(QLatin1StringView(n), Qt::CaseInsensitive) == 0; };
    if (is("string"))
        return plistUnescapedString(content);
    if (name.startsWith(QLatin1StringView("true"), Qt::CaseInsensitive))
        return true;
    if (name.startsWith(QLatin1StringView("false"), Qt::CaseInsensitive))
        return false;
    if (is("integer") || is("real")) {
        bool ok = false;
        const double v = QLocale::c().toDouble(content.trimmed(), &ok);
        // Numbers are parsed trimmed in the C locale. A failed parse or a non-finite value gives
        // 0.0.
        return ok && std::isfinite(v) ? v : 0.0;
    }
    if (is("date")) {
        const QDateTime d = dateForPListString(content);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    // Containers at the limit give none before their content is scanned. That is what bounds the
    // recursion.
    if ((is("dict") || is("array")) && depth >= MaxNesting)
        return {};
    qsizetype pos = 0;
    TagInfo tag;
    if (is("dict")) {
        Dictionary table;
        QString key;
        bool pending = false;
        while (next(content, pos, tag)) {
            const QString inner = content.mid(tag.start, tag.length);
            // Whatever element follows a key becomes its value, even another key tag, which
            // decodes to none.
            if (pending) {
                table.setValue(key, decode(tag.name, inner, depth + 1));
                pending = false;
            } else if (tag.name.compare(QLatin1StringView("key"), Qt::CaseInsensitive) == 0) {
                key = plistUnescapedString(inner);
                pending = true;
            }
        }
        return QVariant::fromValue(table);
    }
    if (is("array")) {
        QVariantList items;
        while (next(content, pos, tag))
            items.append(decode(tag.name, content.mid(tag.start, tag.length), depth + 1));
        return items;
    }
    return {};
}

// Only the text between the first "<plist…>" and the first "</plist" after it is read, and only
// the first element in that text counts.
QVariant top(const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1StringView("<plist"), 0, Qt::CaseInsensitive);
    if (open < 0)
        return {};
    const qsizetype gt = text.indexOf(QLatin1Char('>'), open);
    if (gt < 0)
        return {};
    // Text after that closing tag, such as a second plist, is ignored.
    const qsizetype end = text.indexOf(QLatin1StringView("</plist"), gt + 1, Qt::CaseInsensitive);
    if (end < 0)
        return {};
    const QString body = text.mid(gt + 1, end - gt - 1);
    qsizetype pos = 0;
    TagInfo tag;
    if (!next(body, pos, tag))
        return {};
    return decode(tag.name, body.mid(tag.start, tag.length), 0);
}

} // namespace Plain

// A fixed-seed generator, so every run builds the same texts and a failure can be reproduced.
class Random
{
public:
    explicit Random(quint32 seed)
        : m_state(seed)
    {
    }
    quint32 below(quint32 n)
    {
        // The state wraps modulo 2^32. The low 8 bits are dropped before the modulo, and n must
        // not be 0.
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % n;
    }

private:
    quint32 m_state;
};

// Text that looks like a property list, well-formed or not: nested
// containers of either name and case, prefix-sharing names, empty elements,
// cut-off tags, stray brackets and unclosed elements, at any depth.
QString plistLike(Random &r, int depth)
{
    static const char *const atoms[] = {
        "<key>k</key>", "<key>K</key>", "<string>s &amp;lt; t</string>", "<true/>", "<false/>", "<integer>5</integer>",
        "<real>2.5</real>", "<date>2009-10-28T12:08:53Z</date>", "<dict/>", "<array/>", "<string/>", "<", ">", "/", "</",
        "x", " ", "<!-- c -->", "<a<b>", "</a<b>", "<dict", "</dict", "<dictionary>", "</dictionary>", "<dict >",
        "</arrayx>", "<key>", "<string>", "</string>", "<Dict>", "</DICT>", "<arr/>", "<\xC3\xA9>", "</array/>",
        "</dict/>", "<dict ", "</dict ", "<array ",
    };
    static const char *const containers[] = {"dict", "DICT", "Dict", "array", "ARRAY", "string"};
    QString out;
    // Zero to five parts, so empty text is possible.
    const quint32 parts = r.below(6);
    for (quint32 i = 0; i < parts; ++i) {
        // Containers are picked 1 in 3 below depth 20 and 1 in 8 deeper, and never at depth 320 or
        // more, which keeps the recursion bounded.
        if (depth < 320 && r.below(depth < 20 ? 3 : 8) == 0) {
            const QString name = QString::fromLatin1(containers[r.below(6)]);
            // Deep chains now and then, to pass the nesting limit.
            const int levels = r.below(30) == 0 ? 1 + int(r.below(300)) : 1;
            for (int l = 0; l < levels; ++l)
                out += u'<' + name + u'>' + (r.below(2) ? QStringLiteral("<key>k</key>") : QString());
            out += plistLike(r, depth + levels);
            for (int l = 0; l < levels; ++l) {
                if (r.below(12) != 0) // sometimes left open
                    out += QStringLiteral("</") + name + u'>';
            }
        } else {
            // The array size divided by the size of one element gives the number of atoms.
            out += QString::fromUtf8(atoms[r.below(sizeof atoms / sizeof *atoms)]);
        }
    }
    return out;
}

} // namespace

TEST(PlistTest, ReadsAsThePlainWalkDefinesOnAnyText)
{
    Random r(20240513);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("fuzz.plist"));
    for (int i = 0; i < 2500; ++i) {
        QString text = plistLike(r, 0);
        // Nine texts in ten get the opening plist tag, and nine in ten of those also get the
        // closing one.
        if (r.below(10) != 0)
            text = QStringLiteral("<plist version=\"1.0\">") + text + (r.below(10) ? QStringLiteral("</plist>") : QString());
        SCOPED_TRACE(text.left(300).toStdString());

        // The library must match Plain both on the string and on the same text written to a file
        // as UTF-8.
        const QVariant expected = Plain::top(text);
        ASSERT_EQ(itemForPListString(text), expected) << i;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        QVariant fromFile;
        readItemFromFile(file, fromFile);
        ASSERT_EQ(fromFile, expected) << i;

        // The scanner step on its own, from any place in the text.
        qsizetype pos = qsizetype(r.below(quint32(text.size()) + 1));
        qsizetype plainPos = pos;
        TagInfo tag, plain;
        for (int step = 0; step < 4; ++step) {
            const bool found = nextTagInfo(text, pos, tag);
            ASSERT_EQ(found, Plain::next(text, plainPos, plain));
            ASSERT_EQ(pos, plainPos);
            ASSERT_EQ(tag.name, plain.name);
            ASSERT_EQ(tag.start, plain.start);
            ASSERT_EQ(tag.length, plain.length);
            // Elements that have content are also decoded by both readers, starting at depth 0.
            if (found && tag.length > 0) {
                ASSERT_EQ(decodeTagValue(tag.name, text.mid(tag.start, tag.length)),
                          Plain::decode(tag.name, text.mid(tag.start, tag.length), 0));
            }
        }
    }
}

TEST(PlistTest, TooDeepANestingIsLogged)
{
    // MaxNesting+5 unclosed arrays pass the limit and log one action mentioning 256 levels.
    LogFileUtils::resetForTesting();
    QString body;
    for (int i = 0; i < MaxNesting + 5; ++i)
        body += QStringLiteral("<array>");
    const QString text = wrap(body);
    itemForPListString(text);
    EXPECT_TRUE(LogFileUtils::RecentActions(QString()).contains(QStringLiteral("nests deeper than 256 levels")));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("deep.plist"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();
    LogFileUtils::resetForTesting();
    QVariant v;
    EXPECT_TRUE(readItemFromFile(file, v));
    // Read from a file, the read still succeeds, and exactly one entry is logged, naming the
    // file's path.
    EXPECT_EQ(LogFileUtils::actionCount(), 1);
    EXPECT_TRUE(LogFileUtils::RecentActions(QString()).contains(file));

    // Within the limit nothing is said.
    LogFileUtils::resetForTesting();
    // Two levels stay within the limit and log nothing.
    itemForPListString(wrap(QStringLiteral("<array><array></array></array>")));
    EXPECT_EQ(LogFileUtils::actionCount(), 0);
}

TEST(PlistTest, NoByteOfAFileIsLostToDecoding)
{
    QTemporaryDir dir;
    const auto readBytes = [&dir](const QByteArray &bytes) {
        const QString file = dir.filePath(QStringLiteral("p.plist"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QVariant v;
        readItemFromFile(file, v);
        return v;
    };
    // Written by an older system in Windows-1252.
    const Dictionary old = dictOf(readBytes("<plist><dict><key>Caf\xE9</key><string>\x93Gr\xFC\xDF" "e\x94 &amp; \x80</string>"
                                            "</dict></plist>"));
    // Bytes that are not valid UTF-8 give the same characters as their UTF-8 spelling, and &amp;
    // is still undone after decoding.
    EXPECT_EQ(old.keys(), QStringList{QString::fromUtf8("Caf\xC3\xA9")});
    EXPECT_EQ(old.value(QString::fromUtf8("Caf\xC3\xA9")).toString(),
              QString::fromUtf8("\xE2\x80\x9CGr\xC3\xBC\xC3\x9F" "e\xE2\x80\x9D & \xE2\x82\xAC"));
    // UTF-8 reads as it always did; a U+FEFF inside a text stays.
    EXPECT_EQ(readBytes("<plist><string>Gr\xC3\xBC\xC3\x9F" "e\xEF\xBB\xBFx</string></plist>").toString(),
              QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e\xEF\xBB\xBFx"));
}
