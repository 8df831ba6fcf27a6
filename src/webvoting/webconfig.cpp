#include "webvoting/webconfig.h"

#include "session/atomicwrite.h"
#include "support/appinfo.h"
#include "support/folderitemextensions.h"
#include "support/logfileutils.h"
#include "support/programstate.h"
#include "webvoting/modgeneralfunctions.h"
#include "webvoting/xmlescape.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <algorithm>

namespace WebVoting {
namespace {

constexpr qint64 kMaxConfigBytes = 1 << 20;

// True when `path` is `folder` or lies below it (both canonical).
bool within(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// The file's bytes, read as a course file; nothing when it is missing (no
// reason then) or cannot be used (the reason in `why`).
std::optional<QByteArray> readConfigBytes(const QString &path, QString &why)
{
    why.clear();
    if (path.isEmpty() || !FolderItemExtensions::entryExists(path))
        return std::nullopt;
    // The course's own file, in the course folder or in its "Resources",
    // may be a link, or lie in a folder that is one, as long as what it
    // leads to lies in the course folder ("Resources/Web_Voting_Config.Xml
    // -> ../shared.xml"): where the links lead is worked out, checked, and
    // that file is opened through no further link. A file anywhere else is
    // followed only to a file in its own folder.
    QString target = path;
    FolderItemExtensions::Links links = FolderItemExtensions::Links::InsideFolder;
    const QString root = AppInfo::rootFolder();
    if (!root.isEmpty()) {
        const QString namedRoot = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
        const QString named = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (named.startsWith(namedRoot + QLatin1Char('/'))) {
            const QString course = QFileInfo(namedRoot).canonicalFilePath();
            target = QFileInfo(named).canonicalFilePath();
            if (target.isEmpty()) {
                why = QStringLiteral("it is a link that leads nowhere");
                return std::nullopt;
            }
            if (!within(target, course)) {
                why = within(QFileInfo(QFileInfo(named).absolutePath()).canonicalFilePath(), course)
                    ? QStringLiteral("it is a link that leads out of the course folder")
                    : QStringLiteral("its folder is a link that leads out of the course folder");
                return std::nullopt;
            }
            links = FolderItemExtensions::Links::Refuse;
        }
    }
    QFile file;
    // Never a pipe or a device: opening cannot block.
    if (!FolderItemExtensions::openFile(file, target, FolderItemExtensions::Access::Read, links, &why))
        return std::nullopt;
    if (file.size() > kMaxConfigBytes) {
        why = QStringLiteral("it is larger than %1 KB").arg(kMaxConfigBytes / 1024);
        return std::nullopt;
    }
    return file.read(kMaxConfigBytes);
}

// Why the document could not be read, in the words the instructor is told.
QString unreadable(XmlProblem problem, const QString &error)
{
    switch (problem) {
    case XmlProblem::DocumentType:
        return QStringLiteral("it has a document type declaration (<!DOCTYPE ...>), which Tallix does not accept "
                              "in this file");
    case XmlProblem::TooDeep:
        return QStringLiteral("its elements are nested deeper than %1 levels").arg(kMaxXmlDepth);
    case XmlProblem::TooManyAttributes:
    case XmlProblem::TooManyNamespaces:
    case XmlProblem::SharedLocalNames:
    case XmlProblem::TooLarge:
        return QStringLiteral("it has ") + error;
    case XmlProblem::NoRoot:
        return QStringLiteral("it holds no element");
    case XmlProblem::None:
    case XmlProblem::NotWellFormed:
    case XmlProblem::Stopped:
        break;
    }
    return QStringLiteral("it is not well-formed XML: ") + error;
}

// The document in the bytes read (or not read, `why` saying why); the
// reason it cannot be used is logged with the file's name.
std::optional<XmlElement> parseConfig(const QString &path, const std::optional<QByteArray> &bytes, QString why,
                                      QString *problem)
{
    std::optional<XmlElement> root;
    if (bytes) {
        QString error;
        XmlProblem kind = XmlProblem::None;
        root = parseXml(*bytes, &error, &kind);
        if (!root)
            why = unreadable(kind, error);
    }
    if (!why.isEmpty())
        LogFileUtils::LogAction(QStringLiteral("Browser-voting configuration %1 unreadable: %2").arg(path, why));
    if (problem)
        *problem = why;
    return root;
}

std::optional<XmlElement> loadConfig(const QString &path, QString *problem = nullptr)
{
    QString why;
    const std::optional<QByteArray> bytes = readConfigBytes(path, why);
    return parseConfig(path, bytes, why, problem);
}

QString decoded(const QString &base64)
{
    const std::optional<QByteArray> bytes = fromBase64Lines(base64.trimmed().toLatin1());
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

bool isTrue(const QString &value)
{
    return value.trimmed().toUpper() == QLatin1String("TRUE");
}

const XmlElement *serviceElement(const XmlElement &root)
{
    return root.children.isEmpty() ? nullptr : &root.children.first();
}

const XmlElement *loginElement(const XmlElement &root)
{
    return root.children.size() < 2 ? nullptr : &root.children.last();
}

WebConfig valuesOf(const std::optional<XmlElement> &root)
{
    WebConfig c;
    if (!root)
        return c;
    if (const XmlElement *service = serviceElement(*root)) {
        c.host = service->attribute(QStringLiteral("wsHost")).trimmed();
        c.nameSpace = service->attribute(QStringLiteral("wsNameSpace")).trimmed();
        c.authFlag = isTrue(service->attribute(QStringLiteral("AuthFlag")));
        c.authUser = decoded(service->attribute(QStringLiteral("AuthUsr")));
        c.authPassword = decoded(service->attribute(QStringLiteral("AuthPwd")));
        c.showRemoteOption = isTrue(service->attribute(QStringLiteral("ShowRemoteOption")));
    }
    if (const XmlElement *login = loginElement(*root)) {
        c.userName = decoded(login->attribute(QStringLiteral("UserName")));
        c.password = decoded(login->attribute(QStringLiteral("Pwd")));
    }
    return c;
}

// The login's attributes in the order a new element receives them.
QList<QPair<QString, QString>> loginAttributes(const QString &email, const QString &password, bool savePassword)
{
    return {
        {QStringLiteral("UserName"), QString::fromLatin1(base64Lines(email.trimmed().toLower().toUtf8()))},
        {QStringLiteral("Pwd"), savePassword ? QString::fromLatin1(base64Lines(password.trimmed().toUtf8())) : QString()},
        {QStringLiteral("AutoSave"), savePassword ? QStringLiteral("True") : QStringLiteral("False")},
    };
}

// The document as text in its own encoding, and how to write it back so.
struct DocumentText
{
    QString text;
    QByteArray encoding;
    bool byteOrderMark = false;
};

std::optional<DocumentText> documentText(const QByteArray &document)
{
    DocumentText d;
    if (const auto marked = QStringConverter::encodingForData(document, u'<')) {
        d.encoding = QStringConverter::nameForEncoding(*marked);
        static const QByteArray marks[] = {QByteArray("\xef\xbb\xbf", 3), QByteArray("\xff\xfe", 2),
                                           QByteArray("\xfe\xff", 2), QByteArray("\x00\x00\xfe\xff", 4)};
        for (const QByteArray &mark : marks)
            d.byteOrderMark = d.byteOrderMark || document.startsWith(mark);
    } else {
        QXmlStreamReader reader(document);
        reader.readNext();
        d.encoding = reader.documentEncoding().isEmpty() ? QByteArray("UTF-8") : reader.documentEncoding().toLatin1();
    }
    QStringDecoder decoder(d.encoding.constData());
    if (!decoder.isValid())
        return std::nullopt;
    d.text = decoder.decode(document);
    if (decoder.hasError())
        return std::nullopt;
    return d;
}

// Where the root's element children stand in the document's text.
struct Layout
{
    QString rootName;            // qualified, as written
    qsizetype rootOpenEnd = -1;  // just past the root's start tag
    qsizetype rootCloseEnd = -1; // just past its end tag (the same for <r/>)
    // Just past the last markup inside the root (an element, a comment, a
    // processing instruction; the start tag when there is none) when only
    // blanks follow it up to the end tag; -1 when text does.
    qsizetype tailEnd = -1;
    int children = 0;
    qsizetype firstChildStart = -1;
    // The last child's start tag, as the reader saw it.
    QString lastName;
    qsizetype lastOpenEnd = -1;
    QXmlStreamNamespaceDeclarations lastNamespaces;
    QXmlStreamAttributes lastAttributes;
};

std::optional<Layout> layoutOf(const QString &text)
{
    Layout l;
    QXmlStreamReader reader;
    if (openXml(reader, text) != XmlProblem::None)
        return std::nullopt;
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::StartElement:
            if (depth == 0) {
                l.rootName = reader.qualifiedName().toString();
                l.rootOpenEnd = reader.characterOffset();
                l.tailEnd = l.rootOpenEnd;
            } else if (depth == 1) {
                ++l.children;
                l.lastName = reader.qualifiedName().toString();
                l.lastOpenEnd = reader.characterOffset();
                l.lastNamespaces = reader.namespaceDeclarations();
                l.lastAttributes = reader.attributes();
                if (l.children == 1)
                    l.firstChildStart = text.lastIndexOf(QLatin1Char('<'), l.lastOpenEnd - 1);
            }
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            if (--depth == 0)
                l.rootCloseEnd = reader.characterOffset();
            else if (depth == 1)
                l.tailEnd = reader.characterOffset();
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            if (depth == 1)
                l.tailEnd = reader.characterOffset();
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            if (depth == 1 && (!reader.isWhitespace() || reader.isCDATA()))
                l.tailEnd = -1;
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || l.rootOpenEnd < 0 || l.rootCloseEnd < 0)
        return std::nullopt;
    return l;
}

QString startTag(const QString &name, const QXmlStreamNamespaceDeclarations &namespaces,
                 const QList<QPair<QString, QString>> &attributes, bool empty)
{
    QString tag = QLatin1Char('<') + name;
    for (const QXmlStreamNamespaceDeclaration &n : namespaces) {
        tag += n.prefix().isEmpty() ? QStringLiteral(" xmlns") : QStringLiteral(" xmlns:") + n.prefix().toString();
        tag += QStringLiteral("=\"") + xmlEscape(n.namespaceUri().toString()) + QLatin1Char('"');
    }
    for (const auto &[key, value] : attributes)
        tag += QLatin1Char(' ') + key + QStringLiteral("=\"") + xmlEscape(value) + QLatin1Char('"');
    return tag + (empty ? QStringLiteral("/>") : QStringLiteral(">"));
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The text with the login stored; nothing when the layout is not what a
// well-formed document gives.
std::optional<QString> textWithLogin(const QString &text, const Layout &l,
                                     const QList<QPair<QString, QString>> &login)
{
    QString out = text;
    if (l.children >= 2) {
        // A start tag holds no "<" (attribute values cannot), so its last
        // "<" opens it.
        const qsizetype open = text.lastIndexOf(QLatin1Char('<'), l.lastOpenEnd - 1);
        if (open < 0 || text.mid(open + 1, l.lastName.size()) != l.lastName || text.at(l.lastOpenEnd - 1) != u'>')
            return std::nullopt;
        XmlElement e;
        for (const QXmlStreamAttribute &a : l.lastAttributes)
            e.attributes.append({a.qualifiedName().toString(), a.value().toString()});
        for (const auto &[key, value] : login)
            e.setAttribute(key, value);
        const bool empty = text.at(l.lastOpenEnd - 2) == u'/';
        out.replace(open, l.lastOpenEnd - open, startTag(l.lastName, l.lastNamespaces, e.attributes, empty));
        return out;
    }

    QString added;
    if (l.children == 0)
        added = QStringLiteral("<Service/>");
    added += startTag(QStringLiteral("InstDetails"), {}, login, true);
    if (l.rootCloseEnd == l.rootOpenEnd) {
        // <root/> opens and closes in one tag.
        if (text.mid(l.rootOpenEnd - 2, 2) != QLatin1String("/>"))
            return std::nullopt;
        out.replace(l.rootOpenEnd - 2, 2, QLatin1Char('>') + added + QStringLiteral("</") + l.rootName + u'>');
        return out;
    }
    const qsizetype close = text.lastIndexOf(QLatin1Char('<'), l.rootCloseEnd - 1);
    if (close < l.rootOpenEnd)
        return std::nullopt;
    // The new element goes on a line of its own after the last markup in
    // the root, indented like the first child, when blanks alone stand
    // between that and the end tag; after text, right before the end tag,
    // so that the root's text stays one piece.
    qsizetype at = close;
    QString indent;
    if (l.tailEnd >= l.rootOpenEnd && l.tailEnd <= close && text.at(l.tailEnd - 1) == u'>'
        && std::all_of(text.begin() + l.tailEnd, text.begin() + close, isBlank)) {
        at = l.tailEnd;
        for (qsizetype i = l.firstChildStart; i > l.rootOpenEnd && isBlank(text.at(i - 1)); --i)
            indent.prepend(text.at(i - 1));
    }
    out.insert(at, indent + added);
    return out;
}

} // namespace

namespace {

// What a reading of the file depends on: the file as it stands, the file
// a link in its place leads to, and the course folder its links are judged
// by.
struct ConfigSource
{
    FolderItemExtensions::FileStamp stamp;
    QString target;
    QString courseFolder;
    bool operator==(const ConfigSource &) const = default;
};

ConfigSource sourceOf(const QString &path)
{
    return {FolderItemExtensions::fileStamp(path), QFileInfo(path).canonicalFilePath(), AppInfo::rootFolder()};
}

// The configuration as last read, part of the program's state
// (ProgramState): the file is read again only once it has changed, so
// whatever it holds costs one reading (and one log line) per change, not
// one per call.
struct LastRead
{
    ConfigSource source;
    // When it was read (milliseconds since the epoch), and the bytes it
    // found or why it found none: a file changed so shortly before that a
    // further change may have kept its stamp is told by its bytes.
    qint64 readAt = 0;
    std::optional<QByteArray> bytes;
    QString why;
    WebConfig config;
};

struct ConfigReads
{
    std::optional<LastRead> last;
};

// Longer than the coarsest clock a file system stamps changes with.
constexpr qint64 kStampSettleMs = 3000;

} // namespace

WebConfig readWebConfig(const QString &path)
{
    std::optional<LastRead> &last = ProgramState::current().part<ConfigReads>().last;
    // The time before the stamp: a change after either shows in the stamp,
    // or, within the settling time, in the bytes.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    ConfigSource source = sourceOf(path);
    const bool same = last && last->source == source;
    if (same && source.stamp.changed / 1000000 < last->readAt - kStampSettleMs)
        return last->config;
    QString why;
    std::optional<QByteArray> bytes = readConfigBytes(path, why);
    if (same && bytes == last->bytes && why == last->why) {
        last->readAt = now;
        return last->config;
    }
    QString problem;
    WebConfig c = valuesOf(parseConfig(path, bytes, why, &problem));
    c.problem = problem;
    last = LastRead{std::move(source), now, std::move(bytes), why, c};
    return c;
}

std::optional<QByteArray> documentWithLogin(const QByteArray &document, const QString &email,
                                            const QString &password, bool savePassword, QString *why)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return std::optional<QByteArray>();
    };
    QString error;
    XmlProblem kind = XmlProblem::None;
    const std::optional<XmlElement> root = parseXml(document, &error, &kind);
    if (!root)
        return fail(unreadable(kind, error));
    const QList<QPair<QString, QString>> login = loginAttributes(email, password, savePassword);

