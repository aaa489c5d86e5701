// The duplicate window of the create-classifier procedure.
#include "duplicateclassifierdialog.h"

#include "classifierdefinition.h"
#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objectguihelper/objectguihelper.h"
#include "objecthelper.h"
#include "securityhelper.h"
#include "systemutils.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Turns a UTF-8 literal into a QString. The literals passed here hold Cyrillic captions and meta
// aliases, and some of them are compared with database values, so the source must stay saved in
// UTF-8.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The cells of a column edited with a choice of fixed texts.
class ChoiceDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Filled after construction: once in the constructor for the actions, and again by
    // fillGroupsTable for the groups. createEditor reads it each time an editor opens, so a new
    // list needs no new delegate.
    QStringList items;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems(items);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        // findText gives -1 for a text that is not in the list. std::max turns that into 0, so the
        // editor then opens on the first choice instead of on an empty box.
        box->setCurrentIndex(std::max(0, box->findText(index.data().toString())));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Writes the chosen text and not its index. This model change is what reaches
        // on_tableWidget_itemChanged, which reads the group or the action back from the text.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }
};

// Runs one statement on the shared database object and logs its text on failure. Returns false
// when there is no database object. Rows are optional: a caller that passes null learns only
// whether the statement worked. No message is shown here, so callers that want one call error
// themselves.
bool run(const QString &sql, const QueryBindValueList &binds, QList<QVariantList> *rows = nullptr)
{
    if (!dbUtils)
        return false;
    // The query call takes a row list by reference, so a caller without one gets this local list,
    // which is dropped on return.
    QList<QVariantList> own;
    const bool ok = dbUtils->execQueryWithValuesRows(sql, binds, rows ? *rows : own, false);
    if (!ok)
        ZV_LOG(Log::ErrorMessages) << "DuplicateClassifierDialog: statement failed:" << sql;
    return ok;
}

void error(const QString &message)
{
    if (systemUtils)
        systemUtils->showErrorMessage(message, QString(), QString(), QString(), 0, 3);
}

} // namespace

// These four texts are both what the user sees in the action column and the values that merge and
// mergeAllowed compare with DuplicateRecord::action. The delegate writes the same texts back, so a
// changed wording has to stay the same for all of these uses, which is why they are shared
// constants.
const QString DuplicateClassifierDialog::actionNone = QString::fromUtf8("Не задано");
const QString DuplicateClassifierDialog::actionArchive = QString::fromUtf8("В архив");
const QString DuplicateClassifierDialog::actionMain = QString::fromUtf8("Главный");
const QString DuplicateClassifierDialog::actionMerge = QString::fromUtf8("Объединить");

// Builds the window by hand. The object names matter: connectSlotsByName at the end pairs each
// child with slots such as on_pbExecute_clicked by that name, so renaming a widget without its
// slot silently breaks the connection.
DuplicateClassifierDialog::DuplicateClassifierDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DuplicateClassifierDialog"));
    setWindowTitle(u("Дублирование"));
    setWindowFlags(Qt::WindowFlags(0xA00C000));
    setSizeGripEnabled(false);
    resize(640, 480);
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    pbSave = new QPushButton(u("Сохранить"), this);
    pbSave->setObjectName(QStringLiteral("pbSave"));
    // Stays disabled until on_tableWidget_itemChanged sees a real change of a group or an action.
    pbSave->setEnabled(false);
    auto *label = new QLabel(u("Совпадение"), this);
    label->setObjectName(QStringLiteral("label"));
    sbValue = new QSpinBox(this);
    sbValue->setObjectName(QStringLiteral("sbValue"));
    // The level is a percentage that search divides by 100: 85 becomes 0.85. The lower bound of 1
    // keeps the level above zero, so every record found has a similarity above zero, and search
    // relies on this to tell taken records from free ones.
    sbValue->setRange(1, 100);
    sbValue->setValue(100);
    auto *label2 = new QLabel(u("Поле"), this);
    label2->setObjectName(QStringLiteral("label_2"));
    cbFieldName = new QComboBox(this);
    cbFieldName->setObjectName(QStringLiteral("cbFieldName"));
    pbExecute = new QPushButton(u("Выполнить"), this);
    pbExecute->setObjectName(QStringLiteral("pbExecute"));
    row->addWidget(pbSave);
    row->addWidget(label);
    row->addWidget(sbValue);
    row->addWidget(label2);
    row->addWidget(cbFieldName, 1);
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(pbExecute);
    vertical->addLayout(row);
    tableWidget = new QTableWidget(0, 4, this);
    tableWidget->setAccessibleName(u("Записи классификатора"));
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setHorizontalHeaderLabels({u("Группа"), u("Значение"), u("Совпадение"), u("Действие")});
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableWidget->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The group choices are left empty here because they depend on the search result;
    // fillGroupsTable sets them.
    auto *groups = new ChoiceDelegate(tableWidget);
    auto *actions = new ChoiceDelegate(tableWidget);
    actions->items = QStringList{actionNone, actionArchive, actionMain, actionMerge};
    tableWidget->setItemDelegateForColumn(0, groups);
    tableWidget->setItemDelegateForColumn(3, actions);
    vertical->addWidget(tableWidget);
    // Must come after the widgets have been created and named, since it looks only at the children
    // that exist at this moment.
    QMetaObject::connectSlotsByName(this);
}

