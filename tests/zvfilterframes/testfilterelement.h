#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QCursor>
#include <QPointer>

class QFrame;
class QLabel;

// A filter element ("filterFrame") for the tests of the filter editor: one
// field, an operator ("=", "LIKE" for "contains", "ARBITRARY" for a condition
// typed as it is) and a value given by the test with setValue("value").
// Its condition quotes the value as a literal (quotes doubled) and escapes
// the LIKE wildcards of a "contains" value; the frame only reads it.
class TestFilterElement : public ObjectWidget
{
    Q_OBJECT

public:
    explicit TestFilterElement(const ObjectPropertyList &properties);
    ~TestFilterElement() override;

    // Drag events of its widget go to the filter editor alone.
    bool eventFilter(QObject *obj, QEvent *event) override;

    static QString literal(const QString &text);
    static QString containsPattern(const QString &text);

signals:
    void filterDeleted(ObjectWidget *filterElement);

public slots:
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void setValue(const QString &name, const QString &param, const QVariant &value) override;
    QVariant getValue(const QString &name, const QString &param) const override;
    void changeDragPillowLabelCursor(ObjectWidget *objectWidget, QCursor cursor);
    void requestDeletion() { emit filterDeleted(this); }

private:
    void showCondition();

    QPointer<QFrame> frame;
    QPointer<QLabel> pillow;
    QPointer<QLabel> text;
    QString fieldMetaAlias;
    QString tableMetaAlias;
    QString dictPartMetaAlias;
    QString virtualPartTableMetaAlias;
    QString caption;
    QString operatorAlias;
    QString uuid;
    QVariant content;
    bool arbitrary = false;
    bool active = true;
    bool editable = true;
    bool prefilled = false;
    bool notForSaveInDB = false;
};

class TestFilterElementCreator : public ObjectWidgetCreator
{
    Q_OBJECT

public:
    TestFilterElementCreator() { objectClass = QStringLiteral("filterFrame"); }
    ObjectBase *construct(const ObjectPropertyList &properties) override { return new TestFilterElement(properties); }
};
