#include "uikit/dictionarycontrols.h"

#include "support/variantconv.h"

#include <QSignalBlocker>

DictionaryEditField::DictionaryEditField(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        emit TextChange();
        save();
    });
}

QString DictionaryEditField::dictionaryValue() const
{
    const Dictionary *table = sourceDictionary();
    if (!table || !table->hasKey(DictionaryKey))
        return DictionaryDefault;
    return VariantConv::toText(table->value(DictionaryKey));
}

void DictionaryEditField::load()
{
    // Loading shows what the table holds; writing it straight back would
    // turn every loaded number into text.
    m_loading = true;
    setText(dictionaryValue());
    m_loading = false;
    // The settings window's fields all read in one face at the default
    // size, whatever the layout gave them.
    QFont f;
    f.setFamily(QStringLiteral("Tahoma"));
    setFont(f);
}

void DictionaryEditField::save()
{
    if (Dictionary *table = sourceDictionary())
        table->setValue(DictionaryKey, text());
}

void DictionaryEditField::open()
{
    m_opened = true;
    load();
}

void DictionaryEditField::showEvent(QShowEvent *event)
{
    if (!m_opened)
        open();
    QLineEdit::showEvent(event);
}

DictionaryRadioButton::DictionaryRadioButton(QWidget *parent)
    : DictionaryRadioButton(QString(), parent)
{
}

DictionaryRadioButton::DictionaryRadioButton(const QString &caption, QWidget *parent)
    : QRadioButton(caption, parent)
{
    // `clicked` comes from the user (or a click in code), never from load().
    connect(this, &QAbstractButton::clicked, this, &DictionaryRadioButton::chosen);
}

void DictionaryRadioButton::load()
{
    Dictionary *table = sourceDictionary();
    if (DictionaryValue.isEmpty())
        DictionaryValue = text();
    QString current = DictionaryDefault;
    if (table && table->hasKey(DictionaryKey))
        current = VariantConv::toText(table->value(DictionaryKey));
    const bool tick = current.compare(DictionaryValue, Qt::CaseInsensitive) == 0;
    if (tick == isChecked())
        return;
    // Each button sets only its own state: an auto-exclusive button would
    // refuse to untick itself, and ticking must not store anything.
    const QSignalBlocker block(this);
    const bool exclusive = autoExclusive();
    setAutoExclusive(false);
    setChecked(tick);
    setAutoExclusive(exclusive);
}

void DictionaryRadioButton::open()
{
    m_opened = true;
    load();
    emit Open();
}

void DictionaryRadioButton::showEvent(QShowEvent *event)
{
    if (!m_opened)
        open();
    QRadioButton::showEvent(event);
}

void DictionaryRadioButton::chosen()
{
    Dictionary *table = sourceDictionary();
    if (!table)
        return;
    table->setValue(DictionaryKey, DictionaryValue);
    emit Action();
}
