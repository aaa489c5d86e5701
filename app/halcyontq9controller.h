/*
 * Hands the project's identity strings unchanged to the base controller, whose inherited code does
 * the work, and fixes one policy answer.
 */
#pragma once

#include "dbviewerbasecontroller.h"

// The project's controller: the identity of the project this program runs.
class HalcyonTq9Controller : public DBViewerBaseController
{
    Q_OBJECT

public:
    // Without a parent the caller owns the object; main keeps it on the stack.
    HalcyonTq9Controller(const QString &platformVersion, const QString &projectVersion, const QString &organisation,
                         const QString &projectName, const QString &metaSchema, QObject *parent = nullptr)
        : DBViewerBaseController(platformVersion, projectVersion, organisation, projectName, metaSchema, parent)
    {
    }

public slots:
    // A constant: no setting or user is consulted.
    bool enableUseScriptsFromFiles() override { return true; }
};
