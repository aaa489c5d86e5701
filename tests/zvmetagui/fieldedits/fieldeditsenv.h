#pragma once

#include "formtestutil.h"

#include "fieldedits/fieldedit.h"
#include "objects/objectbasecreator.h"
#include "objects/objectdatasource.h"
#include "objects/objectwidget.h"

#include "changeschecker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

class ObjectDataUnit;

// What the field-editor tests share: the globals (the GUI helpers and the
// creators of both registries) and the form stand-ins of the one-dictionary
// path: a dialog, a data source that reads and saves one record, a field
// frame that shows one field of it through the editor registry, and a push
// button. They are test doubles of the form classes that are still to come.
namespace zvfieldeditstest {

using zvformtest::buildForm;
using zvformtest::savePng;

// Log capture, the core globals, the GUI, style and form GUI helpers with
// preInit and init (the built-in field editors), and the test creators
// "testDialog", "testDataSource", "testFieldFrame" and "testButton".
// Without init, only preInit runs (the first group of field editors), so
// that a test can point the storages at its plug-ins first.
void initGlobals(int level = 0x00ff0000, bool init = true);

QStringList takeLogLines();

// Types the text into the widget key by key (any letters, unlike
// QTest::keyClicks, which knows Latin keys only).
void typeText(QWidget *widget, const QString &text);

// A field description of the given edit type for tests without a database.
FieldInfo field(const QString &editType, const QString &fieldMetaAlias = QStringLiteral("Поле"),
                const QVariantMap &properties = QVariantMap());

// A top-level widget with a vertical box layout, for editors to stand in.
QWidget *makeHost(const QSize &size);

// An editor for the field made through the registry, its widget added to
// the host's layout.
FieldEdit *makeEdit(QWidget *host, const FieldInfo &info, ChangesChecker *checker = nullptr, bool multiline = false);

// The editor's own field with the given value (and the value's text as
// view) put back through setField.
void showValue(FieldEdit *edit, const QVariant &value);

} // namespace zvfieldeditstest

// A frame whose children go into a vertical box layout; it owns the form's
// changes checker.
class TestDialog : public ObjectWidget
{
    Q_OBJECT

public:
    explicit TestDialog(const ObjectPropertyList &properties);
    ~TestDialog() override;

    ChangesChecker *getChecker() const { return checker; }

public slots:
    QWidget *getWidget() const override { return frame.data(); }
    QWidget *getWidgetForChilds() const override { return frame.data(); }
    QLayout *getLayout() const override { return layout.data(); }
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    void destructWidget() override;

private:
    QPointer<QFrame> frame;
    QPointer<QVBoxLayout> layout;
    ChangesChecker *checker = nullptr;
};

// One record of a dictionary ("tableAlias", "objectId"), read on refresh
// and saved by save() through the object data helper in a transaction.
class TestDataSource : public ObjectDataSource
{
    Q_OBJECT

public:
    explicit TestDataSource(const ObjectPropertyList &properties);

    ObjectDataUnit *unit();
    QString lastSaveResult;

public slots:
    void refreshDataSource() override;
    void save();

private:
    QString tableAlias;
    quint64 recordId = 0;
};

// One field ("fieldMetaAlias") of the form's data source "main": a caption
// and the editor the registry makes for the field.
class TestFieldFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit TestFieldFrame(const ObjectPropertyList &properties);
    ~TestFieldFrame() override;

    FieldEdit *getEditor() const { return fieldEdit.data(); }

public slots:
    QWidget *getWidget() const override { return frame.data(); }
    void refreshWidget() override;
    QList<FieldEditPointer> getFieldEdits() const override;
    void destructWidget() override;

private:
    QString fieldMetaAlias;
    QPointer<QFrame> frame;
    QPointer<QLabel> caption;
    QPointer<FieldEdit> fieldEdit;
};

class TestPushButton : public ObjectWidget
{
    Q_OBJECT

public:
    explicit TestPushButton(const ObjectPropertyList &properties);
    ~TestPushButton() override;

    QPushButton *button() const { return pushButton.data(); }

signals:
    void clicked();

public slots:
    QWidget *getWidget() const override { return pushButton.data(); }
    void destructWidget() override;

private:
    QPointer<QPushButton> pushButton;
};
