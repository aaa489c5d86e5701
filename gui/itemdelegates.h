#pragma once

#include "zvgui_global.h"

#include <QComboBox>
#include <QMap>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

// The entries of a combo box editor narrowed by the typed text; the list
// stays whole until the typed text has left the cell's text, and group
// headings always stay.
class ZVGUI_EXPORT ComboBoxItemsFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ComboBoxItemsFilterProxyModel(QObject *parent = nullptr);
    void setStartString(const QString &text) { startString = text; }

public slots:
    void setFilterString(const QString &_filterString);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString filterString;
    QString startString;
    mutable bool firstPass = true;
};

// A combo box of colour swatches that paints itself as the chosen colour.
class ZVGUI_EXPORT ColorListEditor : public QComboBox
{
public:
    explicit ColorListEditor(QWidget *parent = nullptr);
    void addColor(const QString &name);
    QColor color() const;
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Edits a cell with a combo box: a list with group headings ("#group#",
// "###") and separators ("#separator#"), a map from stored data to shown
// text, or colour swatches.
class ZVGUI_EXPORT ComboBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum { ColorRole = Qt::UserRole + 80, GroupHeadingRole = Qt::UserRole + 100 };

    explicit ComboBoxDelegate(QObject *parent = nullptr);

    void setItems(const QStringList &items) { this->items = items; }
    void setDataItems(const QMap<QString, QString> &dataItems) { this->dataItems = dataItems; }
    void setColorItems(bool on) { colorItems = on; }
    void enableFilterItems(bool on) { filterItems = on; }
    void commitChanges(QWidget *editor, bool commit);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void refreshItems(QModelIndex index) const;
    void itemDataChanged(QModelIndex index) const;
    void on_comboBoxLineEdit_dblClicked(QString text);
    void on_comboBox_currentIndexChanged(QString text);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QStringList items;
    QMap<QString, QString> dataItems;
    bool colorItems = false;
    bool filterItems = true;
};

// Edits a cell's text with an AdvancedLineEdit; read-only gives no editor.
class ZVGUI_EXPORT LineEditDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit LineEditDelegate(QObject *parent = nullptr);
    void setReadOnly(bool on) { readOnly = on; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    bool readOnly = false;
};
