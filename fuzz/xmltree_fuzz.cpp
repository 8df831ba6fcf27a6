// The reader of the service's documents on any bytes, and on the same input
// taken as text: whatever openXml hands to a reader reads within the bounds
// (no element with more than kMaxXmlAttributes attributes or more than
// kMaxXmlNamespaces namespace declarations in force, none deeper than
// kMaxXmlDepth, no document type), so it costs time in proportion to its
// size; and what it refuses, a reader given the same text without the look
// finds past a bound, or cannot read.
#include "fuzzsupport.h"
#include "webvoting/xmltree.h"

#include <QXmlStreamReader>

#include <cstdint>
#include <vector>

namespace {

struct Walk
{
    bool pastBounds = false;
    bool error = false;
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
            if (declared.size() >= size_t(WebVoting::kMaxXmlDepth)
                || reader.attributes().size() + own > WebVoting::kMaxXmlAttributes
                || inForce + own > WebVoting::kMaxXmlNamespaces)
                w.pastBounds = true;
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

void checkOpened(WebVoting::XmlProblem problem, QXmlStreamReader &reader, const QString &error)
{
    if (problem != WebVoting::XmlProblem::None) {
        Fuzz::check(!error.isEmpty(), "a document was refused without a reason");
        return;
    }
    Fuzz::check(!walk(reader).pastBounds, "a document handed to the reader went past a bound");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QXmlStreamReader reader;
        QString error;
        checkOpened(WebVoting::openXml(reader, bytes, &error), reader, error);
    }
    const QString text = QString::fromUtf8(bytes);
    QXmlStreamReader reader;
    QString error;
    const WebVoting::XmlProblem problem = WebVoting::openXml(reader, text, &error);
    checkOpened(problem, reader, error);
    if (problem != WebVoting::XmlProblem::None) {
        QXmlStreamReader unlooked(text);
        const Walk w = walk(unlooked);
        Fuzz::check(w.pastBounds || w.error, "a document within the bounds was refused");
    }
    return 0;
}
