#include "settings/frmprefs.h"

#include "support/preferences.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmPrefs::frmPrefs()
    : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("frmPrefs"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Settings and Preferences"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("Your settings (for every course you open) are kept in\n%1\n\n"
                                           "This version has no settings pages yet; every part of the "
                                           "program uses its own default for a setting that is not there.")
                                .arg(Preferences::storeFile()),
                            this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(380, 170);
}

void frmPrefs::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (winFrom)
        winFrom->show();
    else
        Seam<SettingsWindowLinks>::get().showWelcomeWindow();
}
