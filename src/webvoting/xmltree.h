// A small element tree for the browser-voting service's documents (its
// configuration file and the reply documents), read with QXmlStreamReader:
// elements with their attributes in order and their element children in
// document order; white-space text between elements is no child. Document
// type declarations are refused, so no entity of an outside document is
// ever expanded. Every reader of these documents opens them through
// openXml, which keeps what one document costs in proportion to its size.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QXmlStreamReader;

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
    NoRoot,
};

// Hands the document to `reader` once a look over its characters, as the
// reader will decode them, has found that reading it costs time in
// proportion to its size: no element past the bounds above, no document
// type declaration (whose declarations the reader would take in before
// anything else). Otherwise hands it nothing and gives the kind, with the
// reason in `error` ("an element with more than 64 attributes on line 3").
// A document the reader would decode from another encoding than UTF-8 or
// Latin-1 is handed over as the text looked at, so a declaration cannot
// make the reader see other characters.
XmlProblem openXml(QXmlStreamReader &reader, const QByteArray &document, QString *error = nullptr);
XmlProblem openXml(QXmlStreamReader &reader, const QString &document, QString *error = nullptr);

// The root element of the document, or nothing with the reason in `error`
// (not well-formed, a document type declaration, deeper than 64 levels, an
// element past the bounds above) and its kind in `problem`.
std::optional<XmlElement> parseXml(const QByteArray &document, QString *error = nullptr,
                                   XmlProblem *problem = nullptr);
std::optional<XmlElement> parseXml(const QString &document, QString *error = nullptr, XmlProblem *problem = nullptr);

// The document as UTF-8 with an XML declaration, indented.
QByteArray writeXml(const XmlElement &root);

} // namespace WebVoting
