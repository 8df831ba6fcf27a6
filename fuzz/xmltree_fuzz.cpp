// The reader of the service's documents on any bytes, and on the same input
// taken as text: whatever openXml hands to a reader reads within the bounds
// (no element with more than kMaxXmlAttributes attributes or more than
// kMaxXmlNamespaces namespace declarations in force, none deeper than
// kMaxXmlDepth, no document type, the namespace names that attributes of
// one local name make the reader compare within kMaxXmlNameComparisons a
// character), so it costs time in proportion to its size; and what it
// refuses, a reader given the same text without the look finds past a
// bound, or cannot read. The look counts a namespace name by its characters
// as written, at most twice those the reader holds (a reference, a line
// end), so a refusal of the comparisons is checked against twice what the
// reader compares. Handed in pieces, as the readers of the service's replies
// read, a document is taken exactly when the reader given it whole reads it
// to its end within the bounds; the input is read so, and (a quarter of the
// inputs) again after a comment that puts the first piece's end in its
// middle. And handed in pieces of a few bytes or characters, so that a short
// input crosses many pieces' ends, as bytes and as text, the input is
// refused exactly when Qt's reader given it whole refuses it, and otherwise
// gives the tokens it gives.
#include "fuzzsupport.h"
#include "webvoting/xmltree.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

struct Walk
{
    bool pastBounds = false;
    bool error = false;
    // The characters of namespace names the reader's check for a repeated
    // attribute compares, at most.
    qint64 compared = 0;
};

// Reads the document to its end, as the readers of the service's documents
// do, and says whether it met anything past the bounds.
Walk walk(QXmlStreamReader &reader)
{
    Walk w;
    std::vector<int> declared;
    int inForce = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            w.pastBounds = true;
            break;
        case QXmlStreamReader::StartElement: {
            const int own = int(reader.namespaceDeclarations().size());
            const QXmlStreamAttributes attributes = reader.attributes();
            if (declared.size() >= size_t(WebVoting::kMaxXmlDepth)
                || attributes.size() + own > WebVoting::kMaxXmlAttributes
                || inForce + own > WebVoting::kMaxXmlNamespaces)
                w.pastBounds = true;
            for (qsizetype i = 0; i < attributes.size(); ++i) {
                for (qsizetype j = 0; j < i; ++j) {
                    const qsizetype a = attributes[i].namespaceUri().size();
                    const qsizetype b = attributes[j].namespaceUri().size();
                    if (a > 0 && b > 0 && attributes[i].name() == attributes[j].name())
                        w.compared += std::min(a, b);
                }
            }
            declared.push_back(own);
            inForce += own;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!declared.empty()) {
                inForce -= declared.back();
                declared.pop_back();
            }
            break;
        default:
            break;
        }
    }
    w.error = reader.hasError();
    return w;
}

qint64 comparable(qsizetype size)
{
    return qint64(WebVoting::kMaxXmlNameComparisons) * size;
}

void checkOpened(WebVoting::XmlProblem problem, QXmlStreamReader &reader, const QString &error, qsizetype size)
{
    if (problem != WebVoting::XmlProblem::None) {
        Fuzz::check(!error.isEmpty(), "a document was refused without a reason");
        return;
    }
    const Walk w = walk(reader);
    Fuzz::check(!w.pastBounds, "a document handed to the reader went past a bound");
    Fuzz::check(w.compared <= comparable(size), "a document handed to the reader compares too much");
}

// The size of the pieces XmlReading hands the reader.
constexpr qsizetype kPiece = 64 << 10;

void checkPieces(const QByteArray &document)
{
    QXmlStreamReader whole;
    QString error;
    bool readable = WebVoting::openXml(whole, document, &error) == WebVoting::XmlProblem::None;
    if (readable) {
        const Walk w = walk(whole);
        readable = !w.error && !w.pastBounds;
    }
    WebVoting::XmlProblem problem = WebVoting::XmlProblem::None;
    const bool read = WebVoting::parseXml(document, &error, &problem).has_value();
    Fuzz::check(read == readable || problem == WebVoting::XmlProblem::TooLarge,
                "a document handed in pieces was taken otherwise than whole");
}

