// The help popup: a small floating window without side strip or close box
// that shows one picture, either one handed to it or a short text rendered
// into a picture. Its creator places, shows and closes it.
#pragma once

#include "uikit/fadewindow.h"

#include <QImage>

class winHelp : public FadeWindow
{
    Q_OBJECT
public:
    explicit winHelp(const QImage &image, QWidget *parent = nullptr);
    explicit winHelp(const QString &text, QWidget *parent = nullptr);

    // The text in "Trebuchet MS" 14 in the theme's label colour, wrapped at
    // 400 pixels, with 10 pixels of margin on every side.
    static QImage renderText(const QString &text);

protected:
    void Event_Open() override;
    void Event_Paint(QPainter &g) override;
    void changeEvent(QEvent *event) override;

private:
    void takeImageSize();

    // The picture the window shows at its own size.
    QImage image;
};
