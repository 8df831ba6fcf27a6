// Opening a URL or a document with the system's handler (the error report's
// mail link, help pages). Tests register a recorder in its place.
#pragma once

#include "support/seam.h"

#include <QUrl>

class SystemOpener
{
public:
    virtual ~SystemOpener() = default;
    // The desktop's handler for the URL's scheme or file type.
    virtual void openUrl(const QUrl &url);
};
