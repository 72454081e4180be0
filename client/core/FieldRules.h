#pragma once

#include <QObject>
#include <QRegularExpression>
#include <QtQml/qqmlregistration.h>

namespace tavel::core {

/// What the program's input fields accept while they are typed into: one rule per kind of
/// field, used by the views' validators and by the C++ that reads the finished text.
namespace fields {

/// Up to 9 whole digits and 2 decimals: "1234.5", "0.", ".5" are accepted while typing.
const QRegularExpression &money();
/// An amount that may be negative (an opening balance owed either way): "-2000", "5000.5".
const QRegularExpression &signedMoney();
/// A whole quantity of up to 6 digits.
const QRegularExpression &quantity();
/// A quantity that may be a fraction (0.5 kg, 1.25 l): up to 6 whole digits and 3 decimals;
/// "0.", ".5" are accepted while typing.
const QRegularExpression &fractionalQuantity();
/// A whole number of up to 9 digits.
const QRegularExpression &wholeNumber();
/// A year-month-day date as it is typed: "2026", "2026-0", "2026-03-05".
const QRegularExpression &dateTyping();
/// An age from 1 to 120, or nothing yet.
const QRegularExpression &age();

/// Whether `text` is a whole year-month-day date of the calendar ("2025-02-30" is not).
bool isWholeDate(const QString &text);

} // namespace fields

/// The field rules for views:
///     validator: RegularExpressionValidator { regularExpression: Fields.money }
class Fields : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QRegularExpression money READ money CONSTANT)
    Q_PROPERTY(QRegularExpression signedMoney READ signedMoney CONSTANT)
    Q_PROPERTY(QRegularExpression quantity READ quantity CONSTANT)
    Q_PROPERTY(QRegularExpression fractionalQuantity READ fractionalQuantity CONSTANT)
    Q_PROPERTY(QRegularExpression wholeNumber READ wholeNumber CONSTANT)
    Q_PROPERTY(QRegularExpression date READ date CONSTANT)
    Q_PROPERTY(QRegularExpression age READ age CONSTANT)
public:
    using QObject::QObject;
    QRegularExpression money() const { return fields::money(); }
    QRegularExpression signedMoney() const { return fields::signedMoney(); }
    QRegularExpression quantity() const { return fields::quantity(); }
    QRegularExpression fractionalQuantity() const { return fields::fractionalQuantity(); }
    QRegularExpression wholeNumber() const { return fields::wholeNumber(); }
    QRegularExpression date() const { return fields::dateTyping(); }
    QRegularExpression age() const { return fields::age(); }
};

} // namespace tavel::core
