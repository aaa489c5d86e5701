#include "securitytestenv.h"

#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "platformtestenv.h"

namespace zvsecuritytest {

void initGlobals(int level)
{
    // ZVSECURITY_TEST_ECHO_LOG=1 still echoes the captured lines, as ZV_TEST_ECHO_LOG does.
    zvtest::initObjectDataGlobals(level, "ZVSECURITY_TEST_ECHO_LOG");
}

void setDataDirs(const QString &platformDir, const QString &appDir)
{
    zvtest::setDataDirs(platformDir, appDir);
}

bool openDemoDatabase(zvtest::TestDatabase &db, QString *error)
{
    return zvtest::openObjectDataDemo(db, error);
}

QStringList takeLogLines()
{
    return zvtest::takeLogLines();
}

using ObjectInfo = ObjectHelper::ObjectInfo;

// The data purpose of a table's content data unit, which is known once the
// unit has been refreshed.
QString purposeOf(const ObjectInfo &object)
{
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(object, ObjectInfo(), ObjectInfo());
    if (!unit)
        return QString();
    if (!unit->isRefreshed())
        unit->refresh(false);
    return unit->getDataPurpose();
}

QList<FieldInfo> fieldsWith(const ObjectInfo &object, const QVariantMap &values)
{
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(object, ObjectInfo(), ObjectInfo());
    if (!unit->isRefreshed())
        unit->refresh(false);
    QList<FieldInfo> fields;
    for (FieldInfo field : unit->getObjectFields(true)) {
        if (!values.contains(field.fieldMetaAlias))
            continue;
        field.currentValue = values.value(field.fieldMetaAlias);
        fields.append(field);
    }
    return fields;
}

} // namespace zvsecuritytest
