// The browser-voting configuration file on any bytes: read, the login
// saved, read back. A save that reports success must leave a file whose
// service values are what they were and whose login is the one saved; a
// save that fails must leave the file as it was and say why. A file that
// reads must take the login unless its encoding cannot be written back.
#include "fuzzsupport.h"
#include "support/appinfo.h"
#include "support/programstate.h"
#include "webvoting/modgeneralfunctions.h"
#include "webvoting/webconfig.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdint>

namespace {

QByteArray contents(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        Fuzz::fail("the configuration file could not be read back");
    return in.readAll();
}

bool sameService(const WebVoting::WebConfig &a, const WebVoting::WebConfig &b)
{
    return a.host == b.host && a.nameSpace == b.nameSpace && a.authFlag == b.authFlag && a.authUser == b.authUser
           && a.authPassword == b.authPassword && a.showRemoteOption == b.showRemoteOption;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    static ProgramState state;
    AppInfo::setRootFolder(Fuzz::folder().path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString file = modGeneralFunctions::GetXmlFile();
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            Fuzz::fail("the configuration file could not be written");
    }
    const WebVoting::WebConfig before = WebVoting::readWebConfig(file);
    QString why;
    const bool saved = modGeneralFunctions::SaveInstructorDetails(QStringLiteral(" Ada@Example.EDU "),
                                                                  QStringLiteral(" pass word "), true, &why);
    const WebVoting::WebConfig after = WebVoting::readWebConfig(file);
    if (!saved) {
        if (why.isEmpty())
            Fuzz::fail("a save failed without a reason");
        if (contents(file) != bytes)
            Fuzz::fail("a failed save changed the file");
        if (before.problem.isEmpty() && !why.contains(QStringLiteral("encoding")))
            Fuzz::fail("a file that reads did not take the login");
        return 0;
    }
    if (!before.problem.isEmpty())
        Fuzz::fail("a file that does not read took the login");
    if (!after.problem.isEmpty())
        Fuzz::fail("a saved file no longer reads");
    if (after.userName != QStringLiteral("ada@example.edu") || after.password != QStringLiteral("pass word"))
        Fuzz::fail("the saved login does not read back");
    if (!sameService(before, after))
        Fuzz::fail("saving the login changed the service values");
    return 0;
}
