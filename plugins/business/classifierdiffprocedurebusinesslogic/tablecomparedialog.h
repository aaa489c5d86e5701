#pragma once

#include <QDialog>
#include <QItemDelegate>
#include <QMap>
#include <QPointer>
#include <QStandardItemModel>
#include <QStringList>

class CalendarWidget;
class ModelTableCompare;
class TablesCompare;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

// One choice of the mapping combo: a field of the target table.
struct TableCompareComboItem
{
    bool systemField = false;
    QString caption;
    QString metaAlias;
    QString queryAlias;
};

// The combo of column 2 of the mapping table: the fields of the target
// table, the empty choice first.
class TableCompareComboDeligat : public QItemDelegate
{
    Q_OBJECT

public:
    explicit TableCompareComboDeligat(QObject *parent = nullptr) : QItemDelegate(parent) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    void setItem(int key, const TableCompareComboItem &item) { items.insert(key, item); }
    TableCompareComboItem getItem(int key) const { return items.value(key); }
    void clearItems() { items.clear(); }

private:
    QMap<int, TableCompareComboItem> items;
};

// The window of "TableCompare": a source and a target dictionary among those
// the procedure handed over, for a dictionary in the shared positions table
// which records (current as of a date, archived, all), the source fields to
// compare with their key marks and the target field of each; "Сравнить"
// loads both sides and opens the comparison window of the tables compare
// library.
class TableCompareDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TableCompareDialog(QWidget *parent = nullptr);
    ~TableCompareDialog() override;

    void appendTable(QVariantMap map);

    // The comparison window while a run shows it (null otherwise).
    TablesCompare *comparisonWindow() const;

    // One side of a comparison (also used on its own by the tests).
    void loadCompareModel(ModelTableCompare *model, QComboBox *tables, QStandardItemModel *fields, int recordChoice,
                          const QString &dateText, const QString &progressText);
    quint64 getClassifierCode(const QString &alias);

    struct Form
    {
        QComboBox *comboBoxLeft = nullptr;
        QComboBox *comboBoxRight = nullptr;
        QComboBox *cbTypeLeft = nullptr;
        QComboBox *cbTypeRight = nullptr;
        QLineEdit *leDateLeft = nullptr;
        QLineEdit *leDateRight = nullptr;
        QTableView *tableViewLeft = nullptr;
        QCheckBox *chbAddEmptyRows = nullptr;
        QPushButton *pbRunCompare = nullptr;
        QPushButton *pbReset = nullptr;
        QToolButton *tbClearCurrentLeft = nullptr;
        QToolButton *tbClearCurrentRight = nullptr;
        QToolButton *tbShowCalendarLeft = nullptr;
        QToolButton *tbShowCalendarRight = nullptr;
        QToolButton *tbClearDateLeft = nullptr;
        QToolButton *tbClearDateRight = nullptr;
        QLabel *lLeft = nullptr;
        QLabel *lRight = nullptr;
    };
    const Form &form() const { return ui; }
    QStandardItemModel *sourceFields() const { return modelLeft; }
    QStandardItemModel *targetFields() const { return modelRight; }

public slots:
    void on_currentIndexChangedLeft(int idx);
    void on_currentIndexChangedRight(int idx);
    void on_runCompare(bool checked = false);
    void on_delTableLeft(bool checked = false);
    void on_delTableRight(bool checked = false);
    void on_currIndexChangedLeft(int idx);
    void on_currIndexChangedRight(int idx);
    void on_clickedClearDateLeft(bool checked = false);
    void on_clickedClearDateRight(bool checked = false);
    void on_clickedShowCalendarLeft(bool checked = false);
    void on_clickedShowCalendarRight(bool checked = false);
    void on_calendarClickedLeft(const QDate &date);
    void on_calendarClickedRight(const QDate &date);
    void on_clickedReset(bool checked = false);

private:
    void buildForm();
    void fillFieldsModel(QStandardItemModel *model, const QVariantMap &map);
    void prepareFieldMapping();
    void sideChanged(QComboBox *tables, QStandardItemModel *model, const QList<QWidget *> &classifierWidgets);

    Form ui;
    QStandardItemModel *modelLeft = nullptr;
    QStandardItemModel *modelRight = nullptr;
    QStringList systemFields;
    ModelTableCompare *compareModelLeft = nullptr;
    ModelTableCompare *compareModelRight = nullptr;
    TableCompareComboDeligat *comboDelegate = nullptr;
    CalendarWidget *calendarLeft = nullptr;
    CalendarWidget *calendarRight = nullptr;
    QPointer<TablesCompare> compareWindow;
};
