/*
 * Keeps the state shared by data exchange operations: a cache of the configuration's types, the
 * list of errors, the counters and helpers for files and the journal. The cache comes from three
 * database queries, or, in ExchangeDataProxy, from an application server that sends its own cache
 * as a variant. Failures go through kodReturn, which records, logs and signals a text and hands
 * the error code back to the caller. initOperationExchange empties the error list and counters, so
 * it belongs before an operation, while the type cache stays. createExchangeData sets up the
 * process-wide instance and its script modules.
 */
#include "exchangedata.h"

#include "base64text.h"
#include "packedbytes.h"
#include "scriptexchangedata.h"

#include "dbutils.h"
#include "filescriptmodules.h"
#include "filewriter.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QDateTime>
#include <QDir>
#include <QSqlQuery>
#include <QUuid>

// Null until createExchangeData has run.
ExchangeData *objectExchangeData = nullptr;

namespace {

// The exchange error codes: 0 is success, the others index these texts.
const QStringList &errorTexts()
{
    // The position in the list is the error code, so a new text belongs at the end: one put in the
    // middle would shift the codes after it. Code 12, for example, is the temporary file that
    // could not be created and 18 the file that could not be parsed. The list is built once, on
    // first use.
    static const QStringList texts{
        QString(),
        QStringLiteral("Ошибка выполнения запроса"),
        QStringLiteral("Не найдено правило обмена"),
        QStringLiteral("Не найден Код для объекта"),
        QStringLiteral("Не найден тип для поля"),
        QStringLiteral("Не совпадает тип поля и свойства правила обмена)"),
        QStringLiteral("Не найдена табличная часть"),
        QStringLiteral("Не найдена таблица источник"),
        QStringLiteral("Не задано имя свойства объекта"),
        QStringLiteral("Не найдена таблица приемник"),
        QStringLiteral("Не найден объект"),
        QStringLiteral("Не удалось создать правило обмена"),
        QStringLiteral("Не удалось создать временный файл"),
        QStringLiteral("Нарушена целостность классификатора"),
        QStringLiteral("Не совпадают типы полей в БД и файле"),
        QStringLiteral("Не найдено поле справочника"),
        QStringLiteral("Не найдено поле поиска для правила обмена"),
        QStringLiteral("Разное количество полей поиска в файле и правиле обмена"),
        QStringLiteral("Ошибка разбора файла. Файл имеет не правильную структуру"),
        QStringLiteral("Ошибка чтения файла"),
        QStringLiteral("Не правильный тип обмена"),
        QStringLiteral("Не найдено свойство в правиле обмена"),
        QStringLiteral("Не найдено или не заполнено свойство УУИД для объекта"),
        QStringLiteral("Не задано правило обмена"),
        QStringLiteral("Не найдена ссылка у объекта в свойстве"),
        QStringLiteral("Ошибка создания dataUnit"),
        QStringLiteral("Ошибка добавления элементов в справочник"),
        QStringLiteral("Ошибка обновления элемента в справочнике"),
        QStringLiteral("Не указано правило обмена для поля"),
        QStringLiteral("Ошибка удаления ТЧ в справочнике"),
        QStringLiteral("Ошибка добавления записи в табличную часть"),
        QStringLiteral("Ошибка формирования ПКО"),
        QStringLiteral("Ошибка выгрузки объекта"),
        QStringLiteral("Обработка прервана пользователем"),
        QStringLiteral("Не найдено поле связи для табличной части"),
        QStringLiteral("Ошибка перевода записей классификатора в архив"),
        QStringLiteral("Ошибка подсчета записей классификатора"),
        QStringLiteral("Ошибка обновления количества записей классификатора"),
        QStringLiteral("Ошибка выполнения скрипта"),
        QStringLiteral("Не найдено родительское правило преобразования"),
        QStringLiteral("Не найдено значение по ключу перехода"),
        QStringLiteral("Ошибка загрузки объекта"),
        QStringLiteral("Правила обмена не могут быть записаны:")};
    return texts;
}

// Runs one statement of the type-cache load on the default connection and
// hands each row to the reader.
template <typename Reader>
void readRows(const QString &text, Reader reader)
{
    // Without a database layer the reader is not called, so a cache the caller has just cleared
    // stays empty.
    if (!dbUtils)
        return;
    const QString connection = DBUtils::defaultConnectionName;
    QSqlQuery query(dbUtils->getDb(connection));
    if (dbUtils->execQuery(text, query, true, connection))
        while (query.next())
            reader(query);
    // Reached after a failed statement as well as after the last row, so the query is given back
    // in both cases.
    dbUtils->clearQuery(query, connection);
}

} // namespace

