// The registry export procedure: Form 1 records of the application into
// the outside registry's DBF tables.
#include "registryexportprocedurebusinesslogic.h"

#include "registryexport.h"

#include "fieldinfo.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "systemutils.h"

#include <QTextCodec>

using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

// Decodes the Cyrillic aliases and messages below explicitly as UTF-8, whatever codec Qt uses for
// plain char strings.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The rows of the application's dictionaries, through their content data
// units (the rights of the current user apply).
class DictionarySource : public zvregistry::Source
{
public:
    // Asks only whether the unit of "Форма1" can be had; no row is read for the answer.
    bool available() override { return unitOf(u("Форма1")) != nullptr; }

    // Returns the first row found. On false, *row is left untouched, whether the unit is missing
    // or no record has this id.
    bool form1Row(quint64 id, zvregistry::SourceRow *row) override
    {
        ObjectDataUnit *unit = unitOf(u("Форма1"));
        if (!unit)
            return false;
        // The unit's table alias is the dictionary's own only once it has
        // been refreshed: the condition names the dictionary by its alias.
        DataHelper::DataUnit *description = unit->getDataUnit();
        const QString idAlias = description && !description->tableIdMetaAlias.isEmpty()
                                    ? description->tableIdMetaAlias
                                    : u("Код");
        QList<zvregistry::SourceRow> rows;
        // With the fallback alias and id 15 the condition reads "Форма1.Код = 15". The two names
        // go in with one arg call, and the id takes the marker that is left.
        refresh(unit, QStringLiteral("%1.%2 = %3").arg(u("Форма1"), idAlias).arg(id));
        read(unit, &rows);
        if (rows.isEmpty())
            return false;
        *row = rows.first();
        return true;
    }

    // Finds the rows that point to the record through their "Ссылка" field. False means that the
    // dictionary has no unit; a record without rows gives true and adds nothing to the list.
    bool listRows(const QString &alias, quint64 id, QList<zvregistry::SourceRow> *rows) override
    {
        return rowsOf(alias, QStringLiteral("%1.%2 = %3").arg(alias, u("Ссылка")).arg(id), rows);
    }

    bool objectRows(quint64 id, QList<zvregistry::SourceRow> *rows) override
    {
        return rowsOf(u("СведенияОбОис"), u("СведенияОбОис.Форма1ПоРид = %1").arg(id), rows);
    }

    bool authorRows(quint64 objectCode, QList<zvregistry::SourceRow> *rows) override
    {
        // The code is compared as quoted text here, unlike the numeric conditions of the other
        // methods: code 7 gives "СведенияОбАвторах.Ссылка = '7'".
        return rowsOf(u("СведенияОбАвторах"), u("СведенияОбАвторах.Ссылка = '%1'").arg(objectCode), rows);
    }

    bool personExists(const QVariant &person) override
    {
        // A null, empty or non-numeric value converts to 0, and 0 answers false without a query.
        const quint64 id = person.toULongLong();
        QList<zvregistry::SourceRow> rows;
        return id != 0 && rowsOf(u("ФизическиеЛица"), u("ФизическиеЛица.Код = %1").arg(id), &rows) && !rows.isEmpty();
    }

    // Works as personExists does, but hands over the first row found. *row changes only when true
    // is returned.
    bool organisation(const QVariant &employer, zvregistry::SourceRow *row) override
    {
        const quint64 id = employer.toULongLong();
        QList<zvregistry::SourceRow> rows;
        if (id == 0 || !rowsOf(u("Организации"), u("Организации.Код = %1").arg(id), &rows) || rows.isEmpty())
            return false;
        *row = rows.first();
        return true;
    }

private:
    // Looks the dictionary up by alias among the "dict_table" objects and asks for its content
    // unit. Null comes back when a global helper is absent or the alias is unknown, so each caller
    // tests the result before using it.
    static ObjectDataUnit *unitOf(const QString &alias)
    {
        if (!objectHelper || !objectDataHelper)
            return nullptr;
        const ObjectInfo table = objectHelper->getObjectByAlias(alias, ObjectInfo(QStringLiteral("dict_table")),
                                                                ObjectInfo(QStringLiteral("dict_tables")));
        if (table.isEmpty())
            return nullptr;
        return objectDataHelper->getContentDataUnit(table, ObjectInfo(), ObjectInfo());
    }

    static void refresh(ObjectDataUnit *unit, const QString &condition)
    {
        unit->refresh(QStringList{condition}, QStringList(), QStringList(), QStringList(), true);
    }

