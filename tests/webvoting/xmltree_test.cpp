// The reader of the service's documents: what one document may cost it is
// bounded before it is read (the attributes of one element, the namespace
// declarations in force, the namespace names that attributes of one local
// name make it compare, the nesting, a document type declaration), on the
// characters the reader will see, and every reader of the service's
// documents refuses past the same bounds in its own words; a tree is held to
// a multiple of its document's size, and a reply's reading ends once its
// owner asks.
#include "webvoting/votereply.h"
#include "webvoting/webclient.h"
#include "webvoting/xmltree.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

#include <functional>
#include <stop_token>

using WebVoting::XmlProblem;

namespace {

// ` a0="v" a1="v" ...`: `count` attributes, each valued `value`.
QByteArray attributes(int count, const QByteArray &value = {})
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=\"" + value + '"';
    return out;
}

// ` xmlns:p0="urn:p0" ...`
QByteArray namespaces(const char *prefix, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += " xmlns:" + QByteArray(prefix) + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i) + '"';
    return out;
}

QByteArray nested(int depth)
{
    return QByteArray("<e>").repeated(depth) + QByteArray("</e>").repeated(depth);
}

// The root declaring `count` namespaces `uri` characters long, equal but for
// their last characters, and on line 2 `leaves` elements that each carry
// the local name "a" under every prefix: each pair of a leaf's attributes
// makes Qt's reader compare two whole namespace names.
QByteArray sharedLocalNames(int count, qsizetype uri, int leaves)
{
    QByteArray root = "<r";
    QByteArray leaf = "<l";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        root += " xmlns:p" + n + "=\"urn:" + QByteArray(uri - 4 - n.size(), 'x') + n + '"';
        leaf += " p" + n + ":a=\"\"";
    }
    return root + ">\n" + (leaf + "/>").repeated(leaves) + "</r>";
}

// A vote fetch's reply document of `count` votes, one a line.
QByteArray votes(int count)
{
    QByteArray out = "<Votes>";
    for (int i = 0; i < count; ++i)
        out += "\n<StudentVote StudentID=\"student" + QByteArray::number(i) + "@example.edu\" Vote=\"B\" IdX=\"1\" "
            "Attempts=\"1\"/>";
    return out + "</Votes>";
}

} // namespace

