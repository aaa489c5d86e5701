// The classifier CSV export procedure.
#include "classifiercsvprocedurebusinesslogic.h"

#include "csvchoice.h"
#include "excel/excelbase.h"

#include <QFileDialog>
#include <QStandardItem>

namespace {

// Writes the positions of one classifier to a CSV file. executeOperation settles the classifier id
// and the file name first, then finds the classifier's row in the catalogue and takes from it the
// view that lists the positions. It refreshes the data unit of that view and hands it to
// ExcelBase::exportToCsv. A cancelled choice, an id of 0 or an absent catalogue row ends the run
// before anything is written. The creator at the end builds these logic objects.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

ClassifierCsvProcedureBusinessLogic::ClassifierCsvProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                         const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("ClassifierCsvProcedureBusinessLogic"));
}

void ClassifierCsvProcedureBusinessLogic::executeOperation(const QString &operation,
                                                           const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    bool given = false;
    // Text that is not a number converts to 0, so a property with such a value ends the run below.
    // The chooser opens only when given stays false.
    quint64 classifierId =
        zvcsvchoice::propertyValue(properties, QStringLiteral("classifierId"), &given).toULongLong();
    if (!given) {
        bool chosen = false;
        classifierId = zvcsvchoice::chooseRecord(u("КаталогКлассификаторов"), u("НаименованиеКлассификатора"),
                                                 u("Выбор классификатора"), u("Классификатор"), &chosen);
        if (!chosen)
            return;
    }
    if (classifierId == 0)
        return;
    const QString fileName = QFileDialog::getSaveFileName(nullptr, u("Выберите путь к файлу"),
                                                          zvcsvchoice::proposedPath(),
                                                          u("Файл CSV (*.csv);;Все файлы (*.*)"));
    if (fileName.isEmpty())
        return;
    // Remembered before the export, so the name is kept even when the write fails.
    if (systemUtils)
        systemUtils->setLastFileName(fileName);

    ObjectDataUnit *catalogue = zvcsvchoice::unitOf(u("КаталогКлассификаторов"));
    if (!catalogue)
        return;
    if (!catalogue->isRefreshed())
        catalogue->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    catalogue->refresh(QStringList{u("КаталогКлассификаторов.Код='%1'").arg(classifierId)}, QStringList(),
                       QStringList(), QStringList(), true);
    // The filter on the code may match nothing, for instance when the id belongs to no classifier;
    // row 0 may be read only after this test.
    if (catalogue->getDataItemsCount() == 0)
        return;
    const QString view = catalogue->getObjectFieldValue(u("ПсевдонимПредставления"), 0).toString();
    const QString dataTable = catalogue->getObjectFieldValue(u("ПсевдонимТаблицыДанных"), 0).toString();

    ObjectDataUnit *positions = zvcsvchoice::unitOf(view);
    if (!positions)
        return;
    if (dataTable == u("ПозицииКлассификаторов")) {
        // The positions of many classifiers in one table: this one's only.
        positions->refresh(QStringList{u("%1.Классификатор='%2'").arg(view).arg(classifierId)}, QStringList(),
                           QStringList(), QStringList(), true);
    } else {
        // A register of the classifier's own: all of it, whatever another
        // user of the shared data unit narrowed it to before.
        positions->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    }
    // A file the disk refused is told, not left as if written.
    QString error;
    // A success ends without a message. After a failure the exporter's own text is shown, and one
    // naming the file takes its place when that text is empty.
    if (!ExcelBase::exportToCsv(positions, fileName, QList<QStandardItem *>(), QList<uint>(), &error) && systemUtils)
        systemUtils->showErrorMessage(u("Выгрузка в CSV не выполнена."),
                                      error.isEmpty() ? u("Не удалось записать файл \"%1\".").arg(fileName) : error,
                                      QString(), QString(), 0, 3);
}

// ---- the creator -------------------------------------------------------------------------------

QString ClassifierCsvProcedureBusinessLogicCreator::getDestinationPurpose()
{
    // Without objectHelper the purpose is an empty string.
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString ClassifierCsvProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("classifierToCsv");
}

BaseBusinessLogic *ClassifierCsvProcedureBusinessLogicCreator::create(
    const ObjectHelper::ObjectInfo &objectInfo, const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    // Each call makes a new object and keeps no pointer to it here.
    return new ClassifierCsvProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
