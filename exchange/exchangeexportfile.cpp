#include "exchangedata.h"
#include "exchangeexport_p.h"
#include "exchangexmltext.h"

#include "log.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "translator.h"

#include <QFileDevice>
#include <QScopeGuard>
#include <QDateTime>
#include <QRegularExpression>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QString hashPlaceholder = QStringLiteral("##hash##");
const QString hash2Placeholder = QStringLiteral("############################hash");

// The objects of an export's pages on their way to the caller's device,
// in blocks: a page's records written as text (a page at a time) of a
// block or more go as one block, the tokens of Qt's writer (linked
// objects, records with parts) are gathered into a block. A file is
// written by a thread of the export's own while the next page is read and
// made (at most two blocks wait for it, and its blocks keep their memory
// from one to the next); any other device (a socket, a buffer) is written
// on the caller's thread. The caller writes to the device itself only
// after finish(). A write the device refuses is kept in failed().
class BlockDevice : public QIODevice
{
public:
    explicit BlockDevice(QIODevice *target)
        : m_target(target), m_threaded(qobject_cast<QFileDevice *>(target) != nullptr)
    {
        if (m_target)
            m_block.reserve(blockSize);
        open(QIODevice::WriteOnly);
    }
    ~BlockDevice() override { finish(); }
    // The block gathered goes to the device (to its thread).
    void flushBlock()
    {
        if (m_block.isEmpty())
            return;
        if (!m_threaded) {
            write(m_block.constData(), m_block.size());
            m_block.resize(0);
            return;
        }
        QByteArray full = takeSpare();
        full.swap(m_block);
        hand(std::move(full));
    }
    // Everything handed over is on the device, the thread ended; false
    // when the device refused a write.
    bool finish()
    {
        flushBlock();
        if (m_writer.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stop = true;
            }
            m_changed.notify_all();
            m_writer.join();
        }
        return !failed();
    }
    bool failed() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failed;
    }
    // The device's reason, after finish().
    QString targetError() const { return m_target ? m_target->errorString() : QString(); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_block.size() + size > blockSize) {
            flushBlock();
            if (size >= blockSize) {
                if (!m_threaded) {
                    write(data, size);
                } else {
                    QByteArray whole = takeSpare();
                    whole.append(data, int(size));
                    hand(std::move(whole));
                }
                return size;
            }
        }
        m_block.append(data, int(size));
        return size;
    }

private:
    static constexpr int blockSize = 1 << 20;
    static constexpr int waitingBlocks = 2;

    void write(const char *data, qint64 size)
    {
        if (!m_failed && m_target && m_target->write(data, size) != size)
            m_failed = true;
    }
    QByteArray takeSpare()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spare.isEmpty()) {
            QByteArray block;
            block.reserve(blockSize);
            return block;
        }
        return m_spare.takeLast();
    }
    void hand(QByteArray &&block)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_writer.joinable())
            m_writer = std::thread([this] { writeBlocks(); });
        m_changed.wait(lock, [this] { return m_waiting.size() < waitingBlocks; });
        m_waiting.append(std::move(block));
        m_changed.notify_all();
    }
    // The thread's loop: the blocks in the order handed over.
    void writeBlocks()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stop || !m_waiting.isEmpty(); });
            if (m_waiting.isEmpty())
                return;
            QByteArray block = m_waiting.takeFirst();
            const bool skip = m_failed;
            lock.unlock();
            const bool written = skip || m_target->write(block) == block.size();
            block.resize(0);
            lock.lock();
            m_failed = m_failed || !written;
            m_spare.append(std::move(block));
            m_changed.notify_all();
        }
    }

    QIODevice *m_target;
    const bool m_threaded;
    QByteArray m_block;
    mutable std::mutex m_mutex; // what follows, shared with the thread
    std::condition_variable m_changed;
    QList<QByteArray> m_waiting;
    QList<QByteArray> m_spare;
    bool m_failed = false;
    bool m_stop = false;
    std::thread m_writer;
};

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// The header: the listed keys first (those the header has), then the rest
// in key order.
// One header entry; a value XML cannot carry as it is (a control
// character, a CR) goes in Base64, which the header readers decode: written
// raw, the writer dropped such characters and the reader made a CR an LF.
void writeHeaderEntry(QXmlStreamWriter &writer, const QString &name, const QString &value)
{
    writer.writeStartElement(name);
    if (exchangexml::keepsAsText(value)) {
        writer.writeCharacters(value);
    } else {
        writer.writeAttribute(QStringLiteral("base64"), QString());
        writer.writeCharacters(QString::fromLatin1(value.toUtf8().toBase64()));
    }
    writer.writeEndElement();
}