TEST(XmlTree, WhatOneDocumentCostsIsBoundedBeforeItIsRead)
{
    QByteArray attributeLists;
    for (int i = 0; i < 1000; ++i)
        attributeLists += "<!ATTLIST r a" + QByteArray::number(i) + " CDATA 'x'>";
    QByteArray manyChildren = "<r>";
    for (int i = 0; i < 2000; ++i)
        manyChildren += "<c v=\"&amp;&#65;\">t<!---->t<![CDATA[<x a=\"1\">]]></c>";
    manyChildren += "</r>";
    QByteArray utf16 = QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)
                           .encode(QString::fromLatin1("<r" + attributes(65) + "/>"));
    // The declaration is read as ASCII, the rest as EBCDIC: a look at the
    // bytes alone would find no element at all.
    QByteArray ebcdic = "<?xml version=\"1.0\" encoding=\"IBM037\"?>"
        + QByteArray(QStringEncoder("IBM037").encode(QString::fromLatin1("<r" + attributes(70) + "/>")));

    const struct
    {
        const char *what;
        QByteArray document;
        XmlProblem problem;
        QString error;       // for a refusal
        int rootAttributes;  // for a document read
        int rootChildren;
    } cases[] = {
        {"64 attributes", "<r" + attributes(64) + "/>", XmlProblem::None, {}, 64, 0},
        {"65 attributes", "<?xml version=\"1.0\"?>\n<r>\n<c" + attributes(65) + "/></r>", XmlProblem::TooManyAttributes,
         QStringLiteral("an element with more than 64 attributes on line 3")},
        {"5,000 attributes", "<r" + attributes(5000) + "/>", XmlProblem::TooManyAttributes,
         QStringLiteral("an element with more than 64 attributes on line 1")},
        {"values holding =, > and the other quote, blanks around =",
         "<r" + attributes(63, "x=y>z'") + "\n\ta63 =\t'\"=>' />", XmlProblem::None, {}, 64, 0},
        {"attributes in a comment, a processing instruction and a CDATA section",
         "<r><!-- <x" + attributes(100) + "> --><?p" + attributes(100) + "?><![CDATA[<x" + attributes(100)
             + ">]]></r>",
         XmlProblem::None, {}, 0, 0},
        {"64 namespace declarations in force, those of closed elements left behind",
         "<r" + namespaces("p", 40) + "><c" + namespaces("q", 24) + "/><c" + namespaces("q", 24) + "><d/></c></r>",
         XmlProblem::None, {}, 0, 2},
        {"65 namespace declarations in force",
         "<r" + namespaces("p", 40) + ">\n<c" + namespaces("q", 24) + ">\n<d xmlns=\"urn:d\"/></c></r>",
         XmlProblem::TooManyNamespaces,
         QStringLiteral("more than 64 namespace declarations in force at the element on line 3")},
        {"a document type declaration with 1,000 attribute lists", "<!DOCTYPE r [" + attributeLists + "]><r/>",
         XmlProblem::DocumentType, QStringLiteral("a document type declaration is not accepted")},
        {"nested 64 levels", nested(64), XmlProblem::None, {}, 0, 1},
        {"nested 65 levels", nested(65), XmlProblem::TooDeep, QStringLiteral("elements nested deeper than 64 levels")},
        {"UTF-16 with 65 attributes", utf16, XmlProblem::TooManyAttributes,
         QStringLiteral("an element with more than 64 attributes on line 1")},
        {"2,000 children with references, comments and CDATA", manyChildren, XmlProblem::None, {}, 0, 2000},
        {"64 namespaces of 1,000 characters, their local name shared by 64 attributes on 20 elements",
         sharedLocalNames(64, 1000, 20), XmlProblem::SharedLocalNames,
         QStringLiteral("attributes of one name under different namespaces, more than reading them may cost, at the "
                        "element on line 2")},
        {"one such element", sharedLocalNames(64, 1000, 1), XmlProblem::None, {}, 0, 1},
        {"2,000 such elements under namespaces of 6 characters", sharedLocalNames(64, 6, 2000), XmlProblem::None, {},
         0, 2000},
        {"a reply as a SOAP service writes it: a byte-order mark, CRLF, eight namespace declarations, xsi:type "
         "beside type",
         "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Votes xmlns=\"urn:votes\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/"
         "encoding/\" xmlns:wsa=\"http://www.w3.org/2005/08/addressing\" xmlns:v=\"urn:votes\" "
         "xmlns:t=\"urn:votes:types\" xsi:type=\"t:Votes\" type=\"list\" v:type=\"all\" xml:lang=\"en\">\r\n"
             + QByteArray("<v:StudentVote xsi:type=\"t:Vote\" type=\"web\" StudentID=\"s1\" Vote=\"A\" "
                          "IdX=\"1\" Attempts=\"1\"/>\r\n")
                   .repeated(2000)
             + "</Votes>\r\n",
         XmlProblem::None, {}, 4, 2000},
        {"10,000 votes", votes(10000), XmlProblem::None, {}, 0, 10000},
        {"300,000 empty elements", "<r>" + QByteArray("<e/>").repeated(300000) + "</r>", XmlProblem::TooLarge,
         QStringLiteral("more elements and attributes than a document of its size may hold, at line 1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        XmlProblem problem = XmlProblem::NoRoot;
        const std::optional<WebVoting::XmlElement> root = WebVoting::parseXml(c.document, &error, &problem);
        EXPECT_EQ(problem, c.problem);
        if (c.problem != XmlProblem::None) {
            EXPECT_FALSE(root.has_value());
            EXPECT_EQ(error, c.error);
            continue;
        }
        ASSERT_TRUE(root.has_value()) << error.toStdString();
        EXPECT_EQ(root->attributes.size(), c.rootAttributes);
        EXPECT_EQ(root->children.size(), c.rootChildren);
    }

    // Text is looked at as it is given.
    QString error;
    XmlProblem problem = XmlProblem::None;
    EXPECT_FALSE(WebVoting::parseXml(QString::fromLatin1("<r" + attributes(65) + "/>"), &error, &problem).has_value());
    EXPECT_EQ(problem, XmlProblem::TooManyAttributes);
    const std::optional<WebVoting::XmlElement> text = WebVoting::parseXml(QString::fromLatin1(manyChildren));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->children.first().attribute(QStringLiteral("v")), QStringLiteral("&A"));
    EXPECT_EQ(text->children.first().text, QStringLiteral("tt<x a=\"1\">"));

    // What the reader would decode from another encoding is looked at
    // decoded: the element hidden from a look at the bytes is never read.
    EXPECT_FALSE(WebVoting::parseXml(ebcdic, &error, &problem).has_value());
    EXPECT_NE(problem, XmlProblem::None);
}

