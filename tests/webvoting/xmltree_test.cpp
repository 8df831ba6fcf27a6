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
