// The widths of the table's columns. A set of columns is sized once, when
// the model first shows it: each column takes the user's stored width of
// its field (the column widths of the table's own setting, the store the
// fields helper reads and writes), a stored width below 1 fits the column
// to the rows it shows; without one, the field's own width, else a width
// judged from the field's kind and declared size and from its caption
// (table/columnwidths.h), never from the cells. Fitting reads only the rows
// on the screen (the page already loaded), so sizing loads no page.
// Reloads of the same columns keep whatever widths the columns have; a
// width the user drags in the header is remembered and stored for him.
// A table whose rows are edited in place gives a link column the room of
// its editor's buttons beside its text. A list window's table fills the
// view's width: the room its columns leave goes to its widest text column
// (by the declared length: the name, not the tax number nor the last
// column), follows the window's width and the widths of the other
// columns, and is never stored; a column the user gave a width of his own
// is not widened.
#include "table/basetable.h"
#include "table/basetablemodel.h"

#include "datasource/basedatasource.h"
#include "table/columnwidths.h"

#include "log.h"
#include "objecthelper.h"
#include "usersettings.h"

#include <QEvent>
#include <QScopeGuard>
#include <QSet>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// Marks the time a mouse button is held on the header: only then is a
// change of a width the user's own (a reload, a stretch or a script
// resize none).
class HeaderPressWatch : public QObject
{
public:
    explicit HeaderPressWatch(QObject *parent) : QObject(parent) {}
    bool pressed = false;
    // Columns whose stored width asks for a fit while the view had no rows
    // to fit: fitted when the first rows are there.
    QSet<QString> fitWhenFilled;
    // Called when the header's width changes (the view's).
    std::function<void()> resized;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            pressed = true;
            break;
        case QEvent::MouseButtonRelease:
            // A drag resizes on the moves, a double click on a divider on
            // its press; the release changes no width.
            pressed = false;
            break;
        case QEvent::Resize:
            if (resized)
                resized();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

HeaderPressWatch *pressWatchOf(QHeaderView *header)
{
    return header ? header->viewport()->findChild<HeaderPressWatch *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// Fits a column to its caption and to the rows on the screen (those of
// the page already loaded): a view's own fit of a view not yet shown reads
// every row, and so would load every page.
void fitToShownRows(QTableView *view, int column, int extra = 0)
{
    QAbstractItemModel *model = view->model();
    QHeaderView *header = view->horizontalHeader();
    int width = header->sectionSizeHint(column);
    const int rows = model ? model->rowCount() : 0;
    if (rows > 0) {
        const int first = qMax(0, view->rowAt(0));
        int last = view->isVisible() ? view->rowAt(view->viewport()->height() - 1) : -1;
        if (last < 0)
            last = qMin(rows - 1,
                        first + qMax(1, view->viewport()->height() / qMax(1, view->verticalHeader()->defaultSectionSize())));
        auto *items = static_cast<QAbstractItemView *>(view);
        for (int row = first; row <= last; ++row)
            width = qMax(width, items->sizeHintForIndex(model->index(row, column)).width());
    }
    // The hints are the values' bare extents: the column gets the room a
    // cell keeps around its value, so that no value touches (or, drawn a
    // little wider by the theme, loses) its last letters at the border.
    header->resizeSection(column, width + zvtable::fitMargin() + (view->showGrid() ? 1 : 0) + extra);
}

QString databaseTypeOf(const FieldInfo &field)
{
    if (!objectHelper || field.fieldType.typeAlias.isEmpty())
        return QString();
    const DBSerial typeId = objectHelper->getTypeId(field.fieldType.typeAlias);
    return typeId ? objectHelper->getTypeCache(typeId).dbType : QString();
}

} // namespace

QString BaseTable::widthsSettingName() const
{
    return fieldsHelper ? fieldsHelper->getSetting() : QString();
}

void BaseTable::loadStoredWidths()
{
    const QString name = widthsSettingName();
    if (name.isEmpty())
        return;
    // Alias → pixels; a width below 1 is kept: it asks for a fit.
    const QVariantMap stored =
        QJsonDocument::fromJson(globalUserSettings.getSettingValue(name, 0).toUtf8()).object().toVariantMap();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        columnWidths.insert(it.key(), qMax(0, it.value().toInt()));
}

void BaseTable::saveStoredWidths()
{
    if (!widthsChanged)
        return;
    widthsChanged = false;
    const QString name = widthsSettingName();
    if (name.isEmpty())
        return;
    QVariantMap stored;
    for (auto it = columnWidths.constBegin(); it != columnWidths.constEnd(); ++it)
        stored.insert(it.key(), it.value());
    globalUserSettings.setSettingValue(
        name, QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(stored)).toJson(QJsonDocument::Compact)), 0,
        QString());
    ZV_LOG(Log::Messages) << "BaseTable::Column widths stored" << name << stored.size();
}