DuplicateClassifierDialog::~DuplicateClassifierDialog()
{
    tableWidget->setRowCount(0);
}

// Closing also schedules the deletion of the window. It must therefore be created on the heap, and
// a pointer to it must not be used once it has been closed and control is back in the event loop.
void DuplicateClassifierDialog::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    deleteLater();
}

// Remembers the classifier and refills the field box with the fields that can be compared. Has to
// run before search, which takes the alias and the selected field from here. When the helpers, the
// dictionary or its data unit are unavailable the box stays empty, though the alias is already
// set.
void DuplicateClassifierDialog::setClassifierAlias(const QString &alias)
{
    classifierAlias = alias;
    cbFieldName->clear();
    // Service fields by meta alias: codes, dates, authors, versions and flags. They are not
    // offered because likeness in them says nothing about two records being duplicates.
    static const QStringList excluded{
        u("Код"), u("ДатаВведенияВДействие"), u("УникальныйКодКлассификатора"), u("ДатаПрекращенияДействия"),
        u("ПризнакАрхивнойЗаписи"), u("ДатаСоздания"), u("СозданоПользователем"), u("ДатаИзменения"),
        u("ИзмененоПользователем"), u("Версия"), u("Классификатор"), u("УУИД"), u("КонтрольнаяСуммаЗаписи"),
        u("ИдентификаторРодительскойЗаписи"), u("ПометкаУдаления")};
    if (!objectHelper || !objectDataHelper)
        return;
    // The fields the user may see, as the dictionary's data unit gives them:
    // a field he may not see is not compared (the similarity query reads
    // the column itself).
    const ObjectHelper::ObjectInfo dictionary = objectHelper->getObjectByAlias(
        alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")), ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    ObjectDataUnit *unit = dictionary.objectId == 0
                               ? nullptr
                               : objectDataHelper->getContentDataUnit(dictionary, ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")),
                                                                      ObjectHelper::ObjectInfo());
    if (!unit)
        return;
    unit->refresh(false);
    QList<QVariantList> table;
    // The dictionary's own schema and table, used below as a fallback for fields that do not name
    // theirs.
    run(QStringLiteral("SELECT name_schema, name_short FROM s_content_meta.t_table WHERE alias = :alias"),
        {QueryBindValue(QStringLiteral("alias"), alias)}, &table);
    const QString schema = table.isEmpty() ? QString() : table.first().value(0).toString();
    const QString name = table.isEmpty() ? QString() : table.first().value(1).toString();
    for (const FieldInfo &field : unit->getObjectFields(false)) {
        if (excluded.contains(field.fieldMetaAlias))
            continue;
        // Inserting at position 0 lists the fields in reverse order of the data unit. The caption
        // falls back to the meta alias when there is no description. The attached map carries the
        // meta alias (fma), column (fn), schema (ts) and table (tn), which readClassifierCatalogue
        // unpacks when a search starts.
        cbFieldName->insertItem(0, field.description.isEmpty() ? field.fieldMetaAlias : field.description,
                                QVariantMap{{QStringLiteral("fma"), field.fieldMetaAlias},
                                            {QStringLiteral("fn"), field.fieldName},
                                            {QStringLiteral("ts"), field.tableSchema.isEmpty() ? schema : field.tableSchema},
                                            {QStringLiteral("tn"), field.tableName.isEmpty() ? name : field.tableName}});
    }
}

// Only stores the condition; it takes effect when the next search loads the records. Those already
// loaded are not filtered again.
void DuplicateClassifierDialog::setCustomFilter(const QString &filter)
{
    customFilter = filter;
}

void DuplicateClassifierDialog::setClassifierCaption(const QString &caption)
{
    setWindowTitle(u("Дублирование: ") + caption);
}

// Gives the highest group number in use, not the number of groups that have records. If the user
// empties group 2 of three, the result is still 3, so loops from 1 to this count must accept an
// empty group.
int DuplicateClassifierDialog::getGroupsCount() const
{
    int count = 0;
    for (const DuplicateRecord &r : records)
        count = std::max<int>(count, r.group);
    return count;
}

// Positions in the record list, in load order. An unknown or emptied group gives an empty list.
// Group 0 stands for records outside any group, and the callers here start from 1.
QList<int> DuplicateClassifierDialog::getGroupRecordIndexes(quint16 group) const
{
    QList<int> indexes;
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).group == group)
            indexes << i;
    }
    return indexes;
}

