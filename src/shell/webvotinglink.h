// What the start windows need of browser voting until its own library
// arrives: whether it is switched on, the course name its payloads carry,
// and the session start, which the browser-voting side registers. With no
// session starter registered nothing is sent.
#pragma once

#include <QString>

#include <functional>

namespace modGeneralFunctions {

// The course name that the browser-voting payloads carry.
QString &strCurrentCourseName();
// The remote-polling mode; nothing switches it on.
bool &blnPlayAsOutvane();

// "Web_Voting_Config.Xml" in the course folder's "Resources" folder when
// both exist, otherwise the same name in the course folder (which need not
// exist).
QString GetXmlFile();

// The setting "EnableWebVoting" reads "TRUE" (trimmed, any case) and the
// configuration file exists.
bool webVotingEnabled();

// Opens a web session with the payload; false when none was opened (the
// reason is in WsError). Without a registered starter it records that
// browser voting is not available and returns false.
bool WsStartSession(const QString &payload);
void setSessionStarter(std::function<bool(const QString &payload)> starter);

} // namespace modGeneralFunctions
