// What the vote dispatcher needs of the Retrieve Remote ID window: whether an
// ID is on show, and the fields that show a press. The start window registers
// itself at start-up.
#pragma once

#include "support/seam.h"

#include <QString>

class AssignWindow
{
public:
    virtual ~AssignWindow() = default;
    // An ID is on show while tmr10 is enabled.
    virtual bool assignTimerEnabled() { return false; }
    // Disables and enables tmr10, so a full period starts now.
    virtual void restartAssignTimer() {}
    virtual bool displayOnBase() { return false; }                         // chkDisplayOnBase
    virtual void setRemoteText(const QString &text) { Q_UNUSED(text); }    // txtRemote
    virtual void setButtonText(const QString &text) { Q_UNUSED(text); }    // txtButton
    virtual void setInstructionVisible(bool visible) { Q_UNUSED(visible); } // textInstruction
};
