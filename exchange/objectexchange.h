#pragma once

#include "zvexchange_global.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// One exchanged record as scripts see it ("objectExchange"): its
// properties, record parts (table parts and virtual parts), id and an abort
// flag. The export makes one per exported row, the readers of exchange
// files one per object read.
class ZVEXCHANGE_EXPORT ObjectExchange : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool abort MEMBER abort)
    Q_PROPERTY(qulonglong id MEMBER id)

public:
    struct ZVEXCHANGE_EXPORT Property
    {
        Property(const QString &name, int objectIndex);
        Property(const QString &name, const QString &value);
        Property(const QString &name, const QString &value, const QString &entity);

        QString name;
        QString value;
        QString ruleSync;
        QString type;
        QString entity;
        QString field;
        qulonglong linkId = 0;
        QString linkKey;
        int objectIndex = -1;
        bool base64 = false;
        bool isLink = false;
        bool hasType = false;
        bool isFile = false;
        QMap<QString, QString> keyValues;
        QMap<QString, QString> attributes;
        QString kind;
        QString owner;
        // The element a version 2.1 file holds the property in: the field
        // rule's tag where it has one (its name may hold blanks, which no
        // XML name does), else the name.
        QString tag;
        const QString &elementName() const { return tag.isEmpty() ? name : tag; }
    };

    explicit ObjectExchange(const QString &name);
    explicit ObjectExchange(qulonglong id);
    // Copies the id, the abort flag, the entity name and the properties.
    ObjectExchange(const ObjectExchange &other);
    // Copies the id, the abort flag and the properties only.
    ObjectExchange &operator=(const ObjectExchange &other);
    ~ObjectExchange() override;

    // The values of the named properties, one entry per name (empty when
    // there is none).
    QStringList getValueProperties(const QStringList &names) const;

    qulonglong id = 0;
    bool abort = false;
    QList<Property> properties;
    QMap<QString, QList<QList<Property>>> recordParts;
    QMap<QString, QString> recordPartTags;
    QString keyValue;
    QString entityName;
    QString linkPropertyName;

public slots:
    QVariant getProperty(QString _name);
    QString dateTimeFormat(QVariant _date, QString _formatIn, QString _formatOut);
    QString dateFormat(QVariant _date, QString _formatIn, QString _formatOut);
    void setProperty(QString name, QString value);
    void addProperty(QString name, QString value);
    void setPropertyAttribute(QString _propertyName, QString _attributeName, QString _attributeValue);
    void addRecordPart(QString name, QVariantMap record);
    void addRecordPartType(QString name, QVariantMap record, QVariantList recordTypes);
    QVariantMap getRecordPart(QString name, int row);
    int getRecordPartRows(QString _partName);
    void setRecordPartPropertyAttribute(QString _partName, int _row, QString _propertyName, QString _attributeName,
                                        QString _attributeValue);

private:
    Property *findProperty(const QString &name);
};

// The parameters of a whole exchange as scripts see them
// ("objectParameters"): read and change them, or report a failure.
class ZVEXCHANGE_EXPORT ParametersExchange : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool abort MEMBER abort)
    Q_PROPERTY(QString textInfo MEMBER textInfo)

public:
    explicit ParametersExchange(const QVariantMap &params);
    ParametersExchange(const ParametersExchange &other);
    ParametersExchange &operator=(const ParametersExchange &other);

    QVariantMap params;
    bool abort = false;
    QString textInfo;

public slots:
    QVariant getParam(QString name);
    void setParam(QString name, QVariant value);
    void addParam(QString name, QVariant value);
};

Q_DECLARE_METATYPE(ObjectExchange *)
Q_DECLARE_METATYPE(ParametersExchange *)
