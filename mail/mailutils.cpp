#include "mailutils.h"

#include "basebusinesslogic.h"
#include "command.h"
#include "exchangedata.h"
#include "fieldinfo.h"
#include "objectoperationresult.h"
#include "querybindvalue.h"
#include "systemutils.h"
#include "log.h"
#include "maildaemon.h"
#include "netengine.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "smtp/smtpclient.h"
#include "zvconstants.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

MailUtils *mailUtils = nullptr;

namespace {
QString ru(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QVariant option(const char *name)
{
    return objectHelper ? objectHelper->getOptionValue(ru(name), QVariant()) : QVariant();
}

QPointer<ObjectDataUnit> journalUnit(const char *alias, const ObjectHelper::ObjectInfo &unique)
{
    if (!objectHelper || !objectDataHelper)
        return nullptr;
    const ObjectHelper::ObjectInfo object =
        objectHelper->getObjectByAlias(ru(alias), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                       ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    if (object.objectPurpose.isEmpty())
        return nullptr;
    QPointer<ObjectDataUnit> unit =
        objectDataHelper->getContentDataUnit(object, ObjectHelper::ObjectInfo(), unique);
    if (unit && !unit->isRefreshed())
        unit->refresh(false);
    return unit;
}
} // namespace

void MailUtils::init()
{
    createExchangeData();
    addModulesToScriptHelper();
    addDictObjectDataUnits();
}

void MailUtils::addModulesToScriptHelper()
{
    if (scriptHelper)
        scriptHelper->registerModule(QStringLiteral("mailUtils"), new MailUtilsScriptHelperModule(nullptr));
}

void MailUtils::addDictObjectDataUnits()
{
    mailInboxDictObjectDataUnit = journalUnit("ЖурналВходящихСообщений", ObjectHelper::ObjectInfo());
    mailOutboxDictObjectDataUnit = journalUnit("ЖурналИсходящихСообщений", ObjectHelper::ObjectInfo());
    mailOutboxDictObjectDataUnitForTimer =
        journalUnit("ЖурналИсходящихСообщений", ObjectHelper::ObjectInfo(QStringLiteral("forTimer")));
}

QPointer<ObjectDataUnit> MailUtils::getMailInboxDictObjectDataUnit()
{
    if (!mailInboxDictObjectDataUnit)
        addDictObjectDataUnits();
    return mailInboxDictObjectDataUnit;
}

QPointer<ObjectDataUnit> MailUtils::getMailOutboxDictObjectDataUnit()
{
    if (!mailOutboxDictObjectDataUnit)
        addDictObjectDataUnits();
    return mailOutboxDictObjectDataUnit;
}

QPointer<ObjectDataUnit> MailUtils::getMailOutboxDictObjectDataUnitForTimer()
{
    if (!mailOutboxDictObjectDataUnitForTimer)
        addDictObjectDataUnits();
    return mailOutboxDictObjectDataUnitForTimer;
}

// ---- journal operations ----------------------------------------------------------

namespace {

// The rows are written through the journal's business logic, so that its
// scripts and subscriptions run as for any other record.
ObjectOperationResult insertRow(ObjectDataUnit *unit, quint64 &id, const QList<FieldInfo> &fields)
{
    return BaseBusinessLogic::insertObject(unit, id, fields);
}

ObjectOperationResult updateRow(ObjectDataUnit *unit, quint64 id, const QList<FieldInfo> &fields)
{
    return BaseBusinessLogic::updateObject(unit, id, fields);
}

bool succeeded(const ObjectOperationResult &result)
{
    if (result.result == QLatin1String("SUCCESS"))
        return true;
    if (!result.errorMessage.isEmpty() && systemUtils)
        systemUtils->showErrorMessage(result.errorMessage, QString(), result.detailErrorMessage, QString(), 0, 3);
    return false;
}

QVariantMap attributesOf(const QVariant &value)
{
    if (value.type() == QVariant::Map)
        return value.toMap();
    if (value.type() == QVariant::Hash) {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    if (value.canConvert<QString>() && systemUtils)
        return systemUtils->variantMapFromJson(value.toString());
    return QVariantMap();
}

// "journal.field = :bN" conditions with the values bound, never pasted in.
void addCondition(const QString &journal, const char *field, const QVariant &value, QStringList &conditions,
                  QueryBindValueList &binds)
{
    const QString name = QStringLiteral("b%1").arg(binds.size());
    conditions.append(QStringLiteral("%1.%2 = :%3").arg(journal, ru(field), name));
    binds.append(QueryBindValue(name, value.toString()));
}

const char *const inboxAlias = "ЖурналВходящихСообщений";
const char *const outboxAlias = "ЖурналИсходящихСообщений";

} // namespace

bool MailUtils::putMessageToMailInbox(const QVariantMap &message)
{
    return putMessage(mailInboxDictObjectDataUnit, message, false);
}

bool MailUtils::putMessageToMailOutbox(const QVariantMap &message)
{
    return putMessage(mailOutboxDictObjectDataUnit, message, true);
}

bool MailUtils::putMessage(ObjectDataUnit *unit, const QVariantMap &message, bool outbox)
{
    const QString journal = ru(outbox ? outboxAlias : inboxAlias);
    if (!unit || !objectDataHelper) {
        // Reported, not taken for success: the message would be lost.
        ZV_LOG(Log::ErrorMessages) << "MailUtils::No journal" << journal;
        return false;
    }
    const QVariantMap attributes = attributesOf(message.value(ru("Атрибуты")));
    const bool update = attributes.value(ru("ПризнакОбновления")).toBool();
    if (update) {
        QStringList conditions;
        QueryBindValueList binds;
        addCondition(journal, "Отправитель", message.value(ru("Отправитель")), conditions, binds);
        addCondition(journal, "НаименованиеСообщения", message.value(ru("НаименованиеСообщения")), conditions, binds);
        addCondition(journal, "НаименованиеТаблицыДокумента", message.value(ru("НаименованиеТаблицыДокумента")),
                     conditions, binds);
        unit->refresh(conditions, binds, QStringList(), QStringList(), QStringList(), true);
    } else if (outbox) {
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), false);
        unit->setDataItemsCount(1, true);
    }
    QList<FieldInfo> fields = unit->getObjectFields(false);
    for (const char *name : {"УУИДСообщения", "НаименованиеСообщения", "НаименованиеТаблицыДокумента",
                             "ДанныеСообщения", "Отправитель", "СетевойAдресОтправителя", "Получатель",
                             "СетевойAдресПолучателя"})
        ObjectDataUnit::setObjectFieldValue(fields, ru(name), message.value(ru(name)));
    ObjectDataUnit::setObjectFieldValue(fields, ru("ВремяНачалаОбработки"), QDateTime::currentDateTime());
    if (outbox)
        ObjectDataUnit::setObjectFieldValue(
            fields, ru("КрайнийСрокЗавершенияОбработки"),
            QDateTime::currentDateTime().addSecs(message.value(ru("МаксимальнаяДлительностьОбработки")).toInt()));
    ObjectDataUnit::setObjectFieldValue(fields, ru("ВремяЗавершенияОбработки"), QDateTime());
    ObjectDataUnit::setObjectFieldValue(fields, ru(outbox ? "ПризнакДоставки" : "ПризнакПолучения"), false);
    ObjectDataUnit::setObjectFieldValue(fields, ru("ПризнакЗавершенияОбработки"), false);
    ObjectDataUnit::setObjectFieldValue(fields, ru("Версия"), QDateTime::currentDateTime());
    QVariant attributesValue = message.value(ru("Атрибуты"));
    if (attributesValue.type() == QVariant::Map || attributesValue.type() == QVariant::Hash)
        attributesValue = systemUtils ? systemUtils->variantMapToJson(attributes, true) : QString();
    ObjectDataUnit::setObjectFieldValue(fields, ru("Атрибуты"), attributesValue);

    if (update && unit->getDataItemsCount() > 0) {
        const quint64 id = unit->getObjectFieldValue(ru("Код"), 0).toULongLong();
        return succeeded(updateRow(unit, id, fields));
    }
    quint64 id = 0;
    return succeeded(insertRow(unit, id, fields));
}

bool MailUtils::haveMessageInMailInbox(const QVariantMap &message)
{
    ObjectDataUnit *unit = mailInboxDictObjectDataUnit;
    if (!unit)
        return false;
    const QString journal = ru(inboxAlias);
    QStringList conditions;
    QueryBindValueList binds;
    addCondition(journal, "УУИДСообщения", message.value(ru("УУИДСообщения")), conditions, binds);
    addCondition(journal, "НаименованиеСообщения", message.value(ru("НаименованиеСообщения")), conditions, binds);
    addCondition(journal, "НаименованиеТаблицыДокумента", message.value(ru("НаименованиеТаблицыДокумента")),
                 conditions, binds);
    unit->refresh(conditions, binds, QStringList(), QStringList(), QStringList(), true);
    return unit->getDataItemsCount() > 0;
}

bool MailUtils::setMailInboxMessageAttributes(const QVariantMap &attributes)
{
    return setMessageAttributes(mailInboxDictObjectDataUnit, attributes, inboxAlias);
}

bool MailUtils::setMailOutboxMessageAttributes(const QVariantMap &attributes)
{
    return setMessageAttributes(mailOutboxDictObjectDataUnit, attributes, outboxAlias);
}

bool MailUtils::setMessageAttributes(ObjectDataUnit *unit, const QVariantMap &attributes, const char *journalAlias)
{
    const QString journal = ru(journalAlias);
    if (!unit || !objectDataHelper) {
        ZV_LOG(Log::ErrorMessages) << "MailUtils::No journal" << journal;
        return false;
    }
    QStringList conditions;
    QueryBindValueList binds;
    addCondition(journal, "УУИДСообщения", attributes.value(ru("УУИДСообщения")), conditions, binds);
    addCondition(journal, "НаименованиеСообщения", attributes.value(ru("НаименованиеСообщения")), conditions, binds);
    addCondition(journal, "НаименованиеТаблицыДокумента", attributes.value(ru("НаименованиеТаблицыДокумента")),
                 conditions, binds);
    conditions.append(QStringLiteral("%1.%2 != TRUE").arg(journal, ru("ПризнакЗавершенияОбработки")));
    unit->refresh(conditions, binds, QStringList(), QStringList(), QStringList(), true);
    if (unit->getDataItemsCount() == 0)
        return true; // no open row: nothing to change
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it) {
        QVariant value = it.value();
        if (value.type() == QVariant::Map && systemUtils)
            value = systemUtils->variantMapToJson(value.toMap(), true);
        unit->setObjectFieldValue(it.key(), value, 0, false);
    }
    const QList<FieldInfo> fields = unit->getObjectFieldsWithValues(0);
    const quint64 id = unit->getObjectDataItem(0, 100).getId();
    return succeeded(updateRow(unit, id, fields));
}

