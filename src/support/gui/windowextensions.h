// Window properties kept for the windows that set them.
#pragma once

class QWidget;

namespace WindowExtensions {

// Kept for the windows that set it; it has no effect.
void setTopmost(QWidget *window, bool value);

} // namespace WindowExtensions