// The envelope, the reply document (whole or its root alone) and the votes:
// each reader refuses an element past the bound, and takes one at it.
TEST(XmlTree, EveryReaderOfTheServicesDocumentsKeepsTheBounds)
{
    using WebVoting::CallResult;
    using WebVoting::Client;
    using WebVoting::ReplyShape;
    const auto envelope = [](const QByteArray &document, const QByteArray &bodyAttributes = {}) {
        return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body" + bodyAttributes
            + "><GetUnivMACResponse><GetUnivMACResult>" + document.toBase64()
            + "</GetUnivMACResult></GetUnivMACResponse></soap:Body></soap:Envelope>";
    };
    const QString tooMany = QStringLiteral("an element with more than 64 attributes on line 1");
    const struct
    {
        const char *what;
        QByteArray body;
        ReplyShape shape;
        QString reason; // empty: read
    } cases[] = {
        {"the envelope at the bound", envelope("<Univs/>", attributes(64)), ReplyShape::Tree, {}},
        {"the envelope past it", envelope("<Univs/>", attributes(65)), ReplyShape::Tree, tooMany},
        {"the envelope with a document type", "<!DOCTYPE e>" + envelope("<Univs/>"),
         ReplyShape::Tree, QStringLiteral("a document type declaration in the envelope")},
        {"the reply document at the bound", envelope("<Univs><U" + attributes(64) + "/></Univs>"), ReplyShape::Tree, {}},
        {"the reply document past it", envelope("<Univs><U" + attributes(65) + "/></Univs>"), ReplyShape::Tree,
         QStringLiteral("the reply document has ") + tooMany},
        {"the reply's root past it", envelope("<Univs" + attributes(65) + "/>"), ReplyShape::RootOnly,
         QStringLiteral("the reply document has ") + tooMany},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CallResult r = Client::unwrap(QStringLiteral("GetUnivMAC"), c.body, c.shape);
        if (c.reason.isEmpty()) {
            EXPECT_EQ(r.outcome, CallResult::Outcome::Ok) << r.what().toStdString();
            continue;
        }
        EXPECT_EQ(r.outcome, CallResult::Outcome::NoReply);
        EXPECT_EQ(r.failure, CallResult::Failure::Unreadable);
        EXPECT_EQ(r.reason, c.reason);
    }

    const auto votes = [](int extra) {
        return "<Votes><V StudentID=\"s1\" Vote=\"A\" IdX=\"1\" Attempts=\"1\"" + attributes(extra) + "/></Votes>";
    };
    WebVoting::VoteReply reply;
    QString why;
    ASSERT_TRUE(WebVoting::readVoteReply(votes(60), 1, &reply, &why)) << why.toStdString();
    EXPECT_EQ(reply.votes.size(), 1);
    EXPECT_FALSE(WebVoting::readVoteReply(votes(61), 1, &reply, &why));
    EXPECT_EQ(why, tooMany);
}

// A reply's reading ends at its next token once its owner (the client,
// ending) asks: every reader of the service's replies, and the stop itself
// asked in the middle of a reading.
TEST(XmlTree, EveryReaderOfTheServicesRepliesEndsOnceAskedToStop)
{
    using WebVoting::CallResult;
    using WebVoting::Client;
    using WebVoting::ReplyShape;
    const QString stopped = QStringLiteral("the reading was stopped");
    const QByteArray document = votes(100);
    const QByteArray body = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                            "<FetchVotesMACResponse><FetchVotesMACResult>"
        + document.toBase64() + "</FetchVotesMACResult></FetchVotesMACResponse></soap:Body></soap:Envelope>";
    const auto unwrapped = [&](ReplyShape shape, const std::stop_token &stop) {
        const CallResult r = Client::unwrap(QStringLiteral("FetchVotesMAC"), body, shape, stop);
        return r.ok() ? QString() : r.reason;
    };
    const auto tree = [](const auto &text, const std::stop_token &stop) {
        QString error;
        XmlProblem problem = XmlProblem::None;
        const std::optional<WebVoting::XmlElement> root = WebVoting::parseXml(text, &error, &problem, stop);
        EXPECT_EQ(problem, root ? XmlProblem::None : XmlProblem::Stopped);
        return root ? QString() : error;
    };
    const struct
    {
        const char *what;
        std::function<QString(const std::stop_token &)> read; // the reason it failed, empty when read
    } readers[] = {
        {"the tree of bytes", [&](const std::stop_token &stop) { return tree(document, stop); }},
        {"the tree of text", [&](const std::stop_token &stop) { return tree(QString::fromUtf8(document), stop); }},
        {"the votes",
         [&](const std::stop_token &stop) {
             WebVoting::VoteReply reply;
             QString why;
             return WebVoting::readVoteReply(document, 1, &reply, &why, stop) ? QString() : why;
         }},
        {"the envelope and its document as a tree",
         [&](const std::stop_token &stop) { return unwrapped(ReplyShape::Tree, stop); }},
        {"the envelope and its document's root",
         [&](const std::stop_token &stop) { return unwrapped(ReplyShape::RootOnly, stop); }},
    };
    std::stop_source asked;
    asked.request_stop();
    for (const auto &r : readers) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.read(std::stop_source().get_token()), QString());
        EXPECT_EQ(r.read(asked.get_token()), stopped);
    }

    WebVoting::XmlReading reading;
    ASSERT_EQ(reading.open(document), XmlProblem::None);
    std::stop_source owner;
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(reading.readNext(owner.get_token()), QXmlStreamReader::Invalid);
    owner.request_stop();
    EXPECT_EQ(reading.readNext(owner.get_token()), QXmlStreamReader::Invalid);
    EXPECT_TRUE(reading.reader().atEnd());
    EXPECT_EQ(reading.reader().errorString(), stopped);
}

