#include "webvoting/xmltree.h"

#include <QByteArrayView>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringView>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <array>

namespace WebVoting {
namespace {

// ---------------------------------------------------------------- the look before reading

// The two kinds of text looked at: bytes of UTF-8 or Latin-1, in which each
// of XML's markup characters is a byte of its own that no other character
// contains, and decoded text.
char16_t unitAt(QByteArrayView text, qsizetype i)
{
    return uchar(text[i]);
}

char16_t unitAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

qsizetype find(QByteArrayView text, QLatin1String what, qsizetype from)
{
    return text.indexOf(QByteArrayView(what.data(), what.size()), from);
}

qsizetype find(QStringView text, QLatin1String what, qsizetype from)
{
    return text.indexOf(what, from);
}

template <typename Text>
bool startsAt(Text text, qsizetype i, QLatin1String what)
{
    if (text.size() - i < what.size())
        return false;
    for (qsizetype k = 0; k < what.size(); ++k) {
        if (unitAt(text, i + k) != what.at(k).unicode())
            return false;
    }
    return true;
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

struct Finding
{
    XmlProblem problem = XmlProblem::None;
    qsizetype at = 0; // where the markup found starts
};

// Walks the markup as XML delimits it (declarations, processing
// instructions, comments and CDATA sections end at their first closing
// mark; a quoted attribute value may hold ">"), counting each start tag's
// attributes by their "=" and the namespace declarations in force by the
// open elements. A document the reader would stop reading earlier (a tag
// that never ends, markup XML does not have) is not looked at further than
// that: the reader refuses it there. Each character is looked at a bounded
// number of times.
template <typename Text>
Finding look(Text text)
{
    const qsizetype n = text.size();
    // The namespace declarations each open element makes, and their sum.
    std::array<int, kMaxXmlDepth> declared{};
    int depth = 0;
    int inForce = 0;
    const auto past = [&](qsizetype from, QLatin1String end) {
        const qsizetype found = find(text, end, from);
        return found < 0 ? n : found + end.size();
    };
    qsizetype i = 0;
    while ((i = find(text, QLatin1String("<"), i)) >= 0) {
        if (startsAt(text, i, QLatin1String("<?"))) {
            i = past(i + 2, QLatin1String("?>"));
        } else if (startsAt(text, i, QLatin1String("<!--"))) {
            i = past(i + 4, QLatin1String("-->"));
        } else if (startsAt(text, i, QLatin1String("<![CDATA["))) {
            i = past(i + 9, QLatin1String("]]>"));
        } else if (startsAt(text, i, QLatin1String("<!DOCTYPE"))) {
            return {XmlProblem::DocumentType, i};
        } else if (startsAt(text, i, QLatin1String("</"))) {
            if (depth > 0)
                inForce -= declared[--depth];
            i = past(i + 2, QLatin1String(">"));
        } else {
            int attributes = 0;
            int namespaces = 0;
            char16_t quote = 0;
            // Where the last name in the tag begins and ends.
            qsizetype name = -1;
            qsizetype nameEnd = -1;
            bool inName = false;
            qsizetype end = i + 1;
            for (; end < n; ++end) {
                const char16_t c = unitAt(text, end);
                if (quote != 0) {
                    if (c == quote)
                        quote = 0;
                } else if (c == u'>') {
                    break;
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                    inName = false;
                } else if (c == u'=') {
                    if (++attributes > kMaxXmlAttributes)
                        return {XmlProblem::TooManyAttributes, i};
                    if (name >= 0
                        && (startsAt(text, name, QLatin1String("xmlns:"))
                            || (nameEnd - name == 5 && startsAt(text, name, QLatin1String("xmlns")))))
                        ++namespaces;
                    name = -1;
                    inName = false;
                } else if (isBlank(c) || c == u'/') {
                    inName = false;
                } else {
                    if (!inName)
                        name = end;
                    nameEnd = end + 1;
                    inName = true;
                }
            }
            if (end >= n)
                break;
            if (depth >= kMaxXmlDepth)
                return {XmlProblem::TooDeep, i};
            if (inForce + namespaces > kMaxXmlNamespaces)
                return {XmlProblem::TooManyNamespaces, i};
            if (unitAt(text, end - 1) != u'/') {
                declared[depth++] = namespaces;
                inForce += namespaces;
            }
            i = end + 1;
        }
    }
    return {};
}

// Why a document is not read, for the problems the look finds.
QString describe(XmlProblem problem, qsizetype line)
{
    switch (problem) {
    case XmlProblem::DocumentType:
        return QStringLiteral("a document type declaration is not accepted");
    case XmlProblem::TooDeep:
        return QStringLiteral("elements nested deeper than %1 levels").arg(kMaxXmlDepth);
    case XmlProblem::TooManyAttributes:
        return QStringLiteral("an element with more than %1 attributes on line %2").arg(kMaxXmlAttributes).arg(line);
    case XmlProblem::TooManyNamespaces:
        return QStringLiteral("more than %1 namespace declarations in force at the element on line %2")
            .arg(kMaxXmlNamespaces)
            .arg(line);
    case XmlProblem::None:
    case XmlProblem::NotWellFormed:
    case XmlProblem::NoRoot:
        break;
    }
    return QString();
}

template <typename Text>
XmlProblem refused(Text text, const Finding &found, QString *error)
{
    if (error) {
        qsizetype line = 1;
        for (qsizetype i = 0; i < found.at; ++i)
            line += unitAt(text, i) == u'\n';
        *error = describe(found.problem, line);
    }
    return found.problem;
}

// The decoder the reader would read the bytes with when it is not UTF-8 or
// Latin-1: the encoding a byte-order mark or the width of the first "<"
// shows, else the one an XML declaration at the start names. Nothing when
// the bytes are read as they are (or the reader refuses the named encoding
// before any element).
std::optional<QStringDecoder> otherDecoder(const QByteArray &document)
{
    if (const auto shown = QStringConverter::encodingForData(document, u'<'); shown && *shown != QStringConverter::Utf8)
        return QStringDecoder(*shown);
    const qsizetype start = document.startsWith("\xef\xbb\xbf") ? 3 : 0;
    if (!QByteArrayView(document).sliced(start).startsWith("<?xml"))
        return std::nullopt;
    const qsizetype end = document.indexOf("?>", start);
    if (end < 0)
        return std::nullopt;
    // The declaration alone: the reader reads no further for its first token.
    QXmlStreamReader declaration(document.left(end + 2));
    if (declaration.readNext() != QXmlStreamReader::StartDocument || declaration.documentEncoding().isEmpty())
        return std::nullopt;
    const QByteArray name = declaration.documentEncoding().toLatin1();
    const std::optional<QStringConverter::Encoding> known = QStringConverter::encodingForName(name.constData());
    if (known && (*known == QStringConverter::Utf8 || *known == QStringConverter::Latin1))
        return std::nullopt;
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        return std::nullopt;
    return decoder;
}

// ---------------------------------------------------------------- the tree

std::optional<XmlElement> parse(QXmlStreamReader &reader, XmlProblem opened, QString *error, XmlProblem *problem)
{
    QList<XmlElement> stack;
    std::optional<XmlElement> root;
    auto fail = [&](XmlProblem kind, const QString &why) {
        if (error)
            *error = why;
        if (problem)
            *problem = kind;
        return std::optional<XmlElement>();
    };
    if (problem)
        *problem = opened;
    if (opened != XmlProblem::None)
        return std::nullopt;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return fail(XmlProblem::DocumentType, describe(XmlProblem::DocumentType, reader.lineNumber()));
        case QXmlStreamReader::StartElement: {
            if (stack.size() >= kMaxXmlDepth)
                return fail(XmlProblem::TooDeep, describe(XmlProblem::TooDeep, reader.lineNumber()));
            XmlElement e;
            e.name = reader.name().toString();
            for (const QXmlStreamAttribute &a : reader.attributes())
                e.attributes.append({a.qualifiedName().toString(), a.value().toString()});
            stack.append(std::move(e));
            break;
        }
        case QXmlStreamReader::EndElement: {
            XmlElement done = stack.takeLast();
            if (stack.isEmpty())
                root = std::move(done);
            else
                stack.last().children.append(std::move(done));
            break;
        }
        case QXmlStreamReader::Characters:
            if (!stack.isEmpty() && (!reader.isWhitespace() || reader.isCDATA()))
                stack.last().text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return fail(XmlProblem::NotWellFormed,
                    QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString()));
    if (!root)
        return fail(XmlProblem::NoRoot, QStringLiteral("no root element"));
    return root;
}

void write(QXmlStreamWriter &writer, const XmlElement &e)
{
    writer.writeStartElement(e.name);
    for (const auto &[key, value] : e.attributes)
        writer.writeAttribute(key, value);
    if (!e.text.isEmpty())
        writer.writeCharacters(e.text);
    for (const XmlElement &child : e.children)
        write(writer, child);
    writer.writeEndElement();
}

} // namespace

bool XmlElement::hasAttribute(const QString &key) const
{
    for (const auto &a : attributes)
        if (a.first == key)
            return true;
    return false;
}

QString XmlElement::attribute(const QString &key) const
{
    for (const auto &a : attributes)
        if (a.first == key)
            return a.second;
    return QString();
}

void XmlElement::setAttribute(const QString &key, const QString &value)
{
    for (auto &a : attributes) {
        if (a.first == key) {
            a.second = value;
            return;
        }
    }
    attributes.append({key, value});
}

XmlProblem openXml(QXmlStreamReader &reader, const QByteArray &document, QString *error)
{
    if (std::optional<QStringDecoder> decoder = otherDecoder(document)) {
        const QString text = decoder->decode(document);
        if (decoder->hasError()) {
            if (error)
                *error = QStringLiteral("characters that are not %1").arg(QString::fromLatin1(decoder->name()));
            return XmlProblem::NotWellFormed;
        }
        return openXml(reader, text, error);
    }
    if (const Finding found = look(QByteArrayView(document)); found.problem != XmlProblem::None)
        return refused(QByteArrayView(document), found, error);
    reader.addData(document);
    return XmlProblem::None;
}

XmlProblem openXml(QXmlStreamReader &reader, const QString &document, QString *error)
{
    if (const Finding found = look(QStringView(document)); found.problem != XmlProblem::None)
        return refused(QStringView(document), found, error);
    // Text given as text is read as it is, whatever its declaration names.
    reader.addData(document);
    return XmlProblem::None;
}

std::optional<XmlElement> parseXml(const QByteArray &document, QString *error, XmlProblem *problem)
{
    QXmlStreamReader reader;
    return parse(reader, openXml(reader, document, error), error, problem);
}

std::optional<XmlElement> parseXml(const QString &document, QString *error, XmlProblem *problem)
{
    QXmlStreamReader reader;
    return parse(reader, openXml(reader, document, error), error, problem);
}

QByteArray writeXml(const XmlElement &root)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    write(writer, root);
    writer.writeEndDocument();
    return out;
}

} // namespace WebVoting
