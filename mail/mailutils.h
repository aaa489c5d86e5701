#pragma once

#include "zvmail_global.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class ObjectDataUnit;

// The mail helper of the platform (global mailUtils): the inbox and outbox
// journals, sending e-mail over SMTP, and the checks of the mail daemon.
class ZVMAIL_EXPORT MailUtils
{
public:
    MailUtils() = default;
    MailUtils(const MailUtils &) = default;
    MailUtils &operator=(const MailUtils &) = default;
    ~MailUtils() = default;

    void init();
    void addModulesToScriptHelper();
    void addDictObjectDataUnits();

    QPointer<ObjectDataUnit> getMailInboxDictObjectDataUnit();
    QPointer<ObjectDataUnit> getMailOutboxDictObjectDataUnit();
    QPointer<ObjectDataUnit> getMailOutboxDictObjectDataUnitForTimer();

    // Journal operations. A project without the journal answers false
    // (put, set) or false (have) with a log line.
    bool putMessageToMailInbox(const QVariantMap &message);
    bool putMessageToMailOutbox(const QVariantMap &message);
    bool haveMessageInMailInbox(const QVariantMap &message);
    bool setMailInboxMessageAttributes(const QVariantMap &attributes);
    bool setMailOutboxMessageAttributes(const QVariantMap &attributes);

    // One plain-text mail to one recipient; false on any failure. Header
    // values with line breaks are refused. The password is never logged.
    bool sendEMail(const QVariantMap &params);
    bool checkConnectWithMailDaemon(int maxTimeout);
    QString checkMailDaemonStatus(int maxTimeout);

    // The engine options of the daemon checks, from the project options.
    static QVariantMap daemonClientOptions();

private:
    bool putMessage(ObjectDataUnit *unit, const QVariantMap &message, bool outbox);
    bool setMessageAttributes(ObjectDataUnit *unit, const QVariantMap &attributes, const char *journal);

    QPointer<ObjectDataUnit> mailInboxDictObjectDataUnit;
    QPointer<ObjectDataUnit> mailOutboxDictObjectDataUnit;
    QPointer<ObjectDataUnit> mailOutboxDictObjectDataUnitForTimer;
};

ZVMAIL_EXPORT extern MailUtils *mailUtils;

// The script module "mailUtils": forwards to the global mailUtils.
class ZVMAIL_EXPORT MailUtilsScriptHelperModule : public QObject
{
    Q_OBJECT

public:
    explicit MailUtilsScriptHelperModule(QObject *parent = nullptr);

public slots:
    bool putMessageToMailInbox(QVariantMap messageAttributes);
    bool putMessageToMailOutbox(QVariantMap messageAttributes);
    bool checkConnectWithMailDaemon(int maxTimeout = 5);
    QString checkMailDaemonStatus(int maxTimeout = 5);
    bool sendMessage(QString messageSubject, QString messageBody, QString messageFrom, QString messageTo);
    bool sendEMail(QVariantMap params);
};
