#pragma once

#include "zvmetagui_global.h"

#include "fieldinfo.h"
#include "hierarchicaltable.h"
#include "objects/objectwidget.h"

#include <QMap>
#include <QPointer>

class AdvancedLineEdit;
class ChangesChecker;
class FieldEdit;
class QFrame;

// Edits the cells of one table row in place with the field editors of the
// cells' fields: one persistent editor frame per cell, Tab and Backtab
// across the row's editors, changes reported by signals, values written
// back when the row is committed. Big editors (long texts, pictures, ...)
// show a mask in the cell and open in a pop-up under it.
class ZVMETAGUI_EXPORT FieldDelegate : public HierarchicalDelegate
{
    Q_OBJECT

public:
    explicit FieldDelegate(QObject *parent = nullptr);
    ~FieldDelegate() override;

    void setRootWidget(ObjectWidget *rootWidget);
    FieldEdit *getFieldEdit(const QModelIndex &index) const;
    QList<FieldEdit *> getFieldEdits() const;
    QList<QString> getFieldInfoPointers() const;
    void installEventFilters();
    void prepare();
    bool checkFieldValid(const QString &fieldKey) const;
    // The row's editors that hold a text that is no value (a date no
    // calendar has, a name no record has): one hint a field, "Поле «…»:
    // why"; the first such editor, if asked for. Such a row is not written.
    QStringList refusedCells(FieldEdit **first = nullptr) const;
    void commitChanges(bool commit);
    void setFieldEditChangesListener(const QString &fieldMetaAlias, bool listen);
    void setFocusOnFieldEdit(const QString &fieldKey);
    void setFocusOnFieldEdit(FieldEdit *fieldEdit, bool scrollToByDirectOrder);
    QList<FieldEdit *> getDirectFieldEdits() const;
    ChangesChecker *getChangesChecker() const { return changesChecker; }

    bool eventFilter(QObject *watched, QEvent *event) override;
    // A cell of the row edited in place shows its editor alone: under the
    // editor's frame only the cell's background is drawn (its text showed
    // between the buttons of a narrow editor).
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    void fieldEditValueChanged(QString fieldMetaAlias);
    void fieldEditChanged(bool haveChanges);
    void fieldEditNeedFocus(QModelIndex index, bool scrollToByDirectOrder);

public slots:
    FieldEdit *getFieldEditByDirectEditFrame(const QFrame *directEditFrame);
    void allotmentInvalidNecessaryFields(QStringList fieldMetaAliases);
    void showInvalidNecessaryFieldEffect(FieldEditPointer fieldEdit, bool haveEffect);
    void showInvalidNecessaryFieldEffect(FieldEditPointer fieldEdit);

private slots:
    void fieldChanged(bool haveChanges, QString tableMetaAlias, QString fieldMetaAlias);
    void onWidgetsChanged();
    FieldEdit *editOkBigEditButtonSlot(bool setTextLabelMask);
    FieldEdit *editOkBigEditButtonSlot();
    void editNoBigEditButtonSlot();
    void fieldEditBigEditWidgetsChanged();
    void onEditIconButton();

private:
    // The editor registries change inside the const editor operations the
    // view calls, hence mutable.
    FieldEdit *makeEditorFor(const QModelIndex &index, QFrame *frame) const;
    void buildBigEditor(FieldEdit *fieldEdit, const FieldInfo &field, const QModelIndex &index,
                        QFrame *frame) const;
    bool qualifies(FieldEdit *bigEdit, QFrame **popup, QFrame **frame, FieldEdit **main) const;
    void openPopup(FieldEdit *bigEdit, QFrame *popup, QFrame *frame, FieldEdit *main);
    void cancelOpenPopups();
    QFrame *placePopup(QFrame *frame) const;
    int indexOfDirectEdit(QObject *object) const;
    void dropPendingChanges(FieldEdit *fieldEdit) const;

    QPointer<ObjectWidget> rootWidget;
    mutable QMap<QString, QPointer<FieldEdit>> fieldEdits;
    mutable QMap<QWidget *, QPointer<AdvancedLineEdit>> placeholders;
    mutable QList<QPointer<FieldEdit>> directFieldEdits;
    mutable QList<QPointer<FieldEdit>> bigFieldEdits;
    ChangesChecker *changesChecker = nullptr;
    QStringList listenedFields;
    FieldInfo savedField;
};
