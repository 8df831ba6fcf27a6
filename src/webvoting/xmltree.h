// A small element tree for the browser-voting service's documents (its
// configuration file and the reply documents), read with QXmlStreamReader:
// elements with their attributes in order and their element children in
// document order; white-space text between elements is no child. Document
// type declarations are refused, so no entity of an outside document is
// ever expanded.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace WebVoting {

// The deepest nesting of elements any reader of the service's documents
// takes (the tree, and the stream readers of large replies).
inline constexpr int kMaxXmlDepth = 64;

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
    DocumentType, // well-formed or not, it declares a document type
    TooDeep,      // elements nested deeper than kMaxXmlDepth
    NoRoot,
};

// The root element of the document, or nothing with the reason in `error`
// (not well-formed, a document type declaration, deeper than 64 levels) and
// its kind in `problem`.
std::optional<XmlElement> parseXml(const QByteArray &document, QString *error = nullptr,
                                   XmlProblem *problem = nullptr);
std::optional<XmlElement> parseXml(const QString &document, QString *error = nullptr, XmlProblem *problem = nullptr);

// The document as UTF-8 with an XML declaration, indented.
QByteArray writeXml(const XmlElement &root);

} // namespace WebVoting
