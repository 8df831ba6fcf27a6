#include "webvoting/xmltree.h"

#include <QByteArrayView>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringView>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <array>
#include <utility>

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

// A name in the text: where it starts, its length and a hash of its units.
struct Name
{
    qsizetype at = 0;
    qsizetype size = 0;
    size_t hash = 0;
};

template <typename Text>
Name nameAt(Text text, qsizetype from, qsizetype to)
{
    // FNV-1a
    size_t hash = 14695981039346656037ULL;
    for (qsizetype i = from; i < to; ++i)
        hash = (hash ^ unitAt(text, i)) * 1099511628211ULL;
    return {from, to - from, hash};
}

// Local names of one length and hash are taken for one: two that are not
// only make the look charge more than the reader will compare.
bool alike(const Name &a, const Name &b)
{
    return a.size == b.size && a.hash == b.hash;
}

template <typename Text>
bool same(Text text, const Name &a, const Name &b)
{
    if (!alike(a, b))
        return false;
    for (qsizetype k = 0; k < a.size; ++k) {
        if (unitAt(text, a.at + k) != unitAt(text, b.at + k))
            return false;
    }
    return true;
}

template <typename Text>
bool is(Text text, const Name &name, QLatin1String what)
{
    return name.size == what.size() && startsAt(text, name.at, what);
}

// An attribute of the start tag being looked at.
struct Attribute
{
    Name prefix; // size 0: none
    Name local;
    // A namespace declaration ("xmlns" or "xmlns:..."), which the reader
    // does not compare with the attributes.
    bool declaration = false;
    // The units of its value, at least as many as the reader will hold.
    qsizetype value = 0;
};

// A namespace declaration in force: its prefix (size 0 for the default
// namespace) and at least as many units as its namespace name holds.
struct Declaration
{
    Name prefix;
    qsizetype uri = 0;
};

// The namespace name of the prefix "xml", which needs no declaration.
constexpr qsizetype kXmlNamespaceSize = 36;

// How many characters the look goes between two looks for a stop.
constexpr qsizetype kStopLookout = 64 << 10;

// Where each comment, CDATA section or processing instruction longer than
// `longerThan` starts and ends (past its closing mark), in document order.
struct Stretches
{
    qsizetype longerThan = 0;
    QList<QPair<qsizetype, qsizetype>> *found = nullptr;
};

