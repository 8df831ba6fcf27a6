// The named fonts of the results windows. The windows were laid out for
// faces this system does not ship; each is replaced by an installed face of
// the same kind (scripts/setup.sh installs them), and text sizes are pixels.
#pragma once

#include <QFont>
#include <QString>

namespace ResultsFonts {

// The face of that family at `pixelSize`, bold when asked. Unknown families
// fall back the way Qt falls back.
QFont font(const QString &family, int pixelSize, bool bold = false);

// The installed family that stands in for `family` ("" when none does).
QString standIn(const QString &family);

} // namespace ResultsFonts
