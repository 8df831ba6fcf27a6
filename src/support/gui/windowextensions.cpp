/*
 * An empty setTopmost; the window's stacking order stays as it is.
 */
#include "support/gui/windowextensions.h"

namespace WindowExtensions {

void setTopmost(QWidget *, bool)
{
}

} // namespace WindowExtensions