void writePackageInfo(QXmlStreamWriter &writer, const QVariantMap &header, const QVariantList &order)
{
    writer.writeStartElement(QStringLiteral("packageInfo"));
    QStringList written;
    for (const QVariant &key : order) {
        const QString name = key.toString();
        if (!header.contains(name) || written.contains(name))
            continue;
        writeHeaderEntry(writer, name, header.value(name).toString());
        written.append(name);
    }
    for (auto it = header.cbegin(); it != header.cend(); ++it)
        if (!written.contains(it.key()))
            writeHeaderEntry(writer, it.key(), it.value().toString());
    writer.writeEndElement();
}

// The header's keys that are no XML names, for error 42; empty when every
// key is one. Such a key made a file no reader takes.
QString invalidHeaderKeysText(const QVariantMap &params)
{
    const QVariantMap header =
        params.value(QStringLiteral("parametersScript")).toMap().value(QStringLiteral("packageInfo")).toMap();
    QStringList lines;
    for (auto it = header.cbegin(); it != header.cend(); ++it)
        if (!exchangexml::isXmlName(it.key()))
            lines << QStringLiteral("Заголовок пакета: имя элемента «%1» не является допустимым именем XML").arg(it.key());
    return lines.join(QLatin1Char('\n'));
}

// The rules' and the header's names that are no XML names, one a line.
QString invalidNamesText(const ExchangeData::RulesExchange *rules, const QVariantMap &params)
{
    QStringList lines{ExchangeData::invalidElementNamesText(rules), invalidHeaderKeysText(params)};
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

QVariant dataHelperModule()
{
    return QVariant::fromValue(scriptHelper ? scriptHelper->getModuleObject(QStringLiteral("objectDataHelper"))
                                            : static_cast<QObject *>(nullptr));
}

// The steps every export by queries shares before its frame: options from
// the parameters, the before-export script, dates as text, and the
// "parametersScript" entry of params.
QString prepareParameters(ExchangeData::RulesExchange *rules, QVariantMap &params, bool stream)
{
    const QVariantMap header = params.value(QStringLiteral("packageInfo")).toMap();
    QVariantMap parameters = params[QStringLiteral("parameters")].toMap();
    for (const char *flag : {"addRulesInFile", "stringToBase64", "notUnloadNullElements"}) {
        const QString key = QString::fromLatin1(flag);
        if (!parameters.contains(key))
            continue;
        const bool value = parameters.value(key).toBool();
        if (key == QLatin1String("addRulesInFile"))
            rules->addRulesInFile = value;
        else if (key == QLatin1String("stringToBase64"))
            rules->stringToBase64 = value;
        else
            rules->notUnloadNullElements = value;
    }
    if (stream && parameters.contains(QStringLiteral("scriptAfterDownload")))
        rules->scriptAfterDownload = parameters.value(QStringLiteral("scriptAfterDownload")).toString();
    QVariantMap finalHeader = header;
    QVariantMap finalParameters = parameters;
    if (!rules->scriptBeforeUnload.isEmpty()) {
        parameters.insert(QStringLiteral("addRulesInFile"), rules->addRulesInFile);
        parameters.insert(QStringLiteral("stringToBase64"), rules->stringToBase64);
        parameters.insert(QStringLiteral("notUnloadNullElements"), rules->notUnloadNullElements);
        ParametersExchange packageInfo(header);
        ParametersExchange objectParameters(parameters);
        const QVariantMap globals{{QStringLiteral("objectDataHelper"), dataHelperModule()},
                                  {QStringLiteral("objectPackageInfo"), QVariant::fromValue(&packageInfo)},
                                  {QStringLiteral("objectParameters"), QVariant::fromValue(&objectParameters)}};
        const QString thrown = zvexchangeexport::runScriptBody(rules->scriptBeforeUnload, globals);
        if (!thrown.isEmpty())
            return thrown;
        finalHeader = packageInfo.params;
        finalParameters = objectParameters.params;
        rules->addRulesInFile = finalParameters.value(QStringLiteral("addRulesInFile")).toBool();
        rules->stringToBase64 = finalParameters.value(QStringLiteral("stringToBase64")).toBool();
        rules->notUnloadNullElements = finalParameters.value(QStringLiteral("notUnloadNullElements")).toBool();
    }
    for (auto it = finalParameters.begin(); it != finalParameters.end(); ++it) {
        if (stream && systemUtils)
            systemUtils->refreshWaitDialog(-1, true);
        if (it.value().type() == QVariant::DateTime)
            it.value() = it.value().toDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
        else if (it.value().type() == QVariant::Date)
            it.value() = it.value().toDate().toString(QStringLiteral("yyyy.MM.dd"));
    }
    params.insert(QStringLiteral("parametersScript"), QVariantMap{{QStringLiteral("packageInfo"), finalHeader},
                                                                  {QStringLiteral("parameters"), finalParameters}});
    return QString();
}

// The query of a keyset-paged scan with the condition on the first table's
// "Код" (">" for the page after `id`, "=" for the one row `id`); empty when
// the query has another order, does not parse, does not start from a table
// or has an OR (the condition joins the query's own with AND, which would
// bind it to the OR's last term).
QString keyedQuery(const QString &query, const QString &relation, qulonglong id, bool ordered)
{
    static const QRegularExpression disjunction(QStringLiteral("\\b(OR|ИЛИ)\\b"),
                                                QRegularExpression::CaseInsensitiveOption
                                                    | QRegularExpression::UseUnicodePropertiesOption);
    if (!objectTranslator || query.contains(disjunction))
        return QString();
    const Translator::ResultTranslate parsed = objectTranslator->translateToObject(query);
    if (!parsed.success || !parsed.query)
        return QString();
    const QList<QueryInfoWrapper::QuerySource> sources = parsed.query->getSources();
    if (sources.isEmpty() || sources.first().type != QLatin1String("table") || sources.first().name.isEmpty())
        return QString();
    const QString key = sources.first().name + QStringLiteral(".Код");
    const QList<QList<QueryInfoWrapper::ElementExpression>> order = parsed.query->getElementsOrder();
    bool byKey = order.isEmpty();
    if (order.size() == 1) {
        QStringList parts;
        for (const QueryInfoWrapper::ElementExpression &element : order.first()) {
            QString text = element.value.trimmed();
            if (element.type == QLatin1String("field")) {
                const QString path = parsed.query->getStringUnitsField(text); // a field item names its path
                if (!path.isEmpty())
                    text = path;
            }
            if (!text.isEmpty() && text.compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0)
                parts.append(text);
        }
        byKey = parts == QStringList{key};
    }
    if (!byKey)
        return QString();
    if ((id > 0 || relation != QLatin1String(">"))
        && parsed.query->addWhere(QStringLiteral("%1 %2 %3").arg(key, relation).arg(id)).failed())
        return QString();
    QString text = parsed.query->getTextMetaQuery();
    if (ordered && order.isEmpty())
        text += QStringLiteral("\nORDER BY ") + key;
    return text;
}

// Keyset paging: the page after the record `afterId` of a query whose rows
// come in the order of the first table's "Код" (or in no stated order, which
// then becomes that one). Empty when the query cannot be paged so: such a
// query pages by OFFSET. Every later page then starts at its first row,
// instead of the server reading and dropping all rows of the pages before it.
QString keysetPage(const QString &query, qulonglong afterId)
{
    return keyedQuery(query, QStringLiteral(">"), afterId, true);
}

} // namespace

