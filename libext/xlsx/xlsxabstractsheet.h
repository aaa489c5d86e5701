#pragma once

#include "zvxlsx_global.h"

#include <QByteArray>
#include <QString>

namespace QXlsx {

class Workbook;

// What every sheet of a workbook has: a name, a kind and a visibility.
// Sheets other than worksheets (charts, dialogs, macros) are kept as read.
class ZVXLSX_EXPORT AbstractSheet
{
public:
    enum SheetType { ST_WorkSheet, ST_ChartSheet, ST_DialogSheet, ST_MacroSheet };
    enum SheetState { SS_Visible, SS_Hidden, SS_VeryHidden };

    virtual ~AbstractSheet();

    QString sheetName() const { return m_name; }
    SheetType sheetType() const { return m_type; }
    SheetState sheetState() const { return m_state; }
    void setSheetState(SheetState state) { m_state = state; }
    Workbook *workbook() const { return m_workbook; }
    int sheetId() const { return m_sheetId; }

protected:
    AbstractSheet(const QString &name, int sheetId, Workbook *workbook, SheetType type);

private:
    friend class Workbook;
    friend class Document;

    QString m_name;
    int m_sheetId;
    Workbook *m_workbook;
    SheetType m_type;
    SheetState m_state = SS_Visible;
    // Where the sheet lives in the package and under which relationship id
    // the workbook names it; empty for a sheet made in memory.
    QString m_partName;
    QString m_relId;
};

} // namespace QXlsx
