// The dialog's hand-over to the output side: the action of a print run and
// the Excel export.
#include "reportexecutorwidget.h"

#include "reportprint.h"

#include "log.h"
#include "systemutils.h"

void ReportExecutorWidget::runPrintAction(int mode)
{
    Q_UNUSED(mode)
    if (systemUtils)
        systemUtils->showInformationMessage(QStringLiteral("Печать отчетов недоступна"),
                                            QStringLiteral("Модуль вывода отчетов не входит в эту сборку."));
}

void ReportExecutorWidget::on_excelExport_clicked()
{
    if (systemUtils)
        systemUtils->showInformationMessage(QStringLiteral("Выгрузка в Excel недоступна"),
                                            QStringLiteral("Модуль вывода отчетов не входит в эту сборку."));
}

void ReportExecutorWidget::on_excelExportAll_clicked()
{
    on_excelExport_clicked();
    if (directExcelMode)
        emit webOperationConnectionEnded();
}

void ReportExecutorWidget::excelStep(int tabNumber, QVariantMap excelData, qlonglong totalStringsCount)
{
    Q_UNUSED(tabNumber)
    Q_UNUSED(excelData)
    Q_UNUSED(totalStringsCount)
}