QString ExchangeData::queryRow(const QString &query, qulonglong id)
{
    return keyedQuery(query, QStringLiteral("="), id, false);
}

bool ExchangeData::buildXMLString(const QByteArray &content, const RulesExchange *rules, const QVariantMap &params,
                                  QString &result)
{
    ZV_LOG(Log::AppMessages) << "build XML file";
    QByteArray buffer;
    QXmlStreamWriter writer(&buffer);
    writer.setCodec("UTF-8");
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("root"));
    if (rules->addRulesInFile)
        writer.writeAttribute(QStringLiteral("hash"), hashPlaceholder);
    if (rules->calcHash)
        writer.writeAttribute(QStringLiteral("hash2"), hash2Placeholder);
    writePackageInfo(writer,
                     params.value(QStringLiteral("parametersScript")).toMap().value(QStringLiteral("packageInfo")).toMap(),
                     params.value(QStringLiteral("packageInfoList")).toList());
    if (rules->addRulesInFile && !createXMLOnRulesExchange(writer, rules))
        return false;
    buffer += "\n<content>";
    buffer += content;
    buffer += "\n</content>\n</root>\n";
    result = QString::fromUtf8(buffer);
    if (rules->addRulesInFile) {
        const int at = result.indexOf(hashPlaceholder);
        if (at >= 0)
            result.replace(at, hashPlaceholder.size(), getHashSum(buffer));
    }
    return true;
}

