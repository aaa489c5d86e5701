// The fields helper of a 300-field view (30 field groups of 10) built and
// given its multi-level header, against a plain header of 300 captions on
// the same kind of view; and a 40-cell row opened for direct editing by
// the field delegate, against 40 bare line edits on the same view. The
// user settings are not stored (no database): the figures are the helper's
// and the delegate's own work. Prints each time and the ratio to the bare
// baseline; run offscreen: QT_QPA_PLATFORM=offscreen bench_fieldshelper
#include "fieldshelper/fielddelegate.h"
#include "fieldshelper/fieldshelper.h"
#include "objectguihelper/objectguihelper.h"

#include "datahelper.h"
#include "guihelper.h"
#include "hierarchicaltable.h"
#include "log.h"
#include "systemutils.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>
#include <functional>

namespace {

const int fieldCount = 300;
const int groupSize = 10;
const int rowCells = 40;
const int rounds = 10;
const QString purpose = QStringLiteral("bench.fields");

qint64 best(const std::function<void()> &work)
{
    QElapsedTimer timer;
    qint64 result = -1;
    for (int round = 0; round < rounds; ++round) {
        timer.start();
        work();
        const qint64 elapsed = timer.nsecsElapsed();
        if (result < 0 || elapsed < result)
            result = elapsed;
    }
    return result;
}

FieldInfo makeField(int i)
{
    FieldInfo field(QStringLiteral("f%1").arg(i), QVariant(), QString(), QString());
    field.fieldName = QStringLiteral("f%1").arg(i);
    field.fieldQueryAlias = field.fieldName;
    field.fieldMetaAlias = QStringLiteral("Поле%1").arg(i);
    field.comment = QStringLiteral("Поле номер %1").arg(i);
    field.tableMetaAlias = QStringLiteral("Таблица");
    field.tableName = QStringLiteral("bench_table");
    field.fieldType.editType = QStringLiteral("string");
    field.fieldType.fieldKind = QStringLiteral("field");
    field.fieldQuery.valueQuery = QStringLiteral("Таблица.Поле%1").arg(i);
    field.viewOrder = i + 1;
    field.fieldGroupMetaAlias = QStringLiteral("Группа%1").arg(i / groupSize);
    return field;
}

void report(const char *what, qint64 bare, qint64 measured)
{
    std::printf("%-48s bare %9.3f ms  measured %9.3f ms  ratio %.1f\n", what, bare / 1e6, measured / 1e6,
                double(measured) / double(bare));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    logLevel = 0;
    new SystemUtils();
    guiHelper = new GuiHelper();
    createObjectGuiHelper();
    objectGuiHelper->preInit();
    dataHelper = new DataHelper();

    DataHelper::DataUnit unit(purpose);
    unit.tableName = QStringLiteral("bench_table");
    for (int i = 0; i < fieldCount; ++i)
        unit.fields.append(makeField(i));
    for (int g = 0; g < fieldCount / groupSize; ++g) {
        FieldInfo group(QStringLiteral("Группа%1").arg(g), QVariant(), QString(), QString());
        group.fieldMetaAlias = QStringLiteral("Группа%1").arg(g);
        group.comment = QStringLiteral("Группа %1").arg(g);
        group.viewOrder = g * groupSize + 1;
        unit.fieldGroups.append(group);
    }
    dataHelper->addDataUnit(unit);

    int wrong = 0;  // rounds whose header or row came out otherwise
    // Header: the view, its model and 300 captions in both runs.
    const qint64 plainHeader = best([&]() {
        QTableView view;
        QStandardItemModel model(0, fieldCount);
        QStringList captions;
        for (const FieldInfo &field : unit.fields)
            captions.append(field.comment);
        model.setHorizontalHeaderLabels(captions);
        view.setModel(&model);
        for (int i = 0; i < fieldCount; ++i)
            view.setColumnWidth(i, 100);
    });
    const qint64 helperHeader = best([&]() {
        HierarchicalTableView view;
        HierarchicalTableModel model;
        view.setModel(&model);
        FieldsHelper *helper = FieldsHelper::fillFieldsHelper(purpose, nullptr, nullptr, &view, &model, QString(),
                                                              QString(), nullptr, QList<FieldInfo>(), false, false);
        if (helper->columnCount() != fieldCount) {
            std::printf("unexpected column count %d\n", helper->columnCount());
            ++wrong;
        }
        delete helper;
    });
    report("fields helper, 300 fields in 30 groups", plainHeader, helperHeader);

    // A row of 40 cells in direct edit.
    QStringList keys;
    for (int i = 0; i < rowCells; ++i)
        keys.append(dataHelper->addFieldToCache(makeField(i)));
    const qint64 bareRow = best([&]() {
        QTableView view;
        QStandardItemModel model(1, rowCells);
        view.setModel(&model);
        for (int c = 0; c < rowCells; ++c) {
            auto *edit = new QLineEdit();
            edit->setText(QStringLiteral("значение %1").arg(c));
            view.setIndexWidget(model.index(0, c), edit);
        }
    });
    const qint64 delegateRow = best([&]() {
        QTableView view;
        HierarchicalTableModel model;
        model.setRowCount(1);
        model.setColumnCount(rowCells);
        for (int c = 0; c < rowCells; ++c) {
            const QModelIndex cell = model.index(0, c);
            model.setData(cell, keys.at(c), FieldCellRoles::FieldKeyRole);
            model.setData(cell, QStringLiteral("значение %1").arg(c), FieldCellRoles::ValueRole);
            model.setData(cell, QStringLiteral("значение %1").arg(c), Qt::EditRole);
        }
        view.setModel(&model);
        FieldDelegate delegate;
        view.setItemDelegate(&delegate);
        for (int c = 0; c < rowCells; ++c)
            view.openPersistentEditor(model.index(0, c));
        delegate.installEventFilters();
        delegate.commitChanges(true);
        // Every cell keeps its value through the commit.
        for (int c = 0; c < rowCells; ++c)
            if (model.data(model.index(0, c), FieldCellRoles::ValueRole) != QStringLiteral("значение %1").arg(c))
                ++wrong;
        for (int c = 0; c < rowCells; ++c)
            view.closePersistentEditor(model.index(0, c));
    });
    report("field delegate, a 40-cell row opened and committed", bareRow, delegateRow);

    // Cells of hostile values: 200 paints (and one tool tip) of an HTML cell
    // of 10,000 nested list items and of an image cell of a 16,000 x 16,000
    // PNG of 1.3 MB, a fresh value each round (so each round makes it once),
    // against 200 look-ups of one kept picture by the same value's text.
    QString nested;
    for (int i = 0; i < 10000; ++i)
        nested += QStringLiteral("<ul><li>пункт ") + QString::number(i);
    QString hugePng;
    {
        // The rows of a one-colour picture compress to almost nothing.
        QImage black(16000, 16000, QImage::Format_Mono);
        black.fill(0);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        black.save(&buffer, "PNG");
        hugePng = QString::fromLatin1(png.toBase64());
    }
    const int paints = 200;
    int round = 0;
    for (const auto &cell : {std::make_pair("HtmlLabel", nested), std::make_pair("ImageLabel", hugePng)}) {
        const QString kind = QString::fromLatin1(cell.first);
        QHash<QString, QPixmap> kept;
        const qint64 bare = best([&]() {
            const QString value = cell.second + QString::number(++round);
            kept.insert(value, QPixmap(16, 16));
            for (int paint = 0; paint < paints; ++paint)
                if (kept.value(value).isNull())
                    ++wrong;
        });
        const qint64 measured = best([&]() {
            // A comment (HTML) or line breaks (Base64, which skips them)
            // keep the picture and make the value new.
            const QString value = kind == QLatin1String("HtmlLabel")
                                      ? cell.second + QStringLiteral("<!--%1-->").arg(++round)
                                      : cell.second + QString(++round, QLatin1Char('\n'));
            QVariant toolTip;
            for (int paint = 0; paint < paints; ++paint) {
                QPixmap picture;
                FieldsHelper::cellPicture(kind, value, FieldInfo(), &picture, paint == 0 ? &toolTip : nullptr);
                if (picture.width() > 400)
                    ++wrong;
            }
            if (toolTip.toString().size() > 1024 * 1024)
                ++wrong;
        });
        report(kind == QLatin1String("HtmlLabel") ? "HTML cell, 10,000 nested items, 200 paints"
                                                  : "image cell, 16,000 x 16,000 PNG, 200 paints",
               bare, measured);
    }
    std::printf("headers and cells that came out otherwise: %d\n", wrong);
    return wrong == 0 ? 0 : 1;
}
