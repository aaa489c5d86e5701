#pragma once

#include "zvmetatemplate_global.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "objectdataunit.h"

// Finds the text of a form template: a file in the "templates" directory of
// the application storage, then of the platform storage, or a row of the
// templates dictionary "Шаблоны". Keeps no cache.
class ZVMETATEMPLATE_EXPORT ObjectTemplateHelper : public QObject
{
    Q_OBJECT

public:
    explicit ObjectTemplateHelper(QObject *parent = nullptr);

    void preInit();
    void addModulesToScriptHelper();
    void setUseScriptsFromFiles(bool value);
    bool useScriptsFromFiles() const;

    QString generateTemplateFilePath(unsigned int kind, const QString &templateName, const QVariant &params);
    QString getTemplateFileNameOrTemplateDataFromDb(QByteArray &data, const QString &templateName,
                                                    const QVariant &params, QPointer<ObjectDataUnit> dataUnit);
    QString getGeneralTemplateFileNameOrTemplateDataFromDb(QByteArray &data, const QString &templateName,
                                                           const QVariant &params, QPointer<ObjectDataUnit> dataUnit);
    QString getTemplateDataFromDb(QByteArray &data, const QString &templateName, const QVariant &params,
                                  QPointer<ObjectDataUnit> dataUnit);
    void fillTemplateData(QByteArray &data, QString &firstResult, QString &secondResult, const QString &firstName,
                          const QString &secondName, const QVariant &params, QPointer<ObjectDataUnit> dataUnit);

private:
    ObjectDataUnit *templatesDataUnit(QPointer<ObjectDataUnit> dataUnit);
    bool queryDictionary(ObjectDataUnit *unit, const QString &key, const QString &sortField, bool &found);

    bool useScriptsFromFilesSwitch = false;
};

// The class of the global instance; lookups always run locally.
class ZVMETATEMPLATE_EXPORT ObjectTemplateHelperProxy : public ObjectTemplateHelper
{
    Q_OBJECT

public:
    explicit ObjectTemplateHelperProxy(QObject *parent = nullptr);
};

// The "objectTemplateHelper" script module; it offers no operation.
class ZVMETATEMPLATE_EXPORT ObjectTemplateHelperScriptHelperModule : public QObject
{
    Q_OBJECT

public:
    explicit ObjectTemplateHelperScriptHelperModule(QObject *parent = nullptr);
};

ZVMETATEMPLATE_EXPORT extern ObjectTemplateHelper *objectTemplateHelper;
ZVMETATEMPLATE_EXPORT void createObjectTemplateHelper();
