// What the start windows need of the command bar: it comes into being hidden
// with the Retrieve Remote ID window, runs the vote pump for that window
// alone, and is shown when a session starts. The command bar registers it.
#pragma once

#include "support/seam.h"

#include <QtGlobal>

#include <QRect>

class CommandBarLink
{
public:
    virtual ~CommandBarLink() = default;
    // Creates the one shared bar, hidden, when it does not exist yet; its
    // frame (empty without a bar).
    virtual QRect createBar() { return {}; }
    // Both register buttons' pressed state.
    virtual void setRegisterPressed(bool pressed) { Q_UNUSED(pressed); }
    // While only the Retrieve Remote ID window is open: the base accepts
    // votes without a poll and the bar's pump reads them.
    virtual void startRemoteLookup() {}
    // Shows the bar in front (a session starts).
    virtual void showBar() {}
};