namespace {

qsizetype findIn(QByteArrayView text, QLatin1String what, qsizetype from)
{
    return text.indexOf(QByteArrayView(what.data(), what.size()), from);
}

qsizetype findIn(QStringView text, QLatin1String what, qsizetype from)
{
    return text.indexOf(what, from);
}

bool opensAt(QByteArrayView text, qsizetype i, QLatin1String what)
{
    return text.sliced(i).startsWith(QByteArrayView(what.data(), what.size()));
}

bool opensAt(QStringView text, qsizetype i, QLatin1String what)
{
    return text.sliced(i).startsWith(what);
}

// Where each comment, CDATA section and processing instruction of `text`
// starts and ends (past its closing mark).
template <typename View>
QList<QPair<qsizetype, qsizetype>> tokensIn(View text)
{
    const struct
    {
        QLatin1String open;
        QLatin1String close;
    } kinds[] = {{QLatin1String("<!--"), QLatin1String("-->")},
                 {QLatin1String("<![CDATA["), QLatin1String("]]>")},
                 {QLatin1String("<?"), QLatin1String("?>")}};
    QList<QPair<qsizetype, qsizetype>> found;
    const QLatin1String tag("<");
    for (qsizetype i = findIn(text, tag, 0); i >= 0; i = findIn(text, tag, i + 1)) {
        for (const auto &k : kinds) {
            if (opensAt(text, i, k.open)) {
                const qsizetype close = findIn(text, k.close, i + k.open.size());
                found.append({i, close < 0 ? text.size() : close + k.close.size()});
                i = found.last().second - 1;
                break;
            }
        }
    }
    return found;
}

// What Qt's reader reads again of a document handed in pieces that end at
// `ends`: an unfinished comment, CDATA section or processing instruction
// from its start, each time a piece ends inside one.
qint64 readAgain(const QList<QPair<qsizetype, qsizetype>> &tokens, const QList<qsizetype> &ends)
{
    qint64 again = 0;
    for (const qsizetype end : ends) {
        for (const auto &[from, to] : tokens) {
            if (from < end && end < to)
                again += end - from;
        }
    }
    return again;
}

// A token as the reader gives it: its kind and what it names or holds.
struct Token
{
    QXmlStreamReader::TokenType type;
    QString text;
    bool operator==(const Token &) const = default;
};

// The tokens read to the end and the error, if any; adjacent character data
// taken as one.
struct Tokens
{
    QList<Token> tokens;
    QString error;
    bool operator==(const Tokens &) const = default;
};

// Shown when a test fails: how many tokens, the last one, and the error.
void PrintTo(const Tokens &t, std::ostream *os)
{
    *os << t.tokens.size() << " tokens";
    if (!t.tokens.isEmpty())
        *os << ", the last of kind " << int(t.tokens.last().type) << " holding "
            << t.tokens.last().text.left(40).toStdString() << " (" << t.tokens.last().text.size() << " characters)";
    if (!t.error.isEmpty())
        *os << ", the error \"" << t.error.toStdString() << '"';
}

Tokens tokensOf(QXmlStreamReader &reader, const std::function<QXmlStreamReader::TokenType()> &next)
{
    Tokens out;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType type = next();
        QString text;
        switch (type) {
        case QXmlStreamReader::StartElement:
            text = reader.qualifiedName().toString();
            for (const QXmlStreamAttribute &a : reader.attributes())
                text += u' ' + a.qualifiedName().toString() + u'=' + a.value().toString();
            break;
        case QXmlStreamReader::EndElement:
            text = reader.qualifiedName().toString();
            break;
        case QXmlStreamReader::ProcessingInstruction:
            text = reader.processingInstructionTarget().toString() + u' '
                + reader.processingInstructionData().toString();
            break;
        case QXmlStreamReader::Invalid:
            continue;
        default:
            text = reader.text().toString();
            break;
        }
        if (type == QXmlStreamReader::Characters && !out.tokens.isEmpty()
            && out.tokens.last().type == QXmlStreamReader::Characters)
            out.tokens.last().text += text;
        else
            out.tokens.append({type, text});
    }
    if (reader.hasError())
        out.error = reader.errorString();
    return out;
}