// Linear search by id; null when the id was not loaded. The pointer leads into the record list
// itself, so changes through it are kept, but it must not be held across anything that adds to or
// clears the list.
DuplicateRecord *DuplicateClassifierDialog::findRecord(quint64 id)
{
    for (DuplicateRecord &r : records) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

// ---- search --------------------------------------------------------------------------------

void DuplicateClassifierDialog::on_pbExecute_clicked()
{
    search();
}

// Compares each loaded record that has no group yet with the table and makes it the main record of
// a new group when free similar records exist. Grouping is not transitive: if A resembles B, and B
// resembles C but A does not resemble C, then A takes B into group 1, B is skipped as already
// grouped, and C finds only the taken B and stays alone.
void DuplicateClassifierDialog::search()
{
    // The rows go before the records because the cells refer to records by id, and these ids are
    // about to lose their records.
    tableWidget->setRowCount(0);
    records.clear();
    // Comes before loading because it also sets which table and field are searched; loadRecords
    // and findSimilarRecords both depend on that state. The merge later uses the same state, so it
    // works on the field and table of the last search even if the box has been changed since.
    classifierId = readClassifierCatalogue();
    loadRecords(classifierId);
    const double level = sbValue->value() / 100.0;
    QString waitId;
    if (systemUtils) {
        waitId = systemUtils->showWaitDialog(false, false);
        systemUtils->setupWaitDialogProgress(u("Поиск дубликатов..."), records.size());
    }
    quint16 groups = 0;
    for (int k = 0; k < records.size(); ++k) {
        // A false result stops the search. The records are cleared so that a half-finished
        // grouping can be neither shown nor merged; the table is already empty at this point.
        if (systemUtils && !systemUtils->refreshWaitDialog(k, true)) {
            systemUtils->hideWaitDialog(waitId, true);
            records.clear();
            return;
        }
        // Already taken as a similar record by an earlier main record, so it does not start a
        // group of its own.
        if (records.at(k).group != 0)
            continue;
        QList<QPair<quint64, double>> candidates =
            findSimilarRecords(classifierId, records.at(k).id, records.at(k).value, level);
        // A candidate already in a group, or one the load left out (the
        // custom filter), takes no part.
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](const QPair<quint64, double> &c) {
                                            const DuplicateRecord *r = findRecord(c.first);
                                            // Similarity doubles as the mark of a taken record:
                                            // members get the value from the query and the main
                                            // record gets 1.0 below, both above zero. Without the
                                            // mark on the main record a later search could pull it
                                            // into a second group.
                                            return !r || r->similarity > 0;
                                        }),
                         candidates.end());
        if (candidates.isEmpty())
            continue;
        ++groups;
        records[k].group = groups;
        // Only the main record gets an action. The others keep "Не задано", which merge ignores,
        // so nothing is archived or merged until the user chooses it row by row.
        records[k].action = actionMain;
        records[k].similarity = 1.0;
        for (const auto &c : candidates) {
            DuplicateRecord *r = findRecord(c.first);
            r->group = groups;
            r->similarity = c.second;
        }
    }
    fillGroupsTable();
    tableWidget->resizeColumnToContents(0);
    tableWidget->resizeColumnToContents(3);
    tableWidget->resizeColumnToContents(2);
    if (systemUtils)
        systemUtils->hideWaitDialog(waitId, true);
}