// The flag lets a derived class put off loading: ExchangeDataProxy passes false and runs its own
// init, which may take the cache from a server instead of the database.
ExchangeData::ExchangeData(QObject *parent, bool init)
    : QObject(parent)
{
    setObjectName(QStringLiteral("ExchangeData"));
    // The parameter hides the method of the same name, so the call has to name the class.
    if (init)
        ExchangeData::init();
}

ExchangeData::~ExchangeData() = default;

// Rebuilds the type cache from the database. Each part is cleared before its query runs, so a
// statement that fails leaves that part empty and not filled with old entries. The readers take
// columns by position, so a change to a SELECT list has to be made in its reader too.
void ExchangeData::init()
{
    confComplexTypes.clear();
    QString parent;
    QStringList components;
    readRows(QStringLiteral("SELECT t_type.alias AS parent_alias, t_complex_type.type_order AS type_order, "
                            "t_type2.alias AS type_alias FROM s_content_meta.t_complex_type t_complex_type LEFT JOIN "
                            "s_content_meta.t_type t_type ON t_complex_type.parent_type_id = t_type.id LEFT JOIN "
                            "s_content_meta.t_type t_type2 ON t_complex_type.type_id = t_type2.id ORDER BY "
                            "parent_alias, type_order"),
             [&](QSqlQuery &q) {
                 // Rows arrive sorted by parent, and a change of parent closes a group. For (A,
                 // x), (A, y), (B, z) the third row stores A = {x, y} and starts a new list with
                 // z. Without the ORDER BY a parent could come up twice, and its component order
                 // would be lost.
                 const QString rowParent = q.value(0).toString();
                 if (rowParent == parent) {
                     components.append(q.value(2).toString());
                     return;
                 }
                 // The first row usually gets here with an empty list, as no group has been
                 // collected yet; the test keeps an entry without components out of the map.
                 if (!components.isEmpty())
                     confComplexTypes.insert(parent, components);
                 components = QStringList{q.value(2).toString()};
                 parent = rowParent;
             });
    // The last group has no following row to close it, so it is stored after the loop: B = {z} in
    // the example above.
    if (!components.isEmpty())
        confComplexTypes.insert(parent, components);

    types.clear();
    readRows(QStringLiteral("SELECT t_type.id as type_id, t_type.table_id AS table_id, t_type.alias AS type_alias, "
                            "t_base_type.name_short AS name_base_type FROM s_content_meta.t_type t_type LEFT JOIN "
                            "s_content_meta.t_base_type t_base_type ON t_type.base_type_id = t_base_type.id ORDER BY "
                            "t_type.id"),
             [&](QSqlQuery &q) {
                 ExchangeTypeInfo info;
                 info.idt = q.value(0).toULongLong();
                 // A type without a table has NULL in this column, which reads as 0.
                 info.idlt = q.value(1).toULongLong();
                 info.a = q.value(2).toString();
                 info.nbt = q.value(3).toString();
                 types.insert(info.idt, info);
                 // The id of the type with this alias is remembered while the rows go by, which
                 // saves a later search through the map.
                 if (info.a == QStringLiteral("Строка"))
                     idTypeString = info.idt;
             });

    // Maps a table's alias to the alias of its type, the opposite direction of the SELECT's column
    // order: the key is column 2 and the value column 1. Types without a table are filtered out,
    // since they would have no key.
    aliasesObjectInType.clear();
    readRows(QStringLiteral("SELECT t_type.id as idType, t_type.alias as typeAlias,t_table.alias as tableAlias FROM "
                            "s_content_meta.t_type t_type LEFT JOIN s_content_meta.t_table  t_table ON t_type.table_id = "
                            "t_table.id WHERE t_type.table_id IS NOT NULL"),
             [&](QSqlQuery &q) { aliasesObjectInType.insert(q.value(2).toString(), q.value(1).toString()); });
}

