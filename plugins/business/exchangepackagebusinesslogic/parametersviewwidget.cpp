// The protocol parameters panel and its value delegate.
#include "parametersviewwidget.h"

#include "bigeditorpopup.h"
#include "parameterfile.h"
#include "valuelisteditor.h"
#include "focusrouter.h"

#include "changeschecker.h"
#include "filewriter.h"
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "informationstructurehelper.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QCheckBox>
#include <QEvent>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The column order is shared by the header labels in newModel, the items appended in setProtocol
// and the delegate's sibling lookups, so these change together. The name cell also carries the
// row's roles: type alias, list flag, value and the flag that a value is set.
const int nameColumn = 0;
const int requiredColumn = 1;
const int valueColumn = 2;

// The model is made with no parent: setProtocol records it in ownModels, and the absence of a
// parent is what the destructor later goes by.
QStandardItemModel *newModel()
{
    auto *model = new QStandardItemModel(0, 3);
    model->setHorizontalHeaderLabels(
        {QStringLiteral("Наименование"), QStringLiteral("Обязательный"), QStringLiteral("Значение")});
    return model;
}

} // namespace

// Turns a type alias into the field description from which the editor is built. An empty FieldInfo
// comes back without an object helper, for an empty alias and for an alias that resolves to object
// id 0, so callers test the fields of the result rather than expect a failure.
FieldInfo ParametersViewWidget::valueField(const QString &typeAlias)
{
    if (!objectHelper || typeAlias.isEmpty())
        return FieldInfo();
    const ObjectHelper::ObjectInfo type =
        objectHelper->getObjectByAlias(typeAlias, ObjectHelper::ObjectInfo(QStringLiteral("common_type")),
                                       ObjectHelper::ObjectInfo(QStringLiteral("common_types")));
    if (type.objectId == 0)
        return FieldInfo();
    return objectHelper->getObject(QString(), type, ObjectHelper::ObjectInfo(), true);
}

// ---- the panel ---------------------------------------------------------------------------------

ParametersViewWidget::ParametersViewWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ParametersViewWidget"));
    resize(640, 480);
    setWindowTitle(QStringLiteral("Form"));
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    auto *horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    label = new QLabel(QStringLiteral("Параметры выгрузки"), this);
    label->setObjectName(QStringLiteral("label"));
    horizontalLayout->addWidget(label);
    horizontalLayout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    tbSave = new QToolButton(this);
    tbSave->setObjectName(QStringLiteral("tbSave"));
    tbSave->setToolTip(QStringLiteral("Сохранить значения параметров"));
    tbSave->setIcon(QIcon(QStringLiteral(":/icons/icons/etap_down.png")));
    tbLoad = new QToolButton(this);
    tbLoad->setObjectName(QStringLiteral("tbLoad"));
    tbLoad->setToolTip(QStringLiteral("Загрузить значения параметров"));
    tbLoad->setIcon(QIcon(QStringLiteral(":/icons/icons/etap_up.png")));
    // Without the icon resource the buttons still say what they do.
    if (tbSave->icon().isNull())
        tbSave->setText(QStringLiteral("↓"));
    if (tbLoad->icon().isNull())
        tbLoad->setText(QStringLiteral("↑"));
    horizontalLayout->addWidget(tbSave);
    horizontalLayout->addWidget(tbLoad);
    verticalLayout->addLayout(horizontalLayout);
    tvParameters = new QTableView(this);
    tvParameters->setObjectName(QStringLiteral("tvParameters"));
    tvParameters->setAccessibleName(QStringLiteral("Таблица параметров"));
    tvParameters->setStyleSheet(QStringLiteral("border: 1px solid #424447;"));
    tvParameters->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvParameters->horizontalHeader()->setStretchLastSection(true);
    verticalLayout->addWidget(tvParameters);
    // Binds on_tbSave_clicked and on_tbLoad_clicked through the object names "tbSave" and
    // "tbLoad". It has to run after the buttons are made, named and parented to the panel;
    // renaming a button or its slot alone breaks the link without a compile error.
    QMetaObject::connectSlotsByName(this);
    // Asked once per panel and kept, so that setProtocol does not open the metadata of the
    // parameters table at each change of protocol.
    directionFieldsPresent = hasDirectionFields();
}