// Walks the markup as XML delimits it (declarations, processing
// instructions, comments and CDATA sections end at their first closing
// mark; a quoted attribute value may hold ">"), counting each start tag's
// attributes by their "=" and the namespace declarations in force by the
// open elements, and charging what QXmlStreamReader's check for a repeated
// attribute will compare: for each pair of a tag's attributes of one local
// name, the shorter of their namespace names. A document the reader would
// stop reading earlier (a tag that never ends, markup XML does not have) is
// not looked at further than that: the reader refuses it there. Each
// character is looked at a bounded number of times. The long comments,
// CDATA sections and processing instructions go into `stretches`.
template <typename Text>
Finding look(Text text, const std::stop_token &stop, Stretches stretches)
{
    const qsizetype n = text.size();
    // Where the stop was last looked for.
    qsizetype asked = 0;
    // The namespace declarations each open element makes, their sum, and
    // the declarations themselves, the innermost last.
    std::array<int, kMaxXmlDepth> declared{};
    int depth = 0;
    int inForce = 0;
    std::array<Declaration, kMaxXmlNamespaces> declarations{};
    const qint64 comparable = qint64(kMaxXmlNameComparisons) * n;
    qint64 compared = 0;
    std::array<Attribute, kMaxXmlAttributes> attributes{};
    std::array<qsizetype, kMaxXmlAttributes> uris{};
    const auto past = [&](qsizetype from, QLatin1String end) {
        const qsizetype found = find(text, end, from);
        return found < 0 ? n : found + end.size();
    };
    // Past the end of the token that starts at `from` (its opening mark
    // `open` long) and ends at `end`.
    const auto pastToken = [&](qsizetype from, qsizetype open, QLatin1String end) {
        const qsizetype to = past(from + open, end);
        if (stretches.found && to - from > stretches.longerThan)
            stretches.found->append({from, to});
        return to;
    };
    qsizetype i = 0;
    while ((i = find(text, QLatin1String("<"), i)) >= 0) {
        if (i - asked >= kStopLookout) {
            if (stop.stop_requested())
                return {XmlProblem::Stopped, i};
            asked = i;
        }
        if (startsAt(text, i, QLatin1String("<?"))) {
            i = pastToken(i, 2, QLatin1String("?>"));
        } else if (startsAt(text, i, QLatin1String("<!--"))) {
            i = pastToken(i, 4, QLatin1String("-->"));
        } else if (startsAt(text, i, QLatin1String("<![CDATA["))) {
            i = pastToken(i, 9, QLatin1String("]]>"));
        } else if (startsAt(text, i, QLatin1String("<!DOCTYPE"))) {
            return {XmlProblem::DocumentType, i};
        } else if (startsAt(text, i, QLatin1String("</"))) {
            if (depth > 0)
                inForce -= declared[--depth];
            i = past(i + 2, QLatin1String(">"));
        } else {
            int count = 0;
            int namespaces = 0;
            char16_t quote = 0;
            bool inReference = false;
            // Where the last name in the tag begins and ends, and its
            // first colon.
            qsizetype name = -1;
            qsizetype nameEnd = -1;
            qsizetype colon = -1;
            bool inName = false;
            qsizetype end = i + 1;
            for (; end < n; ++end) {
                const char16_t c = unitAt(text, end);
                if (quote != 0) {
                    if (c == quote) {
                        quote = 0;
                    } else if (count > 0) {
                        // A reference stands for one character, or two
                        // units; any other unit for at most one.
                        Attribute &a = attributes[count - 1];
                        if (inReference) {
                            inReference = c != u';';
                        } else {
                            inReference = c == u'&';
                            a.value += inReference ? 2 : 1;
                        }
                    }
                } else if (c == u'>') {
                    break;
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                    inReference = false;
                    inName = false;
                } else if (c == u'=') {
                    if (count >= kMaxXmlAttributes)
                        return {XmlProblem::TooManyAttributes, i};
                    Attribute &a = attributes[count++];
                    a = Attribute();
                    if (name >= 0) {
                        if (colon >= 0)
                            a.prefix = nameAt(text, name, colon);
                        a.local = nameAt(text, colon >= 0 ? colon + 1 : name, nameEnd);
                        a.declaration = colon >= 0 ? is(text, a.prefix, QLatin1String("xmlns"))
                                                   : is(text, a.local, QLatin1String("xmlns"));
                        namespaces += a.declaration ? 1 : 0;
                    }
                    name = -1;
                    inName = false;
                } else if (isBlank(c) || c == u'/') {
                    inName = false;
                } else {
                    if (!inName) {
                        name = end;
                        colon = -1;
                    }
                    if (c == u':' && colon < 0)
                        colon = end;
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
            // The tag's own declarations are in force for its attributes,
            // whichever comes first.
            for (int k = 0; k < count; ++k) {
                const Attribute &a = attributes[k];
                if (a.declaration)
                    declarations[inForce++] = {a.prefix.size > 0 ? a.local : Name(), a.value};
            }
            for (int k = 0; k < count; ++k) {
                const Attribute &a = attributes[k];
                uris[k] = 0;
                if (a.declaration || a.prefix.size == 0)
                    continue;
                if (is(text, a.prefix, QLatin1String("xml")))
                    uris[k] = kXmlNamespaceSize;
                for (int d = inForce - 1; d >= 0; --d) {
                    if (same(text, declarations[d].prefix, a.prefix)) {
                        uris[k] = declarations[d].uri;
                        break;
                    }
                }
                for (int j = 0; j < k; ++j) {
                    if (uris[j] > 0 && alike(attributes[j].local, a.local))
                        compared += std::min(uris[j], uris[k]);
                }
            }
            if (compared > comparable)
                return {XmlProblem::SharedLocalNames, i};
            if (unitAt(text, end - 1) != u'/')
                declared[depth++] = namespaces;
            else
                inForce -= namespaces;
            i = end + 1;
        }
    }
    return {};
}

// Where a piece of `text` that would end at `end` ends instead, so that
// Qt's reader reads it and what follows as it reads the whole document.
// Run out of characters in text just after a "]", the reader takes the "]"
// it has for text and the next character it is handed for the start of new
// text: it would not refuse a "]]>" (nor a "]>" after a reference to "]",
// which it refuses as one) across the piece's end. A piece that would end
// between a "]" and the ">" or "]>" after it ends past that ">" instead:
// two units later at most, however long a run of "]" is.
template <typename Text>
qsizetype cutOutside(Text text, qsizetype end)
{
    if (end <= 0 || end >= text.size() || unitAt(text, end - 1) != u']')
        return end;
    if (unitAt(text, end) == u'>')
        return end + 1;
    if (startsAt(text, end, QLatin1String("]>")))
        return end + 2;
    return end;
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
    case XmlProblem::SharedLocalNames:
        return QStringLiteral("attributes of one name under different namespaces, more than reading them "
                              "may cost, at the element on line %1")
            .arg(line);
    case XmlProblem::TooLarge:
        return QStringLiteral("more elements and attributes than a document of its size may hold, at line %1")
            .arg(line);
    case XmlProblem::Stopped:
        return QStringLiteral("the reading was stopped");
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

// Whether the document may be read: the look at the characters the reader
// will see. Bytes it would decode from another encoding than UTF-8 or
// Latin-1 are looked at decoded, and that text is what the reader is to be
// handed (`decoded`). The look's long tokens go into `stretches`, in the
// units of what the reader is to be handed.
XmlProblem mayRead(const QString &document, QString *error, const std::stop_token &stop = {},
                   Stretches stretches = {})
{
    if (const Finding found = look(QStringView(document), stop, stretches); found.problem != XmlProblem::None)
        return refused(QStringView(document), found, error);
    return XmlProblem::None;
}

XmlProblem mayRead(const QByteArray &document, QString *error, std::optional<QString> *decoded,
                   const std::stop_token &stop = {}, Stretches stretches = {})
{
    if (std::optional<QStringDecoder> decoder = otherDecoder(document)) {
        QString text = decoder->decode(document);
        if (decoder->hasError()) {
            if (error)
                *error = QStringLiteral("characters that are not %1").arg(QString::fromLatin1(decoder->name()));
            return XmlProblem::NotWellFormed;
        }
        const XmlProblem problem = mayRead(text, error, stop, stretches);
        *decoded = std::move(text);
        return problem;
    }
    if (const Finding found = look(QByteArrayView(document), stop, stretches); found.problem != XmlProblem::None)
        return refused(QByteArrayView(document), found, error);
    return XmlProblem::None;
}

// ---------------------------------------------------------------- the tree

// What one string's allocation holds besides its characters (Qt's header
// and the allocator's own), for the tree's bound.
constexpr qint64 kStringAllocation = 32;

qint64 heldBy(const QString &text)
{
    return text.isEmpty() ? 0 : kStringAllocation + 2 * qint64(text.capacity());
}

// Element names and attribute keys repeat: each of the first few dozen
// distinct ones is held once, and the tree's copies share its characters.
class Names
{
public:
    // The name as a string; `held` grows by what a new one holds.
    QString operator()(QStringView name, qint64 &held)
    {
        for (const QString &known : std::as_const(m_known)) {
            if (known == name)
                return known;
        }
        QString made = name.toString();
        held += heldBy(made);
        if (m_known.size() < kKept)
            m_known.append(made);
        return made;
    }

private:
    static constexpr qsizetype kKept = 32;
    QList<QString> m_known;
};

std::optional<XmlElement> parse(XmlReading &reading, XmlProblem opened, qsizetype size, const std::stop_token &stop,
                                QString *error, XmlProblem *problem)
{
    QXmlStreamReader &reader = reading.reader();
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
    Names names;
    // What the tree holds, by Qt's sizes: an element where its parent's
    // list keeps it (the list's spare room counted), an attribute, each
    // string of its own.
    const qint64 allowed = kXmlTreeAllowance + qint64(kXmlTreePerCharacter) * size;
    qint64 held = sizeof(XmlElement);
    while (!reader.atEnd()) {
        switch (reading.readNext(stop)) {
        case QXmlStreamReader::DTD:
            return fail(XmlProblem::DocumentType, describe(XmlProblem::DocumentType, reader.lineNumber()));
        case QXmlStreamReader::StartElement: {
            if (stack.size() >= kMaxXmlDepth)
                return fail(XmlProblem::TooDeep, describe(XmlProblem::TooDeep, reader.lineNumber()));
            XmlElement e;
            e.name = names(reader.name(), held);
            const QXmlStreamAttributes attributes = reader.attributes();
            e.attributes.reserve(attributes.size());
            for (const QXmlStreamAttribute &a : attributes) {
                e.attributes.append({names(a.qualifiedName(), held), a.value().toString()});
                held += heldBy(e.attributes.last().second);
            }
            held += qint64(e.attributes.capacity()) * qint64(sizeof(decltype(e.attributes)::value_type));
            stack.append(std::move(e));
            break;
        }
        case QXmlStreamReader::EndElement: {
            XmlElement done = stack.takeLast();
            if (stack.isEmpty()) {
                root = std::move(done);
                break;
            }
            QList<XmlElement> &siblings = stack.last().children;
            const qsizetype room = siblings.capacity();
            siblings.append(std::move(done));
            held += qint64(siblings.capacity() - room) * qint64(sizeof(XmlElement));
            break;
        }
        case QXmlStreamReader::Characters:
            if (!stack.isEmpty() && (!reader.isWhitespace() || reader.isCDATA())) {
                QString &text = stack.last().text;
                held -= heldBy(text);
                text += reader.text();
                held += heldBy(text);
            }
            break;
        default:
            break;
        }
        if (held > allowed)
            return fail(XmlProblem::TooLarge, describe(XmlProblem::TooLarge, reader.lineNumber()));
    }
    if (reader.hasError()) {
        if (reader.error() == QXmlStreamReader::CustomError)
            return fail(XmlProblem::Stopped, reader.errorString());
        return fail(XmlProblem::NotWellFormed,
                    QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString()));
    }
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
    std::optional<QString> text;
    const XmlProblem problem = mayRead(document, error, &text);
    if (problem == XmlProblem::None) {
        if (text)
            reader.addData(*text);
        else
            reader.addData(document);
    }
    return problem;
}

XmlProblem openXml(QXmlStreamReader &reader, const QString &document, QString *error)
{
    const XmlProblem problem = mayRead(document, error);
    // Text given as text is read as it is, whatever its declaration names.
    if (problem == XmlProblem::None)
        reader.addData(document);
    return problem;
}

XmlReading::XmlReading(qsizetype piece)
    : m_piece(std::max(piece, qsizetype(1)))
{
}

XmlProblem XmlReading::open(const QByteArray &document, QString *error, const std::stop_token &stop)
{
    std::optional<QString> text;
    const XmlProblem problem = mayRead(document, error, &text, stop, {m_piece, &m_whole});
    if (problem != XmlProblem::None)
        return problem;
    if (text) {
        m_text = std::move(*text);
        m_isText = true;
    } else {
        m_bytes = document;
    }
    handOn();
    return XmlProblem::None;
}

XmlProblem XmlReading::open(const QString &document, QString *error, const std::stop_token &stop)
{
    const XmlProblem problem = mayRead(document, error, stop, {m_piece, &m_whole});
    if (problem != XmlProblem::None)
        return problem;
    m_text = document;
    m_isText = true;
    handOn();
    return XmlProblem::None;
}

bool XmlReading::handOn()
{
    if (m_handed >= size())
        return false;
    qsizetype end = std::min(size(), m_handed + m_piece);
    // A long comment, CDATA section or processing instruction goes whole.
    while (m_nextWhole < m_whole.size() && m_whole.at(m_nextWhole).second <= m_handed)
        ++m_nextWhole;
    for (qsizetype k = m_nextWhole; k < m_whole.size() && m_whole.at(k).first < end; ++k)
        end = std::max(end, m_whole.at(k).second);
    // Nor inside a "]]>"; a cut just past a whole token follows its closing
    // ">", and stays there.
    end = m_isText ? cutOutside(QStringView(m_text), end) : cutOutside(QByteArrayView(m_bytes), end);
    if (m_isText) {
        // A pair of surrogates goes whole: the reader takes text as UTF-8.
        if (end < m_text.size() && m_text.at(end).isLowSurrogate())
            ++end;
        // Text given as text is read as it is, whatever its declaration
        // names.
        m_reader.addData(QStringView(m_text).sliced(m_handed, end - m_handed).toString());
        m_handed = end;
        m_pieceEnds.append(end);
        return true;
    }
    // The XML declaration goes whole with the first piece, as the reader
    // takes its encoding for what it has been handed.
    if (m_handed == 0) {
        const qsizetype start = m_bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
        if (QByteArrayView(m_bytes).sliced(start).startsWith("<?xml")) {
            const qsizetype declared = m_bytes.indexOf("?>", start);
            end = declared < 0 ? m_bytes.size() : std::max(end, declared + 2);
        }
    }
    m_reader.addData(m_bytes.sliced(m_handed, end - m_handed));
    m_handed = end;
    m_pieceEnds.append(end);
    return true;
}

QXmlStreamReader::TokenType XmlReading::readNext(const std::stop_token &stop)
{
    for (;;) {
        if (stop.stop_requested()) {
            m_reader.raiseError(describe(XmlProblem::Stopped, 0));
            return QXmlStreamReader::Invalid;
        }
        const QXmlStreamReader::TokenType token = m_reader.readNext();
        if (token == QXmlStreamReader::EndDocument && m_handed < size()) {
            // Not the document's end: the reader ran out after the root
            // element. Handed what follows, it reads on (telling a premature
            // end first) and refuses all but comments, processing
            // instructions and white space, as it does the whole document.
            m_resumed = handOn();
            continue;
        }
        if (token == QXmlStreamReader::Invalid
            && m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
            if (std::exchange(m_resumed, false) || handOn())
                continue;
        }
        return token;
    }
}

std::optional<XmlElement> parseXml(const QByteArray &document, QString *error, XmlProblem *problem,
                                   const std::stop_token &stop)
{
    XmlReading reading;
    return parse(reading, reading.open(document, error, stop), document.size(), stop, error, problem);
}

std::optional<XmlElement> parseXml(const QString &document, QString *error, XmlProblem *problem,
                                   const std::stop_token &stop)
{
    XmlReading reading;
    return parse(reading, reading.open(document, error, stop), document.size(), stop, error, problem);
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