    // What the file must read back as: the login element the readers read
    // (the root's last element when it has two or more, otherwise a new one
    // after the service element, an empty one made when there is none).
    XmlElement expected = *root;
    if (expected.children.size() < 2) {
        if (expected.children.isEmpty())
            expected.children.append(XmlElement{QStringLiteral("Service"), {}, {}, {}});
        expected.children.append(XmlElement{QStringLiteral("InstDetails"), {}, {}, {}});
    }
    for (const auto &[key, value] : login)
        expected.children.last().setAttribute(key, value);

    const std::optional<DocumentText> text = documentText(document);
    if (!text)
        return fail(QStringLiteral("its character encoding cannot be written back"));
    const std::optional<Layout> layout = layoutOf(text->text);
    if (!layout || layout->children != root->children.size())
        return fail(QStringLiteral("its layout could not be followed"));
    const std::optional<QString> changed = textWithLogin(text->text, *layout, login);
    if (!changed)
        return fail(QStringLiteral("its layout could not be followed"));
    QStringEncoder encoder(text->encoding.constData(),
                           text->byteOrderMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    const QByteArray bytes = encoder.encode(*changed);
    if (!encoder.isValid() || encoder.hasError())
        return fail(QStringLiteral("its character encoding cannot be written back"));
    if (parseXml(bytes) != std::optional<XmlElement>(expected))
        return fail(QStringLiteral("with the login stored in it, it would not read back as written"));
    return bytes;
}

QByteArray base64Lines(const QByteArray &bytes)
{
    const QByteArray flat = bytes.toBase64();
    QByteArray out;
    out.reserve(flat.size() + flat.size() / 76 + 1);
    for (qsizetype i = 0; i < flat.size(); i += 76) {
        if (i > 0)
            out += '\n';
        out += flat.mid(i, 76);
    }
    return out;
}

std::optional<QByteArray> fromBase64Lines(const QByteArray &text)
{
    QByteArray compact(text.size(), Qt::Uninitialized);
    char *out = compact.data();
    for (const char c : text)
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t')
            *out++ = c;
    compact.truncate(out - compact.constData());
    const auto result = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return result.decoded;
}

} // namespace WebVoting

namespace modGeneralFunctions {

using WebVoting::XmlElement;

std::optional<XmlElement> ReadXML()
{
    return WebVoting::loadConfig(GetXmlFile());
}

QString FetchHostAddress()
{
    return WebVoting::readWebConfig(GetXmlFile()).host;
}

QString FetchNamespace()
{
    return WebVoting::readWebConfig(GetXmlFile()).nameSpace;
}

bool FetchAuthFlag()
{
    return WebVoting::readWebConfig(GetXmlFile()).authFlag;
}

namespace {

// An attribute of the service element as it stands in the file, trimmed.
QString serviceAttribute(const QString &name)
{
    const std::optional<XmlElement> root = ReadXML();
    const XmlElement *service = root ? WebVoting::serviceElement(*root) : nullptr;
    return service ? service->attribute(name).trimmed() : QString();
}

} // namespace

QString FetchAuthUser()
{
    return serviceAttribute(QStringLiteral("AuthUsr"));
}

QString FetchAuthPwd()
{
    return serviceAttribute(QStringLiteral("AuthPwd"));
}

bool CheckEnableRemote()
{
    return WebVoting::readWebConfig(GetXmlFile()).showRemoteOption;
}

QString FetchUserName()
{
    return WebVoting::readWebConfig(GetXmlFile()).userName;
}

QString FetchPassword()
{
    return WebVoting::readWebConfig(GetXmlFile()).password;
}

bool SaveInstructorDetails(const QString &email, const QString &password, bool savePassword, QString *why)
{
    const QString path = GetXmlFile();
    // Logged and told without the secrets: the reasons name the file only.
    const auto fail = [&](const QString &reason) {
        LogFileUtils::LogAction(QStringLiteral("Couldn't store the login in %1: %2").arg(path, reason));
        if (why)
            *why = reason;
        return false;
    };
    QString problem;
    const std::optional<QByteArray> before = WebVoting::readConfigBytes(path, problem);
    if (!before)
        return problem.isEmpty() ? false : fail(problem);
    const std::optional<QByteArray> after
        = WebVoting::documentWithLogin(*before, email, password, savePassword, &problem);
    if (!after)
        return fail(problem);
    if (!AtomicWrite::writePrivateFile(path, *after, &problem))
        return fail(problem);
    // Success is told only of a file that reads back as it was written.
    const std::optional<QByteArray> written = WebVoting::readConfigBytes(path, problem);
    if (!written || *written != *after)
        return fail(problem.isEmpty() ? QStringLiteral("it did not read back as it was written") : problem);
    return true;
}

} // namespace modGeneralFunctions
