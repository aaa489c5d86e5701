#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The selection of one object of a free choice export: a meta query over
// every field of the object's table under the alias "ttable", with the
// user's conditions joined by " AND ". A condition's field must be one of
// the object's fields and its comparison one of the offered ones; its value
// is written as a meta-query literal with each quote character doubled (the
// elements of an "IN" list each so), and "IS" takes only NULL, NOT NULL,
// TRUE or FALSE. What the user typed thus never becomes query text.
namespace SelectionQuery {

struct Condition
{
    QString field;
    QString comparison;
    QString value; // the value in query form: a text, or "(a,b)" for "IN"
    // The values of an "IN" list as chosen, each whole (a comma inside one
    // kept); without them the list is read from value's list form.
    QStringList elements = QStringList();
    bool hasElements = false;
};

// The comparisons offered, in order.
QStringList comparisons();

// A text as a meta-query literal: in quotes, every quote inside doubled.
QString literal(const QString &text);

// The elements of a list in query form "(a,b,c)"; a text that does not
// start with "(" is its own single element, "()" has none. The form cannot
// tell a comma inside a value: a list chosen in the value dialog is kept as
// its elements besides (Condition::elements).
QStringList listElements(const QString &valueForQuery);

// The list form "(a,b,c)" of elements, as the row shows it.
QString listForm(const QStringList &elements);

// One condition on "ttable", or an empty text with the reason in error when
// the field is not among fields, the comparison is not offered or the value
// does not suit it.
QString conditionText(const Condition &condition, const QStringList &fields, QString *error);

// The whole query: "SELECT ttable.<f1>, ttable.<f2> ... FROM <typeName>.<alias> AS ttable[ WHERE ...]".
// Empty with the reason in error when a condition is refused.
QString selectQuery(const QString &typeName, const QString &alias, const QStringList &fields,
                    const QList<Condition> &conditions, QString *error);

} // namespace SelectionQuery
