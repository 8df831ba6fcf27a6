// What the start windows need of the course's roster: the check of the
// course system's export at a session's start, and the students for the
// Retrieve Remote ID window's student menu. The roster registers it.
#pragma once

#include "support/seam.h"

#include <QList>
#include <QString>

class RosterLink
{
public:
    virtual ~RosterLink() = default;

    // One student as the roster holds it: the ID and the two parts of the
    // stored display name.
    struct Student
    {
        QString id;
        QString firstName;
        QString lastName;
    };

    // StudentRoster.CheckCMSRoster.
    virtual void checkCMSRoster() {}
    // The roster in its own order.
    virtual QList<Student> students() { return {}; }
};
