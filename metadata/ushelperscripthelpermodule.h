#pragma once

#include "zvmetadata_global.h"

#include <QObject>
#include <QScriptValue>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class ObjectDataUnit;

// The script module "usHelper": display texts of universal-storage
// attributes and the placeholder text functions that measurement scripts
// use to take formats apart.
//
// An attribute occupies three fields sharing a base name: "УХ_Н_" + base
// (the id of a setting record), "УХ_З_" + base (the value) and "УХ_П_" +
// base (the view). A setting ("Алиас", "Размерность", "ФорматВвода",
// "ФорматВывода") names a measurement record whose "Скрипт" defines
// getFieldEditParts and calculateView; those functions run in engines of
// their own through ScriptHelper::executeScriptByName. Only fields the
// current user may access are considered. Ids and aliases reach the
// database as bind values or as decimal id lists.
//
// The module keeps no state; GUI thread only.
class ZVMETADATA_EXPORT UniversalStorageHelperScriptHelperModule : public QObject
{
    Q_OBJECT

public:
    explicit UniversalStorageHelperScriptHelperModule(QObject *parent = nullptr);

    // The placeholder functions on plain values (the slots convert).
    static QVariantList splitTextParts(const QString &text);
    static QVariantMap findPlaceholderIn(const QString &text, const QString &name);
    static QVariantMap findAndReplace(const QString &text, const QString &name, const QString &replacement);
    // The value padded in front to length characters with the first
    // character of filler ("0" when empty), never cut; a length past
    // maxFixedLength pads nothing (the script slot refuses it).
    static QString fixLength(const QString &value, int length, const QString &filler);
    static constexpr int maxFixedLength = 1000000;

public slots:
    void calculateContentDataUnitUniversalStorageViews(QScriptValue scriptContentDataUnit,
                                                       QScriptValue scriptItemNumbers = QScriptValue());
    QString getContentDataUnitUniversalStorageView(QScriptValue scriptContentDataUnit,
                                                   QString universalStorageViewFieldAlias, int itemNumber = 0);
    QScriptValue splitText(QScriptValue scriptText);
    QScriptValue findPlaceholder(QScriptValue scriptText, QScriptValue scriptPlaceholder);
    QScriptValue findPlaceholders(QScriptValue scriptText, QScriptValue scriptPlaceholders);
    QScriptValue findAndReplacePlaceholder(QScriptValue scriptText, QScriptValue scriptPlaceholder,
                                           QScriptValue scriptPlaceholderText);
    QScriptValue fixValueLength(QScriptValue scriptValue, QScriptValue scriptLength,
                                QScriptValue scriptFiller = QScriptValue(QStringLiteral("0")));
    QScriptValue calculateView(QScriptValue scriptValue, QScriptValue scriptSettingsTableMetaAlias);
};
