#include "webvoting/xmltree.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace WebVoting {
namespace {

std::optional<XmlElement> parse(QXmlStreamReader &reader, QString *error, XmlProblem *problem)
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
        *problem = XmlProblem::None;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return fail(XmlProblem::DocumentType, QStringLiteral("a document type declaration is not accepted"));
        case QXmlStreamReader::StartElement: {
            if (stack.size() >= kMaxXmlDepth)
                return fail(XmlProblem::TooDeep, QStringLiteral("elements nested deeper than %1 levels").arg(kMaxXmlDepth));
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

std::optional<XmlElement> parseXml(const QByteArray &document, QString *error, XmlProblem *problem)
{
    QXmlStreamReader reader(document);
    return parse(reader, error, problem);
}

std::optional<XmlElement> parseXml(const QString &document, QString *error, XmlProblem *problem)
{
    QXmlStreamReader reader(document);
    return parse(reader, error, problem);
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
