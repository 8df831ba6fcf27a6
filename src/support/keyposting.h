// Synthetic key presses for the application in front (the slide keys of the
// instructor's remote and of scripts). The core posts through this seam; the
// program registers the window system's poster.
#pragma once

#include "support/seam.h"

#include <QtGlobal>

class KeyPosting
{
public:
    virtual ~KeyPosting() = default;
    // One key event; a press is two calls, keyDown true, then false. Key
    // codes are the virtual key codes (123 left arrow, 124 right arrow ...).
    virtual void postKeyboardEvent(qint16 charCode, qint16 keyCode, bool keyDown)
    {
        Q_UNUSED(charCode);
        Q_UNUSED(keyCode);
        Q_UNUSED(keyDown);
    }
};
