// The metadata export procedure: the chooser, the save dialog and the
// workbook.
#include "metadataexportprocedurebusinesslogic.h"

#include "excel/modeltoexcel.h"
#include "metadatastructurebuilder.h"

#include "objectdatahelper.h"
#include "objecthelper_cachestore_units.h"
#include "systemutils.h"

#include <QDateTime>
#include <QFileDialog>
#include <QStandardItemModel>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

MetadataExportProcedureBusinessLogic::MetadataExportProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                           const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("MetadataExportProcedureBusinessLogic"));
}

MetadataExportProcedureBusinessLogic::~MetadataExportProcedureBusinessLogic()
{
    delete filterWidget;
}

void MetadataExportProcedureBusinessLogic::executeOperation(const QString &operation,
                                                            const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    Q_UNUSED(properties)
    delete filterWidget;
    filterWidget = new ModuleDiagramFilterWidget(
        false, u("Выбор объектов для выгрузки"), u("Выгрузить"), QSharedPointer<ModuleFilter>(), 0, nullptr,
        QStringList{QStringLiteral("dict_table"), QStringLiteral("register_table"), QStringLiteral("function_table"),
                    QStringLiteral("subsystem")});
    filterWidget->setObjectName(QStringLiteral("metadataExportChooser"));
    connect(filterWidget.data(), &ModuleDiagramFilterWidget::applyDiagramFilter, this,
            &MetadataExportProcedureBusinessLogic::on_filterApply);
    filterWidget->show();
}

void MetadataExportProcedureBusinessLogic::on_filterApply(QSharedPointer<ModuleFilter> filter,
                                                          ModuleDiagramFilterWidget::ReturnStatus status)
{
    if (filterWidget)
        filterWidget->close();
    if (status != ModuleDiagramFilterWidget::ReturnAccept)
        return;
    const QString lastDir = systemUtils ? systemUtils->getLastDir() : QString();
    const QString proposed = QStringLiteral("%1/%2_%3.%4")
                                 .arg(lastDir, QStringLiteral("metadata"),
                                      QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_hh_mm")),
                                      QStringLiteral("xlsx"));
    // The workbook goes to the path as chosen; the last used directory stays
    // as it was.
    const QString fileName = QFileDialog::getSaveFileName(nullptr, u("Выберите путь к файлу"), proposed,
                                                          u("Лист Excel (*.xlsx);;Все файлы (*.*)"));
    if (fileName.isEmpty())
        return;
    if (systemUtils) {
        systemUtils->showWaitDialog(false, false);
        systemUtils->setupWaitDialogProgress(u("Загрузка кэша объектов"), 0);
    }
    // The export reads the metadata as the database has it now. The option
    // and feature caches go with the metadata caches but are not refilled by
    // their reading (the session's start fills them, with the values the
    // user set): they are kept as they were, or the options would be gone
    // for the rest of the session and every object behind a feature
    // refused.
    if (objectHelper) {
        const QList<ObjectHelper::OptionCache> options = objectHelper->getOptions();
        const QList<ObjectHelper::FunctionalFeatureCache> features = objectHelper->getFunctionalFeatures();
        objectHelper->clearCache();
        objectHelper->clearObjectsCaches();
        objectHelper->prepareCache();
        objectHelper->clearOptions();
        for (const ObjectHelper::OptionCache &option : options)
            objectHelper->addOption(option);
        objectHelper->clearFunctionalFeatures();
        for (const ObjectHelper::FunctionalFeatureCache &feature : features)
            objectHelper->addFunctionalFeature(feature);
        // The units' texts and children, which the session's start read and
        // the reload emptied: from their stored form while the metabase is
        // as it was stored, else read again (and stored). Without them each
        // field's caption and description was a statement of its own, and
        // the rest of the session went without them.
        metacachestore::addObjectToCacheFromStore(*objectHelper, ObjectHelper::ObjectInfo(QStringLiteral("root")));
    }
    MetadataStructureBuilder builder(filter);
    builder.build();
    ModelToExcel writer;
    const bool written = writer.ExportToExcel(fileName, builder.getModel(), builder.getRowCount());
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    // The caches stay filled for the rest of the session.
    if (!written || !systemUtils)
        return; // the writer has told what went wrong
    systemUtils->showInformationMessage(u("Операция завершена"), QString(), QString(),
                                        u("Выгрузка метаданных в Excel"), 0);
}

// ---- the creator -------------------------------------------------------------------------------

QString MetadataExportProcedureBusinessLogicCreator::getDestinationPurpose()
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString MetadataExportProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("ExportMetaStructure");
}

BaseBusinessLogic *MetadataExportProcedureBusinessLogicCreator::create(
    const ObjectHelper::ObjectInfo &objectInfo, const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new MetadataExportProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