void BaseTable::watchHeaderPresses(QHeaderView *header)
{
    if (!header || pressWatchOf(header))
        return;
    auto *watch = new HeaderPressWatch(header->viewport());
    header->viewport()->installEventFilter(watch);
}

void BaseTable::sizeColumns(bool force)
{
    if (!tableView || !tableModel)
        return;
    QHeaderView *header = tableView->horizontalHeader();
    HeaderPressWatch *watch = pressWatchOf(header);
    if (!watch) {
        watchHeaderPresses(header);
        watch = pressWatchOf(header);
        watch->resized = [this] { fillSpareRoom(); };
        connect(header, &QHeaderView::sectionResized, this, &BaseTable::onTableViewSectionResized, Qt::UniqueConnection);
    }
    // A link's editor in a cell shows its buttons beside the text.
    const bool editedInPlace = rowsWithoutForm || directEdit;
    const auto editorRoom = [editedInPlace](const FieldInfo &field) {
        return editedInPlace && FieldInfo::isLinkedType(field.fieldType.editType) ? zvtable::linkEditorButtonsWidth()
                                                                                   : 0;
    };
    QStringList aliases;
    for (const FieldInfo &field : tableModel->fields())
        aliases << field.fieldMetaAlias;
    if (!force && aliases == sizedAliases) {
        // The same columns keep their widths; a fit waiting for rows is
        // made once they are there.
        if (!watch->fitWhenFilled.isEmpty() && tableModel->rowCount() > 0) {
            applyingWidths = true;
            for (int c = 0; c < aliases.size(); ++c)
                if (watch->fitWhenFilled.contains(aliases.at(c))) {
                    fitToShownRows(tableView, c, editorRoom(tableModel->fields().at(c)));
                    naturalWidths.insert(aliases.at(c), header->sectionSize(c));
                }
            applyingWidths = false;
            watch->fitWhenFilled.clear();
            tableView->setFrozenColumnCount(tableView->frozenColumnCount());
        }
        fillSpareRoom();
        return;
    }
    sizedAliases = aliases;
    watch->fitWhenFilled.clear();
    fillOrder.clear();
    naturalWidths.clear();
    if (aliases.isEmpty())
        return;
    // The text columns, the widest by their declared length first (the
    // first of equals first).
    QList<QPair<int, QString>> texts;
    const QFontMetrics cells = tableView->fontMetrics();
    const QFontMetrics captions = header->fontMetrics();
    applyingWidths = true;
    for (int c = 0; c < aliases.size(); ++c) {
        const FieldInfo &field = tableModel->fields().at(c);
        // The type cache is asked only when the width is judged or the
        // view is filled.
        QString dbType;
        bool typeKnown = false;
        const auto typeOf = [&]() -> const QString & {
            if (!typeKnown) {
                dbType = databaseTypeOf(field);
                typeKnown = true;
            }
            return dbType;
        };
        if (fillViewWidth) {
            const zvtable::ValueExtent extent = zvtable::valueExtent(field.fieldType.editType, typeOf());
            if (!extent.digits && !extent.mark && field.fieldType.editType != QLatin1String("password"))
                texts << qMakePair(-extent.characters, aliases.at(c));
        }
        const auto stored = columnWidths.constFind(aliases.at(c));
        int width = stored != columnWidths.constEnd() ? stored.value() : field.fieldWidth;
        if (stored != columnWidths.constEnd() && width < 1) {
            fitToShownRows(tableView, c, editorRoom(field));
            naturalWidths.insert(aliases.at(c), header->sectionSize(c));
            if (tableModel->rowCount() == 0)
                watch->fitWhenFilled.insert(aliases.at(c));
            continue;
        }
        if (width < 1)
            width = zvtable::columnWidth(field.fieldType.editType, typeOf(),
                                         tableModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), cells,
                                         captions)
                    + editorRoom(field);
        header->resizeSection(c, width);
        naturalWidths.insert(aliases.at(c), width);
    }
    applyingWidths = false;
    std::stable_sort(texts.begin(), texts.end(),
                     [](const QPair<int, QString> &a, const QPair<int, QString> &b) { return a.first < b.first; });
    for (const auto &text : texts)
        fillOrder << text.second;
    tableView->setFrozenColumnCount(tableView->frozenColumnCount());
    fillSpareRoom();
}

