#pragma once

#include "fieldedits/fieldedit.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

class ObjectWidget;
class QMouseEvent;

// A list of values of one element type, stored as a compact JSON array.
// One row per element: a move handle, an ordinary editor of the field's own
// edit type, a minus and a plus button. Rows are added, removed and dragged
// into another place. With "ДляФильтров" in the field's "mlem" property
// each element is an object of "value", "view" and "type". With
// "ТабличноеПредставление" the list is chosen in a table frame, a form
// component of class "tableFrame" driven through its virtual signals
// "init(QVariantMap)", "refresh(QVariantMap)" and
// "getSelectedItemsData(QObject*)"; its "dataChanged(bool)" marks a change.
class ZVMETAGUI_EXPORT FieldMultiLineEdit : public FieldEdit
{
    Q_OBJECT

signals:
    void tableFrameInit(QVariantMap params);
    void tableFrameRefresh(QVariantMap params);
    void tableFrameGetSelectedItemsData(QObject *objectItemPointers);

public:
    struct FieldEditFrame
    {
        QFrame *frame = nullptr;
        QHBoxLayout *layout = nullptr;
        FieldEdit *fieldEdit = nullptr;
        QToolButton *moveButton = nullptr;
        QToolButton *plusButton = nullptr;
        QToolButton *minusButton = nullptr;
    };

    FieldMultiLineEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldMultiLineEdit() override;

    // The rows in display order (the drop place included during a drag).
    QList<FieldEditFrame> rows() const;
    bool isTableView() const { return tableView; }
    ObjectWidget *getTableFrame() const;
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    QWidget *widget() const override;
    QList<QWidget *> widgets() const override;
    void setFocus(Qt::FocusReason reason = Qt::TabFocusReason) override;
    void setReadOnly(bool _isReadOnly) override;
    bool isFieldValid() const override;
    void setValueForQuery(QString fieldValueForQuery) override;
    QString getValueForQuery() const override;
    QVariant getValueForShow() const override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    FieldInfo getField(bool getFullValue);
    void setCheckingEnabled(bool enabled) override;
    bool isBigEditor() const override;

private slots:
    void fieldChanged(bool _haveChanges, QString tableMetaAlias, QString fieldMetaAlias);
    // The drag of a row by its move handle: pressed on the row, moved with
    // the dragged row, released.
    void mousePressEvent(FieldMultiLineEdit::FieldEditFrame &frame);
    void mouseMoveEvent(QMouseEvent *event, FieldMultiLineEdit::FieldEditFrame &frame);
    void mouseReleaseEvent();
    void onPlusButton();
    void onMinusButton();
    void tableFrameDataChanged(bool _haveChanges);

private:
    void addFieldEditFrame(const QVariant &value, int index);
    void removeFieldEditFrame(int index);
    void removeAll();
    void updateButtons();
    void moveBlueFrame(int index);
    int blueIndex() const;
    void restyle(QFrame *frame);

    QPointer<QFrame> mainFrame;
    QBoxLayout *mainLayout = nullptr;
    ChangesChecker *ownChecker = nullptr;
    void initTableFrame();

    bool forFilters = false;
    bool tableView = false;
    QPointer<QObject> tableFrame;
    bool horizontal = false;
    QList<FieldEditFrame> frames;
    FieldEditFrame blueFrame;
    FieldEditFrame draggedFrame;
    int dragIndex = 0;
    bool dragging = false;
};
