#include "exportimporthelperproxy.h"

#include "exportimport_p.h"
#include "systemutils.h"

void ExportImportHelperProxy::init()
{
    if (systemUtils && systemUtils->isAppServerExist())
        return;
    ExportImportHelper::init();
}

QString ExportImportHelperProxy::executeSQLScript(const QString &scriptString, bool executeInTransaction,
                                                  QVariantMap &executingParams)
{
    if (!systemUtils || !systemUtils->isAppServerExist())
        return ExportImportHelper::executeSQLScript(scriptString, executeInTransaction, executingParams);

    QVariantMap request;
    request.insert(QLatin1String(ei::requestScript), scriptString);
    request.insert(QLatin1String(ei::requestInTransaction), executeInTransaction);
    request.insert(QLatin1String(ei::requestParams), executingParams);
    const QVariantMap answer =
        systemUtils->makeAppServerRequest(this, QLatin1String(ei::appServerMethod), request).toMap();
    executingParams = answer.value(QLatin1String(ei::requestParams)).toMap();
    return answer.value(QLatin1String(ei::requestResult)).toString();
}

void createExportImportHelper()
{
    exportImportHelper = new ExportImportHelperProxy();
}
