#pragma once

#include "containers/baselabel.h"
#include "widgets/taskinfo.h"

#include "objectproperty.h"

#include <QList>
#include <QPair>

// A property whose value is a task description, so that a description can
// travel in property lists and in the map form of properties.
class ZVMETAGUI_EXPORT ObjectTaskInfoProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectTaskInfoProperty(const QVariantMap &map, QObject *_owner);
    ObjectTaskInfoProperty(const QString &_name = QString(), const TaskInfo &_taskInfo = TaskInfo(),
                           bool _privateProperty = true);
    ~ObjectTaskInfoProperty() override;

    // A copy made from the name, the description and the private flag only:
    // the group, the owner and the other flags are the constructor's.
    ObjectProperty *clone() override;
    QVariantMap toMap() const override;

    TaskInfo taskInfo;
};

// The caption of a column of a table layout, carrying the column's width in
// pixels or in percent of the table's width.
class ZVMETAGUI_EXPORT BaseHeaderLabel : public BaseLabel
{
    Q_OBJECT

public:
    explicit BaseHeaderLabel(const ObjectPropertyList &properties);
    ~BaseHeaderLabel() override;

    int getHeaderItemWidth() const { return headerItemWidth; }
    bool getHeaderItemWidthInPercents() const { return headerItemWidthInPercents; }

    // The column widths of a table of the given width: a column with a
    // header (width, in percent) gets width * (tableWidth / 100) when in
    // percent, else width pixels; every column left at 0 or below gets an
    // equal share of what the positive widths leave. Columns without a header
    // are given as (0, true). The table layout sizes its columns with it.
    static QList<int> columnWidths(const QList<QPair<int, bool>> &headers, int tableWidth);

public slots:
    QString getObjectClassAlias() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    ObjectPropertyList getProperties() const override;

private:
    int headerItemWidth = 0;
    bool headerItemWidthInPercents = true;
};

ZV_DECLARE_CONTAINER_CREATOR(BaseHeaderLabelCreator)
