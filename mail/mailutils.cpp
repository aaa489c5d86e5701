#include "mailutils.h"

#include "command.h"
#include "log.h"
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
    int port = option("ПортСервераПочтовогоДемона").toInt();
    map.insert(ru(zv::netEngineServerPort), port == 0 ? 3100 : port);
    map.insert(ru(zv::netEngineAttempts), -1);
    if (option("ИспользоватьSSL").toBool())
        map.insert(ru(zv::netEngineUseSsl), true);
    return map;
}

namespace {
// Waits, processing events, until the engine's client is connected or more
// than maxTimeout whole seconds have passed.
bool waitForLink(NetEngine &engine, const QDateTime &start, int maxTimeout)
{
    while (!engine.haveConnection()) {
        if (start.secsTo(QDateTime::currentDateTime()) > maxTimeout)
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

bool MailUtils::checkConnectWithMailDaemon(int maxTimeout)
{
    auto *engine = new NetEngine(0);
    const QVariantMap map = daemonClientOptions();
    const QDateTime start = QDateTime::currentDateTime();
    ZV_LOG(Log::Net) << "MailUtils::Check link with mailDaemon on" << map.value(ru(zv::netEngineServerAddress))
                     << ":" << map.value(ru(zv::netEngineServerPort)) << "at" << start;
    engine->init(map);
    const bool linked = waitForLink(*engine, start, maxTimeout);
    if (!linked)
        ZV_LOG(Log::NetError) << "MailUtils::No link with mailDaemon";
    endCheck(engine);
    return linked;
}

QString MailUtils::checkMailDaemonStatus(int maxTimeout)
{
    auto *engine = new NetEngine(0);
    const QVariantMap map = daemonClientOptions();
    const QDateTime start = QDateTime::currentDateTime();
    ZV_LOG(Log::Net) << "MailUtils::Check mailDaemon status on" << map.value(ru(zv::netEngineServerAddress))
                     << ":" << map.value(ru(zv::netEngineServerPort)) << "at" << start;
    engine->init(map);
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
