#pragma once

#include "xlsxstyles.h"
#include "xlsxworkbook.h"
#include "xlsxxml_p.h"

#include <memory>
#include <vector>

namespace QXlsx {

struct DefinedName
{
    QString name;
    QString formula;
    QString comment;
    int sheetId = -1;  // the sheet a local name belongs to; -1 for the workbook
    xml::Attributes extra;
};

// A chart, dialog or macro sheet: kept as read, only named in the workbook.
class KeptSheet : public AbstractSheet
{
public:
    KeptSheet(const QString &name, int sheetId, Workbook *workbook, SheetType type)
        : AbstractSheet(name, sheetId, workbook, type) {}
};

struct WorkbookFragment
{
    enum Slot { BeforeSheets, BeforeDefinedNames, AfterDefinedNames } slot;
    QString name;
    QByteArray xml;
};

struct Workbook::Private
{
    std::vector<std::unique_ptr<AbstractSheet>> sheets;
    int active = 0;
    int nextSheetId = 1;
    QList<DefinedName> names;
    std::unique_ptr<Styles> styles{new Styles};
    bool date1904 = false;
    xml::RootElement root;
    QList<WorkbookFragment> fragments;
};

} // namespace QXlsx