int ExchangeData::uploadDataOnQueriesToStream(const QVariantList &queries, QVariantMap &params, QXmlStreamWriter &writer,
                                              RulesExchange *given)
{
    initOperationExchange();
    sendSignalInfoOperation(QStringLiteral("Выгрузка запущена: %1").arg(now()));
    int failure = 0;
    QScopedPointer<RulesExchange> rules(given ? given : fillRulesExchange(params, &failure));
    if (failure)
        return failure;
    const QVariantMap parameters = params[QStringLiteral("parameters")].toMap();
    params[QStringLiteral("packageInfo")];
    const bool virtualParts = parameters.value(QStringLiteral("generateVirtualParts")).toBool();
    const QString thrown = prepareParameters(rules.data(), params, true);
    if (!thrown.isEmpty())
        return kodReturn(38, thrown);
    const QVariantMap converted =
        params.value(QStringLiteral("parametersScript")).toMap().value(QStringLiteral("parameters")).toMap();
    addLinkEntityAttributes = converted.value(QStringLiteral("addLinkEntityAttributes")).toBool();
    getAttributeEntityNsi = converted.value(QStringLiteral("getAttributeEntityNsi")).toBool();

    writer.setCodec("UTF-8");
    writer.setAutoFormatting(true);
    // Rules that cannot go into the file stop the export before it starts
    // (rules made on the way are checked again when they are written).
    if (rules->addRulesInFile) {
        const QString unwritable = unwritableRulesText(rules.data(), writer.codec());
        if (!unwritable.isEmpty())
            return kodReturn(42, unwritable);
    }
    // A tag that is no XML name made a file no reader takes, told as
    // success.
    const QString invalidNames = invalidNamesText(rules.data(), params);
    if (!invalidNames.isEmpty())
        return kodReturn(42, invalidNames);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("root"));
    if (rules->calcHash)
        writer.writeAttribute(QStringLiteral("hash2"), hash2Placeholder);
    if (!schemaLocation.isEmpty()) {
        writer.writeAttribute(QStringLiteral("xsi:noNamespaceSchemaLocation"), schemaLocation);
        writer.writeAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    }
    writePackageInfo(writer,
                     params.value(QStringLiteral("parametersScript")).toMap().value(QStringLiteral("packageInfo")).toMap(),
                     params.value(QStringLiteral("packageInfoList")).toList());
    writer.writeStartElement(QStringLiteral("content"));
    if (systemUtils) {
        systemUtils->setupWaitDialogProgress(QStringLiteral("Выгрузка объектов"), queries.size());
        if (!systemUtils->refreshWaitDialog(0, true))
            return kodReturn(33, QString());
    }
    // The objects of a page are gathered in a block and go to the caller's
    // device after the page, the block when full (a writer on a device
    // encodes and writes every token on its own); without a device they go
    // to its writer.
    QIODevice *device = writer.device();
    BlockDevice pageBuffer(device);
    // The records' text of the pages keeps its buffer from page to page
    // while the export runs.
    const auto releasePageText = qScopeGuard([] { zvexchangeexport::releasePageTextBuffer(); });
    QXmlStreamWriter pageWriter(&pageBuffer);
    pageWriter.setCodec("UTF-8");
    pageWriter.setAutoFormatting(true);
    if (device)
        writer.writeCharacters(QString()); // ends the "content" start tag
    QXmlStreamWriter &objectsWriter = device ? pageWriter : writer;
    // False when the device refused a write: the export stops there.
    auto flushPage = [&]() {
        if (!device)
            return true;
        pageBuffer.flushBlock();
        return !pageBuffer.failed();
    };
    const auto writeFailed = [&]() {
        pageBuffer.finish();
        return kodReturn(32, QStringLiteral("запись в файл: %1").arg(pageBuffer.targetError()));
    };
    const int pageSize = qMax(0, converted.value(QStringLiteral("uploadPackageSize")).toInt());
    UploadRegistry registry;
    registry.keyCacheLimit = uploadKeyCacheLimit;
    uploadRegistryPeak = 0;
    // A rule's scan stands for the rows it passed only when it is the rule's
    // one query and the rule is not an up-level one (whose ids are listed).
    QHash<QString, int> queriesOfRule;
    for (const QVariant &entry : queries)
        ++queriesOfRule[entry.toMap().value(QStringLiteral("rule")).toString()];
    for (int i = 0; i < queries.size(); ++i) {
        if (systemUtils && !systemUtils->refreshWaitDialog(i, true))
            return kodReturn(33, QString());
        const QVariantMap entry = queries.at(i).toMap();
        const QString name = entry.value(QStringLiteral("rule")).toString();
        RuleExchange *rule = rules->rules.value(name);
        if (!rule && rules->autoGenerate)
            rule = generateRuleOnNameObject(name, rules.data(), virtualParts);
        if (!rule)
            return kodReturn(2, name);
        sendSignalInfoOperation(QStringLiteral("Выгрузка объекта: %1").arg(name));
        int count = 0;
        int offset = 0;
        const QString query = entry.value(QStringLiteral("query")).toString();
        // Pages follow the key of the last row read while the query allows
        // it and its rows carry "Код"; otherwise they follow by OFFSET.
        bool keyset = pageSize > 0 && !keysetPage(query, 0).isEmpty();
        const bool scan = keyset && queriesOfRule.value(name) == 1 && !rule->isUploadUpLevel
                          && !queryRow(query, 1).isEmpty();
        if (scan) {
            registry.state(rule->name).scanQuery = query;
            registry.state(rule->name).keysOnDemand = true;
        }
        qulonglong afterId = 0;
        do {
            lastRowId = 0;
            const QString page = keyset ? keysetPage(query, afterId) : query;
            const int code = uploadData(count, page, rule, rules.data(), objectsWriter, registry, params, true,
                                        keyset ? 0 : offset, pageSize, scan && keyset);
            const bool written = flushPage();
            if (code > 0)
                return code;
            if (!written)
                return writeFailed();
            uploadRegistryPeak = qMax(uploadRegistryPeak, registry.heldEntries());
            if (count > 0)
                offset += pageSize;
            if (keyset && count > 0) {
                if (lastRowId <= afterId)
                    keyset = false; // no key in the rows: go on by OFFSET
                afterId = lastRowId;
            }
            // A page of fewer rows than asked was the last: no query for an
            // empty one after it.
        } while (pageSize > 0 && count >= pageSize);
        if (systemUtils)
            systemUtils->refreshWaitDialog(i, true);
    }
    // A failed up-level pass leaves the file without objects it should
    // hold: the export fails with it (its error is recorded).
    const int upLevel = uploadUplevelObjectsData(rules.data(), objectsWriter, registry);
    // The caller's writer goes on on its device: the pages are all there.
    const bool flushed = flushPage() && pageBuffer.finish();
    if (upLevel != 0)
        return upLevel;
    if (!flushed)
        return writeFailed();
    writer.writeEndElement(); // content
    if (rules->addRulesInFile && !createXMLOnRulesExchange(writer, rules.data()))
        return 42;
    writer.writeEndElement(); // root
    sendSignalInfoOperation(QStringLiteral("XML сформирован"));
    sendSignalInfoOperation(QStringLiteral("Выгрузка завершена: %1").arg(now()));
    return 0;
}