// What Qt's reader gives for the whole document at once.
template <typename Document>
Tokens wholeTokens(const Document &document)
{
    QXmlStreamReader reader;
    reader.addData(document);
    return tokensOf(reader, [&] { return reader.readNext(); });
}

// What it gives for the document handed in pieces of `piece` units; the
// pieces' ends in `ends`.
template <typename Document>
Tokens tokensInPieces(const Document &document, QList<qsizetype> *ends = nullptr,
                      qsizetype piece = WebVoting::XmlReading::kPiece)
{
    WebVoting::XmlReading reading(piece);
    EXPECT_EQ(reading.open(document), XmlProblem::None);
    const Tokens out = tokensOf(reading.reader(), [&] { return reading.readNext(); });
    if (ends)
        *ends = reading.pieceEnds();
    return out;
}

// About `bytes` of `line` repeated: letters, and characters of two, three
// and four bytes in UTF-8.
QByteArray filler(qsizetype bytes, const QByteArray &line = "abc \xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e xyz\n")
{
    return line.repeated(bytes / line.size() + 1);
}

} // namespace

// Qt's reader, run out of characters inside a comment, a CDATA section or a
// processing instruction, reads it again from its start when handed more:
// in pieces of a fixed size one long token would cost it time with the
// square of its length. What it reads again stays within the document's
// size whatever tokens it holds, and it reads what it reads of the whole
// document.
TEST(XmlTree, OneLongCommentCDataSectionOrInstructionIsReadOnce)
{
    const auto inRoot = [](const QByteArray &inside) { return "<r>" + inside + "</r>"; };
    const struct
    {
        const char *what;
        std::function<QByteArray(qsizetype)> document; // of about that many bytes
    } shapes[] = {
        {"a comment", [&](qsizetype n) { return inRoot("<!--" + filler(n) + "-->"); }},
        {"a CDATA section", [&](qsizetype n) { return inRoot("<![CDATA[" + filler(n) + "]]>"); }},
        {"a processing instruction", [&](qsizetype n) { return inRoot("<?pi " + filler(n) + "?>"); }},
        {"an instruction before the root, after the declaration",
         [](qsizetype n) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?pi " + filler(n) + "?><r/>"; }},
        {"a comment after the root", [](qsizetype n) { return "<r/><!--" + filler(n) + "-->"; }},
        {"a comment beside text", [&](qsizetype n) { return inRoot(filler(n / 2) + "<!--" + filler(n / 2) + "-->t"); }},
        {"comments of 100 KB",
         [&](qsizetype n) { return inRoot(("<!--" + filler(100 << 10) + "--><e/>").repeated(n / (100 << 10))); }},
        {"comments of 1 KB",
         [&](qsizetype n) { return inRoot(("<!--" + filler(1 << 10) + "--><e/>").repeated(n / (1 << 10))); }},
        {"text", [&](qsizetype n) { return inRoot(filler(n)); }},
    };
    for (const auto &shape : shapes) {
        for (const qsizetype size : {qsizetype(256) << 10, qsizetype(1) << 20}) {
            SCOPED_TRACE(std::string(shape.what) + ", " + std::to_string(size >> 10) + " KB");
            const QByteArray document = shape.document(size);
            QList<qsizetype> ends;
            EXPECT_EQ(tokensInPieces(document, &ends), wholeTokens(document));
            EXPECT_LE(readAgain(tokensIn(QByteArrayView(document)), ends), document.size());
            // As text, by its characters.
            const QString text = QString::fromUtf8(document);
            EXPECT_EQ(tokensInPieces(text, &ends), wholeTokens(text));
            EXPECT_LE(readAgain(tokensIn(QStringView(text)), ends), text.size());
        }
    }
}

// Qt's reader takes the end of what it was handed after the root element
// for the end of the document: each reader reads on to the document's end
// and refuses content after the root wherever a piece ends, as Qt's reader
// refuses it in the whole document, and takes comments, processing
// instructions and white space there. And it looks for "]]>" in text only
// among the characters handed together: each reader refuses one in the
// root, and a "]>" after a reference to "]", which Qt's reader refuses as
// one, at every place about a piece's end, and takes what is like them.
TEST(XmlTree, EveryReaderReadsToTheDocumentsEndWhereverThePiecesEnd)
{
    using WebVoting::CallResult;
    using WebVoting::Client;
    using WebVoting::ReplyShape;
    const QByteArray votesHead = "<Votes><V StudentID=\"s1\" Vote=\"A\" IdX=\"1\" Attempts=\"1\"/>";
    const QByteArray votesTail = "</Votes>";
    const QByteArray envelopeHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                                    "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";
    const auto envelopeTail = [](const QByteArray &document) {
        return "<FetchVotesMACResponse><FetchVotesMACResult>" + document.toBase64()
            + "</FetchVotesMACResult></FetchVotesMACResponse></soap:Body></soap:Envelope>";
    };
    const auto tree = [](const auto &document) {
        QString error;
        return WebVoting::parseXml(document, &error) ? QString() : error;
    };
    const struct
    {
        const char *what;
        // The document is `head`, what goes in the root, `tail`, and what
        // goes after the root; `read` gives the reader's reason to refuse it
        // (empty when read).
        QByteArray head;
        QByteArray tail;
        std::function<QString(const QByteArray &)> read;
    } readers[] = {
        {"the tree", votesHead, votesTail, [&](const QByteArray &d) { return tree(d); }},
        {"the tree of text", votesHead, votesTail, [&](const QByteArray &d) { return tree(QString::fromUtf8(d)); }},
        {"the votes", votesHead, votesTail,
         [](const QByteArray &d) {
             WebVoting::VoteReply reply;
             QString why;
             return WebVoting::readVoteReply(d, 1, &reply, &why) ? QString() : why;
         }},
        {"the envelope", envelopeHead, envelopeTail(votesHead + votesTail),
         [](const QByteArray &d) {
             const CallResult r = Client::unwrap(QStringLiteral("FetchVotesMAC"), d, ReplyShape::RootOnly);
             return r.ok() ? QString() : r.reason;
         }},
        {"the reply document in the envelope", votesHead, votesTail,
         [&](const QByteArray &d) {
             const CallResult r =
                 Client::unwrap(QStringLiteral("FetchVotesMAC"), envelopeHead + envelopeTail(d), ReplyShape::Tree);
             return r.ok() ? QString() : r.reason;
         }},
    };
    // Where the content starts: after so many blanks (past the root's end,
    // or in the root after `head`), or at a place in the document (about
    // the first piece's end).
    constexpr qsizetype kPiece = WebVoting::XmlReading::kPiece;
    struct Case
    {
        std::string what;
        QByteArray content;
        qsizetype blanks; // negative: the content starts at -blanks in the document
        bool refused;
        bool inRoot = false;
    };
    QList<Case> cases = {
        {"an element after 10 blanks", "<Votes/>", 10, true},
        {"an element after 70,000 blanks", "<Votes/>", 70000, true},
        {"an element across the first piece's end", "<Votes/>", -(kPiece - 3), true},
        {"an element just after the first piece's end", "<Votes/>", -kPiece, true},
        {"text after 10 blanks", "x", 10, true},
        {"text after 70,000 blanks", "x", 70000, true},
        {"text across the first piece's end", "xyz", -(kPiece - 1), true},
        {"a reference after 70,000 blanks", "&amp;", 70000, true},
        {"a CDATA section after 70,000 blanks", "<![CDATA[x]]>", 70000, true},
        {"an end tag after 70,000 blanks", "</Votes>", 70000, true},
        {"an XML declaration after 70,000 blanks", "<?xml version=\"1.0\"?>", 70000, true},
        {"a comment, an instruction and blanks then an element, past the piece's end",
         "<!-- c --> <?pi x?>\n\t<Votes/>", -(kPiece - 5), true},
        {"a comment after 10 blanks", "<!-- c -->", 10, false},
        {"a comment after 70,000 blanks", "<!-- c -->", 70000, false},
        {"a comment across the first piece's end", "<!-- c -->", -(kPiece - 4), false},
        {"an instruction after 70,000 blanks", "<?pi x?>", 70000, false},
        {"an instruction across the first piece's end", "<?pi x?>", -(kPiece - 3), false},
        {"a comment of 200 KB after 70,000 blanks", "<!--" + QByteArray(200 << 10, 'c') + "-->", 70000, false},
        {"blanks, tabs and line ends across two pieces' ends", QByteArray(" \t\r\n").repeated(40000), 10, false},
        {"nothing past 70,000 blanks", {}, 70000, false},
        {"\"]]>\" in the root's text after 70,000 blanks", "x]]>x", 70000, true, true},
    };
    // Each starting 8 units before the first piece's end to one after it,
    // so the piece's end falls at every place in and about the "]]>".
    for (qsizetype shift = -8; shift <= 1; ++shift) {
        const qsizetype at = -(kPiece + shift);
        const std::string where = ", " + std::to_string(shift) + " from the first piece's end";
        cases.append({"\"]]>\" in the root's text" + where, "x]]>x", at, true, true});
        cases.append({"\"]]>\" after a run of \"]\"" + where, "]]]]]]>", at, true, true});
        cases.append({"\"]>\" after a reference to \"]\"" + where, "x&#93;]>", at, true, true});
        cases.append({"\"]]\" and \">\" apart, \"]>\" and \"]]\"" + where, "]] >]>]]&#62;]", at, false, true});
        cases.append({"\"]]>\" in an attribute, a comment, an instruction and ending a CDATA section" + where,
                      "<e a=\"]]>\"/><!--]]>--><?pi ]]>?><![CDATA[]]]]>", at, false, true});
        cases.append({"a line end and references" + where, "\r\n&amp;&#x5d;\r\n", at, false, true});
    }
    for (const auto &reader : readers) {
        const qsizetype rootEnd = reader.head.size() + reader.tail.size();
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(reader.what) + ": " + c.what);
            const qsizetype blanks = c.blanks >= 0 ? c.blanks : -c.blanks - (c.inRoot ? reader.head.size() : rootEnd);
            ASSERT_GE(blanks, 0);
            const QByteArray content = QByteArray(blanks, ' ') + c.content;
            const QByteArray document =
                c.inRoot ? reader.head + content + reader.tail : reader.head + reader.tail + content;
            // What Qt's reader says of the whole document.
            QXmlStreamReader whole(document);
            while (!whole.atEnd())
                whole.readNext();
            ASSERT_EQ(whole.hasError(), c.refused) << whole.errorString().toStdString();
            const QString reason = reader.read(document);
            if (c.refused)
                EXPECT_TRUE(reason.contains(whole.errorString())) << reason.toStdString();
            else
                EXPECT_EQ(reason, QString());
        }
    }
}

