#pragma once

#include "zvmetaquery_global.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

struct DBFieldInner;
struct DBTableInner;

// A read-only view of one table of the translator's cache. Only the alias
// is copied; every other getter reads the record when it is called. A view
// remembers the cache generation it was made in: once the cache has been
// loaded again it answers like a view without record, so it never reads a
// freed record.
class ZVMETAQUERY_EXPORT DBTable
{
public:
    // A read-only view of one field record, under the same rule.
    struct ZVMETAQUERY_EXPORT DBField
    {
        explicit DBField(const DBFieldInner *record = nullptr);

        QString getAlias() const;
        QString getTypeAlias() const;
        QString getNameBaseType() const;
        quint64 getIdLinkTable() const;
        bool isCalcField() const;

    private:
        const DBFieldInner *current() const;

        const DBFieldInner *record = nullptr;
        quint64 generation = 0;
    };

    explicit DBTable(const DBTableInner *record = nullptr);

    QString getAlias() const;
    QString getNameShort() const;
    QString getNameFull() const;
    QString getTypeNameShort() const;
    QString getTypeNameFull() const;
    QString getTypeAlias() const;
    QString getModuleName() const;
    QStringList getListFields() const;
    QList<QSharedPointer<DBTable::DBField>> getFields() const;
    QSharedPointer<DBTable::DBField> getFieldOnAlias(const QString &alias) const;
    bool containsField(const QString &alias) const;
    QStringList getParts() const;
    QStringList getVirtualParts() const;
    QString getFieldLinkVirtualPart(const QString &aliasVirtualPart) const;

    // False once the record it was made for may be gone (or when made
    // without record).
    bool isValid() const;

private:
    const DBTableInner *current() const;

    const DBTableInner *record = nullptr;
    QString alias;
    quint64 generation = 0;
};
