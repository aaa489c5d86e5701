#pragma once

#include "formtestutil.h"

#include "datasource/basedatasource.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QFrame>
#include <QPointer>
#include <QVBoxLayout>

class ObjectBaseTemplate;

// What the data source tests share: the globals, a plain form widget to
// hold data sources, a stand-in controller with the slots the connection
// files join, and forms built from template text.
namespace zvdatasourcetest {

using zvformtest::buildForm;

// Log capture, the core globals, the form GUI helper with its built-in
// creators (the data source among them) and the test classes "dsForm" and
// "baseController".
void initGlobals(int level = 0x00ff0000);

// A whole form built offscreen from the body of a "gui" document.

// The data source of that name in the form.
BaseDataSource *source(ObjectWidget *form, const QString &name);

QStringList takeLogLines();

} // namespace zvdatasourcetest

// A frame whose children are non-visual objects.
class DsForm : public ObjectWidget
{
    Q_OBJECT

public:
    explicit DsForm(const ObjectPropertyList &properties);
    ~DsForm() override;

public slots:
    QWidget *getWidget() const override { return frame.data(); }
    void destructWidget() override;

private:
    QPointer<QFrame> frame;
};

// The controller end of the connection files: counts what reaches it.
class DsController : public ObjectController
{
    Q_OBJECT

public:
    explicit DsController(const ObjectPropertyList &properties) { setProperties(properties); }

    QStringList received;

signals:
    void select(QStringList whereConditions, QList<QueryBindValue> bindValues, QStringList sortOrders,
                QStringList fieldTypes, QString senderName);
    void refresh();

public slots:
    void initialized(QString dataPurpose, QVariantMap params) { received << QStringLiteral("initialized:") + dataPurpose; Q_UNUSED(params) }
    void initializeFinished() { received << QStringLiteral("initializeFinished"); }
    void dataChanged(bool haveChanges) { received << QStringLiteral("dataChanged:%1").arg(haveChanges); }
    void featureChanged(QString featureName, bool featureValue)
    {
        received << QStringLiteral("featureChanged:%1=%2").arg(featureName).arg(featureValue);
    }
};
