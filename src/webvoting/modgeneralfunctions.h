// The browser-voting half of modGeneralFunctions (core): whether browser
// voting is switched on, its configuration file, the course name its payloads
// carry, and the web session's start. The web-service client registers the
// session start; with none registered nothing is sent.
#pragma once

#include "support/seam.h"

#include <QString>

class WebSessionStarter
{
public:
    virtual ~WebSessionStarter() = default;
    // Starts opening a web session with the payload; false when no call was
    // made.
    virtual bool startSession(const QString &payload);
    // Whether a web session is open or being opened: another start would
    // open a second one.
    virtual bool sessionOpen() const;
};

namespace modGeneralFunctions {

// Browser voting's part of the program's state (ProgramState).
struct WebState
{
    // The course name that the browser-voting payloads carry.
    QString strCurrentCourseName;
    // The remote-polling mode; nothing switches it on.
    bool blnPlayAsOutvane = false;
};
WebState &webState();

// "Web_Voting_Config.Xml" in the course folder's "Resources" folder when
// both exist, otherwise the same name in the course folder (which need not
// exist).
QString GetXmlFile();

// The setting "EnableWebVoting" reads "TRUE" (trimmed, any case)...
bool webVotingSwitchedOn();
// ... and the configuration file exists: a web session can be opened.
bool webVotingEnabled();

// Starts opening a web session with the payload (the reply comes later);
// false when no call was made. Without a registered starter it logs that
// browser voting is not available and returns false.
bool WsStartSession(const QString &payload);
bool WsSessionOpen();

} // namespace modGeneralFunctions
