/*
 * Answers questions about cached tables and fields through views that hold a plain record pointer
 * and the cache generation noted at construction. A getter that needs the record takes the read
 * lock, asks current() for the pointer and copies the value out before the lock is released. When
 * the generation has moved on, current() gives null and the getter returns an empty value, zero or
 * false. The table's alias is the exception, since it is copied at construction.
 */
#include "dbtable.h"

#include "translator.h"
#include "translator_p.h"
#include "translatorcache.h"

#include <QReadLocker>

using translatorinternal::engineLock;

// Every getter reads under the engine's read lock, so a load on another
// thread cannot free the record between the generation test and the read.

DBTable::DBField::DBField(const DBFieldInner *_record)
    : record(_record), generation(_record ? Translator::cacheGeneration() : 0)
{
}

// Takes no lock, so the caller must already hold it and keep it while using the pointer. A view
// made in generation 4 gets null in generation 5, without the old record being touched.
const DBFieldInner *DBTable::DBField::current() const
{
    return record && generation == Translator::cacheGeneration() ? record : nullptr;
}

QString DBTable::DBField::getAlias() const
{
    // The lock must come before current() and lasts until the return value is built, so the string
    // is copied while the record still exists.
    QReadLocker locker(&engineLock());
    const DBFieldInner *f = current();
    return f ? f->alias : QString();
}

QString DBTable::DBField::getTypeAlias() const
{
    QReadLocker locker(&engineLock());
    const DBFieldInner *f = current();
    return f ? f->type.alias : QString();
}

QString DBTable::DBField::getNameBaseType() const
{
    QReadLocker locker(&engineLock());
    const DBFieldInner *f = current();
    return f ? QString::fromUtf8(f->type.nameBaseType) : QString();
}

quint64 DBTable::DBField::getIdLinkTable() const
{
    QReadLocker locker(&engineLock());
    const DBFieldInner *f = current();
    return f ? f->type.idLinkTable : 0;
}

bool DBTable::DBField::isCalcField() const
{
    QReadLocker locker(&engineLock());
    const DBFieldInner *f = current();
    return f && f->calcField;
}

// Reads the record without locking, so the caller must keep a cache load out until construction
// ends.
DBTable::DBTable(const DBTableInner *_record)
    : record(_record), alias(_record ? _record->alias : QString()),
      generation(_record ? Translator::cacheGeneration() : 0)
{
}

const DBTableInner *DBTable::current() const
{
    return record && generation == Translator::cacheGeneration() ? record : nullptr;
}

// True describes only the moment of the call: a load may follow once the lock is released, which
// is why the getters test again for themselves.
bool DBTable::isValid() const
{
    QReadLocker locker(&engineLock());
    return current() != nullptr;
}

// Needs no lock and still answers after a reload, so a non-empty alias does not prove that the
// view is valid.
QString DBTable::getAlias() const
{
    return alias;
}

QString DBTable::getNameShort() const
{
    QReadLocker locker(&engineLock());
    const DBTableInner *t = current();
    return t ? t->nameShort : QString();
}

QString DBTable::getNameFull() const
{
    QReadLocker locker(&engineLock());
    const DBTableInner *t = current();
    return t ? t->nameFull : QString();
}

QString DBTable::getTypeNameShort() const
{
    QReadLocker locker(&engineLock());
    const DBTableInner *t = current();
    return t ? t->typeNameShort : QString();
}

QString DBTable::getTypeNameFull() const
{
    QReadLocker locker(&engineLock());
    const DBTableInner *t = current();
    return t ? t->typeNameFull : QString();
}

QString DBTable::getTypeAlias() const
{
    QReadLocker locker(&engineLock());
    const DBTableInner *t = current();
    return t ? t->aliasType : QString();
}

QString DBTable::getModuleName() const
{
    QReadLocker locker(&engineLock());
    const DBTableInner *t = current();
    return t ? t->moduleName : QString();
}

QStringList DBTable::getListFields() const
{
    QReadLocker locker(&engineLock());
    QStringList aliases;
    if (const DBTableInner *t = current())
        for (const DBFieldInner &f : t->fields)
            aliases.append(f.alias);
    return aliases;
}

QList<QSharedPointer<DBTable::DBField>> DBTable::getFields() const
{
    QReadLocker locker(&engineLock());
    QList<QSharedPointer<DBField>> views;
    // The loop variable must stay a reference: each view keeps the address of the element inside
    // the record, and a copy would be gone after its turn.
    if (const DBTableInner *t = current())
        for (const DBFieldInner &f : t->fields)
            views.append(QSharedPointer<DBField>(new DBField(&f)));
    return views;
}

QSharedPointer<DBTable::DBField> DBTable::getFieldOnAlias(const QString &fieldAlias) const
{
    QReadLocker locker(&engineLock());
    const DBTableInner *t = current();
    const DBFieldInner *f = t ? t->findField(fieldAlias) : nullptr;
    // An unknown alias and an outdated view both give a null pointer, so callers must test it
    // before use.
    return f ? QSharedPointer<DBField>(new DBField(f)) : QSharedPointer<DBField>();
}

bool DBTable::containsField(const QString &fieldAlias) const
{
    QReadLocker locker(&engineLock());
    const DBTableInner *t = current();
    return t && t->findField(fieldAlias);
}

QStringList DBTable::getParts() const
{
    QReadLocker locker(&engineLock());
    const DBTableInner *t = current();
    return t ? t->parts : QStringList();
}

QStringList DBTable::getVirtualParts() const
{
    QReadLocker locker(&engineLock());
    const DBTableInner *t = current();
    return t ? t->partsVirt.keys() : QStringList();
}

QString DBTable::getFieldLinkVirtualPart(const QString &aliasVirtualPart) const
{
    QReadLocker locker(&engineLock());
    const DBTableInner *t = current();
    // An unknown part also gives an empty string, the same answer as an outdated view.
    return t ? t->partsVirt.value(aliasVirtualPart) : QString();
}
