// The entity CSV export procedure.
#include "entitycsvprocedurebusinesslogic.h"

#include "csvchoice.h"
#include "csvdataexporter.h"
#include "objectproperty.h"
#include "smallwidgets.h"
#include "systemutils.h"

#include <QDateTime>
#include <QFileDialog>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The exporter's texts mark names in bold for rich labels; the message box
// shows plain text, where the tags would stand as they are: the names go in
// quotes there.
QString plain(QString text)
{
    // Works on its own copy of the text: "<b>Цена</b>" becomes "«Цена»". Other tags stay as they
    // are.
    return text.replace(QLatin1String("<b>"), QStringLiteral("«")).replace(QLatin1String("</b>"), QStringLiteral("»"));
}

void showError(const QString &text)
{
    if (systemUtils)
        systemUtils->showErrorMessage(plain(text), QString(), QString(), QString(), 0, 3);
}

} // namespace

EntityCsvProcedureBusinessLogic::EntityCsvProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                 const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("EntityCsvProcedureBusinessLogic"));
}

// Collects the protocol, the file and the separator in turn, and exports only when it has all
// three. A cancelled dialog ends the run without an error message.
void EntityCsvProcedureBusinessLogic::executeOperation(const QString &operation,
                                                       const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    bool given = false;
    // given separates a missing property from a bad value. Without the property the user is asked;
    // a property with 0 or with text that is no number converts to 0 and ends in the error below.
    quint64 protocolId = zvcsvchoice::propertyValue(properties, QStringLiteral("protocolObjectId"), &given).toULongLong();
    if (!given) {
        // From the menu: the user picks the protocol.
        bool chosen = false;
        protocolId = zvcsvchoice::chooseRecord(u("ПротоколыОбмена"), u("Наименование"), u("Выбор протокола обмена"),
                                               u("Протокол обмена"), &chosen);
        // chosen and not the id decides here. For an empty list chooseRecord has already told the
        // user, so nothing is added.
        if (!chosen)
            return;
    }
    if (protocolId == 0) {
        showError(u("Ошибка получения id протокола"));
        return;
    }
    QString fileName = zvcsvchoice::propertyValue(properties, QStringLiteral("fileNameCSV")).toString();
    // A missing "fileNameCSV" gives an invalid QVariant and so an empty string, which leads to the
    // dialog just as an empty value does.
    if (fileName.isEmpty()) {
        fileName = QFileDialog::getSaveFileName(nullptr, u("Выберите путь к файлу"), zvcsvchoice::proposedPath(),
                                                u("Файл CSV (*.csv);;Все файлы (*.*)"));
    }
    // Still empty only when the save dialog was cancelled.
    if (fileName.isEmpty())
        return;
    // Comes before the separator question, so the file name is passed on even when the user
    // cancels there.
    if (systemUtils)
        systemUtils->setLastFileName(fileName);
    bool ok = false;
    QString separator = askTextWithTitle(nullptr, u("Выбор разделителя."), u("Введите разделитель"), QStringLiteral(";"), &ok);
    // ok tells a cancelled question from an empty answer: the first ends the run, the second means
    // ";".
    if (!ok)
        return;
    if (separator.isEmpty())
        separator = QStringLiteral(";");
    QString errorText;
    if (CsvDataExporter::exportDataToFile(separator, fileName, protocolId, errorText)) {
        if (systemUtils)
            systemUtils->showInformationMessage(u("Данные успешно выгружены."), QString(), QString(), QString(), 0);
    } else {
        // The exporter's reason is put in before showError runs the whole text through plain(), so
        // bold names inside the reason become quoted too.
        showError(u("Ошибка выгрузки данных.\n%1").arg(errorText));
    }
}

// ---- the creator -------------------------------------------------------------------------------

QString EntityCsvProcedureBusinessLogicCreator::getDestinationPurpose()
{
    // Without objectHelper the purpose is an empty string.
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString EntityCsvProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("entityToCsv");
}

BaseBusinessLogic *EntityCsvProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                  const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    // Each call makes a new object; the creator keeps no pointer to it.
    return new EntityCsvProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