// The parent decides ownership: whoever keeps a model from getModel beyond the panel's life has to
// give it a parent, otherwise it is deleted here. The guarded pointers turn null for models
// deleted elsewhere, so none is deleted twice.
ParametersViewWidget::~ParametersViewWidget()
{
    // The models made here and not handed out die with the panel; the
    // import window keeps the ones it took through getModel.
    for (const QPointer<QStandardItemModel> &model : ownModels)
        if (model && !model->parent())
            delete model.data();
}

// The text is a marker as well as a hint: storeValue compares the shown text with it to tell an
// empty row from a filled one. Both the display and that comparison must therefore take it from
// here.
QString ParametersViewWidget::placeholderText()
{
    return QStringLiteral("Нажмите дважды для редактирования");
}

// Tells whether the parameters table has the export direction field. Its presence stands for the
// pair: setProtocol then filters by the export field or by the load field. Without the helpers or
// the table the answer is false and the query goes unfiltered.
bool ParametersViewWidget::hasDirectionFields()
{
    if (!objectHelper || !objectDataHelper)
        return false;
    const ObjectHelper::ObjectInfo part =
        objectHelper->getObjectByAlias(QStringLiteral("ПараметрыПротоколов"), ObjectHelper::ObjectInfo(QStringLiteral("part_table")),
                                       ObjectHelper::ObjectInfo(QStringLiteral("part_tables")));
    if (part.objectId == 0)
        return false;
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(part, ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")),
                                                                ObjectHelper::ObjectInfo());
    if (!unit)
        return false;
    unit->refresh(false);
    bool found = false;
    for (const FieldInfo &field : unit->getObjectFields())
        if (field.fieldMetaAlias == QStringLiteral("ПриВыгрузке"))
            found = true;
    // The unit was obtained for this one look at the field list and is given back before
    // returning; an early return added above this line would have to release it too.
    objectDataHelper->deleteObjectDataUnit(unit, false, true);
    return found;
}

// Looks a type name up in three steps: as a full name, then as an alias, then among three basic
// names, for example "Число" gives "ДробноеЧисло" when neither search over the metabase types
// matched. An unknown name gives an empty string, for which valueField returns an empty
// description.
QString ParametersViewWidget::typeAliasForTypeName(const QString &typeName)
{
    // The list is shared by all panels and kept until the program ends, so types added later are
    // not seen. An empty answer is not kept: the next call asks again.
    static QVector<InformationStructureHelper::MetabaseType> types;
    if (types.isEmpty())
        types = InformationStructureHelper::getMetabaseTypes();
    for (const auto &type : types)
        if (type.nameFull == typeName)
            return type.alias;
    for (const auto &type : types)
        if (type.alias == typeName)
            return type.alias;
    static const QMap<QString, QString> baseTypes{{QStringLiteral("Строка"), QStringLiteral("Текст")},
                                                  {QStringLiteral("Число"), QStringLiteral("ДробноеЧисло")},
                                                  {QStringLiteral("Булево"), QStringLiteral("БулевыйТип")}};
    return baseTypes.value(typeName);
}

// Puts a filled model into the view. It is called after the rows are appended, so that building
// them does not emit parameterValueChanged.
void ParametersViewWidget::showModel(QStandardItemModel *model)
{
    tvParameters->setModel(model);
    // The view does not take ownership of a column delegate. With the model as its parent the
    // delegate lives as long as the rows it edits.
    tvParameters->setItemDelegateForColumn(valueColumn, new ParameterValueDelegate(tvParameters, model));
    connect(model, &QStandardItemModel::dataChanged, this, &ParametersViewWidget::parameterValueChanged);
    tvParameters->horizontalHeader()->setStretchLastSection(true);
}

