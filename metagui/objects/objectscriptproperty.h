#pragma once

#include "zvmetagui_global.h"
#include "objecttemplateproperties.h"
#include "dbserial.h"

#include <QHash>
#include <QPointer>
#include <QVariant>

class ObjectWidget;
class ScriptCallbacker;

// A script of a running form object: inline text or a function of a script
// file. Call handlers connect signals to one of the execScript slots (the
// one whose parameter list is the signal's); the slot turns the signal's
// arguments into the script's variables and runs it in the form's engine.
class ZVMETAGUI_EXPORT ObjectScriptProperty : public ObjectTemplateScriptProperty
{
    Q_OBJECT

public:
    ObjectScriptProperty(const QString &_name, const QString &_fileName, const QString &_functionName,
                         const QString &_properties, bool _privateProperty);
    ObjectScriptProperty(const QString &_name = QString(), const QString &_description = QString(),
                         const QString &_text = QString(), bool _privateProperty = true);
    explicit ObjectScriptProperty(ObjectScriptProperty *other);
    ~ObjectScriptProperty() override;

    ObjectProperty *clone() override;
    FieldInfo toFieldInfo() override;
    void fromFieldInfo(const FieldInfo &fieldInfo) override;

    // The script's parameter names: the text between the first "(" and the
    // next ")", split at ",", empty pieces dropped, blanks kept.
    QStringList getParameterNames() const;

    // For each sender: its signal (in "2" form) to the handler properties of
    // the call handler that connected it.
    QHash<QObject *, QVariantMap> senderHandlerProperties;

public slots:
    QVariant execScript();
    QVariant execScript(QString arg0);
    QVariant execScript(QString arg0, bool arg1);
    QVariant execScript(QString arg0, QVariantMap arg1, QVariantMap arg2);
    QVariant execScript(QVariantMap arg0);
    QVariant execScript(QVariant arg0);
    QVariant execScript(QVariantMap arg0, int arg1, bool arg2);
    QVariant execScript(QVariantList arg0);
    QVariant execScript(QVariantList arg0, QVariantMap arg1);
    QVariant execScript(int arg0, QVariant arg1);
    QVariant execScript(int arg0, int arg1, QVariant arg2);
    QVariant execScript(QObject *arg0);
    QVariant execScript(bool arg0);
    QVariant execScript(bool *arg0);
    QVariant execScript(int arg0);
    QVariant execScript(int arg0, int arg1);
    QVariant execScript(ObjectWidget *arg0);
    QVariant execScript(ObjectWidget *arg0, bool arg1);
    QVariant execScript(ObjectWidget *arg0, bool arg1, QVariantMap arg2);
    QVariant execScript(DBSerial arg0);
    QVariant execScript(DBSerial arg0, int arg1);
    QVariant execScript(QGenericArgument arg0);

private:
    QVariant execScriptWithArgs(const QVariantList &args, ScriptCallbacker *callbacker);
};