// Looks up the catalogue code of the classifier and copies the selected field's location into
// members. Returns 0 when there is no alias, no catalogue record or the query fails; with several
// records the lowest id wins.
quint64 DuplicateClassifierDialog::readClassifierCatalogue()
{
    if (classifierAlias.isEmpty())
        return 0;
    QList<QVariantList> rows;
    // The alias is bound: a quote in it changes nothing of the statement.
    if (!run(QStringLiteral("SELECT id, data_table_alias FROM s_content.dict_classifiers WHERE metaview = :alias "
                            "ORDER BY id"),
             {QueryBindValue(QStringLiteral("alias"), classifierAlias)}, &rows)) {
        error(u("Ошибка получения справочника <b>Каталог классификаторов</b>"));
        return 0;
    }
    quint64 id = 0;
    if (!rows.isEmpty()) {
        id = rows.first().value(0).toULongLong();
        const QString table = rows.first().value(1).toString();
        // True when the classifier keeps its rows in the shared positions table. The rows of other
        // classifiers lie there too, so loading and comparing must then be limited by the
        // classifier code. A dictionary with a table of its own needs no such limit.
        isCommonTable = table == u("ПозицииКлассификаторов");
    } else {
        isCommonTable = false;
    }
    const QVariantMap field = cbFieldName->currentData().toMap();
    fieldAlias = field.value(QStringLiteral("fma")).toString();
    fieldName = field.value(QStringLiteral("fn")).toString();
    tableName = field.value(QStringLiteral("tn")).toString();
    tableSchema = field.value(QStringLiteral("ts")).toString();
    return id;
}

void DuplicateClassifierDialog::loadRecords(quint64 id)
{
    // In the shared table a code of 0 identifies no classifier, so nothing is loaded. For a
    // dictionary with its own table the code is not needed here and 0 does no harm.
    if ((isCommonTable && id == 0) || !objectDataHelper)
        return;
    ObjectDataUnit *unit =
        objectDataHelper->getContentDataUnitOnMetaAlias(u("Справочник.") + classifierAlias, true);
    if (!unit) {
        error(u("Ошибка получения справочника <b>%1</b>").arg(classifierAlias));
        return;
    }
    // The custom filter is a condition of the meta-query language: the data
    // unit has the translator make SQL of it.
    QStringList conditions;
    // Written with meta aliases, not column names, since it goes through the same translation as
    // the custom filter. Both conditions are passed together in one list.
    if (isCommonTable)
        conditions << u("%1.Классификатор = %2").arg(classifierAlias).arg(id);
    if (!customFilter.isEmpty())
        conditions << customFilter;
    unit->refresh(conditions, QStringList(), QStringList(), QStringList(), true);
    for (int i = 0; i < unit->getDataItemsCount(); ++i) {
        DuplicateRecord r;
        r.id = unit->getObjectFieldValue(u("Код"), i).toULongLong();
        r.uuid = unit->getObjectFieldValue(u("УУИД"), i).toString();
        r.value = unit->getObjectFieldView(fieldAlias, i);
        r.action = actionNone;
        records << r;
    }
}

