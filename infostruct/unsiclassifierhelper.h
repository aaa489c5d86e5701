#pragma once

#include "zvinfostruct_global.h"

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

using ClassifierIdHash = QHash<QString, quint64>;
Q_DECLARE_METATYPE(ClassifierIdHash)

// Questions about the project's classifiers: the catalogue record of one
// classifier, the tables that a table's link fields point to, and the
// classifiers whose positions lie in "ПозицииКлассификаторов". A
// process-wide singleton without state.
class ZVINFOSTRUCT_EXPORT UnsiClassifierHelper
{
public:
    static UnsiClassifierHelper *inst();
    static void destroy();

    UnsiClassifierHelper &operator=(const UnsiClassifierHelper &) { return *this; }

    bool getListClassifiers(ClassifierIdHash &result, const QString &tableAlias, bool onlyLocationClassifiers,
                            bool useFullNames) const;
    // fieldAlias must be one of the catalogue's fields (else false, no
    // query); the value is bound.
    bool getClassifierInfo(QHash<QString, QVariant> &info, const QString &fieldAlias, const QString &value);
    bool getClassifierInfo(QHash<QString, QVariant> &info, quint64 id);
    bool getUnsiHash(ClassifierIdHash &result);

    // The catalogue record's code of the classifier shown as alias, when its
    // positions lie in "ПозицииКлассификаторов" (0 otherwise or without the
    // catalogue's unit). The alias is bound.
    static quint64 positionsCatalogueCode(const QString &alias);
    // The field names of a catalogue record's key ("УникальныйКлючКлассификатора")
    // from its base fields and its own fields; with required given, also
    // the fields that must be filled ("ОбязательноДляЗаполнения") into it.
    // False when a part table's unit is missing.
    static bool classifierKeyFields(quint64 catalogueCode, QStringList &keyNames, QStringList *requiredNames = nullptr);

private:
    UnsiClassifierHelper() = default;
    ~UnsiClassifierHelper() = default;
    bool classifierInfo(QHash<QString, QVariant> &info, const QString &fieldAlias, const QVariant &value);

    static UnsiClassifierHelper *instance;
};