// A code outside the list gives an empty text, the same as code 0, so an unknown code does no harm
// here.
QString ExchangeData::errorText(int code)
{
    return errorTexts().value(code);
}

// Returns the code it was given, so a caller can report and leave in one statement. kodReturn(12,
// path) records the text of code 12, a space and the path, writes it to the log and emits it to
// listeners.
int ExchangeData::kodReturn(int code, const QString &detail)
{
    const QString text = errorText(code) + QLatin1Char(' ') + detail;
    errorsExchange.append(text);
    ZV_LOG(Log::ErrorMessages) << "ExchangeData::" << text;
    emit refreshInfoUpload(text);
    return code;
}

// The list is in order of arrival, so the last entry is the newest; an empty text means nothing
// was recorded since initOperationExchange.
QString ExchangeData::getLastError()
{
    return errorsExchange.isEmpty() ? QString() : errorsExchange.last();
}

QString ExchangeData::getAllErrorsExchange()
{
    return errorsExchange.join(QLatin1Char('\n'));
}

// Resets what is counted and reported per operation. The type cache and the lists that clearLists
// empties are not touched.
void ExchangeData::initOperationExchange()
{
    countInsertedItems = 0;
    countUpdatedItems = 0;
    errorsExchange.clear();
    exchangeInformations.clear();
}

// Empties the lookup lists alone; counters and recorded errors stay readable afterwards.
void ExchangeData::clearLists()
{
    writtenIds.clear();
    transitionKeyValues.clear();
}

// Progress text: logged and signalled like an error, but not added to the error list, so
// getLastError does not return it.
void ExchangeData::sendSignalInfoOperation(const QString &text)
{
    ZV_LOG(Log::AppMessages) << "ExchangeData::" << text;
    emit refreshInfoUpload(text);
}

// Collects messages in a list separate from errorsExchange and emits no signal, so
// getAllErrorsExchange does not show them.
void ExchangeData::sendMessage(QString msg)
{
    ZV_LOG(Log::AppMessages) << "ExchangeData::" << msg;
    errorsValidateXML.append(msg);
}

bool ExchangeData::greaterThanVersion(const QString &version, const QString &than, bool &ok)
{
    ok = false;
    const QStringList versionParts = version.split(QLatin1Char('.'));
    const QStringList thanParts = than.split(QLatin1Char('.'));
    // The shorter version sets the number of parts compared, which keeps at() inside both lists.
    const int n = qMin(versionParts.size(), thanParts.size());
    for (int i = 0; i < n; ++i) {
        // Parts are converted as they are needed, so text after the deciding part does not matter:
        // 2.x against 1.0 is decided by 2 > 1.
        const int thanPart = thanParts.at(i).toInt(&ok);
        if (!ok)
            return false;
        const int versionPart = versionParts.at(i).toInt(&ok);
        if (!ok)
            return false;
        if (thanPart < versionPart)
            return true;
        if (thanPart > versionPart)
            return false;
    }
    // No compared part differed. ok is true from the last conversion, so a caller can tell this
    // answer from a parse failure.
    return false;
}