// Builds a fresh model for the protocol instead of refilling the current one, because an earlier
// model may still be held by the window through getModel. The values argument is used in read-only
// mode alone; an editable table starts with placeholders. Id 0 shows an empty table.
void ParametersViewWidget::setProtocol(quint64 id, const QVariantMap &values)
{
    QStandardItemModel *model = newModel();
    ownModels << model;
    protocolId = id;
    parametersUnread = false;
    if (id == 0 || !queryExecutor) {
        showModel(model);
        return;
    }
    // The id is an unsigned integer, so putting it into the text with arg cannot add anything but
    // digits to the query.
    QString text =
        QStringLiteral("SELECT ПараметрыПротокола.Код AS Код, ПараметрыПротокола.Наименование AS Наименование, "
                       "ПараметрыПротокола.Тип.Наименование AS ИмяТипа, ПараметрыПротокола.Обязательный AS Обязательное, "
                       "ПараметрыПротокола.Список AS Список FROM Справочники.ПротоколыОбмена.ПараметрыПротоколов AS "
                       "ПараметрыПротокола WHERE ПараметрыПротокола.Ссылка = %1")
            .arg(id);
    // The condition is added only where the metadata has the field, since a query naming an absent
    // field would fail as a whole. The mode is read at this moment, so setExportMode takes effect
    // with the next setProtocol.
    if (directionFieldsPresent)
        text += exportMode ? QStringLiteral(" AND ПараметрыПротокола.ПриВыгрузке = true ")
                           : QStringLiteral(" AND ПараметрыПротокола.ПриЗагрузке = true ");
    const QStringList fields{QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("ИмяТипа"),
                             QStringLiteral("Обязательное"), QStringLiteral("Список")};
    const QueryExecutor::QueryResult result =
        queryExecutor->execQuery(text, QueryExecutor::QueryParams(3, fields), false, QueryBindValueList(),
                                 QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    // A failed query leaves the view's current model in place. The flag makes getParameterValues
    // report the required parameters as not filled, so that unread parameters are not mistaken for
    // a protocol that has none.
    if (!result.result) {
        parametersUnread = true;
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Ошибка получения параметров протокола."));
        return;
    }
    for (const QVariant &record : result.records) {
        const QString name = result.getRecordValue(QStringLiteral("Наименование"), record).toString();
        auto *nameItem = new QStandardItem(name);
        nameItem->setEditable(false);
        nameItem->setData(QVariant::fromValue<qulonglong>(result.getRecordValue(QStringLiteral("Код"), record).toULongLong()),
                          ParameterIdRole);
        // The flag separates a chosen value from the placeholder, which is ordinary cell text too;
        // code that reads the cell's text checks this flag first.
        nameItem->setData(false, ParameterValueSetRole);
        nameItem->setData(typeAliasForTypeName(result.getRecordValue(QStringLiteral("ИмяТипа"), record).toString()),
                          ParameterTypeAliasRole);
        nameItem->setData(result.getRecordValue(QStringLiteral("Список"), record).toBool(), ParameterListRole);
        auto *requiredItem = new QStandardItem();
        requiredItem->setEditable(false);
        requiredItem->setCheckable(false);
        // The check state is set on an item that is not checkable: the view draws the box, but the
        // user cannot toggle it. getParameterValues reads the requirement back from this state.
        requiredItem->setData(result.getRecordValue(QStringLiteral("Обязательное"), record).toBool() ? Qt::Checked : Qt::Unchecked,
                              Qt::CheckStateRole);
        auto *valueItem = new QStandardItem();
        if (!readOnly) {
            valueItem->setText(placeholderText());
            valueItem->setEditable(true);
            valueItem->setForeground(QBrush(Qt::gray));
        } else {
            const QString shown = values.contains(name) ? values.value(name).toString() : QString();
            valueItem->setEditable(false);
            // A boolean is recognised by its text, whatever the parameter's type: "true" becomes a
            // ticked box and "false" an empty one, while any other text is shown as it stands. A
            // parameter missing from values gives an empty cell.
            if (shown == QLatin1String("true") || shown == QLatin1String("false"))
                valueItem->setData(shown == QLatin1String("true") ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            else
                valueItem->setText(shown);
        }
        model->appendRow({nameItem, requiredItem, valueItem});
    }
    showModel(model);
}

// Collects the values by parameter name, as the texts shown or as the stored values, and sets
// requiredParametersFilled on the way, so that field is meaningful only after this call. Of two
// rows with the same name the later one stays in the map.
QVariantMap ParametersViewWidget::getParameterValues(bool asViewText)
{
    // Moving the current index off the cell makes the view commit and close an open editor.
    // Without it a value still being typed would be missing from the result.
    tvParameters->setCurrentIndex(QModelIndex());
    requiredParametersFilled = !parametersUnread;
    QVariantMap values;
    auto *model = qobject_cast<QStandardItemModel *>(tvParameters->model());
    if (!model)
        return values;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem *nameItem = model->item(row, nameColumn);
        const bool required = model->item(row, requiredColumn)->data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const QModelIndex valueIndex = model->index(row, valueColumn);
        QVariant value;
        // A click on the check box changes the widget and not the model, so its state is read from
        // the widget. A box holds either "true" or "false", hence a row that has one passes the
        // required check.
        if (auto *check = qobject_cast<QCheckBox *>(tvParameters->indexWidget(valueIndex))) {
            value = check->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
        } else {
            if (asViewText)
                value = nameItem->data(ParameterValueSetRole).toBool() ? QVariant(model->item(row, valueColumn)->text())
                                                                       : QVariant();
            else
                value = nameItem->data(ParameterValueRole);
            // An emptied list is no value either: a required list left
            // empty would make no export and end as a success.
            if (required && (value.isNull() || (value.type() == QVariant::List && value.toList().isEmpty())))
                requiredParametersFilled = false;
        }
        // A list is passed on as a list, anything else as text, and a row without a value as an
        // empty string. A required row never filled thus enters the map as "" and is known as
        // missing only through requiredParametersFilled.
        values.insert(nameItem->text(), value.type() == QVariant::List ? value : QVariant(value.toString()));
    }
    return values;
}

// Commits an open editor first, so the model handed out holds what was typed. The model stays in
// the view, and the panel's destructor still deletes one it made unless it has been given a
// parent.
QStandardItemModel *ParametersViewWidget::getModel()
{
    tvParameters->setCurrentIndex(QModelIndex());
    return qobject_cast<QStandardItemModel *>(tvParameters->model());
}

// Shows a model kept from an earlier choice of file. A null model is ignored and the table stays
// as it was.
void ParametersViewWidget::setModel(QStandardItemModel *model)
{
    if (!model)
        return;
    parametersUnread = false;
    tvParameters->setModel(model);
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem *valueItem = model->item(row, valueColumn);
        const QString recorded = valueItem->data(ParameterValueRole).toString();
        // Check boxes belong to the view and not to the model, so they are lost when the view
        // changes models. They are made again from the "true" or "false" that storeValue recorded
        // on the value cell; the cell's text is emptied so that it does not show behind the box.
        if (recorded == QLatin1String("true") || recorded == QLatin1String("false")) {
            valueItem->setText(QString());
            auto *check = new QCheckBox();
            check->setChecked(recorded == QLatin1String("true"));
            tvParameters->setIndexWidget(valueItem->index(), check);
        }
    }
}

