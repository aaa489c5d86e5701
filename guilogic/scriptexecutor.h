#pragma once

#include "zvguilogic_global.h"

#include "objects/objectwidget.h"

#include <QObject>
#include <QString>
#include <QVariant>

// Runs script functions for code that is no form: inside the form of an
// object, which it receives as the "createdReceiver" of a "SHOW"
// ("1onObjectWidgetCreated(ObjectWidgetPointer)"), or straight from a script
// file. Calling order: construct; in form mode run the operation that builds
// the form; waitForStarted; executeScript any number of times;
// waitForCompleted; delete.
class ZVGUILOGIC_EXPORT ScriptExecutor : public QObject
{
    Q_OBJECT

public:
    explicit ScriptExecutor(bool _inObjectWidget = true);
    ~ScriptExecutor() override;

    QVariant executeScript(const QString &handler, const QString &scriptName);
    // Returns once the executor has its form. Building a form runs within
    // the operation, so the form has normally arrived already. A caller that
    // starts the operation in a way that delivers the form later brackets it
    // with beginOperation/endOperation: the wait lasts only while such an
    // operation runs, so an operation that was refused or built no form never
    // leaves the caller waiting.
    void waitForStarted();
    void waitForCompleted();
    void beginOperation();
    void endOperation();

    bool isStarted() const { return !startPending; }
    ObjectWidget *getObjectWidget() const { return objectWidget.data(); }

signals:
    void executingStarted();
    void executingCompleted();
    void operationEnded();

private slots:
    void onObjectWidgetCreated(ObjectWidgetPointer _objectWidget);

private:
    bool inObjectWidget = true;
    ObjectWidgetPointer objectWidget;
    bool startPending = true;
    int runningOperations = 0;
};