int ExchangeData::uploadDataOnQueriesToString(const QVariantList &queries, QVariantMap params, QString &result,
                                              RulesExchange *given)
{
    initOperationExchange();
    sendSignalInfoOperation(QStringLiteral("Выгрузка запущена: %1").arg(now()));
    int failure = 0;
    QScopedPointer<RulesExchange> rules(given ? given : fillRulesExchange(params, &failure));
    if (failure)
        return failure;
    params[QStringLiteral("packageInfo")];
    const QString thrown = prepareParameters(rules.data(), params, false);
    if (!thrown.isEmpty())
        return kodReturn(38, thrown);
    const QString invalidNames = invalidNamesText(rules.data(), params);
    if (!invalidNames.isEmpty())
        return kodReturn(42, invalidNames);
    QByteArray content;
    QXmlStreamWriter writer(&content);
    writer.setCodec("UTF-8");
    writer.setAutoFormatting(true);
    if (systemUtils) {
        systemUtils->setupWaitDialogProgress(QStringLiteral("Выгрузка объектов"), queries.size() - 1);
        systemUtils->showWaitDialog(true, false);
        systemUtils->refreshWaitDialog(0, true);
    }
    UploadRegistry registry;
    for (int i = 0; i < queries.size(); ++i) {
        const QVariantMap entry = queries.at(i).toMap();
        const QString name = entry.value(QStringLiteral("rule")).toString();
        RuleExchange *rule = rules->rules.value(name);
        if (!rule && rules->autoGenerate)
            rule = generateRuleOnNameObject(name, rules.data(), false);
        if (!rule)
            return kodReturn(2, name);
        sendSignalInfoOperation(QStringLiteral("Выгрузка объекта: %1").arg(name));
        int count = 0;
        const int code = uploadData(count, entry.value(QStringLiteral("query")).toString(), rule, rules.data(), writer,
                                    registry, params, true, 0, 0);
        if (code > 0)
            return code;
        if (systemUtils)
            systemUtils->refreshWaitDialog(i, true);
    }
    if (const int upLevel = uploadUplevelObjectsData(rules.data(), writer, registry))
        return upLevel;
    sendSignalInfoOperation(QStringLiteral("Начало формирования XML"));
    if (!buildXMLString(content, rules.data(), params, result))
        return 42;
    sendSignalInfoOperation(QStringLiteral("XML сформирован"));
    sendSignalInfoOperation(QStringLiteral("Выгрузка завершена: %1").arg(now()));
    return 0;
}

