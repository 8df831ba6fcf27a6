// A small element tree for the browser-voting service's documents (its
// configuration file and the reply documents), read with QXmlStreamReader:
// elements with their attributes in order and their element children in
// document order; white-space text between elements is no child. Document
// type declarations are refused, so no entity of an outside document is
// ever expanded. Every reader of these documents opens them through
// openXml or XmlReading, which keep what one document costs in proportion
// to its size; a reply's reading ends once its owner asks.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QXmlStreamReader>

#include <optional>
#include <stop_token>

namespace WebVoting {

// The deepest nesting of elements any reader of the service's documents
// takes (the tree, and the stream readers of large replies).
inline constexpr int kMaxXmlDepth = 64;
// The most attributes one element may carry, namespace declarations
// included, and the most namespace declarations in force at one element.
// QXmlStreamReader compares each attribute of a start tag with every one
// before it, and looks each prefixed name up among the declarations in
// force one by one: past these bounds one element would cost time with the
// square of its size. A real element carries fewer than ten of either.
inline constexpr int kMaxXmlAttributes = 64;
inline constexpr int kMaxXmlNamespaces = 64;
// QXmlStreamReader checks that no two attributes of a start tag are one:
// each pair of the same local name compares its namespace names, which the
// root may declare once, long and equal but for their last characters,
// for every element to compare again. What those comparisons may cost, in
// characters for each character of the document: a real element gives the
// same local name under two prefixes seldom, and compares a few dozen
// characters when it does.
inline constexpr int kMaxXmlNameComparisons = 64;
// What the tree of a document may hold, by Qt's sizes of its elements,
// attributes and text: this much, and this many bytes more for each
// character of the document. A real reply's tree takes 5 to 6 bytes a
// character (10,000 votes: about 5 MB), a document of empty elements 24 and
// more.
inline constexpr qint64 kXmlTreeAllowance = 16 << 20;
inline constexpr int kXmlTreePerCharacter = 4;

struct XmlElement
{
    QString name;
    QList<QPair<QString, QString>> attributes;
    QList<XmlElement> children;
    // The element's own text (character data directly inside it).
    QString text;

    bool hasAttribute(const QString &key) const;
    // The attribute's value, the empty text when it is absent. Names match
    // exactly.
    QString attribute(const QString &key) const;
    // Replaces the value or appends the attribute.
    void setAttribute(const QString &key, const QString &value);

    bool operator==(const XmlElement &) const = default;
};

// Why a document was not read.
enum class XmlProblem {
    None,
    NotWellFormed,
    DocumentType,      // well-formed or not, it declares a document type
    TooDeep,           // elements nested deeper than kMaxXmlDepth
    TooManyAttributes, // an element with more than kMaxXmlAttributes
    TooManyNamespaces, // more than kMaxXmlNamespaces declarations in force
    SharedLocalNames,  // attributes of one local name: their namespace names past kMaxXmlNameComparisons
    TooLarge,          // a tree past kXmlTreeAllowance and kXmlTreePerCharacter
    Stopped,           // the reading's owner asked it to end
    NoRoot,
};

// Hands the document to `reader` once a look over its characters, as the
// reader will decode them, has found that reading it costs time in
// proportion to its size: no element past the bounds above, attributes of
// one local name within kMaxXmlNameComparisons, no document type
// declaration (whose declarations the reader would take in before anything
// else). Otherwise hands it nothing and gives the kind, with the
// reason in `error` ("an element with more than 64 attributes on line 3").
// A document the reader would decode from another encoding than UTF-8 or
// Latin-1 is handed over as the text looked at, so a declaration cannot
// make the reader see other characters.
XmlProblem openXml(QXmlStreamReader &reader, const QByteArray &document, QString *error = nullptr);
XmlProblem openXml(QXmlStreamReader &reader, const QString &document, QString *error = nullptr);

// A document of the service opened for reading as openXml opens it, but
// handed to the reader a piece at a time as it needs them: the reader never
// holds the whole document decoded at once, and a stop asked for ends the
// reading within one piece, even in the middle of one long text (a reply's
// Base64). Every reader of the service's replies reads with it, so a
// program that ends never waits for what a service sent to be read.
// Qt's reader, run out of characters inside a comment, a CDATA section or
// a processing instruction, reads that token again from its start once it
// is handed more: one longer than a piece goes whole in the piece that
// reaches it, so each is read once. As Qt's reader takes the end of what
// it was handed after the root element for the document's end, it is handed
// what follows then. And as it looks for "]]>" in text only among the
// characters it was handed together, no piece ends inside one: the whole
// document is read, and refused, as Qt's reader reads it whole wherever the
// pieces end.
class XmlReading
{
public:
    // The size of the pieces the service's documents are read in.
    static constexpr qsizetype kPiece = 64 << 10;

    // Pieces of `piece` units (at least one); smaller ones only let tests
    // and the fuzz target cross many pieces' ends in a short document.
    explicit XmlReading(qsizetype piece = kPiece);
    // A stop asked for ends the look too (XmlProblem::Stopped).
    XmlProblem open(const QByteArray &document, QString *error = nullptr, const std::stop_token &stop = {});
    XmlProblem open(const QString &document, QString *error = nullptr, const std::stop_token &stop = {});
    QXmlStreamReader &reader() { return m_reader; }
    // The reader's next token; once `stop` is asked for, the reader ends
    // instead, with an error in XmlProblem::Stopped's words ("the reading
    // was stopped", QXmlStreamReader::CustomError).
    QXmlStreamReader::TokenType readNext(const std::stop_token &stop = {});
    // Where each piece handed so far ends, in the units of what the reader
    // is handed (bytes, or the text's): the tests read it.
    const QList<qsizetype> &pieceEnds() const { return m_pieceEnds; }

private:
    // Hands the reader the next piece; false once all was handed.
    bool handOn();
    qsizetype size() const { return m_isText ? m_text.size() : m_bytes.size(); }

    qsizetype m_piece = kPiece;
    QXmlStreamReader m_reader;
    // The document as the reader reads it: bytes, or text.
    QByteArray m_bytes;
    QString m_text;
    bool m_isText = false;
    qsizetype m_handed = 0;
    // Where the comments, CDATA sections and processing instructions longer
    // than a piece start and end, in document order, and the first of them
    // not yet handed.
    QList<QPair<qsizetype, qsizetype>> m_whole;
    qsizetype m_nextWhole = 0;
    // The rest was handed after the reader's end: the premature end it tells
    // next is not one.
    bool m_resumed = false;
    QList<qsizetype> m_pieceEnds;
};

// The root element of the document, or nothing with the reason in `error`
// (not well-formed, a document type declaration, deeper than 64 levels, an
// element past the bounds above, a tree past its bound, a stop asked for)
// and its kind in `problem`.
std::optional<XmlElement> parseXml(const QByteArray &document, QString *error = nullptr,
                                   XmlProblem *problem = nullptr, const std::stop_token &stop = {});
std::optional<XmlElement> parseXml(const QString &document, QString *error = nullptr, XmlProblem *problem = nullptr,
                                   const std::stop_token &stop = {});

// The document as UTF-8 with an XML declaration, indented.
QByteArray writeXml(const XmlElement &root);

} // namespace WebVoting
