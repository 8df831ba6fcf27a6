// The registration window's controls reached by name, as a test of the
// window drives them; a fixture says which window it has open.
#pragma once

#include "webvoting/gui/frminstructorregistration.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

class RegistrationForm
{
protected:
    virtual ~RegistrationForm() = default;
    // The window open now, or nullptr.
    virtual frmInstructorRegistration *form() const = 0;

    template <class W = QLineEdit>
    W *child(const char *name)
    {
        W *w = form()->findChild<W *>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QString text(const char *name) { return child(name)->text(); }
    void type(const char *name, const QString &value) { child(name)->setText(value); }
    QComboBox *universities() { return child<QComboBox>("cmbUnivName"); }
    QStringList rows()
    {
        QStringList list;
        for (int i = 0; i < universities()->count(); ++i)
            list << universities()->itemText(i);
        return list;
    }
    void click(const char *name) { child<QPushButton>(name)->click(); }
    // One person's login and name; the address is confirmed in lower case.
    void typePerson(const QString &email, const QString &password)
    {
        type("txtEmailID", email);
        type("txtConfirmEmail", QStringLiteral("ada@example.edu"));
        type("txtPwd", password);
        type("txtConfirmPwd", password);
        type("txtFirstName", QStringLiteral("Ada"));
        type("txtLastName", QStringLiteral("Lovelace"));
    }
    // Waits until no call to the service is under way (a bound for a loaded
    // machine, not an expected time).
    void settle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !form() || !form()->busy(); }, 10000)); }
};
