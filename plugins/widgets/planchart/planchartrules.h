#pragma once

// The plan chart's rules that need no widget: the item record, reading a
// plan record of the record-list feed, the status of a task and of a group,
// the scale labels and the zoom steps, and the check of the names that the
// chart's settings put into a meta query.

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace planchart {

// One row of the chart as addEntry takes it.
struct DataModel
{
    QDateTime planStart;
    QDateTime planEnd;
    QDateTime factStart;
    QDateTime factEnd;
    QDateTime periodStart;
    QDateTime periodEnd;
    QVariantMap params;
    bool violation = false;
    qint64 id = 0;
    int state = -1;
    int lag = 0;
    QString planColor;
    QString factColor;
    QStringList columns;
};

// Status codes of a row (the engine's alarm states).
enum Status { StatusOk = 0, StatusWarn = 1, StatusFailed = 2, StatusNotStarted = 3 };

// The fields of a plan record of the record-list feed.
namespace field {
extern const char *const Id;
extern const char *const Parent;
extern const char *const IsGroup;
extern const char *const State;
extern const char *const Lag;
extern const char *const PlanColor;
extern const char *const FactColor;
extern const char *const PlanStart;
extern const char *const PlanEnd;
extern const char *const FactStart;
extern const char *const FactEnd;
extern const char *const Params;
} // namespace field

QString text(const char *utf8);
QVariant recordValue(const QVariantMap &record, const char *name);
qint64 recordId(const QVariantMap &record);
qint64 recordParent(const QVariantMap &record);
bool recordIsGroup(const QVariantMap &record);
// A date-time of a record: a QDateTime, or a text in ISO form or
// "dd.MM.yyyy hh:mm:ss"; a date (a QDate, or a text "yyyy-MM-dd" or
// "dd.MM.yyyy") is the first time of its day; anything else is invalid.
QDateTime recordDateTime(const QVariantMap &record, const char *name);

// The record's DataModel; its column texts come from the descriptors of
// "colums", every text of a descriptor naming a field of the record.
DataModel fromRecord(const QVariantMap &record, const QVariantList &columns);

int taskStatus(const DataModel &item, const QDateTime &now);
// The group rule over the chart's record list (direct children only).
int groupStatus(qint64 groupId, int groupLag, const QVariantList &records, const QDateTime &now);
// The same over the group's direct children (the group itself not among them).
int groupStatusOfChildren(int groupLag, const QList<QVariantMap> &children, const QDateTime &now);
// A task's fact overran its plan: the tree text turns "#BE5858".
bool isLate(const DataModel &item);

// Scale label to {scale code, day width (0: unchanged)}; {-1, 0} for an
// unknown label.
QPair<int, int> scaleForLabel(const QString &label);
int zoomedIn(int width);
// The new day width of a zoom out, or -1 when it does not change.
int zoomedOut(int width, int scaleCode);

// A name a setting puts into a meta query: letters, digits, '_' only, not
// starting with a digit.
bool isPlainName(const QString &name);

} // namespace planchart

Q_DECLARE_METATYPE(planchart::DataModel)
