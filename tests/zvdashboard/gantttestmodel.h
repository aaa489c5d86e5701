#pragma once

// A plan model laid out as the plan-chart plug-in fills its item model:
// column 0 the caption (and the roles read from column 0: fact dates,
// colours, label position), column 1 the item type as text, columns 2 and 3
// the plan start and end in their own roles.

#include "ganttglobal.h"

#include <QDateTime>
#include <QStandardItemModel>

namespace gantttest {

inline QDateTime at(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2024, 3, 4).addDays(day), QTime(hour, minute));
}

// Appends a row under parent (the root when null); an empty type text leaves
// the row without an item type.
inline QList<QStandardItem *> addRow(QStandardItemModel *model, QStandardItem *parent, const QString &name,
                                     const QString &type, const QDateTime &start, const QDateTime &end)
{
    QList<QStandardItem *> row;
    for (int c = 0; c < 4; ++c)
        row << new QStandardItem();
    row[0]->setText(name);
    if (!type.isEmpty())
        row[1]->setText(type);
    row[2]->setData(start, KDGantt::StartTimeRole);
    row[3]->setData(end, KDGantt::EndTimeRole);
    if (parent)
        parent->appendRow(row);
    else
        model->appendRow(row);
    return row;
}

// Plan dates of a row of the caller's model (column 0 index of the row).
inline QDateTime planStart(const QModelIndex &row)
{
    return row.sibling(row.row(), 2).data(KDGantt::StartTimeRole).toDateTime();
}

inline QDateTime planEnd(const QModelIndex &row)
{
    return row.sibling(row.row(), 3).data(KDGantt::EndTimeRole).toDateTime();
}

// A 50-row plan: a summary with three tasks, a milestone, a group row with
// two tasks, rows without a type, and plain tasks down to row 50.
inline void fillPlan(QStandardItemModel *model)
{
    model->setColumnCount(4);
    const QString task = QString::number(KDGantt::TypeTask);
    auto summary = addRow(model, nullptr, QStringLiteral("Проект"), QString::number(KDGantt::TypeSummary),
                          at(0), at(1));
    addRow(model, summary[0], QStringLiteral("Анализ"), task, at(0, 8), at(2, 10));
    addRow(model, summary[0], QStringLiteral("Разработка"), task, at(2, 12), at(6, 12));
    addRow(model, summary[0], QStringLiteral("Испытания"), task, at(6, 12), at(8, 12));
    addRow(model, nullptr, QStringLiteral("Сдача"), QString::number(KDGantt::TypeEvent), at(9), at(9));
    auto multi = addRow(model, nullptr, QStringLiteral("Группа"), QString::number(KDGantt::TypeMulti), at(0), at(1));
    addRow(model, multi[0], QStringLiteral("Этап А"), task, at(1), at(3));
    addRow(model, multi[0], QStringLiteral("Этап Б"), task, at(4), at(6));
    addRow(model, nullptr, QStringLiteral("Без типа"), QString(), at(0), at(1));
    int n = 0;
    while (model->rowCount() < 50) {
        const int day = n % 10;
        auto row = addRow(model, nullptr, QStringLiteral("Задача %1").arg(++n), task, at(day, 9), at(day + 3, 9));
        if (n % 4 == 0) {
            row[0]->setData(at(day, 9), KDGantt::StartTimeRoleFact);
            row[0]->setData(at(day + 4, 9), KDGantt::EndTimeRoleFact);
        }
    }
}

} // namespace gantttest