// Gives a path and creates nothing; the new UUID in each call keeps names from meeting. Whoever
// writes the file also has to remove it.
QString ExchangeData::getTmpFileForExchange()
{
    const QString dir = systemUtils ? systemUtils->getTmpDir(true) : QDir::tempPath();
    return dir + QDir::separator() + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Turns a file value from the exchange text into a stored file: Base64 decoding, unpacking, a
// temporary file, then the database, whose id comes back in fileId. Every failure is recorded
// through kodReturn, but with reportError false the function still returns 0, so such a caller has
// to look at fileId.
int ExchangeData::textXMLToFile(const QString &text, QString &fileId, bool reportError)
{
    // Cleared before the first step that can fail, so an empty fileId after the call means no file
    // was stored.
    fileId.clear();
    // In the process's private directory, for this account only; a write
    // the disk refuses is the import's error, not an empty file stored.
    // A damaged value is the file's fault, not an empty file stored (nor one
    // of the bytes a lenient decoding makes of it); one that would unpack
    // past the limits (a deflate bomb) is refused before it takes the
    // import's memory.
    QByteArray packed;
    if (!Base64Text::decode(text, &packed)) {
        kodReturn(18, QStringLiteral("значение файла не читается как Base64"));
        return reportError ? 18 : 0;
    }
    QByteArray content;
    QString unpackError;
    if (!PackedBytes::unpack(packed, &content, &unpackError)) {
        kodReturn(18, QStringLiteral("значение файла не распаковывается: ") + unpackError);
        return reportError ? 18 : 0;
    }
    const QString path = getTmpFileForExchange();
    QString error;
    if (!FileWriter::writeFile(path, content, &error, FileWriter::Private)) {
        ZV_LOG(Log::ErrorMessages) << "ExchangeData::textXMLToFile:" << error;
        kodReturn(12, path);
        return reportError ? 12 : 0;
    }
    // The file must still exist during this call, as the database layer takes a path and not the
    // bytes. It is removed right after, whether or not an id came back.
    const quint32 id = dbUtils ? dbUtils->addFileToDB(path, DBUtils::defaultConnectionName) : 0;
    QFile::remove(path);
    // A file that did not reach the database has no id to give the field.
    if (id == 0) {
        kodReturn(12, path);
        return reportError ? 12 : 0;
    }
    // The id is handed over as text; 0 was ruled out above.
    fileId = QString::number(id);
    return 0;
}

// Adds one row about a finished exchange to the journal. Without the data helper or the journal's
// data unit it returns quietly, so an exchange does not fail for want of a journal.
void ExchangeData::addInfoExchangeToLogExchange(const QString &operation, const QString &name, const QString &fileName,
                                                const QString &logFileName, const QVariantMap &fields,
                                                const QString &result)
{
    if (!objectDataHelper)
        return;
    ObjectDataUnit *unit =
        objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("ФункциональнаяЗадача.ОбменДанными"), true);
    if (!unit)
        return;
    unit->refresh(false);
    // Starts from the default values of the unit's fields, so fields not set below keep their
    // defaults.
    QList<FieldInfo> row = unit->getObjectFieldsWithDefaultValues();
    ObjectDataUnit::setObjectFieldValue(row, QStringLiteral("Наименование"), name);
    ObjectDataUnit::setObjectFieldValue(row, QStringLiteral("Операция"), operation);
    ObjectDataUnit::setObjectFieldValue(row, QStringLiteral("ИмяФайла"), fileName);
    ObjectDataUnit::setObjectFieldValue(row, QStringLiteral("ИмяФайлаЛога"), logFileName);
    ObjectDataUnit::setObjectFieldValue(row, QStringLiteral("ДатаОперации"), QDateTime::currentDateTime());
    ObjectDataUnit::setObjectFieldValue(row, QStringLiteral("Пользователь"),
                                        QVariant::fromValue<qulonglong>(globalProjectSettings.getUser().id));
    ObjectDataUnit::setObjectFieldValue(row, QStringLiteral("Результат"), result);
    // The caller's extra fields are applied after the fixed ones, so an entry under one of the
    // names above is set last.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        ObjectDataUnit::setObjectFieldValue(row, it.key(), it.value());
    // The journal is the platform's record of what a user did: written by
    // the platform itself in privilege mode, past the guarded writes and
    // the user's rights (a limited user only reads it).
    quint64 id = 0;
    ObjectDataHelper::insertObjectInternal(unit->getDataPurpose(), id, row, true);
}

// ---- saved state of the type cache ------------------------------------------------------