// A token as the reader gives it, by its kind and what it names or holds;
// adjacent character data taken as one, as a piece's end may part it.
QStringList tokensOf(QXmlStreamReader &reader, const std::function<QXmlStreamReader::TokenType()> &next,
                     bool *refused)
{
    QStringList tokens;
    bool characters = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType type = next();
        if (type == QXmlStreamReader::Invalid)
            continue;
        QString token = QString::number(int(type)) + u' ';
        switch (type) {
        case QXmlStreamReader::StartElement:
            token += reader.qualifiedName();
            for (const QXmlStreamAttribute &a : reader.attributes())
                token += u' ' + a.qualifiedName().toString() + u'=' + a.value().toString();
            break;
        case QXmlStreamReader::EndElement:
            token += reader.qualifiedName();
            break;
        case QXmlStreamReader::ProcessingInstruction:
            token += reader.processingInstructionTarget().toString() + u' '
                + reader.processingInstructionData().toString();
            break;
        default:
            token += reader.text();
            break;
        }
        if (type == QXmlStreamReader::Characters && characters)
            tokens.last() += reader.text();
        else
            tokens.append(token);
        characters = type == QXmlStreamReader::Characters;
    }
    *refused = reader.hasError();
    return tokens;
}

// Handed in pieces of each of `pieces` units, the document is refused
// exactly when Qt's reader refuses it whole (as openXml hands it, decoded
// from another encoding), and otherwise read to the same tokens.
template <typename Document>
void checkSmallPieces(const Document &document, std::initializer_list<qsizetype> pieces)
{
    QXmlStreamReader whole;
    const WebVoting::XmlProblem opened = WebVoting::openXml(whole, document);
    bool wholeRefused = false;
    QStringList expected;
    if (opened == WebVoting::XmlProblem::None)
        expected = tokensOf(whole, [&] { return whole.readNext(); }, &wholeRefused);
    for (const qsizetype piece : pieces) {
        WebVoting::XmlReading reading(piece);
        Fuzz::check(reading.open(document) == opened, "a document opened in small pieces was looked at otherwise");
        if (opened != WebVoting::XmlProblem::None)
            return;
        bool refused = false;
        const QStringList tokens = tokensOf(reading.reader(), [&] { return reading.readNext(); }, &refused);
        Fuzz::check(refused == wholeRefused, "a document handed in small pieces was refused otherwise than whole");
        Fuzz::check(refused || tokens == expected, "a document handed in small pieces gave other tokens than whole");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QXmlStreamReader reader;
        QString error;
        checkOpened(WebVoting::openXml(reader, bytes, &error), reader, error, bytes.size());
    }
    checkPieces(bytes);
    // After a comment that puts the first piece's end in the input's middle;
    // for a quarter of the inputs, as a document of 64 KB costs the checks
    // about eight times what a small one does.
    if (bytes.size() % 4 == 0) {
        const qsizetype before = kPiece - bytes.size() / 2;
        checkPieces("<!--" + QByteArray(before - 7, 'x') + "-->" + bytes);
    }
    const QString text = QString::fromUtf8(bytes);
    // Pieces of one unit, and of two to eight, in an input under 512 bytes;
    // in a longer one, as long as makes some 500 pieces of it, as each piece
    // costs the reader more than a few bytes do.
    const qsizetype least = 1 + bytes.size() / 512;
    checkSmallPieces(bytes, {least, least + 1 + bytes.size() % 7});
    checkSmallPieces(text, {least, least + 1 + text.size() % 7});
    QXmlStreamReader reader;
    QString error;
    const WebVoting::XmlProblem problem = WebVoting::openXml(reader, text, &error);
    checkOpened(problem, reader, error, text.size());
    if (problem != WebVoting::XmlProblem::None) {
        QXmlStreamReader unlooked(text);
        const Walk w = walk(unlooked);
        Fuzz::check(w.pastBounds || w.error || 2 * w.compared > comparable(text.size()),
                    "a document within the bounds was refused");
    }
    return 0;
}
