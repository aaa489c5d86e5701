#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QCursor>
#include <QPointer>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;

// One condition of the filter editor ("filterFrame"): a field, an operator
// of the operator model ("equal", "contains", "arbitrary" for a condition
// typed as it is) and a value typed by the user. The condition takes the value as a
// literal (quotes doubled) and escapes the LIKE wildcards of a "contains"
// value, so what the user types never changes the statement's shape.
// The value may instead be a project option (setValue "option" with the
// option's name): the condition then refers to it as "@<name>@", which the
// query executor replaces with the option's current value, quoted by the
// option's type; only an option the user may see is taken.
class FilterElementFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit FilterElementFrame(const ObjectPropertyList &properties);
    ~FilterElementFrame() override;

    bool eventFilter(QObject *obj, QEvent *event) override;

    static QString literal(const QString &text);
    static QString containsPattern(const QString &text);
    // The condition on a column whose value is the option: "'@name@'" in
    // the operator's quotes (the executor writes the value escaped there),
    // bare for a query option, whose value is a condition of its own.
    static QString optionCondition(const QString &column, const QString &operatorAlias, const QString &optionName,
                                   const QString &optionEditType);
    // The option of a user's filter: empty when there is none of that name
    // or the user may not see it.
    static QString offeredOptionEditType(const QString &optionName, bool *offered, QString *caption);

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
    QString currentValue() const;
    bool setOption(const QString &name);
    void clearOption();

    QPointer<QFrame> frame;
    QPointer<QLabel> pillow;
    QPointer<QLabel> captionLabel;
    QPointer<QComboBox> operatorBox;
    QPointer<QLineEdit> valueEdit;
    QPointer<QToolButton> clearOptionButton;
    // The option whose value the condition takes, empty for a typed value.
    QString optionName;
    QString optionCaption;
    QString optionEditType;
    QString fieldMetaAlias;
    QString tableMetaAlias;
    QString dictPartMetaAlias;
    QString virtualPartTableMetaAlias;
    // The link of a virtual part's rows to the main record.
    QString linkFieldMetaAlias;
    QString caption;
    QString uuid;
    bool arbitrary = false;
    bool active = true;
    bool editable = true;
    bool prefilled = false;
    bool notForSaveInDB = false;
};

class FilterElementFrameCreator : public ObjectWidgetCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.FilterElementFrameCreator" FILE "filterelementframe.json")
    Q_INTERFACES(ObjectWidgetCreator)

public:
    FilterElementFrameCreator();

    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectGroup() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
