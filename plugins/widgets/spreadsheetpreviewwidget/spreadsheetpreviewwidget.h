#pragma once

// The form object "spreadsheetPreviewWidget": a read-only table showing an
// XLSX workbook or a CSV file loaded by the exchange library's table
// readers, with a header item above each column (key-field check box, bold
// caption, combo box). Scripts open the file, read cell texts and ranges,
// colour cells, set tool tips, fill and read the header items and install a
// context menu whose choice comes back by a signal.

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QPointer>
#include <QScriptValue>
#include <QStringList>

namespace zvxchange {
class IExchangeDataModel;
class OfficeTableView;
} // namespace zvxchange

class SpreadsheetPreviewWidget : public ObjectWidget
{
    Q_OBJECT

public:
    explicit SpreadsheetPreviewWidget(const ObjectPropertyList &properties);
    ~SpreadsheetPreviewWidget() override;

    zvxchange::OfficeTableView *tableView() const { return view.data(); }

signals:
    void contextMenuActivated(int index);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    QString convertToTitle(int _number);
    void setCellBackgroundColor(int _row, int _column, QString _color);
    void setRowBackgroundColor(int _row, QString _color);
    void setCellTooltip(int _row, int _column, QString _tooltip);
    void clear();
    void openFile(QString _filePath, int _linesCount, QString _separator = QStringLiteral(";"),
                  QString _textSeparator = QStringLiteral("\""));
    int getRowCount();
    int getColumnCount();
    void setHorizontalHeaderItemData(int _idx, QScriptValue _sv);
    QScriptValue getHorizontalHeaderItemData(QScriptValue _sv);
    void setContextMenu(QStringList _items);
    QScriptValue getSelectedRange(QScriptValue _sv);
    QScriptValue getDataRange(QScriptValue _sv);
    QString getCellText(int _column, int _row);
    void paintCellBorder(bool _flag);

    // The same state maps as the script slots, for callers without a
    // script engine.
    QVariantMap headerItemState(int column) const;
    void applyHeaderItemState(int column, const QVariantMap &state);
    QList<int> selectedRange() const;
    QList<int> dataRange() const;

protected slots:
    void onCustomContextMenuRequested(const QPoint &_pos);
    void onContextMenuActivated();

private:
    void setCellRole(int row, int column, int role, const QVariant &value);
    static QColor colourOf(const QString &text);

    QPointer<zvxchange::OfficeTableView> view;
    zvxchange::IExchangeDataModel *dataModel = nullptr;
    QStringList contextMenuItems;
    bool paintBorders = true;
};

class SpreadsheetPreviewWidgetCreator : public ObjectWidgetCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ObjectWidgetCreator_iid FILE "spreadsheetpreviewwidget.json")
    Q_INTERFACES(ObjectWidgetCreator)

public:
    SpreadsheetPreviewWidgetCreator();

public slots:
    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectIconName() const override;
    QString getObjectGroup() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
