#pragma once

#include "fieldinfo.h"
#include "objecthelper.h"
#include "selectionquery.h"

#include <QMap>
#include <QTreeWidget>

class ComboBoxDelegate;
class LineEditDelegate;

// The selection conditions of a free choice export: one row per condition
// with the object, one of its fields, a comparison and a value chosen in a
// dialog with the field's editor. The row's object and its remembered
// comparison are kept in the object column, which no delegate writes.
class WheresTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    enum { ObjectIdRole = Qt::UserRole, ObjectPurposeRole = Qt::UserRole + 1, RememberedConditionRole = Qt::UserRole + 2,
           ConditionValueRole = Qt::UserRole + 3, ConditionElementsRole = Qt::UserRole + 4 };
    enum Column { ObjectColumn = 0, FieldColumn = 1, ConditionColumn = 2, ValueColumn = 3 };

    explicit WheresTreeWidget(QWidget *parent = nullptr);
    ~WheresTreeWidget() override;

    QTreeWidgetItem *addCondition(const QString &objectCaption, const QString &fieldText, const QString &condition,
                                  const QString &fieldObjectId, const FieldInfo &field,
                                  const QList<ObjectHelper::ObjectInfo> &objects);
    static QString getConditionValue(QTreeWidgetItem *item);
    // Sets a row's value as the value dialog does (value in query form and
    // its text).
    static void setConditionValue(QTreeWidgetItem *item, const QString &valueForQuery, const QString &text);
    // An "IN" row's values, each kept whole (a comma inside one too); the
    // row shows their list form "(a,b)".
    static void setConditionElements(QTreeWidgetItem *item, const QStringList &elements);
    // The row's list values: those set as a list, else the elements of its
    // value's list form.
    static QStringList getConditionElements(QTreeWidgetItem *item);

    // The conditions of the rows whose object column reads caption.
    QList<SelectionQuery::Condition> conditionsOf(const QString &objectCaption) const;

    // The aliases of the object's fields, in order.
    static QStringList objectFieldAliases(quint64 objectId, const QString &purpose);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private slots:
    void onItemChanged(QTreeWidgetItem *wheresItem, int column);
    void onItemActivated(QTreeWidgetItem *wheresItem, int column);
    void onRefreshItems(QModelIndex index);

private:
    QMap<QTreeWidgetItem *, FieldInfo> fieldInfos;
    LineEditDelegate *objectDelegate = nullptr;
    ComboBoxDelegate *fieldDelegate = nullptr;
    ComboBoxDelegate *conditionDelegate = nullptr;
};
