// The variant conversions every settings reader relies on: text holding a
// number reads as that number, "True"/"False" in any case read as Booleans,
// and a real read as an integer drops its fraction.
#pragma once

#include <QString>
#include <QVariant>

namespace VariantConv {

QString toText(const QVariant &v);
qint32 toInt32(const QVariant &v);
double toDouble(const QVariant &v);
bool toBool(const QVariant &v);

// The number at the start of `text` (after leading blanks), or 0 when it does
// not start with one: "04" gives 4, "12abc" gives 12, "" gives 0.
double leadingNumber(const QString &text);

// A real turned into an Int32 the one way used throughout: the fraction is
// dropped, and values beyond the Int32 range are clamped.
qint32 realToInt32(double value);

} // namespace VariantConv