// Counts rows whether filled or not; 0 also while the view has no model yet.
int ParametersViewWidget::getParametersCount() const
{
    return tvParameters->model() ? tvParameters->model()->rowCount() : 0;
}

// Reads the texts of a model that need not be the one in the view, so it works from the stored
// roles and looks at no widgets.
QVariantMap ParametersViewWidget::getModelValues(QStandardItemModel *model)
{
    QVariantMap values;
    if (!model)
        return values;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem *nameItem = model->item(row, nameColumn);
        QStandardItem *valueItem = model->item(row, valueColumn);
        // The text of an unset row is the placeholder and must not get out as a value. The value
        // cell's own role is read instead: it holds the "true" or "false" of a boolean put there
        // by storeValue, and is otherwise empty.
        values.insert(nameItem->text(), nameItem->data(ParameterValueSetRole).toBool()
                                            ? valueItem->text()
                                            : valueItem->data(ParameterValueRole).toString());
    }
    return values;
}

// The mode is applied while setProtocol builds the rows, so it has to be set before that call;
// rows already shown keep their editability.
void ParametersViewWidget::setReadOnly(bool value)
{
    readOnly = value;
    tbLoad->hide();
    tbSave->hide();
}

void ParametersViewWidget::setTitle(const QString &title)
{
    label->setText(title);
}

