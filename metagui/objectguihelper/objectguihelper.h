#pragma once

#include "zvmetagui_global.h"
#include "objecthelper.h"
#include "objectoperationresult.h"
#include "objectproperty.h"

#include <QFont>
#include <QObject>
#include <QVariantMap>

class ObjectBase;
class IntermediateRefreshMethodConnector;

// The GUI helper of the form layer. So far it holds what the form object
// model needs of it: the relay of the creation signals, the loading of the
// creators, the automatic-connection files, the deletion of a form with its
// script engine and two small conversions. Forms, dialogs, reports and the
// script API come with the rest of it.
class ZVMETAGUI_EXPORT ObjectGuiHelper : public QObject
{
    Q_OBJECT

public:
    explicit ObjectGuiHelper(QObject *parent = nullptr);
    ~ObjectGuiHelper() override;

    void preInit();
    void init();

    bool useScriptsFromFiles() const { return scriptsFromFiles; }
    void setUseScriptsFromFiles(bool value) { scriptsFromFiles = value; }

    ObjectPropertyList getConnections(ObjectBase *sender, ObjectBase *receiver, const QString &name);
    void showScriptEditor(const ObjectPropertyList &properties, IntermediateRefreshMethodConnector *connector);
    void deleteObject(ObjectBase *object);
    QString convertNameFullToShort(const QString &text, bool replaceSpaces, bool toLower, bool removeArticles = true);
    static void setFontFromMap(QFont &font, const QVariantMap &map);

signals:
    void createObjectStartSignal(QObject *forCreateObject);
    void createObjectFinishSignal(QObject *createdObject);
    // Operations on objects (open, choose, add), routed by the application
    // to the object's business logic; a receiver may change the result.
    void executeOperationSignal(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                                QString operation, ObjectPropertyList properties, ObjectOperationResult &result);
    void executeChildOperationSignal(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                                     QString operation, ObjectPropertyList properties, ObjectOperationResult &result);

public slots:
    ObjectOperationResult executeOperation(ObjectHelper::ObjectInfo objectInfo,
                                           ObjectHelper::ObjectInfo parentObjectInfo, QString operation,
                                           ObjectPropertyList properties);
    ObjectOperationResult executeChildOperation(ObjectHelper::ObjectInfo objectInfo,
                                                ObjectHelper::ObjectInfo parentObjectInfo, QString operation,
                                                ObjectPropertyList properties);
    // Switches the dictionary services on for a line edit (its buttons go
    // to the shared dictionary editor); other widgets are left alone.
    void setUseMetaBaseUtilsForWidget(QWidget *widget);

private:
    bool scriptsFromFiles = false;
};

// The one GUI helper of the form layer; null before createObjectGuiHelper.
ZVMETAGUI_EXPORT extern ObjectGuiHelper *objectGuiHelper;
ZVMETAGUI_EXPORT ObjectGuiHelper *createObjectGuiHelper();