bool MailUtils::sendEMail(const QVariantMap &params)
{
    QVariantMap logged = params;
    logged.remove(QStringLiteral("password"));
    ZV_LOG(Log::Net) << "MailUtils::Send email" << logged;

    MimeMessage message(true);
    EmailAddress sender(params.value(QStringLiteral("sender")).toString(),
                        params.value(QStringLiteral("senderName")).toString());
    EmailAddress receiver(params.value(QStringLiteral("receiver")).toString(),
                          params.value(QStringLiteral("receiverName")).toString());
    message.setSender(&sender);
    message.addRecipient(&receiver);
    message.setSubject(params.value(QStringLiteral("subject")).toString());
    MimeText text;
    text.setText(params.value(QStringLiteral("text")).toString());
    message.addPart(&text);
    // A header value that could add headers or recipients stops the mail
    // before any connection is made.
    const QString headerError = message.headerError();
    if (!headerError.isEmpty()) {
        ZV_LOG(Log::NetError) << "MailUtils::Email refused:" << headerError;
        return false;
    }

    const bool useTls = params.contains(QStringLiteral("useTls")) ? params.value(QStringLiteral("useTls")).toBool()
                                                                  : true;
    const bool useSsl = !useTls && params.value(QStringLiteral("useSsl")).toBool();
    const SmtpClient::ConnectionType type =
        useTls ? SmtpClient::TlsConnection : useSsl ? SmtpClient::SslConnection : SmtpClient::TcpConnection;
    SmtpClient client(params.value(QStringLiteral("smtpServer")).toString(),
                      params.value(QStringLiteral("smtpPort")).toInt(), type);
    if (!client.connectToHost())
        return false;
    const QString user = params.value(QStringLiteral("userName")).toString();
    const QString password = params.value(QStringLiteral("password")).toString();
    client.setUser(user);
    client.setPassword(password);
    if (!user.isEmpty() && !password.isEmpty() && !client.login()) {
        client.quit();
        return false;
    }
    const bool sent = client.sendMail(message);
    client.quit();
    return sent;
}