QVariant ExchangeData::initToVariant()
{
    QVariantMap complexTypes;
    for (auto it = confComplexTypes.cbegin(); it != confComplexTypes.cend(); ++it)
        complexTypes.insert(it.key(), QVariant(it.value()));
    QVariantMap typeMaps;
    // Variant maps have text keys, so a type id of 42 is stored under "42" and turned back into a
    // number on reading.
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        typeMaps.insert(QString::number(it.key()),
                        QVariantMap{{QStringLiteral("idt"), it->idt},
                                    {QStringLiteral("a"), it->a},
                                    {QStringLiteral("nbt"), it->nbt},
                                    {QStringLiteral("idlt"), it->idlt},
                                    {QStringLiteral("to"), it->to}});
    QVariantMap aliases;
    for (auto it = aliasesObjectInType.cbegin(); it != aliasesObjectInType.cend(); ++it)
        aliases.insert(it.key(), it.value());
    const QVariantMap data{{QStringLiteral("confComplexTypes"), complexTypes},
                           {QStringLiteral("types"), typeMaps},
                           {QStringLiteral("idTypeString"), idTypeString},
                           {QStringLiteral("aliasesObjectInType"), aliases}};
    return QVariantMap{{QStringLiteral("data"), data}};
}

void ExchangeData::initFromVariant(const QVariant &initData)
{
    const QVariantMap data = initData.toMap().value(QStringLiteral("data")).toMap();
    // An answer without data, such as an invalid variant, returns before anything is cleared and
    // leaves the present cache in place.
    if (data.isEmpty())
        return;
    confComplexTypes.clear();
    const QVariantMap complexTypes = data.value(QStringLiteral("confComplexTypes")).toMap();
    for (auto it = complexTypes.cbegin(); it != complexTypes.cend(); ++it)
        confComplexTypes.insert(it.key(), it.value().toStringList());
    types.clear();
    const QVariantMap typeMaps = data.value(QStringLiteral("types")).toMap();
    for (auto it = typeMaps.cbegin(); it != typeMaps.cend(); ++it) {
        const QVariantMap map = it.value().toMap();
        ExchangeTypeInfo info;
        info.idt = map.value(QStringLiteral("idt")).toULongLong();
        info.a = map.value(QStringLiteral("a")).toString();
        info.nbt = map.value(QStringLiteral("nbt")).toString();
        info.idlt = map.value(QStringLiteral("idlt")).toULongLong();
        info.to = map.value(QStringLiteral("to")).toInt();
        // The key is taken from the map's key and not from info.idt; initToVariant writes the same
        // id to both.
        types.insert(it.key().toULongLong(), info);
    }
    idTypeString = data.value(QStringLiteral("idTypeString")).toULongLong();
    aliasesObjectInType.clear();
    const QVariantMap aliases = data.value(QStringLiteral("aliasesObjectInType")).toMap();
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        aliasesObjectInType.insert(it.key(), it.value().toString());
}

// ---- the process-wide instance --------------------------------------------------------------

ExchangeDataProxy::ExchangeDataProxy(QObject *parent)
    : ExchangeData(parent, false)
{
    // The base constructor was told not to load, so this is the one load of a new object.
    ExchangeDataProxy::init();
}

// With an application server the cache comes from there and this process runs none of the three
// queries. The database is read only when no server is present; an empty answer does not lead to
// it.
void ExchangeDataProxy::init()
{
    if (systemUtils && systemUtils->isAppServerExist()) {
        // The method is named by its signature in a string, so the compiler will not notice if
        // initToVariant is renamed or given parameters.
        initFromVariant(systemUtils->makeAppServerRequest(this, QStringLiteral("1initToVariant()"), QVariantMap()));
        return;
    }
    ExchangeData::init();
}

// Makes the shared instance on the first call; later calls return at once, which also keeps the
// modules from being registered again.
void createExchangeData()
{
    if (objectExchangeData)
        return;
    // The object has no parent, so no other QObject deletes it. The pointer is set before the
    // modules are registered, so code run by the registration already finds the instance.
    objectExchangeData = new ExchangeDataProxy();
    // The exchange script modules, once per process.
    objectExchangeData->addModulesToExchangeData();
}

void ExchangeData::addModulesToExchangeData()
{
    registerExchangeDataScriptModule();
    registerExchangeFileModules();
}
