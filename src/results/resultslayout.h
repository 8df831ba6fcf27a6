// What the results display's pictures and windows share in laying
// themselves out: the one conversion of a real to a pixel, size or count, and
// the frame of its windows.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace ResultsLayout {

// A real made a whole number: the fraction dropped, as everywhere.
int whole(double v);

// A titled floating tool window with close and minimise buttons, resizable
// from `minimum` up, at its design size; closing it ends the instance.
void setUpWindow(QWidget *window, const QString &title, QSize minimum, QSize design);

// The top-left of a second window as large as `main` (both frame and all)
// that leaves `main` uncovered: `gap` pixels below it, else to its left (the
// earlier poll on the left), to its right or above it, each pulled inside
// `available`. When none of these leaves it uncovered, the one that covers
// least of it (the first of them on a tie).
QPoint placeNextTo(const QRect &main, const QRect &available, int gap);

} // namespace ResultsLayout