    // Copies the items the unit holds at this moment, so refresh has to run first with the wanted
    // condition. Rows are appended; whatever the list already holds stays in it.
    static void read(ObjectDataUnit *unit, QList<zvregistry::SourceRow> *rows)
    {
        QStringList names;
        for (const FieldInfo &field : unit->getObjectFields(true))
            names << field.fieldMetaAlias;
        // The record's id ("Код") is read as a field as well.
        if (DataHelper::DataUnit *description = unit->getDataUnit()) {
            // The id is added only when it has an alias and the field list does not name it
            // already, so it is read once per item.
            if (!description->tableIdMetaAlias.isEmpty() && !names.contains(description->tableIdMetaAlias))
                names << description->tableIdMetaAlias;
        }
        const int count = unit->getDataItemsCount();
        for (int item = 0; item < count; ++item) {
            zvregistry::SourceRow row;
            for (const QString &name : qAsConst(names)) {
                row.fields.insert(name, zvregistry::SourceField{unit->getObjectFieldValue(name, item),
                                                                unit->getObjectFieldView(name, item)});
            }
            rows->append(row);
        }
    }

    // The common path of the lookups by alias: find the unit, refresh it with the condition, read
    // its items. True says that the query was made, not that it found rows, which is why the
    // callers also test for an empty list.
    static bool rowsOf(const QString &alias, const QString &condition, QList<zvregistry::SourceRow> *rows)
    {
        ObjectDataUnit *unit = unitOf(alias);
        if (!unit)
            return false;
        refresh(unit, condition);
        read(unit, rows);
        return true;
    }
};

void showError(const QString &text, const QString &informativeText)
{
    if (systemUtils)
        systemUtils->showErrorMessage(text, informativeText, QString(), QString(), 0, 3);
}

} // namespace

ExportKovarProcedureBusinessLogic::ExportKovarProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                     const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("ExportKovarProcedureBusinessLogic"));
}

QString ExportKovarProcedureBusinessLogic::codePageOption()
{
    return u("КодоваяСтраницаКовар");
}

// "GET" is the only operation taken. A missing property reads as 0 or as an empty list, and the
// list alone decides between the single export with questions and the silent run over many
// records.
void ExportKovarProcedureBusinessLogic::executeOperation(const QString &operation,
                                                         const ObjectPropertyList &properties)
{
    if (operation != QLatin1String("GET")) {
        operationUnknown();
        return;
    }
    const DBSerial current = propertyValue(properties, QStringLiteral("currentObjectId")).toULongLong();
    const QVariantList selected = propertyValue(properties, QStringLiteral("selectedItemsIds")).toList();
    // Tested before the list is looked at, so a call with selected ids also needs a current record
    // that has been saved.
    if (current == 0) {
        showError(u("Форма 1 не сохранена"), u("Невозможно передать в КОВАР"));
        return;
    }
    if (selected.isEmpty()) {
        QString name;
        // The result is not needed here: with messages on, exportToKovar has told the user the
        // outcome itself.
        exportToKovar(current, name, true);
        return;
    }

    // The list: every record without questions, each reported on a line of
    // its own; a registry that does not open ends the list at once.
    QStringList report;
    bool failed = false;
    for (const QVariant &element : selected) {
        const DBSerial id = element.toULongLong();
        QString name;
        if (exportToKovar(id, name, false)) {
            // The name and the note go in with one arg call, so a percent sign with a digit inside
            // the name is not taken for a marker.
            report << (lastNote.isEmpty() ? u("(%1) - Запись успешно добавлена в файл КОВАР").arg(name)
                                          : u("(%1) - Запись добавлена в файл КОВАР. %2.").arg(name, lastNote));
            continue;
        }
        // lastFailure is set anew by each exportToKovar call, so it speaks of this id only. It has
        // to be read before the next element is exported.
        if (lastFailure == Failure::Registry)
            return; // the missing registry has been shown already
        // A duplicate is a refusal the line tells; a record the registry
        // did not take makes the whole report an error.
        if (lastFailure == Failure::Duplicate) {
            report << u("(%1) - Выбранный РИД уже имеет запись в файле КОВАР").arg(name);
            continue;
        }
        failed = true;
        // A record whose name was never read is reported by its id, so the line can still be
        // traced to a record.
        report << u("(%1) - Запись не добавлена в файл КОВАР: %2")
                      .arg(name.isEmpty() ? QString::number(id) : name, lastFailureText);
    }
    QString text;
    for (const QString &line : qAsConst(report))
        text += line + QLatin1Char('\n');
    if (!systemUtils)
        return;
    // Duplicates alone do not set failed: one record written and two duplicates close with the
    // information message, while a single refused record turns the whole report into an error.
    if (failed)
        systemUtils->showErrorMessage(u("Передача в КОВАР завершена с ошибками"), text, QString(), QString(), 0, 3);
    else
        systemUtils->showInformationMessage(u("Передача в КОВАР завершена"), text, QString(), QString(), 0);
}

