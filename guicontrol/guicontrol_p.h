#pragma once

// Helpers shared by the sources of the GUI controller.

#include "objectproperty.h"

#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <QVariant>

class ObjectWidget;
class QObject;

namespace zvguicontrol {

// A built-in UTF-8 text through the program's codec.
QString codecText(const char *text);
QVariant valueOf(const ObjectPropertyList &properties, const QString &name, const QString &target = QString(),
                 bool *found = nullptr);
// The first object widget below the root of that class ("*" any) and name.
ObjectWidget *findChildWidget(ObjectWidget *root, const QString &objectClass, const QString &objectName);
void setFieldValue(ObjectWidget *field, const QVariant &value);
// The field frames whose template asks for "fieldEditEchoMode" "password"
// show what is typed masked: a password is never shown on screen.
void maskSecretFields(ObjectWidget *root);
// An item of a field's item list is "value#text", the items joined by ";":
// a name holding either character would split into wrong items. Such a name
// is left out of the list, with a log line.
bool isSafeItem(const QString &name);
// The command-line options a restarted program keeps: no credentials.
QStringList restartArguments();

} // namespace zvguicontrol
