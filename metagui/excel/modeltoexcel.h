#pragma once

#include "zvmetagui_global.h"

#include <QBrush>
#include <QFont>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QVariant>

class QAbstractItemModel;
class QStandardItem;

// Writes an item model (a tree of rows under a horizontal header) into a
// workbook that keeps its look: every distinct font, text colour,
// background and alignment becomes a cell style, child rows become hidden
// outline rows, the first cell of a child row is indented. One object
// serves one export.
class ZVMETAGUI_EXPORT ModelToExcel : public QObject
{
    Q_OBJECT

public:
    struct FontStyle
    {
        QFont font;
        QBrush textBrush;
        int index = -1;
    };
    struct FillStyle
    {
        QBrush brush;
        int index = -1;
    };
    struct CellStyle
    {
        QString fontKey;
        QString fillKey;
        int alignment = 0;
        int xfIndex = -1;
    };

    ModelToExcel();
    ~ModelToExcel() override;

    // Writes the workbook; rowCount only sizes the progress display. False
    // when the workbook could not be made (the reason is logged and, on the
    // GUI thread, shown). Any item model: its cells' and horizontal
    // header's display text, font, colours, alignment and size hint are
    // what is written (a standard item model's column without a header
    // item has an empty header cell).
    bool ExportToExcel(const QString &fileName, QAbstractItemModel *model, int rowCount);

    bool toFirstRow();
    bool toNextRow();
    void toFirstColumn();
    bool toNextColumn();
    // The current cell's item, where the model is a standard item model.
    QStandardItem *item();
    int level();
    int eRow();
    int eColumn();

private:
    void generateMapStyle(int cellId, const QVariant &font, const QVariant &foreground, const QVariant &background,
                          int alignment);
    bool modelToExcelStylesCreate();
    QString sharedStringKey(QString *text) const;
    QVariant cellData(int role) const;
    bool hasHeader(int section) const;
    QVariant headerData(int section, int role) const;

    QMap<QString, FontStyle> fontStyles;
    QMap<QString, FillStyle> fillStyles;
    QMap<QString, CellStyle> cellStyles;
    QMap<int, QString> cellStyleKeys;
    QMap<QString, QString> sharedStrings;
    QAbstractItemModel *model = nullptr;
    QModelIndex currentIndex;
    int treeLevel = 0;
    int excelRow = 0;
    int excelColumn = 0;
};