QList<QPair<quint64, double>> DuplicateClassifierDialog::findSimilarRecords(quint64 id, quint64 ownId,
                                                                           const QString &text, double level)
{
    QList<QPair<quint64, double>> found;
    // Schema, table and column names cannot be bound as parameters and are pasted into the
    // statement, so each must pass as a plain name first. The searched text and the level are
    // bound.
    if (!zvclassifier::isPlainName(fieldName) || !zvclassifier::isPlainName(tableSchema) ||
        !zvclassifier::isPlainName(tableName))
        return found;
    const QString source = isCommonTable
                               ? QStringLiteral("FROM %1.location_classifiers WHERE id_classifier = :classifier_id")
                                     .arg(tableSchema)
                               : QStringLiteral("FROM %1.%2").arg(tableSchema, tableName);
    // The similarity is computed in an inner query because WHERE cannot use a column alias of its
    // own SELECT. The function is called with the table's schema as its prefix, so it has to exist
    // in that schema.
    const QString sql =
        QStringLiteral("SELECT t.id, t.value, t.sim FROM (SELECT id, %1::text AS value, %2.similarity(:search_text, "
                       "%1::text) AS sim %3) AS t WHERE t.sim >= :level ORDER BY t.value")
            .arg(fieldName, tableSchema, source);
    QueryBindValueList binds{QueryBindValue(QStringLiteral("search_text"), text),
                             QueryBindValue(QStringLiteral("level"), level)};
    // Bound only for the shared table, because only that form of the statement contains the
    // placeholder.
    if (isCommonTable)
        binds << QueryBindValue(QStringLiteral("classifier_id"), id);
    QList<QVariantList> rows;
    if (!run(sql, binds, &rows))
        return found;
    for (const QVariantList &r : rows) {
        const quint64 candidate = r.value(0).toULongLong();
        // A record matches its own text fully, so without this test every record with a text would
        // start a group with itself.
        if (candidate != ownId)
            found << qMakePair(candidate, r.value(2).toDouble());
    }
    return found;
}

// Shows the groups one after another, a row for each record. Records without a group get no row.
// With no groups at all it shows a message and leaves the table empty.
void DuplicateClassifierDialog::fillGroupsTable()
{
    // Putting items into the table also emits itemChanged. The flag makes the handler ignore
    // these, so that filling is not taken for editing by the user. Each way out of this method has
    // to clear it, or later edits would be lost.
    filling = true;
    const int count = getGroupsCount();
    if (count == 0) {
        filling = false;
        if (systemUtils)
            systemUtils->showInformationMessage(u("При заданном уровне совпадений, дублирующие записи не найдены."),
                                                QString(), QString(), QString(), 0);
        return;
    }
    QStringList names;
    for (int g = 1; g <= count; ++g) {
        for (int index : getGroupRecordIndexes(quint16(g))) {
            const DuplicateRecord &r = records.at(index);
            const int row = tableWidget->rowCount();
            tableWidget->insertRow(row);
            auto *group = new QTableWidgetItem(u("Группа %1").arg(g));
            group->setData(Qt::UserRole, r.id);
            auto *text = new QTableWidgetItem(r.value);
            // The id in column 1 is the key by which the edit and double-click handlers find the
            // record of a row. Row numbers would not do, because rows follow the groups and
            // records follow the load order.
            text->setData(Qt::UserRole, r.id);
            text->setFlags(text->flags() & ~Qt::ItemIsEditable);
            // The fraction is cut off, not rounded: 0.756 is shown as 75%. Only the display is
            // affected; the record keeps the full value.
            auto *similar = new QTableWidgetItem(QString::number(int(r.similarity * 100)) + QLatin1Char('%'));
            similar->setFlags(similar->flags() & ~Qt::ItemIsEditable);
            auto *action = new QTableWidgetItem(r.action.isEmpty() ? actionNone : r.action);
            tableWidget->setItem(row, 0, group);
            tableWidget->setItem(row, 1, text);
            tableWidget->setItem(row, 2, similar);
            tableWidget->setItem(row, 3, action);
        }
        names << u("Группа %1").arg(g);
    }
    // The last choice takes a record out of its group. Since the list holds just the groups found,
    // the user can move records between them but cannot start a new one.
    names << u("Не задана");
    static_cast<ChoiceDelegate *>(tableWidget->itemDelegateForColumn(0))->items = names;
    filling = false;
}