void ParametersViewWidget::setExportMode(bool forExport)
{
    exportMode = forExport;
}

// Sets a value from code by the same path as an edit in the cell, so colours, flags and stored
// roles agree. The first row with the name is taken; false means there is no such parameter or no
// model.
bool ParametersViewWidget::setParameterValue(const QString &name, const QVariant &value, const QString &text)
{
    auto *model = qobject_cast<QStandardItemModel *>(tvParameters->model());
    if (!model)
        return false;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->item(row, nameColumn)->text() != name)
            continue;
        const FieldInfo field = ParametersViewWidget::valueField(model->item(row, nameColumn)->data(ParameterTypeAliasRole).toString());
        // The list flag outranks the element's type, as in createEditor: a list of links must be
        // stored as a list and not pass through the single link handling of storeValue.
        QString typeName = field.fieldType.editType;
        if (model->item(row, nameColumn)->data(ParameterListRole).toBool())
            typeName = QStringLiteral("list");
        ParameterValueDelegate::storeValue(tvParameters, model, model->index(row, valueColumn), typeName, value, text);
        return true;
    }
    return false;
}

// Writes the rows marked as set; rows still showing the placeholder are left out. With none set
// the file is empty, which ParameterFile::read accepts as zero records.
bool ParametersViewWidget::saveToFile(const QString &path, QString *reason)
{
    tvParameters->setCurrentIndex(QModelIndex());
    auto *model = qobject_cast<QStandardItemModel *>(tvParameters->model());
    if (!model)
        return false;
    QList<ParameterFile::Record> records;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem *nameItem = model->item(row, nameColumn);
        if (!nameItem->data(ParameterValueSetRole).toBool())
            continue;
        const QModelIndex valueIndex = model->index(row, valueColumn);
        if (auto *check = qobject_cast<QCheckBox *>(tvParameters->indexWidget(valueIndex))) {
            const QString state = check->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
            records << ParameterFile::Record{nameItem->text(), state, state};
        } else {
            records << ParameterFile::Record{nameItem->text(), nameItem->data(ParameterValueRole),
                                             model->item(row, valueColumn)->text()};
        }
    }
    FileWriter file(path);
    // The steps are chained so that commit is reached only after a complete write; the first one
    // to fail ends the chain, and its reason is then fetched.
    if (file.open() && file.write(ParameterFile::write(records)) && file.commit())
        return true;
    if (reason)
        *reason = file.reason();
    return false;
}