// ---- export by protocol -----------------------------------------------------------------------

bool ExchangeData::readPackageInfo(qulonglong protocolId, QVariantMap &params, bool refresh, int &code)
{
    const QString text = QStringLiteral(
                             "SELECT Параметры.Наименование AS Наименование, Параметры.ЗначениеПоУмолчанию AS "
                             "ЗначениеПоУмолчанию FROM Спр.ПараметрыPackageinfo AS Параметры WHERE Параметры.Ссылка = %1 "
                             "ORDER BY Параметры.ПорядковыйНомер")
                             .arg(protocolId);
    const QueryExecutor::QueryResult result =
        queryExecutor ? queryExecutor->execQuery(text,
                                                 QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Наименование"),
                                                                                           QStringLiteral("ЗначениеПоУмолчанию")}),
                                                 false, QueryBindValueList(), QueryBindValueList(), true, false,
                                                 DBUtils::defaultConnectionName)
                      : QueryExecutor::QueryResult();
    if (!result.result) {
        code = kodReturn(1, text);
        return false;
    }
    const QVariantMap given = params.value(QStringLiteral("packageInfo")).toMap();
    QVariantMap header;
    QVariantList order;
    for (const QVariant &row : result.records) {
        if (refresh && systemUtils)
            systemUtils->refreshWaitDialog(-1, true);
        const QString name = result.getRecordValue(QStringLiteral("Наименование"), row).toString();
        QString value = result.getRecordValue(QStringLiteral("ЗначениеПоУмолчанию"), row).toString();
        if (given.contains(name))
            value = given.value(name).toString();
        header.insert(name, value);
        order.append(name);
    }
    params.insert(QStringLiteral("packageInfo"), header);
    params.insert(QStringLiteral("packageInfoList"), order);
    return true;
}