// Carries an edit of the group or action column over to the record, which is what merge reads; the
// table itself is not read again. Saving is enabled only if the value differs.
void DuplicateClassifierDialog::on_tableWidget_itemChanged(QTableWidgetItem *item)
{
    if (filling || !item)
        return;
    QTableWidgetItem *key = tableWidget->item(item->row(), 1);
    DuplicateRecord *r = key ? findRecord(key->data(Qt::UserRole).toULongLong()) : nullptr;
    if (!r)
        return;
    if (item->column() == 3) {
        if (r->action != item->text())
            pbSave->setEnabled(true);
        r->action = item->text();
    } else if (item->column() == 0) {
        // Takes the second word as the number: "Группа 3" gives 3. For "Не задана" the second word
        // is no number, toUInt gives 0, and the record then belongs to no group.
        const quint16 group = quint16(item->text().section(QLatin1Char(' '), 1, 1).toUInt());
        if (r->group != group)
            pbSave->setEnabled(true);
        r->group = group;
    }
}

void DuplicateClassifierDialog::on_tableWidget_doubleClicked(const QModelIndex &index)
{
    // Only the value and similarity columns open the record's card. The other two are editable,
    // and a double click there starts the choice editor.
    if (!index.isValid() || (index.column() != 1 && index.column() != 2) || !objectHelper || !objectGuiHelper)
        return;
    QTableWidgetItem *key = tableWidget->item(index.row(), 1);
    const DuplicateRecord *r = key ? findRecord(key->data(Qt::UserRole).toULongLong()) : nullptr;
    if (!r)
        return;
    const ObjectHelper::ObjectInfo dictionary = objectHelper->getObjectByAlias(
        u("Справочник.") + classifierAlias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    objectGuiHelper->executeOperation(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), r->id), dictionary,
                                      QStringLiteral("GET"), ObjectPropertyList());
}

// ---- merge ---------------------------------------------------------------------------------

void DuplicateClassifierDialog::on_pbSave_clicked()
{
    merge();
}

// Rolls the transaction back and returns false, so that callers can fail in one return statement.
// An empty message means the step that failed has already shown its own.
bool DuplicateClassifierDialog::failMerge(const QString &message)
{
    if (dbUtils)
        dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
    if (!message.isEmpty())
        error(message);
    return false;
}

bool DuplicateClassifierDialog::mergeAllowed()
{
    // The merge changes the positions table (archived records), the
    // successor register and, for merged records, every table whose foreign
    // key points at the positions: each needs its right on the whole table,
    // checked before the first statement.
    if (!securityHelper)
        return true;
    QStringList missing;
    // Collects each missing right instead of stopping at the first, so the user sees the full list
    // in one message.
    auto need = [&](const QString &entity, const QString &action) {
        if (!securityHelper->isAccessCurrentUserToEntity(entity, action))
            missing << QStringLiteral("%1 (%2)").arg(entity, action);
    };
    need(tableName, QStringLiteral("UPDATE"));
    need(QStringLiteral("dict_position_mapping"), QStringLiteral("INSERT"));
    const bool merges = std::any_of(records.cbegin(), records.cend(),
                                    [](const DuplicateRecord &r) { return r.action == actionMerge; });
    // Tables that refer to the positions are changed only for merged records. Plain archiving
    // leaves references alone, so rights on those tables are not asked for then.
    if (merges) {
        QMultiMap<QString, QString> references;
        if (!findForeignKeys(tableSchema, tableName, references)) {
            error(u("Ошибка объединения записей"));
            return false;
        }
        for (const QString &table : references.uniqueKeys())
            need(table, QStringLiteral("UPDATE"));
    }
    if (missing.isEmpty())
        return true;
    ZV_LOG(Log::ErrorMessages) << "DuplicateClassifierDialog::Merge refused, missing rights:" << missing;
    error(u("Объединение дубликатов не выполнено: у Вас нет прав на изменение таблиц <b>%1</b>.")
              .arg(missing.join(QStringLiteral(", ")).toHtmlEscaped()));
    return false;
}

