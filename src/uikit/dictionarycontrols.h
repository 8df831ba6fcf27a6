// Controls bound to one key of a key/value table: a text field and a radio
// button that load their state from the table and write it back as soon as
// the user changes it. They never hold the table: each load or store asks the
// window for it through the source callback (the window's answer to
// `sourceDictionary`), so the window may hand a different table each time.
#pragma once

#include "support/dictionary.h"

#include <QLineEdit>
#include <QRadioButton>
#include <functional>

namespace DictionaryControls {

// The window's answer to `sourceDictionary`: the table being edited, or null.
using Source = std::function<Dictionary *()>;

} // namespace DictionaryControls

class DictionaryEditField : public QLineEdit
{
    Q_OBJECT
public:
    explicit DictionaryEditField(QWidget *parent = nullptr);

    // The field shows and stores the table's value under `key`; `fallback`
    // stands for it while the table has none.
    void bind(const QString &key, const QString &fallback)
    {
        DictionaryKey = key;
        DictionaryDefault = fallback;
    }

    void setSourceDictionary(DictionaryControls::Source source) { m_source = std::move(source); }

    // Shows the table's value (or the default). Loading stores nothing.
    void load();
    // Stores the field's text under the key, as text.
    void save();
    QString dictionaryValue() const;

    // The control's opening: loads once, the first time it is shown. Windows
    // that fill their tables after building their controls may call it
    // themselves.
    void open();

signals:
    // Raised on every change of the text, before the text is stored.
    void TextChange();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Dictionary *sourceDictionary() const { return m_source ? m_source() : nullptr; }

    QString DictionaryKey;
    QString DictionaryDefault;
    DictionaryControls::Source m_source;
    bool m_loading = false;
    bool m_opened = false;
};

class DictionaryRadioButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit DictionaryRadioButton(QWidget *parent = nullptr);
    explicit DictionaryRadioButton(const QString &caption, QWidget *parent = nullptr);

    // The button stands for `value` (its caption when empty) of the table's
    // key `key`; `fallback` stands for the table's value while it has none.
    void bind(const QString &key, const QString &value, const QString &fallback)
    {
        DictionaryKey = key;
        DictionaryValue = value;
        DictionaryDefault = fallback;
    }
    const QString &dictionaryKey() const { return DictionaryKey; }
    // The value choosing the button stores.
    const QString &choiceValue() const { return DictionaryValue; }

    void setSourceDictionary(DictionaryControls::Source source) { m_source = std::move(source); }

    // Ticks the button exactly when the table's value (or the default) is
    // this button's value, ignoring letter case. Loading stores nothing.
    void load();
    // The control's opening: load, then Open. Runs once, at the first show.
    void open();

signals:
    void Open();
    // The user chose the button and its value has been stored.
    void Action();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chosen();
    Dictionary *sourceDictionary() const { return m_source ? m_source() : nullptr; }

    QString DictionaryKey;
    QString DictionaryValue;
    QString DictionaryDefault;
    DictionaryControls::Source m_source;
    bool m_opened = false;
};