// Handed in pieces, with long tokens whole and what follows the root read,
// a document gives the tokens Qt's reader gives for it whole, and its
// error: characters of two to four bytes across a piece's end, other
// encodings, a declaration, text given as text; and in pieces of any size,
// what Qt's reader checks across characters.
TEST(XmlTree, WhatIsHandedInPiecesIsReadAsTheWholeDocument)
{
    constexpr qsizetype kPiece = 64 << 10;
    const QByteArray longTokens = "<r a=\"1\">t<!--" + filler(100 << 10) + "-->u<![CDATA[" + filler(100 << 10)
        + "]]><?pi " + filler(100 << 10) + "?><e/></r><!--" + filler(100 << 10) + "-->";
    const auto encoded = [&](QStringConverter::Encoding encoding, const QByteArray &after = {}) {
        return QByteArray(QStringEncoder(encoding, QStringConverter::Flag::WriteBom)
                              .encode(QString::fromUtf8(longTokens + after)));
    };
    struct Case
    {
        std::string what;
        QByteArray document;
    };
    QList<Case> cases = {
        {"long tokens", longTokens},
        {"long tokens after a declaration and a byte-order mark",
         "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + longTokens},
        {"long tokens in Latin-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>" + QByteArray(100 << 10, '\xe9') + "<!--"
             + QByteArray(100 << 10, '\xfc') + "--></r>"},
        {"long tokens in UTF-16", encoded(QStringConverter::Utf16LE)},
        {"long tokens in UTF-16, big-endian", encoded(QStringConverter::Utf16BE)},
        {"long tokens in UTF-32", encoded(QStringConverter::Utf32LE)},
        {"long tokens in UTF-16, an element after them", encoded(QStringConverter::Utf16LE, "<r/>")},
        {"long tokens in UTF-32, an element after them", encoded(QStringConverter::Utf32LE, "<r/>")},
        {"a comment left unended", "<r><!--" + filler(100 << 10)},
        {"one comment of 400 KB", "<r><!--" + filler(400 << 10) + "--></r>"},
        {"4,000 comments of 100 bytes", "<r>" + ("<!--" + filler(100) + "-->").repeated(4000) + "</r>"},
    };
    // A character of two, three or four bytes ending at each of the first
    // piece's last bytes and beginning at each of the next piece's first
    // bytes, in text, in an attribute, in a short comment, in a name.
    for (const QByteArray &character : {QByteArray("\xc3\xa9"), QByteArray("\xe2\x82\xac"),
                                        QByteArray("\xf0\x9d\x84\x9e")}) {
        for (qsizetype shift = -4; shift <= 1; ++shift) {
            const auto placed = [&](const QByteArray &before, const QByteArray &after) {
                const qsizetype pad = kPiece + shift - before.size() - 3;
                return "<r>" + QByteArray(pad, 'x') + before + character + after;
            };
            const std::string where = std::to_string(character.size()) + " bytes at " + std::to_string(shift);
            cases.append({"text, " + where, placed({}, "y</r>")});
            cases.append({"an attribute, " + where, placed("<e a=\"", "\"/></r>")});
            cases.append({"a comment, " + where, placed("<!--", "--></r>")});
            cases.append({"a name, " + where, placed("<e", "/></r>")});
        }
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Tokens whole = wholeTokens(c.document);
        EXPECT_EQ(tokensInPieces(c.document), whole);
        // The same characters given as text.
        if (c.document.startsWith('<')) {
            const QString text = QString::fromUtf8(c.document);
            EXPECT_EQ(tokensInPieces(text), wholeTokens(text));
        }
    }

    // A pair of surrogates across a piece's end of text.
    const QString pair = QString::fromUtf8("\xf0\x9d\x84\x9e");
    for (qsizetype shift = -2; shift <= 1; ++shift) {
        SCOPED_TRACE("a pair of surrogates at " + std::to_string(shift));
        const QString text = QStringLiteral("<r>") + QString(kPiece + shift - 3, u'x') + pair + QStringLiteral("</r>");
        EXPECT_EQ(tokensInPieces(text), wholeTokens(text));
    }

    // Short documents in pieces of every size, so that a piece's end falls
    // at every place, alone and beside others: "]]>" in text, after a run
    // of "]" and (which Qt's reader refuses as one) a "]>" after a
    // reference to "]"; what is like it and is taken; "--" in a comment;
    // "?" and ">" apart in an instruction; line ends; references; a
    // declaration; a character of four bytes; what follows the root.
    const QByteArray shortDocuments[] = {
        "<r>x]]>x</r>",
        "<r>]]]]]]></r>",
        "<r>&#93;]>x</r>",
        "<r>]] >]>]]&#62;]&#x5D;&#93;>]</r>",
        "<r a=\"]]>\"><!--]]>--><?pi ]]>?><![CDATA[]]]]></r>",
        "<r><!-- a -- b --></r>",
        "<r><?pi a ? > b?></r>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<r a=\"\r\n\">\xe9\r\n&amp;&lt;&#x41;&bogus;</r>",
        "<r>\xf0\x9d\x84\x9e\r</r>\r\n<!-- c -->\r\n<?pi x?> <e/>",
    };
    for (const QByteArray &document : shortDocuments) {
        const Tokens whole = wholeTokens(document);
        const QString text = QString::fromUtf8(document);
        const Tokens wholeText = wholeTokens(text);
        for (qsizetype piece = 1; piece <= document.size(); ++piece) {
            SCOPED_TRACE(document.toStdString() + " in pieces of " + std::to_string(piece));
            EXPECT_EQ(tokensInPieces(document, nullptr, piece), whole);
            EXPECT_EQ(tokensInPieces(text, nullptr, piece), wholeText);
        }
    }

    // A stop asked for in a long token's document ends its reading at the
    // next token.
    WebVoting::XmlReading reading;
    ASSERT_EQ(reading.open(longTokens), XmlProblem::None);
    std::stop_source owner;
    EXPECT_EQ(reading.readNext(owner.get_token()), QXmlStreamReader::StartDocument);
    EXPECT_EQ(reading.readNext(owner.get_token()), QXmlStreamReader::StartElement);
    EXPECT_EQ(reading.readNext(owner.get_token()), QXmlStreamReader::Characters);
    owner.request_stop();
    EXPECT_EQ(reading.readNext(owner.get_token()), QXmlStreamReader::Invalid);
    EXPECT_EQ(reading.reader().errorString(), QStringLiteral("the reading was stopped"));
}