// Applies the chosen actions of all groups in one transaction. In a group where A is main, B is to
// be archived and C merged, both B and C are archived with A as successor, but only references to
// C are moved to A. Any failure undoes the earlier groups too.
bool DuplicateClassifierDialog::merge()
{
    const int count = getGroupsCount();
    // Stands before the transaction starts, so a refusal has nothing to roll back.
    if (!mergeAllowed())
        return false;
    if (!dbUtils || !dbUtils->startTransaction(DBUtils::defaultConnectionName))
        return false;
    QList<QPair<quint64, quint64>> replacements;
    for (int g = 1; g <= count; ++g) {
        // These pointers lead into the record list. They stay valid because nothing in this method
        // adds, removes or clears records.
        const DuplicateRecord *main = nullptr;
        QList<const DuplicateRecord *> archived, merged;
        for (int index : getGroupRecordIndexes(quint16(g))) {
            const DuplicateRecord &r = records.at(index);
            if (r.action == actionMain) {
                if (main)
                    return failMerge(u("В <b>Группе %1</b> назначено более одной главной записи.").arg(g));
                main = &r;
            } else if (r.action == actionArchive) {
                archived << &r;
            } else if (r.action == actionMerge) {
                // Merging includes archiving: the record goes into both lists, so it is closed and
                // given a successor like an archived one, and its references are moved as well.
                archived << &r;
                merged << &r;
            }
        }
        if (!main) {
            // A group without a main record is an error only if something in it is to be archived,
            // because there would be no successor. Otherwise there is nothing to do, which also
            // covers groups the user has emptied.
            if (!archived.isEmpty())
                return failMerge(u("В <b>Группе %1</b> не назначена главная запись.").arg(g));
            continue;
        }
        for (const DuplicateRecord *r : qAsConst(archived)) {
            if (!moveRecordToArchive(r) || !addSuccessorRecord(r, main))
                return failMerge(QString());
        }
        for (const DuplicateRecord *r : qAsConst(merged))
            replacements << qMakePair(r->id, main->id);
    }
    if (!replacements.isEmpty()) {
        QMultiMap<QString, QString> references;
        // References that cannot be read are not left pointing at archived
        // records: the merge is undone.
        if (!findForeignKeys(tableSchema, tableName, references) ||
            !replaceReferences(tableSchema, references, replacements))
            return failMerge(u("Ошибка объединения записей"));
    }
    if (!dbUtils->commitTransaction(DBUtils::defaultConnectionName))
        return failMerge(u("Ошибка объединения записей"));
    if (systemUtils)
        systemUtils->showInformationMessage(u("Выполнено"), QString(), QString(), QString(), 0);
    return true;
}

// Sets the archive flag of one record and, where the dictionary has such a column, today's date as
// its end. The column names come from the metadata, since they are known here only by alias. A
// null record or id 0 counts as done.
bool DuplicateClassifierDialog::moveRecordToArchive(const DuplicateRecord *record)
{
    if (!record || record->id == 0)
        return true;
    QList<QVariantList> columns;
    run(QStringLiteral("SELECT f.alias, f.name_short FROM s_content_meta.t_table_field f JOIN s_content_meta.t_table t "
                       "ON t.id = f.table_id WHERE t.alias = :alias AND f.alias IN (:archived, :ended)"),
        {QueryBindValue(QStringLiteral("alias"), classifierAlias),
         QueryBindValue(QStringLiteral("archived"), u("ПризнакАрхивнойЗаписи")),
         QueryBindValue(QStringLiteral("ended"), u("ДатаПрекращенияДействия"))},
        &columns);
    QString archivedColumn, endColumn;
    // The query returns at most these two aliases in no fixed order, so the alias of each row
    // decides which variable receives its column name.
    for (const QVariantList &c : columns)
        (c.value(0).toString() == u("ПризнакАрхивнойЗаписи") ? archivedColumn : endColumn) = c.value(1).toString();
    if (!zvclassifier::isPlainName(archivedColumn) || !zvclassifier::isPlainName(tableSchema) ||
        !zvclassifier::isPlainName(tableName)) {
        error(u("Ошибка получения справочника <b>%1</b>").arg(classifierAlias));
        return false;
    }
    QString sets = archivedColumn + QStringLiteral(" = true");
    // The end date is optional and left out when its column has no usable name. The archive flag
    // is required, and without it the method fails above.
    if (zvclassifier::isPlainName(endColumn))
        sets += QStringLiteral(", %1 = current_date").arg(endColumn);
    QList<QVariantList> rows;
    if (!run(QStringLiteral("UPDATE %1.%2 SET %3 WHERE id = :id RETURNING id").arg(tableSchema, tableName, sets),
             {QueryBindValue(QStringLiteral("id"), record->id)}, &rows)) {
        error(u("Ошибка перемещения записи <b>%1</b> в архив.").arg(record->value));
        return false;
    }
    // An UPDATE that matches no row is still a success for the database. RETURNING makes the
    // difference visible: no row back means the record is no longer there, and the merge is
    // undone.
    if (rows.isEmpty()) {
        error(u("Ошибка получения записи <b>%1</b>\n справочника <b>%2</b>").arg(record->value, classifierAlias));
        return false;
    }
    return true;
}

