/*
 * Turns cell and range texts such as "$B$7" or "A1:C5" into numbers counted from 1 and back.
 * Ranges are read and written through CellReference, so both follow one syntax, and text that
 * can't be read leaves the object at its invalid defaults.
 */
#include "xlsxcellrange.h"
#include "xlsxxml_p.h"

#include <QRegularExpression>

namespace QXlsx {

CellReference::CellReference(const QString &cell)
{
    static const QRegularExpression re(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?(\\d+)$"));
    const auto m = re.match(cell.trimmed());
    if (!m.hasMatch())
        return;
    const int column = xml::columnNumber(m.captured(1));
    bool ok = false;
    // A row too large for int clears ok, so the reference stays invalid.
    const int row = m.captured(2).toInt(&ok);
    if (column > 0 && ok && row > 0) {
        m_row = row;
        m_column = column;
    }
}

QString CellReference::toString(bool rowAbs, bool colAbs) const
{
    if (!isValid())
        return QString();
    QString s;
    if (colAbs)
        s += QLatin1Char('$');
    s += xml::columnName(m_column);
    if (rowAbs)
        s += QLatin1Char('$');
    s += QString::number(m_row);
    return s;
}

CellRange::CellRange(const QString &range)
{
    const QStringList parts = range.trimmed().split(QLatin1Char(':'));
    if (parts.size() > 2)
        return;
    const CellReference first(parts.at(0));
    // A single cell serves as both corners: "B2" gives rows 2 to 2 and columns 2 to 2.
    const CellReference last(parts.size() == 2 ? parts.at(1) : parts.at(0));
    if (!first.isValid() || !last.isValid())
        return;
    m_top = first.row();
    m_left = first.column();
    m_bottom = last.row();
    m_right = last.column();
}

QString CellRange::toString(bool rowAbs, bool colAbs) const
{
    if (!isValid())
        return QString();
    const QString first = topLeft().toString(rowAbs, colAbs);
    // A range of one cell is written as "B2", not "B2:B2".
    if (m_top == m_bottom && m_left == m_right)
        return first;
    return first + QLatin1Char(':') + bottomRight().toString(rowAbs, colAbs);
}

bool CellRange::isValid() const
{
    return m_top > 0 && m_left > 0 && m_bottom >= m_top && m_right >= m_left;
}

} // namespace QXlsx
