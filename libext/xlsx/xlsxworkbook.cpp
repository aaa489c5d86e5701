/*
 * Owns the sheets in tab order together with the defined names, the style table and the index of
 * the current sheet. Sheets are addressed by position, so inserting or deleting one also adjusts
 * the current index. New names pass one validity check before anything is stored, whether they
 * come from inserting or renaming. Sheet pointers given out belong to the workbook and end with
 * deleteSheet().
 */
#include "xlsxworkbook_p.h"

namespace QXlsx {

Workbook::Workbook() : d(new Private) {}
Workbook::~Workbook() = default;

int Workbook::sheetCount() const { return int(d->sheets.size()); }

AbstractSheet *Workbook::sheet(int index) const
{
    return index >= 0 && index < sheetCount() ? d->sheets[size_t(index)].get() : nullptr;
}

QStringList Workbook::sheetNames() const
{
    QStringList names;
    for (const auto &s : d->sheets)
        names.append(s->sheetName());
    return names;
}

int Workbook::sheetIndex(const AbstractSheet *sheet) const
{
    for (int i = 0; i < sheetCount(); ++i) {
        if (d->sheets[size_t(i)].get() == sheet)
            return i;
    }
    return -1;
}

// Compares the name, ignoring case, with that of every sheet held, so a sheet being renamed must
// give up its own name first.
bool Workbook::isValidSheetName(const QString &name) const
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    if (name.isEmpty() || name.size() > 31 || name.startsWith(QLatin1Char('\''))
        || name.endsWith(QLatin1Char('\'')))
        return false;
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return false;
    }
    for (const auto &s : d->sheets) {
        if (s->sheetName().compare(name, Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

AbstractSheet *Workbook::addSheet(const QString &name, AbstractSheet::SheetType type)
{
    return insertSheet(sheetCount(), name, type);
}

AbstractSheet *Workbook::insertSheet(int index, const QString &name, AbstractSheet::SheetType type)
{
    if (type != AbstractSheet::ST_WorkSheet || index < 0 || index > sheetCount())
        return nullptr;
    QString sheetName = name;
    if (sheetName.isEmpty()) {
        // Counting starts past the number of sheets: with "Sheet1" and "Sheet3" present it tries
        // "Sheet3", finds it taken and settles on "Sheet4".
        int n = sheetCount() + 1;
        while (!isValidSheetName(QStringLiteral("Sheet%1").arg(n)))
            ++n;
        sheetName = QStringLiteral("Sheet%1").arg(n);
    }
    if (!isValidSheetName(sheetName))
        return nullptr;
    // The id is drawn after all checks, so a refused name uses none up. Defined names refer to
    // sheets by this id, which stays the same when positions shift.
    auto sheet = std::unique_ptr<AbstractSheet>(new Worksheet(sheetName, d->nextSheetId++, this));
    AbstractSheet *raw = sheet.get();
    d->sheets.insert(d->sheets.begin() + index, std::move(sheet));
    d->active = index;
    return raw;
}

bool Workbook::renameSheet(int index, const QString &name)
{
    AbstractSheet *s = sheet(index);
    if (!s)
        return false;
    if (s->sheetName() == name)
        return true;
    // The name is blanked during the check, or changing "data" to "Data" would clash with the
    // sheet itself. A refusal puts it back.
    const QString old = s->m_name;
    s->m_name = QString();
    if (!isValidSheetName(name)) {
        s->m_name = old;
        return false;
    }
    s->m_name = name;
    return true;
}

bool Workbook::deleteSheet(int index)
{
    if (sheetCount() <= 1 || !sheet(index))
        return false;
    d->sheets.erase(d->sheets.begin() + index);
    // With sheets A, B, C and C current (2), deleting A gives 1, still C. Deleting a current B
    // keeps 1, so C becomes current; deleting a current C falls back to B.
    if (index < d->active || d->active >= sheetCount())
        d->active = qMax(0, d->active - 1);
    return true;
}

AbstractSheet *Workbook::activeSheet() const { return sheet(d->active); }
int Workbook::activeSheetIndex() const { return d->active; }

bool Workbook::setActiveSheet(int index)
{
    if (!sheet(index))
        return false;
    d->active = index;
    return true;
}

bool Workbook::defineName(const QString &name, const QString &formula, const QString &comment,
                          const QString &scope)
{
    if (name.isEmpty() || formula.isEmpty())
        return false;
    DefinedName entry;
    entry.name = name;
    entry.formula = formula.startsWith(QLatin1Char('=')) ? formula.mid(1) : formula;
    entry.comment = comment;
    if (!scope.isEmpty()) {
        for (const auto &s : d->sheets) {
            // Unlike the check for valid names this comparison heeds case: scope "data" does not
            // find the sheet "Data".
            if (s->sheetName() == scope) {
                entry.sheetId = s->sheetId();
                break;
            }
        }
    }
    d->names.append(entry);
    return true;
}

QString Workbook::getDefineNameFormulaByName(const QString &name) const
{
    for (const DefinedName &entry : d->names) {
        if (entry.name == name)
            return entry.formula;
    }
    return QString();
}

QStringList Workbook::definedNames() const
{
    QStringList names;
    for (const DefinedName &entry : d->names)
        names.append(entry.name);
    return names;
}

bool Workbook::isDate1904() const { return d->date1904; }
Styles *Workbook::styles() const { return d->styles.get(); }

} // namespace QXlsx
