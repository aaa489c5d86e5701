/*
 * Declares the pieces that openFile assembles for each loaded table: it gives a header its creator
 * and items, then installs the header and a new delegate on the view. The header owns its creator
 * but tracks the item widgets through guarded pointers, since they live in Qt's parent and child
 * tree. Column numbers given to creators start at 1, while the header's own indexes are logical
 * and start at 0.
 */
#pragma once

// The view parts of the spreadsheet preview: a table view with Control and
// arrow navigation over runs of filled cells, a horizontal header keeping
// one widget over each section, the factories of those widgets, the header
// item (key-field check box, bold caption, combo box) and the delegate that
// draws the cell borders the XLSX reader stores.

#include <QHeaderView>
#include <QMap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// The check box and combo box are shown or hidden separately, and their values survive being
// hidden. The getters and setters work directly on the child widgets, so no second copy of the
// state has to be kept in step.
class OfficeTableViewHeaderItem : public QWidget
{
    Q_OBJECT

public:
    explicit OfficeTableViewHeaderItem(QWidget *parent = nullptr);

    bool isCheckable() const;
    void setCheckable(bool checkable);
    bool isChecked() const;
    void setChecked(bool checked);
    QString labelText() const;
    void setLabelText(const QString &text);
    bool isCombining() const;
    void setCombining(bool combining);
    void clearComboItems();
    void addComboItem(const QString &text, const QString &toolTip, const QVariant &userData);
    int comboCurrentItemIdx() const;
    QVariant comboCurrentItemData() const;

    QCheckBox *checkBox = nullptr;
    QLabel *label = nullptr;
    QComboBox *comboBox = nullptr;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
};

namespace zvxchange {

// Takes a number counted from 1: 1 is "A", 27 is "AA".
QString columnTitle(int number);

class OfficeTableView : public QTableView
{
    Q_OBJECT

public:
    explicit OfficeTableView(QWidget *parent = nullptr) : QTableView(parent) {}

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class OfficeTableViewHeaderItemCreator
{
public:
    virtual ~OfficeTableViewHeaderItemCreator() = default;
    // The caller receives the widget and places it; with a null parent it also has to give it one,
    // as showEvent does.
    virtual QWidget *createItem(int column, QWidget *parent);
};

class OfficeTableViewHeaderItemCreatorCombo : public OfficeTableViewHeaderItemCreator
{
public:
    QWidget *createItem(int column, QWidget *parent) override;
};

class OfficeTableViewHeader : public QHeaderView
{
    Q_OBJECT

public:
    OfficeTableViewHeader(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~OfficeTableViewHeader() override;

    // Takes ownership: the creator must come from new and must not be shared between headers.
    void setItemCreator(OfficeTableViewHeaderItemCreator *creator);
    QWidget *item(int logicalIndex) const;
    // Replaces and deletes an earlier widget at that index.
    void setItem(int logicalIndex, QWidget *widget);

protected slots:
    void handleSectionResized(int logicalIndex, int oldSize, int newSize);
    void handleSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void place();
    QRect itemGeometry(int logicalIndex) const;

    // Keyed by logical index, so a widget stays with its column when columns are dragged. An entry
    // whose widget was destroyed elsewhere reads as null and is skipped or refilled.
    QMap<int, QPointer<QWidget>> items;
    OfficeTableViewHeaderItemCreator *itemCreator = nullptr;
};

class CellItemDelegate1 : public QStyledItemDelegate
{
public:
    explicit CellItemDelegate1(bool paintBorders, QObject *parent = nullptr)
        : QStyledItemDelegate(parent), borders(paintBorders)
    {
    }
    bool paintsBorders() const { return borders; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Set once at construction, so switching borders on or off takes a new delegate.
    bool borders;
};

} // namespace zvxchange