QVariantMap MailUtils::daemonClientOptions()
{
    QVariantMap map;
    map.insert(ru(zv::netEngineClientName), option("ИмяКлиентаПочтовогоДемона").toString());
    map.insert(ru(zv::netEngineServerName), option("ИмяСервераПочтовогоДемона").toString());
    QString address = option("АдресСервераПочтовогоДемона").toString();
    if (address.isEmpty())
        address = globalProjectSettings.getDbHostName();
    map.insert(ru(zv::netEngineServerAddress), address);
    // The daemon's own reading of its port: 3100 when empty or no port.
    map.insert(ru(zv::netEngineServerPort), MailDaemon::optionPort());
    map.insert(ru(zv::netEngineAttempts), -1);
    if (option("ИспользоватьSSL").toBool())
        map.insert(ru(zv::netEngineUseSsl), true);
    return map;
}

namespace {
// Waits, processing events, until the engine's client is connected or more
// than maxTimeout whole seconds have passed.
bool waitForLink(NetEngine &engine, const QElapsedTimer &start, int maxTimeout)
{
    // On the monotonic clock: a wall clock set back meanwhile would stretch
    // the wait by its step.
    while (!engine.haveConnection()) {
        if (start.elapsed() / 1000 > maxTimeout)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void endCheck(NetEngine *engine)
{
    engine->exit();
    engine->destroy();
    delete engine;
}
} // namespace

namespace {
// A client engine to the daemon, started; the check owns it.
NetEngine *startCheck(const char *what, QElapsedTimer *start)
{
    auto *engine = new NetEngine(0);
    const QVariantMap map = MailUtils::daemonClientOptions();
    start->start();
    ZV_LOG(Log::Net) << what << map.value(ru(zv::netEngineServerAddress)) << ":"
                     << map.value(ru(zv::netEngineServerPort)) << "at" << QDateTime::currentDateTime();
    engine->init(map);
    return engine;
}
} // namespace

bool MailUtils::checkConnectWithMailDaemon(int maxTimeout)
{
    QElapsedTimer start;
    NetEngine *engine = startCheck("MailUtils::Check link with mailDaemon on", &start);
    const bool linked = waitForLink(*engine, start, maxTimeout);
    if (!linked)
        ZV_LOG(Log::NetError) << "MailUtils::No link with mailDaemon";
    endCheck(engine);
    return linked;
}

QString MailUtils::checkMailDaemonStatus(int maxTimeout)
{
    QElapsedTimer start;
    NetEngine *engine = startCheck("MailUtils::Check mailDaemon status on", &start);
    QString result = QStringLiteral("sDF");
    if (!waitForLink(*engine, start, maxTimeout)) {
        ZV_LOG(Log::NetError) << "MailUtils::mailDaemon down";
        result = QStringLiteral("sDD");
    } else {
        const Command request(engine->getNetClientName(), engine->getNetServerName(), QStringLiteral("0"),
                              QStringLiteral("MSG"), QStringLiteral("cCDS"));
        Command answer(engine->getNetServerName(), engine->getNetClientName(), QStringLiteral("0"),
                       QStringLiteral("MSG"), QStringLiteral("cCDS"));
        if (engine->sendCommandAndWaitCommand(request, answer, 60))
            result = answer.GetArgument(QStringLiteral("pDS")).toString();
        else
            result = QStringLiteral("sDD");
    }
    endCheck(engine);
    return result;
}

// ---- script module -------------------------------------------------------------

MailUtilsScriptHelperModule::MailUtilsScriptHelperModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MailUtilsScriptHelperModule"));
}

bool MailUtilsScriptHelperModule::putMessageToMailInbox(QVariantMap messageAttributes)
{
    return mailUtils && mailUtils->putMessageToMailInbox(messageAttributes);
}

bool MailUtilsScriptHelperModule::putMessageToMailOutbox(QVariantMap messageAttributes)
{
    return mailUtils && mailUtils->putMessageToMailOutbox(messageAttributes);
}

bool MailUtilsScriptHelperModule::checkConnectWithMailDaemon(int maxTimeout)
{
    return mailUtils && mailUtils->checkConnectWithMailDaemon(maxTimeout);
}

QString MailUtilsScriptHelperModule::checkMailDaemonStatus(int maxTimeout)
{
    return mailUtils ? mailUtils->checkMailDaemonStatus(maxTimeout) : QStringLiteral("sDD");
}

bool MailUtilsScriptHelperModule::sendMessage(QString, QString, QString, QString)
{
    return true;
}

bool MailUtilsScriptHelperModule::sendEMail(QVariantMap params)
{
    return mailUtils && mailUtils->sendEMail(params);
}