// Replaces the table's values by those of a file. The file is read and parsed completely before
// the table is touched, so a damaged or oversized one leaves the current values in place.
bool ParametersViewWidget::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > ParameterFile::MaxFileSize)
        return false;
    // One byte more than the limit is requested: a file that grew after the size check yields
    // 16777217 bytes and is refused, while one of exactly 16777216 passes, and memory stays
    // bounded either way.
    const QByteArray data = file.read(ParameterFile::MaxFileSize + 1);
    if (data.size() > ParameterFile::MaxFileSize)
        return false;
    QList<ParameterFile::Record> records;
    if (!ParameterFile::read(data, &records))
        return false;
    // Rebuilding the rows drops values set earlier, so a parameter the file does not mention goes
    // back to its placeholder instead of keeping a value from before the load.
    setProtocol(protocolId, QVariantMap());
    auto *model = qobject_cast<QStandardItemModel *>(tvParameters->model());
    if (!model)
        return false;
    // Each changed cell would emit parameterValueChanged while the rows are half filled. The link
    // is cut during the filling and restored below, and one signal is emitted at the end.
    disconnect(model, &QStandardItemModel::dataChanged, this, &ParametersViewWidget::parameterValueChanged);
    QHash<QString, ParameterFile::Record> byName;
    // Records are matched by name and not by position, so the order of the parameters may differ
    // from that in the file. Names the protocol lacks are ignored, and of repeated names the last
    // record counts.
    for (const ParameterFile::Record &record : records)
        byName.insert(record.name, record);
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem *nameItem = model->item(row, nameColumn);
        const auto found = byName.constFind(nameItem->text());
        if (found == byName.constEnd())
            continue;
        nameItem->setData(true, ParameterValueSetRole);
        nameItem->setData(found->value, ParameterValueRole);
        QStandardItem *valueItem = model->item(row, valueColumn);
        valueItem->setText(found->text);
        valueItem->setForeground(QBrush(Qt::black));
    }
    connect(model, &QStandardItemModel::dataChanged, this, &ParametersViewWidget::parameterValueChanged);
    emit parameterValueChanged();
    return true;
}

void ParametersViewWidget::on_tbSave_clicked()
{
    // An empty path means the dialog was cancelled, which is no error and gives no message.
    const QString path = QFileDialog::getSaveFileName(nullptr, QString(), QString(), QString());
    if (!path.isEmpty())
        saveChosenFile(path);
}

void ParametersViewWidget::on_tbLoad_clicked()
{
    const QString path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Открыть файл"), QString(), QStringLiteral("*.par"));
    if (!path.isEmpty())
        loadChosenFile(path);
}

bool ParametersViewWidget::saveChosenFile(QString path)
{
    // The suffix test is case sensitive: "set" becomes "set.par", and "set.PAR" becomes
    // "set.PAR.par". The load dialog's filter shows names of the form "*.par".
    if (!path.endsWith(QLatin1String(".par")))
        path += QStringLiteral(".par");
    QString reason;
    if (saveToFile(path, &reason))
        return true;
    // The box is rich text: a path is shown as the text it is.
    if (systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Ошибка записи файла параметров <b>%1</b>.").arg(path.toHtmlEscaped()),
                                      reason.toHtmlEscaped());
    return false;
}

bool ParametersViewWidget::loadChosenFile(const QString &path)
{
    // loadFromFile refuses a large file too, but its plain false does not say why; the size is
    // tested here so that the user gets a message naming the limit.
    if (QFileInfo(path).size() > ParameterFile::MaxFileSize) {
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Файл параметров <b>%1</b> больше %2 байт: значения не загружены.")
                                              .arg(path.toHtmlEscaped())
                                              .arg(ParameterFile::MaxFileSize));
        return false;
    }
    if (loadFromFile(path))
        return true;
    if (systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Файл параметров <b>%1</b> поврежден: значения не загружены.").arg(path.toHtmlEscaped()));
    return false;
}

// ---- the value delegate --------------------------------------------------------------------------

ParameterValueDelegate::ParameterValueDelegate(QTableView *view, QObject *parent)
    : QStyledItemDelegate(parent), tableView(view)
{
}