// Exports through a local Exporter and turns its outcome into a return value, the last* fields
// and, with showMessages, dialogs. The list run reads those fields right after the call.
bool ExportKovarProcedureBusinessLogic::exportToKovar(DBSerial currentObjectId, QString &niocrNameForForm1,
                                                      bool showMessages)
{
    // The object serves many records in turn, so the results of the previous one are cleared
    // before anything can return.
    lastFailure = Failure::None;
    lastFailureText.clear();
    lastNote.clear();
    DictionarySource source;
    QString path;
    QTextCodec *codec = nullptr;
    if (objectHelper) {
        path = objectHelper->getOptionValue(u("ПутьККовар"), QVariant()).toString();
        const QString codePage = objectHelper->getOptionValue(codePageOption(), QVariant()).toString().trimmed();
        // codecForName gives null for a name Qt does not know, so an unknown code page reaches the
        // exporter just as an empty option does.
        if (!codePage.isEmpty())
            codec = QTextCodec::codecForName(codePage.toLatin1());
    }
    if (systemUtils)
        path = systemUtils->fixPath(path);

    zvregistry::Exporter exporter(source, path, codec);
    // Tells whether the wait dialog is open. It opens with the first progress text, so an export
    // that reports no progress never shows it. The callbacks hold this flag by reference, which
    // works because the exporter lives no longer than this function.
    bool waiting = false;
    exporter.progress = [&waiting](const QString &text) {
        if (!systemUtils)
            return;
        if (!waiting) {
            systemUtils->showWaitDialog(false, false);
            waiting = true;
        }
        systemUtils->setupWaitDialogProgress(text, 0);
    };
    // May be called repeatedly: it acts only while the dialog is open. Progress that comes after
    // the question opens the dialog again, and the call after exportRecord closes it.
    const auto hideWait = [&waiting] {
        if (waiting && systemUtils)
            systemUtils->hideWaitDialog(QString(), true);
        waiting = false;
    };
    // In the list run confirm stays unset, so no question is put for each record.
    if (showMessages) {
        exporter.confirm = [&hideWait](int count) {
            // The wait dialog is closed first so that it does not stand in the way of the
            // question.
            hideWait();
            // Without systemUtils nobody can be asked, and the answer counts as a refusal.
            if (!systemUtils)
                return false;
            return systemUtils->showQuestionMessage(
                       u("В файле КОВАР всего %1 записей. Добавить запись в файл КОВАР?").arg(count), QString(),
                       QString(), QString(), QStringList(), 0, 4, true)
                   == 1;
        };
    }
    const zvregistry::Outcome outcome = exporter.exportRecord(currentObjectId);
    hideWait();
    // The caller's name stays as it was only when the source is unavailable and gave no name; in
    // the other cases it is replaced, even by an empty one.
    if (!outcome.name.isEmpty() || outcome.result != zvregistry::Outcome::NoSource)
        niocrNameForForm1 = outcome.name;

    using zvregistry::Outcome;
    switch (outcome.result) {
    case Outcome::Written:
        // Kept in both modes: the list run shows nothing here and puts the note into its report
        // line.
        lastNote = outcome.note;
        if (showMessages && systemUtils && outcome.note.isEmpty())
            systemUtils->showInformationMessage(u("Передача в КОВАР завершена"),
                                                u("Запись в файл КОВАР добавлена успешно"), QString(), QString(), 0);
        else if (showMessages && systemUtils)
            systemUtils->showWarningMessage(u("Передача в КОВАР завершена"),
                                            u("Запись в файл КОВАР добавлена. %1.").arg(outcome.note), QString(),
                                            QString(), 0);
        return true;
    // The user's own refusal is no failure, so lastFailure stays None and no message follows.
    case Outcome::Declined:
        return true;
    case Outcome::Duplicate:
        lastFailure = Failure::Duplicate;
        // The list run needs false to write its duplicate line; with messages the user is told
        // here and the call counts as settled.
        if (!showMessages)
            return false;
        showError(u("Добавление в файл КОВАР не выполнено"),
                  u("Выбранный РИД (%1) уже имеет запись в файле КОВАР").arg(outcome.name));
        return true;
    case Outcome::NoRegistry:
        lastFailure = Failure::Registry;
        // Shown even when showMessages is false. The list run relies on this and ends without a
        // message of its own.
        showError(u("Не найден файл КОВАР"), u("Укажите путь к файлу КОВАР в настройках"));
        return false;
    case Outcome::NoSource:
    case Outcome::NoRecord:
    case Outcome::Failed:
        break;
    }
    // Reached by the three outcomes that leave the switch with break. An unavailable source gets a
    // fixed text here; the other two bring their own reason.
    lastFailure = Failure::Other;
    const QString reason = outcome.result == Outcome::NoSource ? u("Справочник «Форма1» недоступен") : outcome.reason;
    lastFailureText = reason;
    if (showMessages)
        showError(u("Добавление в файл КОВАР не выполнено"), reason);
    return false;
}

// ---- the creator -------------------------------------------------------------------------------

QString ExportKovarProcedureBusinessLogicCreator::getDestinationPurpose()
{
    // Gives an empty purpose while objectHelper does not exist.
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString ExportKovarProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("ExportKovar");
}

BaseBusinessLogic *ExportKovarProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                     const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new ExportKovarProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
