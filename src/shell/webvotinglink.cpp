/*
 * Keeps the browser-voting state the start windows read, each in a function-local static: the
 * course name, the polling-mode flag and a registered session starter. GetXmlFile and
 * webVotingEnabled read the course folder and the preferences afresh at every call, so they follow
 * changes without caching. WsStartSession clears WsError, then either calls the starter or records
 * why it cannot.
 */
#include "shell/webvotinglink.h"

#include "session/modgeneralfunctions.h"
#include "support/appinfo.h"
#include "support/preferences.h"

#include <QDir>
#include <QFileInfo>

namespace modGeneralFunctions {
namespace {

std::function<bool(const QString &)> &starter()
{
    static std::function<bool(const QString &)> s;
    return s;
}

} // namespace

QString &strCurrentCourseName()
{
    static QString name;
    return name;
}

bool &blnPlayAsOutvane()
{
    static bool mode = false;
    return mode;
}

QString GetXmlFile()
{
    const QString name = QStringLiteral("Web_Voting_Config.Xml");
    const QDir root(AppInfo::rootFolder());
    // A file inside "Resources" exists only when that is a folder.
    const QString inResources = root.filePath(QStringLiteral("Resources/") + name);
    if (QFileInfo::exists(inResources))
        return inResources;
    return root.filePath(name);
}

bool webVotingEnabled()
{
    const QString setting = Preferences::PrefsText(QStringLiteral("EnableWebVoting"), QString()).trimmed().toUpper();
    // " true " and "True" pass, but "yes" or "1" do not; the file check comes second and is
    // skipped when the setting is off.
    return setting == QLatin1String("TRUE") && QFileInfo::exists(GetXmlFile());
}

bool WsStartSession(const QString &payload)
{
    // Cleared first, so an error left by an earlier call is not read as this call's reason.
    WsError().clear();
    if (!starter()) {
        WsError() = QStringLiteral("Browser voting is not available in this version");
        return false;
    }
    // The starter's result is returned as is; filling WsError on failure is left to the starter.
    return starter()(payload);
}

void setSessionStarter(std::function<bool(const QString &payload)> s)
{
    starter() = std::move(s);
}

} // namespace modGeneralFunctions