// Records that the archived record is succeeded by the main one, both named by UUID. The same
// classifier code fills the source and the new classifier, because duplicates are searched within
// one classifier.
bool DuplicateClassifierDialog::addSuccessorRecord(const DuplicateRecord *archived, const DuplicateRecord *main)
{
    if (!archived || !main)
        return true;
    if (!run(QStringLiteral("INSERT INTO s_content.dict_position_mapping (mapping_date, source_uuid, source_classifier, "
                            "new_classifier, new_uuid, reason, comment) VALUES (current_date, :source, :classifier, "
                            ":classifier, :target, 1, :comment)"),
             {QueryBindValue(QStringLiteral("source"), archived->uuid),
              QueryBindValue(QStringLiteral("classifier"), classifierId),
              QueryBindValue(QStringLiteral("target"), main->uuid),
              QueryBindValue(QStringLiteral("comment"), u("Запись создана автоматически при устранении дублирования"))})) {
        error(u("Ошибка назначения преемника записи <b>%1</b> в архив.").arg(archived->value));
        return false;
    }
    return true;
}

// Collects the foreign key columns that point at the table, as pairs of referring table and
// column; a table with several such columns appears several times. Only referring tables in the
// same schema are taken, which fits replaceReferences, as it works in one schema. No keys at all
// is a success with nothing added.
bool DuplicateClassifierDialog::findForeignKeys(const QString &schema, const QString &table,
                                                QMultiMap<QString, QString> &references)
{
    // The catalog names each key by its own table: keys of the same name
    // elsewhere are not mixed in.
    QList<QVariantList> rows;
    if (!run(QStringLiteral("SELECT cl.relname::text, a.attname::text FROM pg_constraint c "
                            "JOIN pg_class cl ON cl.oid = c.conrelid JOIN pg_namespace n ON n.oid = cl.relnamespace "
                            "JOIN pg_class ft ON ft.oid = c.confrelid JOIN pg_namespace fn ON fn.oid = ft.relnamespace "
                            "JOIN LATERAL unnest(c.conkey) AS k(attnum) ON true "
                            "JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.attnum "
                            "WHERE c.contype = 'f' AND n.nspname = :schema AND fn.nspname = :schema "
                            "AND ft.relname = :table ORDER BY 1, 2"),
             {QueryBindValue(QStringLiteral("schema"), schema), QueryBindValue(QStringLiteral("table"), table)}, &rows))
        return false;
    for (const QVariantList &r : rows)
        references.insert(r.value(0).toString(), r.value(1).toString());
    return true;
}

bool DuplicateClassifierDialog::replaceReferences(const QString &schema, const QMultiMap<QString, QString> &references,
                                                  const QList<QPair<quint64, quint64>> &replacements)
{
    // uniqueKeys visits each table once although it may have several entries, so all its referring
    // columns go into a single UPDATE.
    for (const QString &table : references.uniqueKeys()) {
        const QStringList columns = references.values(table);
        const bool plain = zvclassifier::isPlainName(schema) && zvclassifier::isPlainName(table) &&
                           std::all_of(columns.cbegin(), columns.cend(), zvclassifier::isPlainName);
        // The names come from the catalog but are pasted into the statement text, so they are
        // checked too. One table or column with an unsuitable name stops the whole merge instead
        // of being skipped, because its references would otherwise still point at archived
        // records.
        if (!plain || !run(zvclassifier::replaceReferencesSql(schema, table, columns, replacements), {}))
            return false;
    }
    return true;
}