// Builds the cell's editor inside a frame and remembers it in currentFieldEdit and
// currentTypeName, from which setModelData and eventFilter work. These describe one editor at a
// time, the one opened last.
QWidget *ParameterValueDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    const QModelIndex nameIndex = index.sibling(index.row(), nameColumn);
    if (!nameIndex.isValid())
        return nullptr;
    const QString typeAlias = nameIndex.data(ParametersViewWidget::ParameterTypeAliasRole).toString();
    const bool isList = nameIndex.data(ParametersViewWidget::ParameterListRole).toBool();
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("directEditFrame"));
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *checker = new ChangesChecker();
    // With the frame as parent the checker goes away together with the editor when the view closes
    // the cell.
    checker->setParent(frame);
    const FieldInfo field = ParametersViewWidget::valueField(typeAlias);
    if (field.fieldType.editType.isEmpty())
        qWarning().noquote() << "Exchange parameters: no value type for the type alias" << typeAlias;
    FieldEdit *edit = nullptr;
    // A type that was not resolved gives no editor. The empty frame is still returned, and since
    // currentFieldEdit is then null, setModelData leaves the row as it is.
    if (!field.fieldType.typeAlias.isEmpty() || !field.tableMetaAlias.isEmpty() || !field.fieldType.editType.isEmpty()) {
        if (isList)
            edit = new ValueListEditor(field, checker, frame);
        else
            edit = FieldEditCreator::createFieldEdit(field, checker, frame, false);
    }
    currentFieldEdit = edit;
    currentTypeName = isList ? QStringLiteral("list") : field.fieldType.editType;
    if (!edit)
        return frame;
    // The frame has to be the editor's parent: eventFilter recognises the open cell by comparing
    // the watched object with this parent.
    edit->setParent(frame);
    edit->setRootWidget(nullptr);
    edit->setField(field);
    BigEditorPopup *big = nullptr;
    if (edit->isBigEditor()) {
        // The cell shows the value's text with the edit icon; the editor
        // opens in its pop-up on a press, and its confirmation writes the
        // value into the row at once.
        big = BigEditorPopup::wrap(edit, field.editable, frame, layout, -1, true);
        // createEditor is const, while the commit and close signals belong to the non-const
        // delegate. The guarded frame pointer covers a confirmation arriving after the view has
        // destroyed the cell's editor.
        auto *self = const_cast<ParameterValueDelegate *>(this);
        QPointer<QFrame> editorFrame(frame);
        connect(big, &BigEditorPopup::accepted, self, [self, editorFrame]() {
            if (!editorFrame)
                return;
            // The commit comes first: the view answers it by calling setModelData, which needs the
            // editor that the close then discards.
            emit self->commitData(editorFrame);
            emit self->closeEditor(editorFrame, QAbstractItemDelegate::NoHint);
        });
    } else if (QWidget *w = edit->widget()) {
        layout->addWidget(w);
    }
    FieldEditFocusRouter::attach(edit);
    if (currentTypeName == QLatin1String("bool"))
        edit->setValue(index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStringLiteral("true") : QStringLiteral("false"));
    else
        edit->setValue(nameIndex.data(ParametersViewWidget::ParameterValueRole));
    if (big) {
        // The frame itself takes the focus here, and the method returns before the proxy step
        // below, because the input widget of a big editor sits in the pop-up and not in the cell.
        big->showText(QString());
        frame->setFocusPolicy(Qt::StrongFocus);
        return frame;
    }
    // The view focuses the editor it opened: the focus goes on to the
    // editor's own input widget, so typing lands in it.
    if (QWidget *w = edit->focusWidget() ? edit->focusWidget() : edit->widget()) {
        w->setFocusPolicy(Qt::StrongFocus);
        frame->setFocusProxy(w);
        w->setFocus();
    }
    return frame;
}

