#pragma once

#include "zvguilogic_global.h"

#include <QObject>
#include <QScriptValue>

// The "guiLogicHelper" script module: finds an open form of an object as a
// script object. Every failure gives an undefined value.
class ZVGUILOGIC_EXPORT GuiLogicHelperScriptHelperModule : public QObject
{
    Q_OBJECT

public:
    explicit GuiLogicHelperScriptHelperModule(QObject *parent = nullptr);
    ~GuiLogicHelperScriptHelperModule() override;

public slots:
    // The object and its parent in the map form of an object info.
    QScriptValue findObjectWidget(QScriptValue objectInfoPropertyValue, QScriptValue parentObjectInfoPropertyValue,
                                  QScriptValue objectWidgetClass);
    // The object by alias and purpose, the parent by its purpose alone.
    QScriptValue findObjectWidget(QScriptValue objectAlias, QScriptValue objectPurpose,
                                  QScriptValue parentObjectPurpose, QScriptValue objectWidgetClass);
};