void BaseTable::setFillsViewWidth(bool fill)
{
    if (fillViewWidth == fill)
        return;
    fillViewWidth = fill;
    // The text columns are known from the next sizing of the columns.
    if (tableModel && tableView && !sizedAliases.isEmpty())
        sizeColumns(true);
}

void BaseTable::fillSpareRoom()
{
    if (!fillViewWidth || fillingRoom || applyingWidths || !tableView || !tableModel || fillOrder.isEmpty())
        return;
    QHeaderView *header = tableView->horizontalHeader();
    if (header->stretchLastSection())
        return;
    // The widest text column shown; none when the user gave it his width.
    int column = -1;
    for (const QString &alias : fillOrder) {
        const int c = sizedAliases.indexOf(alias);
        if (c >= 0 && c < header->count() && !header->isSectionHidden(c)) {
            column = c;
            break;
        }
    }
    if (column < 0)
        return;
    const QString alias = sizedAliases.at(column);
    if (columnWidths.value(alias, 0) >= 1)
        return;
    int others = 0;
    for (int c = 0; c < header->count(); ++c)
        if (c != column && !header->isSectionHidden(c))
            others += header->sectionSize(c);
    const int width = qMax(naturalWidths.value(alias, header->sectionSize(column)),
                           tableView->viewport()->width() - others);
    if (width == header->sectionSize(column))
        return;
    fillingRoom = true;
    applyingWidths = true;
    header->resizeSection(column, width);
    applyingWidths = false;
    fillingRoom = false;
    tableView->setFrozenColumnCount(tableView->frozenColumnCount());
}

void BaseTable::onTableViewSectionResized(int section, int oldSize, int newSize)
{
    Q_UNUSED(oldSize)
    if (applyingWidths || !tableView || !tableModel)
        return;
    // Whatever width a column takes (a drag, a script, a column hidden or
    // shown), the filling column takes up the difference.
    const auto refill = qScopeGuard([this] { fillSpareRoom(); });
    if (newSize <= 0)
        return;
    QHeaderView *header = tableView->horizontalHeader();
    // The stretched last column's width is the room left, not a choice.
    if (header->stretchLastSection() && section == header->count() - 1)
        return;
    const QString alias = tableModel->columnAlias(section);
    if (alias.isEmpty())
        return;
    // A field may set the narrowest its column gets ("minimumWidth:N" in
    // its property string): a column made narrower springs back to it.
    if (section < tableModel->fields().size()) {
        const int minimum =
            FieldInfo::getPropertyValue(tableModel->fields().at(section).properties.value(QStringLiteral("ps")).toString(),
                                        QStringLiteral("minimumWidth"))
                .toInt();
        if (minimum > 0 && newSize < minimum) {
            header->resizeSection(section, minimum);
            return;
        }
    }
    HeaderPressWatch *watch = pressWatchOf(header);
    // The drag is in the table header, or in the frozen header over it.
    QTableView *frozen = tableView->frozenView();
    HeaderPressWatch *frozenWatch = frozen ? pressWatchOf(frozen->horizontalHeader()) : nullptr;
    if (!(watch && watch->pressed) && !(frozenWatch && frozenWatch->pressed))
        return;
    columnWidths.insert(alias, newSize);
    widthsChanged = true;
    // A drag reports every step: the width is stored once it rests.
    if (!widthSaveTimer) {
        widthSaveTimer = new QTimer(this);
        widthSaveTimer->setSingleShot(true);
        widthSaveTimer->setInterval(600);
        connect(widthSaveTimer, &QTimer::timeout, this, &BaseTable::saveStoredWidths);
    }
    widthSaveTimer->start();
}