// Returning false here lets the event go on to the frame but skips the base delegate, whose
// reaction to a lost focus or a hidden editor is to close it.
bool ParameterValueDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // While a big editor's pop-up is open the focus is in its window: the
    // cell's editor stays open until the pop-up is confirmed or cancelled.
    if (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide) {
        if (currentFieldEdit && watched == currentFieldEdit->parent())
            if (BigEditorPopup *big = BigEditorPopup::of(currentFieldEdit))
                if (big->isOpen())
                    return false;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

void ParameterValueDelegate::setEditorData(QWidget *, const QModelIndex &) const
{
    // The editor got its value when it was made.
}

// Uses the remembered editor and not the widget passed in, which is just the frame. It hands over
// three things: the value, the text shown for it and the type name that decides how storeValue
// keeps them.
void ParameterValueDelegate::setModelData(QWidget *, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (!index.isValid() || !currentFieldEdit)
        return;
    // What was typed reaches the editor's value when its change timer
    // fires; prepare hands it over before the value is read.
    currentFieldEdit->prepare();
    storeValue(tableView, model, index, currentTypeName, currentFieldEdit->getValue(), currentFieldEdit->getView());
}

// The one place that writes an edited value into a row, shared by the delegate and
// setParameterValue. The cell gets what the user sees and the name item gets the value itself; for
// a link these differ, a title in the cell and a record id on the name item.
void ParameterValueDelegate::storeValue(QTableView *view, QAbstractItemModel *model, const QModelIndex &index,
                                        const QString &typeName, QVariant value, QString shown)
{
    const QModelIndex nameIndex = index.sibling(index.row(), nameColumn);
    if (typeName == QLatin1String("bool")) {
        // The view takes ownership of the box and drops the widget set on this cell before, so
        // storing again does not pile up boxes.
        auto *check = new QCheckBox();
        check->setChecked(value.toString() == QLatin1String("true"));
        view->setIndexWidget(index, check);
        // The state is also kept on the value cell, where setModel and getModelValues look for it
        // when the view's check box is not at hand.
        model->setData(index, value.toString(), ParametersViewWidget::ParameterValueRole);
        model->setData(index, QString(), Qt::EditRole);
    } else {
        // An empty text counts as clearing the row: the flag is taken back and the grey
        // placeholder returns, as in a row never edited.
        if (!shown.isEmpty()) {
            model->setData(nameIndex, true, ParametersViewWidget::ParameterValueSetRole);
            model->setData(index, QBrush(Qt::black), Qt::ForegroundRole);
        } else {
            shown = ParametersViewWidget::placeholderText();
            model->setData(nameIndex, false, ParametersViewWidget::ParameterValueSetRole);
            model->setData(index, QBrush(Qt::gray), Qt::ForegroundRole);
        }
        model->setData(index, shown, Qt::EditRole);
    }
    // An empty link editor answers the id 0, which is no record: the row
    // holds no value, as before any choice.
    bool number = false;
    // The conversion flag tells a real 0 from text that is no number: 0 converts and becomes no
    // value, 57 is kept, and "abc" also yields 0 but leaves the flag false, so it is kept as well.
    if (typeName == QLatin1String("link") && value.toULongLong(&number) == 0 && number)
        value = QVariant();
    // Plain types are stored as the text shown, not as the editor's own value; links keep their id
    // and lists their items. For a cleared text row shown is the placeholder by now, so text is
    // empty and an invalid value is stored, which getParameterValues counts as missing when the
    // parameter is required.
    if (typeName != QLatin1String("link") && value.type() != QVariant::List) {
        const QString text = shown == ParametersViewWidget::placeholderText() ? QString() : shown;
        value = typeName == QLatin1String("bool") ? QVariant(value.toString()) : (text.isEmpty() ? QVariant() : QVariant(text));
    }
    // Written last, after the cell's text and flags. The setData calls above already signal
    // changes while this role still holds the old value, so a listener finds the row complete only
    // from this change on.
    model->setData(nameIndex, value, ParametersViewWidget::ParameterValueRole);
}
