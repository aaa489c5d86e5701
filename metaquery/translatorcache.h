/*
 * Declares the value records that hold the translator's metadata in memory. A table owns a vector
 * of fields and each field embeds its type by value, so copying a table carries its whole
 * description with it. The members are public and can be assigned directly; the setters for the id
 * and uuid columns also adjust the matching field, which a direct assignment would miss.
 */
#pragma once

#include "zvmetaquery_global.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

namespace metacachestore {
// Forward declarations are enough here, since the records take the reader and writer only by
// reference; code that calls their methods needs the full definitions.
class Reader;
class Writer;
}

// Records of the translator's metadata cache: the metabase tables, their
// fields and the field types, as the meta-query engine reads them.

struct ZVMETAQUERY_EXPORT FieldTypeInner
{
    quint64 idType = 0;
    QString alias;
    QByteArray nameBaseType;
    quint64 idLinkTable = 0;
    // Stays 0 in fields built by the DBFieldInner value constructor or addField; the map and
    // stored forms carry other values.
    qint32 typeOrder = 0;

    FieldTypeInner() = default;
    FieldTypeInner(quint64 idType, const QString &alias, const QByteArray &nameBaseType,
                   quint64 idLinkTable, qint32 typeOrder);
    // Explicit, so that a map is not silently turned into a record where one is expected.
    explicit FieldTypeInner(const QVariantMap &map);
    QVariantMap toMap() const;
    // The compact stored form (translatorcache.cpp).
    void write(metacachestore::Writer &writer) const;
    void read(metacachestore::Reader &reader);
};

struct ZVMETAQUERY_EXPORT DBFieldInner
{
    QString alias;
    QString nameShort;
    QString formula;
    QString formulaView;
    FieldTypeInner type;
    bool calcField = false;
    QString properties;
    bool isTemporary = false;

    DBFieldInner() = default;
    DBFieldInner(const QString &alias, const QString &nameShort, quint64 idType,
                 const QString &typeAlias, const QByteArray &nameBaseType, quint64 idLinkTable,
                 bool calcField = false, const QString &formula = QString(),
                 const QString &formulaView = QString(), const QString &properties = QString());
    explicit DBFieldInner(const QVariantMap &map);
    QVariantMap toMap() const;
    void write(metacachestore::Writer &writer) const;
    void read(metacachestore::Reader &reader);
};

struct ZVMETAQUERY_EXPORT DBTableInner
{
    quint64 id = 0;
    QString nameShort;
    QString nameFull;
    QString alias;
    QByteArray nameEntity;
    QString nameSchema;
    QString typeNameShort;
    QString typeNameFull;
    QString aliasFieldView;
    // This default and the next match the column names addStandardFields uses, so a table with
    // ordinary columns needs no setter call.
    QString idField = QStringLiteral("id");
    QString uuidField = QStringLiteral("uuid");
    QString aliasType;
    quint64 idType = 0;
    QString moduleName;
    // Order counts and aliases may repeat: findField takes the first match.
    QVector<DBFieldInner> fields;
    QStringList parts;
    QHash<QString, QString> partsVirt;
    // The value constructor sets this from isMeta, but the stored form keeps the two flags
    // separately.
    bool readField = false;
    quint64 idDictClassif = 0;
    bool isMeta = false;

    DBTableInner() = default;
    DBTableInner(quint64 id, const QString &alias, const QString &nameShort,
                 const QString &nameFull, const QByteArray &nameEntity,
                 const QString &nameSchema, const QString &typeNameShort,
                 const QString &typeNameFull, const QString &aliasType,
                 const QString &moduleName, quint64 idType, quint64 idDictClassif, bool isMeta);
    explicit DBTableInner(const QVariantMap &map);
    QVariantMap toMap() const;
    // All but the fields, which the stored form keeps in a table of its own.
    void write(metacachestore::Writer &writer) const;
    // False when the reader broke on the way.
    bool read(metacachestore::Reader &reader);

    void addField(const QString &alias, const QString &nameShort, quint64 idType,
                  const QString &typeAlias, const QByteArray &nameBaseType, quint64 idLinkTable,
                  bool calcField = false, const QString &formula = QString(),
                  const QString &formulaView = QString(), const QString &properties = QString());
    // Returns null when no field has the alias, so check the result before use.
    const DBFieldInner *findField(const QString &alias) const;
    DBFieldInner *findField(const QString &alias);
    void setIdField(const QString &column);
    void setUuidField(const QString &column);
    void setAliasFieldView(const QString &alias) { aliasFieldView = alias; }
    // Appends the id and uuid fields every registered table answers to.
    void addStandardFields();
};