QVariantList ExchangeData::protocolQueries(RulesExchange *rules, const QVariantMap &params, bool stream)
{
    QVariantList queries;
    const QString where = params.value(QStringLiteral("whereCondition")).toString();
    for (auto it = rules->rules.cbegin(); it != rules->rules.cend(); ++it) {
        if (stream && systemUtils)
            systemUtils->refreshWaitDialog(-1, true);
        const RuleExchange *rule = it.value();
        if (!rule || !rule->isRuleUpload)
            continue;
        if (!rule->queryUpload.isEmpty()) {
            queries.append(QVariantMap{{QStringLiteral("rule"), rule->name}, {QStringLiteral("query"), rule->queryUpload}});
            continue;
        }
        const DBTablePointer table = objectTranslator ? objectTranslator->getDBTable(rule->source) : DBTablePointer();
        if (!table)
            continue;
        QString condition;
        if (table->getNameShort() == QLatin1String("location_classifiers")
            && rule->source != QStringLiteral("ПозицииКлассификаторов")) {
            condition = QStringLiteral(" WHERE %1.Классификатор.ПсевдонимПредставления='%1'").arg(rule->source);
            if (stream && unloadActualDataOnly)
                condition += QStringLiteral(" AND (%1.ПризнакАрхивнойЗаписи = false OR %1.ПризнакАрхивнойЗаписи IS NULL)")
                                 .arg(rule->source);
        }
        // The caller's condition in brackets: an OR in it would otherwise
        // take positions of other classifiers past the classifier's own.
        const QString extra =
            where.isEmpty() ? QString()
                            : QStringLiteral(" %1 (%2)").arg(condition.isEmpty() ? QStringLiteral("WHERE") : QStringLiteral("AND"), where);
        const QString query = QStringLiteral("SELECT %1.%2 FROM %3.%1 AS %1 %4 %5")
                                  .arg(rule->source, table->getListFields().join(QStringLiteral(",%1.").arg(rule->source)),
                                       table->getTypeNameFull(), condition, extra);
        queries.append(QVariantMap{{QStringLiteral("rule"), rule->name}, {QStringLiteral("query"), query}});
    }
    return queries;
}

int ExchangeData::uploadDataOnProtocolToStream(qulonglong protocolId, const QVariantMap &params, QXmlStreamWriter &writer)
{
    init();
    sendSignalInfoOperation(QStringLiteral("Формирование списка объектов для выгрузки: %1").arg(now()));
    ExchangeData *exchange = objectExchangeData ? objectExchangeData : this;
    RulesExchange *rules = exchange->getRulesExchangeOnProtocols(protocolId);
    if (!rules)
        return kodReturn(31, QString());
    return uploadDataOnProtocolToStream(rules, params, writer, false);
}

int ExchangeData::uploadDataOnProtocolToStream(RulesExchange *given, const QVariantMap &params, QXmlStreamWriter &writer,
                                               bool initCache)
{
    if (!given)
        return 0;
    QScopedPointer<RulesExchange> rules(given);
    if (initCache)
        init();
    QVariantMap working = params;
    if (rules->idProtocol != 0) {
        int code = 0;
        if (!readPackageInfo(rules->idProtocol, working, true, code))
            return code;
    }
    if (!rules->scriptUploadData.trimmed().isEmpty()) {
        QVariantMap parameters = working.value(QStringLiteral("parameters")).toMap();
        parameters.insert(QStringLiteral("addRulesInFile"), rules->addRulesInFile);
        parameters.insert(QStringLiteral("stringToBase64"), rules->stringToBase64);
        parameters.insert(QStringLiteral("notUnloadNullElements"), rules->notUnloadNullElements);
        ParametersExchange packageInfo(working.value(QStringLiteral("packageInfo")).toMap());
        ParametersExchange objectParameters(parameters);
        const QVariantMap globals{{QStringLiteral("objectDataHelper"), dataHelperModule()},
                                  {QStringLiteral("objectPackageInfo"), QVariant::fromValue(&packageInfo)},
                                  {QStringLiteral("objectParameters"), QVariant::fromValue(&objectParameters)},
                                  {QStringLiteral("fileForUpload"), params.value(QStringLiteral("nameXMLFileForUpload"))}};
        const QString thrown = zvexchangeexport::runScriptBody(rules->scriptUploadData, globals);
        if (objectParameters.abort)
            return kodReturn(32, objectParameters.textInfo);
        if (!thrown.isEmpty())
            return kodReturn(32, thrown);
        return 0;
    }
    const QVariantList queries = protocolQueries(rules.data(), working, true);
    return uploadDataOnQueriesToStream(queries, working, writer, rules.take());
}

int ExchangeData::uploadDataOnProtocolToString(qulonglong protocolId, const QVariantMap &params, QString &result)
{
    sendSignalInfoOperation(QStringLiteral("Формирование списка объектов для выгрузки: %1").arg(now()));
    ExchangeData *exchange = objectExchangeData ? objectExchangeData : this;
    QScopedPointer<RulesExchange> rules(exchange->getRulesExchangeOnProtocols(protocolId));
    if (!rules)
        return kodReturn(31, QString());
    QVariantMap working = params;
    int code = 0;
    if (!readPackageInfo(protocolId, working, false, code))
        return code;
    const QVariantList queries = protocolQueries(rules.data(), working, false);
    return uploadDataOnQueriesToString(queries, working, result, rules.take());
}
