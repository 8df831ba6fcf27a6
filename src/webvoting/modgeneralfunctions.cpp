/*
 * The default WebSessionStarter refuses every start and reports no open session. The free
 * functions read the EnableWebVoting setting and locate the configuration file. WsStartSession and
 * WsSessionOpen forward to whichever starter Seam holds.
 */
#include "webvoting/modgeneralfunctions.h"

#include "support/appinfo.h"
#include "support/logfileutils.h"
#include "support/preferences.h"
#include "support/programstate.h"

#include <QDir>
#include <QFileInfo>

bool WebSessionStarter::startSession(const QString &payload)
{
    Q_UNUSED(payload);
    LogFileUtils::LogAction(QStringLiteral("Browser voting is not available in this version"));
    return false;
}

bool WebSessionStarter::sessionOpen() const
{
    return false;
}

namespace modGeneralFunctions {

WebState &webState()
{
    return ProgramState::current().part<WebState>();
}

QString GetXmlFile()
{
    const QString name = QStringLiteral("Web_Voting_Config.Xml");
    const QDir root(AppInfo::rootFolder());
    // A file inside "Resources" exists only when that is a folder.
    const QString inResources = root.filePath(QStringLiteral("Resources/") + name);
    // The Resources copy wins when it exists. Otherwise the root-folder path is returned whether
    // it exists or not, and webVotingEnabled then tests it.
    if (QFileInfo::exists(inResources))
        return inResources;
    return root.filePath(name);
}

bool webVotingSwitchedOn()
{
    // A missing setting reads as empty and so counts as off. " true " and "True" both count as on.
    return Preferences::PrefsText(QStringLiteral("EnableWebVoting"), QString()).trimmed().toUpper()
        == QLatin1String("TRUE");
}

bool webVotingEnabled()
{
    return webVotingSwitchedOn() && QFileInfo::exists(GetXmlFile());
}

bool WsStartSession(const QString &payload)
{
    return Seam<WebSessionStarter>::get().startSession(payload);
}

bool WsSessionOpen()
{
    return Seam<WebSessionStarter>::get().sessionOpen();
}

} // namespace modGeneralFunctions
