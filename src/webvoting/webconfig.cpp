#include "webvoting/webconfig.h"

#include "session/atomicwrite.h"
#include "support/logfileutils.h"
#include "webvoting/modgeneralfunctions.h"

#include <QFile>
#include <QFileInfo>

namespace WebVoting {
namespace {

constexpr qint64 kMaxConfigBytes = 1 << 20;

std::optional<XmlElement> loadConfig(const QString &path)
{
    const QFileInfo info(path);
    // The file lies with the program, but a pipe or a huge file in its place
    // must not block or flood the reader.
    if (path.isEmpty() || !info.isFile() || info.size() > kMaxConfigBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString error;
    std::optional<XmlElement> root = parseXml(file.read(kMaxConfigBytes), &error);
    if (!root)
        LogFileUtils::LogAction(QStringLiteral("Browser-voting configuration %1 unreadable: %2").arg(path, error));
    return root;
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

} // namespace

WebConfig readWebConfig(const QString &path)
{
    WebConfig c;
    const std::optional<XmlElement> root = loadConfig(path);
    if (!root) {
        c.unreadable = !path.isEmpty() && QFileInfo::exists(path);
        return c;
    }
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

bool SaveInstructorDetails(const QString &email, const QString &password, bool savePassword)
{
    const QString path = GetXmlFile();
    std::optional<XmlElement> root = WebVoting::loadConfig(path);
    if (!root)
        return false;
    XmlElement *login = nullptr;
    if (root->children.size() >= 2) {
        login = &root->children.last();
    } else {
        // The login is the second element: a file without a service
        // element gets an empty one first, so the login is read back.
        if (root->children.isEmpty())
            root->children.append(XmlElement{QStringLiteral("Service"), {}, {}, {}});
        XmlElement fresh;
        fresh.name = QStringLiteral("InstDetails");
        root->children.append(fresh);
        login = &root->children.last();
    }
    login->setAttribute(QStringLiteral("UserName"),
                        QString::fromLatin1(WebVoting::base64Lines(email.trimmed().toLower().toUtf8())));
    login->setAttribute(QStringLiteral("Pwd"), savePassword ? QString::fromLatin1(WebVoting::base64Lines(
                                                                  password.trimmed().toUtf8()))
                                                            : QString());
    login->setAttribute(QStringLiteral("AutoSave"), savePassword ? QStringLiteral("True") : QStringLiteral("False"));
    QString error;
    if (!AtomicWrite::writePrivateFile(path, WebVoting::writeXml(*root), &error)) {
        LogFileUtils::LogAction(QStringLiteral("Couldn't store the login in %1: %2").arg(path, error));
        return false;
    }
    return true;
}

} // namespace modGeneralFunctions
