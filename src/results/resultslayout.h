// What the results display's pictures and windows share in laying
// themselves out: the one conversion of a real to a pixel, size or count, and
// the frame of its windows.
#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace ResultsLayout {

// A real made a whole number: the fraction dropped, as everywhere.
int whole(double v);

// A titled floating tool window with close and minimise buttons, resizable
// from `minimum` up, at its design size; closing it ends the instance.
void setUpWindow(QWidget *window, const QString &title, QSize minimum, QSize design);

} // namespace ResultsLayout
