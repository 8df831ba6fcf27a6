#include "webvoting/votereply.h"

#include "session/foldedkey.h"
#include "session/sessioncells.h"
#include "support/variantconv.h"
#include "support/zizozevchecksum.h"

#include <QXmlStreamReader>

namespace WebVoting {
namespace {

} // namespace

quint64 refusalFingerprint(QStringView key)
{
    const size_t low = qHash(key, size_t(0x243f6a88));
    if constexpr (sizeof(size_t) >= sizeof(quint64))
        return low;
    else
        return (quint64(qHash(key, size_t(0x85a308d3))) << 32) | low;
}

std::optional<Refusal> refusalOf(const QString &id)
{
    if (id.isEmpty())
        return Refusal::NoID;
    if (id.size() > kMaxStudentID)
        return Refusal::TooLong;
    // The standard advice for files that spreadsheets open: a cell that
    // begins so is taken for a formula and run.
    const QChar first = id.front();
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@')
        return Refusal::Formula;
    // A row's ID is written as its cell text, in UTF-8: an ID that either
    // changes is not the ID that would be read back.
    if (SessionCells::idCellText(id) != id || QString::fromUtf8(id.toUtf8()) != id)
        return Refusal::NotKept;
    // A remote's ID as it is written: the session would count it as that
    // remote, in one row with it. Student numbers never begin with "#".
    if (ZizozevChecksum::isWrittenRemoteID(id))
        return Refusal::LikeRemote;
    return std::nullopt;
}

VoteCollector::VoteCollector(qint32 question, QHash<QString, qsizetype> held, QSet<quint64> refused)
    : m_number(QString::number(question))
    , m_held(std::move(held))
    , m_refusedBefore(std::move(refused))
{
    m_reply.question = question;
}

bool VoteCollector::isQuestion(QStringView idx) const
{
    idx = idx.trimmed();
    if (idx == m_number)
        return true;
    // Most votes of a reply are of earlier questions: plain digits are
    // compared without making a string; anything else is read as the number
    // it starts with, made whole the checked way.
    if (!idx.isEmpty() && idx.size() <= 9) {
        qint32 value = 0;
        bool digits = true;
        for (const QChar c : idx) {
            if (c < u'0' || c > u'9') {
                digits = false;
                break;
            }
            value = value * 10 + (c.unicode() - u'0');
        }
        if (digits)
            return value == m_reply.question;
    }
    return VariantConv::realToInt32(VariantConv::leadingNumber(idx.toString())) == m_reply.question;
}

void VoteCollector::refuse(const QString &key, Refusal why)
{
    const quint64 fingerprint = refusalFingerprint(key);
    if (m_refusedBefore.contains(fingerprint) || m_refusedKeys.contains(fingerprint))
        return;
    if (m_reply.refused.size() >= kMaxRefusedCounted) {
        m_reply.moreRefused = true;
        return;
    }
    m_refusedKeys.insert(fingerprint);
    m_reply.refused.append({fingerprint, why});
}

void VoteCollector::add(QStringView voteText, QStringView studentText, QStringView attemptsText)
{
    const QStringView vote = voteText.trimmed();
    if (vote.isEmpty())
        return;
    const QString student = studentText.trimmed().toString();
    const QString key = FoldedKey::folded(student);
    const auto found = m_index.constFind(key);
    if (found != m_index.constEnd()) {
        // The student's later vote in the reply is the one that stands.
        StudentVote &v = m_reply.votes[*found];
        v.vote = vote.toString();
        v.attempts = attemptsText.trimmed().toString();
        return;
    }
    if (const std::optional<Refusal> why = refusalOf(student)) {
        refuse(key, *why);
        return;
    }
    // The bound keeps what a reply of new students costs; one the web
    // session holds costs nothing new.
    const bool held = m_held.contains(key);
    if (!held && m_new >= kMaxStudents) {
        refuse(key, Refusal::TooMany);
        return;
    }
    m_new += held ? 0 : 1;
    m_index.insert(key, m_reply.votes.size());
    m_reply.votes.append({student, key, vote.toString(), attemptsText.trimmed().toString()});
}

bool readVoteReply(const QByteArray &document, qint32 question, VoteReply *reply, QString *why,
                   const std::stop_token &stop)
{
    return readVoteReply(document, VoteCollector(question), reply, why, stop);
}

bool readVoteReply(const QByteArray &document, VoteCollector collector, VoteReply *reply, QString *why,
                   const std::stop_token &stop)
{
    // The reply holds every vote of the session; only the question's are
    // kept, and nothing counts before the whole document has been read
    // well-formed.
    XmlReading reading;
    QXmlStreamReader &reader = reading.reader();
    if (const XmlProblem problem = reading.open(document, why, stop); problem != XmlProblem::None) {
        if (problem == XmlProblem::DocumentType)
            *why = QStringLiteral("a document type declaration in the votes");
        return false;
    }
    // The reply uses no namespaces; resolving them would only cost time.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reading.readNext(stop)) {
        case QXmlStreamReader::DTD:
            *why = QStringLiteral("a document type declaration in the votes");
            return false;
        case QXmlStreamReader::StartElement:
            // The reader keeps every open element: the tree reader's bound
            // keeps a deep document from costing what it asks for.
            if (++depth > kMaxXmlDepth) {
                *why = QStringLiteral("elements nested deeper than %1 levels").arg(kMaxXmlDepth);
                return false;
            }
            if (depth == 2) {
                const QXmlStreamAttributes attributes = reader.attributes();
                if (!collector.isQuestion(attributes.value(QLatin1String("IdX"))))
                    break;
                collector.add(attributes.value(QLatin1String("Vote")), attributes.value(QLatin1String("StudentID")),
                              attributes.value(QLatin1String("Attempts")));
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.error() == QXmlStreamReader::CustomError) {
        // Stopped (XmlReading::readNext): no fault of the votes.
        *why = reader.errorString();
        return false;
    }
    if (reader.hasError()) {
        *why = QStringLiteral("malformed votes (line %1: %2)").arg(reader.lineNumber()).arg(reader.errorString());
        return false;
    }
    *reply = collector.take();
    return true;
}

VoteReply votesOf(const XmlElement &root, VoteCollector collector)
{
    for (const XmlElement &child : root.children) {
        if (collector.isQuestion(child.attribute(QStringLiteral("IdX"))))
            collector.add(child.attribute(QStringLiteral("Vote")), child.attribute(QStringLiteral("StudentID")),
                          child.attribute(QStringLiteral("Attempts")));
    }
    return collector.take();
}

} // namespace WebVoting
