// The fast export window of the exchange procedure.
#include "fastexportwindow.h"

#include "changedatawidget.h"
#include "exchangejournal.h"
#include "fastexport.h"
#include "parametersviewwidget.h"

#include "changeschecker.h"
#include "dbutils.h"
#include "exchangedata.h"
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectbase.h"
#include "objects/objectholdingproperties.h"
#include "objecttemplateproperties.h"
#include "table/basetable.h"
#include "objecthelper.h"
#include "dbtable.h"
#include "queryexecutor.h"
#include "translator.h"
#include "systemutils.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QSqlQuery>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Shown on a new tab, and again on a tab whose object has been cleared.
const QString emptyTabCaption = QStringLiteral("Выберите объект для выгрузки");
}

// The two buttons beside the tabs. Clicks are passed on as signals of this widget, while the
// export window switches the buttons on and off directly in checkButtons().
TabCornerWidgetPrivate::TabCornerWidgetPrivate(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    addButton = new QToolButton(this);
    addButton->setText(QStringLiteral("+"));
    addButton->setToolTip(QStringLiteral("Добавить вкладку"));
    removeButton = new QToolButton(this);
    removeButton->setText(QStringLiteral("-"));
    removeButton->setToolTip(QStringLiteral("Удалить текущую вкладку"));
    layout->addWidget(addButton, 1);
    layout->addWidget(removeButton, 1);
    connect(addButton, &QToolButton::clicked, this, &TabCornerWidgetPrivate::addClicked);
    connect(removeButton, &QToolButton::clicked, this, &TabCornerWidgetPrivate::removeClicked);
}

// The aliases of the dictionaries the fast export offers when the project
// does not allow every object: the classifier dictionaries of the
// catalogue and the tables of the user-data module.
QStringList ArbitraryUploadObjectWidget::offeredDictionaries()
{
    // Either source may be missing, and the list then holds what the other gave. If both give
    // nothing the list is empty, and a restricted tab rejects every alias entered.
    QStringList aliases;
    if (objectDataHelper) {
        if (ObjectDataUnit *catalogue =
                objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("Справочник.КаталогКлассификаторов"), true)) {
            // Group rows of the catalogue are left out, since they are headings rather than
            // classifiers.
            catalogue->refresh(QStringList{QStringLiteral("КаталогКлассификаторов.ПризнакГруппы = false")});
            for (int row = 0; row < catalogue->getDataItemsCount(); ++row) {
                const QString alias = catalogue->getObjectFieldValue(QStringLiteral("ПсевдонимПредставления"), row).toString();
                if (!alias.isEmpty())
                    aliases << alias;
            }
            // The data unit was obtained for this reading alone and is given back once its aliases
            // have been copied.
            objectDataHelper->deleteObjectDataUnit(catalogue, false, true);
        }
    }
    if (dbUtils) {
        QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
        if (dbUtils->execQuery(QStringLiteral("SELECT alias FROM s_content_meta.t_table WHERE module_id IN "
                                              "(SELECT id FROM s_content_meta.t_module WHERE name_short = 'USERDATA')"),
                               QueryBindValueList(), query, true, DBUtils::defaultConnectionName))
            while (query.next())
                aliases << query.value(0).toString();
        // Runs whether or not the query succeeded, so the statement is released on both paths.
        dbUtils->clearQuery(query, DBUtils::defaultConnectionName);
    }
    return aliases;
}

bool ArbitraryUploadObjectWidget::allObjectsAllowed()
{
    // The option is searched as text without regard to case, so "ВсеОбъекты" may stand among other
    // words. With no helper, or with the option unset, the text is empty and the choice stays
    // restricted.
    const QString option =
        objectHelper ? objectHelper->getOptionValue(QStringLiteral("БыстраяВыгрузкаПараметры"), QVariant()).toString()
                     : QString();
    return option.toUpper().contains(QStringLiteral("ВСЕОБЪЕКТЫ"));
}

// Builds the tab from top to bottom: object field, protocol, record list, parameters. The object
// field depends on a type description from the metabase; without it the tab still opens, but
// setObjectAlias() and onObjectChanged() return at once.
ArbitraryUploadObjectWidget::ArbitraryUploadObjectWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ArbitraryUploadObjectWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    // The object: a dictionary alias, chosen with the alias picker.
    auto *objectRow = new QHBoxLayout();
    objectRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto *objectLabel = new QLabel(QStringLiteral("Объект выгрузки:"), this);
    objectLabel->setObjectName(QStringLiteral("label"));
    objectLabel->setFixedWidth(150);
    objectRow->addWidget(objectLabel);
    objectFieldFrame = new QFrame(this);
    objectFieldFrame->setObjectName(QStringLiteral("objectFieldFrame"));
    objectFieldFrame->setFrameShape(QFrame::StyledPanel);
    objectFieldFrame->setFrameShadow(QFrame::Raised);
    auto *frameLayout = new QHBoxLayout(objectFieldFrame);
    frameLayout->setObjectName(QStringLiteral("horizontalLayout_4"));
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 6);
    auto *editLayout = new QHBoxLayout();
    editLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    editLayout->setSpacing(0);
    frameLayout->addLayout(editLayout);
    objectRow->addWidget(objectFieldFrame, 1);
    layout->addLayout(objectRow);

    auto *protocolRow = new QHBoxLayout();
    protocolRow->setObjectName(QStringLiteral("horizontalLayout"));
    auto *protocolLabel = new QLabel(QStringLiteral("Протокол выгрузки:"), this);
    protocolLabel->setObjectName(QStringLiteral("label_2"));
    protocolLabel->setMinimumWidth(150);
    protocolRow->addWidget(protocolLabel);
    cbProtocol = new QComboBox(this);
    cbProtocol->setObjectName(QStringLiteral("cbProtocol"));
    cbProtocol->setMinimumHeight(25);
    cbProtocol->setAccessibleName(QStringLiteral("Протокол выгрузки:"));
    // The item's data is the protocol's id, with 0 standing for no protocol. getProtocolId() reads
    // this data, so added items must carry an id of the same type.
    cbProtocol->addItem(QStringLiteral("Без протокола"), QVariant::fromValue<qulonglong>(0));
    protocolRow->addWidget(cbProtocol, 1);
    layout->addLayout(protocolRow);
    auto *recordsRow = new QHBoxLayout();
    recordsRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    auto *recordsLabel = new QLabel(QStringLiteral("Выберите записи для выгрузки:"), this);
    recordsLabel->setObjectName(QStringLiteral("label_3"));
    recordsRow->addWidget(recordsLabel);
    recordsRow->addStretch();
    pbSetFilter = new QToolButton(this);
    pbSetFilter->setObjectName(QStringLiteral("pbSetFilter"));
    pbSetFilter->setText(QStringLiteral("Фильтр"));
    pbSetFilter->setToolTip(QStringLiteral("Установить фильтр по выбранным записям"));
    pbSetFilter->setCheckable(true);
    // There is nothing to filter by until records are picked; onItemsSelected() enables the
    // button.
    pbSetFilter->setEnabled(false);
    recordsRow->addWidget(pbSetFilter);
    layout->addLayout(recordsRow);
    // The place for the dictionary's list form. closeEmbeddedForm() treats every direct child
    // widget of it as a form to be closed, so no other widget should be placed here.
    objectWidget = new QWidget(this);
    objectWidget->setObjectName(QStringLiteral("objectWidget"));
    auto *holder = new QVBoxLayout(objectWidget);
    holder->setObjectName(QStringLiteral("verticalLayout_3"));
    holder->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(objectWidget, 2);
    parametersWidget = new ParametersViewWidget(this);
    parametersWidget->setObjectName(QStringLiteral("parametersWidget"));
    parametersWidget->setTitle(QStringLiteral("Параметры выгрузки"));
    parametersWidget->setExportMode(true);
    parametersWidget->setMinimumHeight(100);
    // Stays hidden until onProtocolChanged() finds a protocol that has parameters.
    parametersWidget->hide();
    connect(parametersWidget, &ParametersViewWidget::parameterValueChanged, this,
            &ArbitraryUploadObjectWidget::onParameterValueChanged);
    layout->addWidget(parametersWidget, 1);

    // The object field: a value of the common type "ПсевдонимСправочника".
    // Unless the project allows every object ("ВсеОбъекты" in the option
    // "БыстраяВыгрузкаПараметры"), its choice offers the dictionaries only,
    // and of them the classifiers and the user-data tables.
    if (objectHelper) {
        const ObjectHelper::ObjectInfo type =
            objectHelper->getObjectByAlias(QStringLiteral("ПсевдонимСправочника"), ObjectHelper::ObjectInfo(QStringLiteral("common_type")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("common_types")));
        // An id of 0 means the type was not found, and no editor is created then.
        if (type.objectId != 0) {
            FieldInfo field = objectHelper->getObject(QString(), type, ObjectHelper::ObjectInfo(), true);
            // A type's description is no table field: the user edits it here.
            field.editable = true;
            // Kept as a member because the restriction is applied twice: here to what the picker
            // offers, and in onObjectChanged() to what was typed by hand.
            restricted = !allObjectsAllowed();
            if (restricted) {
                field.properties.insert(QStringLiteral("ve"), QStringLiteral("[Справочники]"));
                offered = offeredDictionaries();
                QStringList entries;
                // The entries are joined with a bar: aliases "А" and "Б" give
                // "Таблица=А|Таблица=Б".
                for (const QString &alias : qAsConst(offered))
                    entries << QStringLiteral("Таблица=%1").arg(alias);
                field.properties.insert(QStringLiteral("afl"), entries.join(QLatin1Char('|')));
            }
            // As a child of the tab the checker is destroyed after the destructor's body, and so
            // after the editor that uses it.
            objectChecker = new ChangesChecker();
            objectChecker->setParent(this);
            objectEdit = FieldEditCreator::createFieldEdit(field, objectChecker, nullptr, false);
        }
    }
    if (objectEdit) {
        objectEdit->setParent(this);
        objectEdit->setRootWidget(nullptr);
        if (QWidget *w = objectEdit->widget()) {
            editLayout->addWidget(w);
            // The editor's buttons say on the accessibility bus what their
            // tooltips say.
            for (QToolButton *button : w->findChildren<QToolButton *>())
                if (button->accessibleName().isEmpty())
                    button->setAccessibleName(button->toolTip());
        }
        if (QWidget *input = objectEdit->focusWidget())
            input->setAccessibleName(QStringLiteral("Объект выгрузки:"));
        connect(objectChecker, QOverload<bool>::of(&ChangesChecker::changed), this,
                &ArbitraryUploadObjectWidget::onObjectChanged);
    }
    // Connected after the first item was added, so filling the box above did not call the slot.
    connect(cbProtocol, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ArbitraryUploadObjectWidget::onProtocolChanged);
    connect(pbSetFilter, &QToolButton::toggled, this, &ArbitraryUploadObjectWidget::on_pbSetFilter_toggled);
}

ArbitraryUploadObjectWidget::~ArbitraryUploadObjectWidget()
{
    // The editor leaves its changes checker and its widgets while both
    // are still there.
    delete objectEdit;
}

// The alias last accepted by onObjectChanged(), which may differ from the text in the field: a
// rejected entry leaves it empty.
QString ArbitraryUploadObjectWidget::getObjectAlias() const
{
    return objectAlias;
}

quint64 ArbitraryUploadObjectWidget::getProtocolId() const
{
    return cbProtocol->currentData().toULongLong();
}

void ArbitraryUploadObjectWidget::setObjectAlias(const QString &alias)
{
    if (!objectEdit)
        return;
    objectEdit->setValue(alias);
    // Called directly so that the alias is taken over before this method returns. If the editor's
    // own change signal has already done so, the second pass stops at the comparison with the
    // current alias.
    onObjectChanged();
}

void ArbitraryUploadObjectWidget::onProtocolChanged(int)
{
    parametersWidget->setProtocol(getProtocolId(), QVariantMap());
    // A protocol without parameters, like the choice of none, hides the panel and leaves its room
    // to the record list.
    parametersWidget->setVisible(parametersWidget->getParametersCount() > 0);
}

QVariantMap ArbitraryUploadObjectWidget::getProtocolParameters() const
{
    // The panel is asked only while a protocol is chosen, so values left in it do not get into an
    // export without one.
    return getProtocolId() != 0 ? parametersWidget->getParameterValues(false) : QVariantMap();
}

BaseTable *ArbitraryUploadObjectWidget::embeddedTable() const
{
    // Null until a list has reported itself, and again after another object is chosen; callers
    // have to check.
    return qobject_cast<BaseTable *>(table.data());
}

void ArbitraryUploadObjectWidget::onObjectChanged()
{
    if (!objectEdit)
        return;
    objectEdit->prepare();
    QString alias = objectEdit->getValue().toString().trimmed();
    // The picker may give a qualified name: "Справочник.Валюты" becomes "Валюты". A text without a
    // dot is used as it is.
    if (alias.contains(QLatin1Char('.')))
        alias = alias.section(QLatin1Char('.'), 1, 1);
    // Typed into the field, a dictionary the choice does not offer is no
    // object of this export either.
    if (restricted && !alias.isEmpty() && !offered.contains(alias))
        alias.clear();
    // Choosing the same object again changes nothing: the list, the picked records and the chosen
    // protocol stay.
    if (alias == objectAlias)
        return;
    // Set before the signals below, because the window's slot reads the alias back through
    // getObjectAlias() to decide which buttons to enable.
    objectAlias = alias;
    // The table is forgotten before the filter button is released. Unchecking it runs
    // on_pbSetFilter_toggled(), which then finds no table and leaves the outgoing list alone.
    table.clear();
    // The picked records belong to the dictionary they were picked in.
    objectIds.clear();
    pbSetFilter->setChecked(false);
    pbSetFilter->setEnabled(false);
    emit objectChanged(objectAlias);
    // The old form is asked to close through the connections made when it was embedded, and then
    // closeEmbeddedForm() removes what is still there. Both have to happen before the next form is
    // put into the same holder.
    emit closeObjectWidjet();
    closeEmbeddedForm();
    if (!objectAlias.isEmpty())
        embedObjectForm();
    updateProtocols();
}

void ArbitraryUploadObjectWidget::updateProtocols()
{
    // Clearing and refilling the box changes its index several times; with the slot detached,
    // these in-between states do not start a reading of protocol parameters.
    disconnect(cbProtocol, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &ArbitraryUploadObjectWidget::onProtocolChanged);
    cbProtocol->clear();
    cbProtocol->insertItem(0, QStringLiteral("Без протокола"), QVariant::fromValue<qulonglong>(0));
    // The protocol whose main conversion rule is for the chosen dictionary;
    // the alias goes in as a bound value.
    if (!objectAlias.isEmpty() && queryExecutor) {
        const QueryExecutor::QueryResult protocols = queryExecutor->execQuery(
            QStringLiteral("SELECT ПротоколыОбмена.Код AS Код, ПротоколыОбмена.Наименование AS Наименование "
                           "FROM Спр.ПротоколыОбмена AS ПротоколыОбмена "
                           "WHERE ПротоколыОбмена.ОсновноеПравилоКонвертации.Псевдоним = :alias "
                           "ORDER BY ПротоколыОбмена.Код"),
            QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код"), QStringLiteral("Наименование")}), false,
            QueryBindValueList{QueryBindValue(QStringLiteral("alias"), objectAlias)}, QueryBindValueList(), true,
            false, DBUtils::defaultConnectionName);
        // Several protocols may match, but the first record alone is used, and by the sort order
        // it has the lowest code. With codes 12 and 30 the box offers "Без протокола" and 12.
        if (protocols.result && !protocols.isEmpty()) {
            const auto &record = protocols.records.first();
            cbProtocol->addItem(protocols.getRecordValue(QStringLiteral("Наименование"), record).toString(),
                                QVariant::fromValue<qulonglong>(
                                    protocols.getRecordValue(QStringLiteral("Код"), record).toULongLong()));
        }
    }
    // The protocol found is offered, not selected: the export runs without one until the user
    // chooses it.
    cbProtocol->setCurrentIndex(0);
    connect(cbProtocol, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ArbitraryUploadObjectWidget::onProtocolChanged);
}

void ArbitraryUploadObjectWidget::onParameterValueChanged()
{
}

// The dictionary's list form inside the tab: its table reports the picked
// records, its controller its loading; the tab closes it when another
// object is chosen.
void ArbitraryUploadObjectWidget::embedObjectForm()
{
    if (!objectHelper || !objectGuiHelper)
        return;
    const ObjectHelper::ObjectInfo parentInfo(QStringLiteral("dict_tables"));
    const ObjectHelper::ObjectInfo dictionary =
        objectHelper->getObjectByAlias(objectAlias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")), parentInfo);
    // An alias that is no dictionary gets no list. The tab keeps the alias, and with no records
    // picked the export covers the whole object.
    if (dictionary.objectId == 0)
        return;
    // The same table name is looked up again in onLoadingFinished(), so the two places have to
    // change together.
    const QString tableName = QStringLiteral("ТаблицаСправочника");
    const QString controllerName = QStringLiteral("КонтроллерСправочника");
    ObjectPropertyList properties;
    // The digit before a signature is Qt's own mark, "1" for a slot and "2" for a signal, as the
    // SLOT and SIGNAL macros write it. These connections are made from text at run time, so
    // renaming a slot or changing its parameters without changing the text breaks them with no
    // compile error.
    properties << ObjectPropertyPointer(new ObjectQWidgetProperty(QStringLiteral("parentWidget"), objectWidget, false))
               << ObjectPropertyPointer(new ObjectCallHandlerProperty(
                      QStringLiteral("connect"), QStringLiteral("itemsSelected(QList<DBSerial>)"), tableName,
                      QStringLiteral("1onItemsSelected(QList<DBSerial>)"), this, true));
    // The close, import, export and Excel buttons of the standard forms,
    // hidden on a form that has them: not private, so that the form hands
    // them down to its buttons.
    for (const QString &button : {QStringLiteral("КнопкаЗакрыть"), QStringLiteral("КнопкаЗагрузкиДанных"),
                                  QStringLiteral("КнопкаВыгрузкиДанных"), QStringLiteral("baseToolButton_ИмпортДанных"),
                                  QStringLiteral("КнопкаВыгрузкиВЭксель")}) {
        auto *hidden = new ObjectQVariantProperty(QStringLiteral("visible"), false, false);
        hidden->targetNames = QStringList{button};
        properties << ObjectPropertyPointer(hidden);
    }
    // The standard dialogs close with the tab's object; the project's list
    // window closes through its controller.
    for (const QString &closing : {QStringLiteral("ДиалогОкнаСправочника"),
                                   QStringLiteral("ДиалогИерархическогоСправочника"), controllerName})
        properties << ObjectPropertyPointer(new ObjectCallHandlerProperty(QStringLiteral("connect"),
                                                                          QStringLiteral("2closeObjectWidjet()"), this,
                                                                          QStringLiteral("close()"), closing,
                                                                          QVariantMap(), QString(), true));
    properties << ObjectPropertyPointer(new ObjectCallHandlerProperty(
                      QStringLiteral("connect"), QStringLiteral("loadingFinished()"), controllerName,
                      QStringLiteral("1onLoadingFinished()"), this, true))
               << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("useBusinessLogicScripts"), false, false));
    // The properties must be complete before this call, since the form is created with them.
    objectGuiHelper->executeOperation(dictionary, parentInfo, QStringLiteral("GET"), properties);
    // Done once now for the entries that already exist, and again in onLoadingFinished() for those
    // the form adds while it loads.
    hideListExports();
}

// The form of the previous object leaves the tab, whatever its window is
// named: its window closes as it closes on its own (the form goes with it).
// The joins of closeObjectWidjet reach only windows of the names they give
// and the controller, whose close left the list in the tab, clickable,
// above the next object's list.
void ArbitraryUploadObjectWidget::closeEmbeddedForm()
{
    // Only direct children are taken: a form's inner widgets go with it and must not be closed one
    // by one.
    const QList<QWidget *> embedded = objectWidget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // A QPointer turns null when its widget is deleted. Dropping the null entries keeps the list
    // from growing with each change of object.
    closedForms.removeAll(QPointer<QWidget>());
    for (QWidget *form : embedded) {
        // Noted before the close, so that a signal the form sends while closing is already
        // recognised by inClosedForm().
        closedForms << form;
        objectWidget->layout()->removeWidget(form);
        // Its close is no last window's close, whatever is shown.
        form->setAttribute(Qt::WA_QuitOnClose, false);
        // A window that refuses to close is at least out of sight.
        if (!form->close())
            form->hide();
    }
}

// Whether the table belongs to a form closed for an earlier object (it is
// deleted a moment later and may still report).
bool ArbitraryUploadObjectWidget::inClosedForm(const BaseTable *from) const
{
    // With no table, or a table without a widget, the answer is false, so callers treat an unknown
    // sender as belonging to the current form.
    const QWidget *widget = from ? from->getWidget() : nullptr;
    if (!widget)
        return false;
    // Matches the closed form itself and whatever lies inside it; entries whose form has since
    // been deleted are skipped.
    for (const QPointer<QWidget> &closed : closedForms)
        if (closed && (closed == widget || closed->isAncestorOf(widget)))
            return true;
    return false;
}

void ArbitraryUploadObjectWidget::hideListExports()
{
    if (!objectWidget)
        return;
    // The list window keeps its exports in a drop-down of its command bar;
    // the window shows and hides the entries themselves, the drop-down is
    // left to its owner.
    const auto isExport = [](const QAction *action) {
        return action->objectName().startsWith(QLatin1String("actionExport"));
    };
    // Searches at every depth, because the command bar lies well inside the form.
    const QList<QAction *> actions = objectWidget->findChildren<QAction *>();
    for (QAction *action : actions) {
        const QMenu *menu = action->menu();
        // An action is a candidate only if it opens a menu and is not an export entry itself. It
        // is hidden when at least one entry of that menu is an export, which also takes away the
        // menu's other entries; an empty menu stays.
        if (!menu || isExport(action))
            continue;
        const QList<QAction *> entries = menu->actions();
        if (std::any_of(entries.cbegin(), entries.cend(), isExport))
            action->setVisible(false);
    }
}

void ArbitraryUploadObjectWidget::onLoadingFinished()
{
    // The sender is the form's controller, and the table is reached through its root object.
    // Called directly rather than by a signal, the slot has no sender and returns.
    auto *object = qobject_cast<ObjectBase *>(sender());
    ObjectBase *root = object ? object->getRootObject() : nullptr;
    if (!root || !objectGuiHelper)
        return;
    // The component object is searched first and the root second, since forms differ in where they
    // keep the table.
    ObjectBase *scope = root->getComponentObject() ? root->getComponentObject() : root;
    auto *found = qobject_cast<BaseTable *>(
        objectGuiHelper->getObjectByName(scope, QStringLiteral("baseTable"), QStringLiteral("ТаблицаСправочника")));
    if (!found)
        found = qobject_cast<BaseTable *>(
            objectGuiHelper->getObjectByName(root, QStringLiteral("baseTable"), QStringLiteral("ТаблицаСправочника")));
    // This check stands before the assignment: a late report from a closed form would otherwise
    // replace the current table with one about to be deleted.
    if (inClosedForm(found))
        return;
    // May store null when the form has no table of that name; the filter button then has no effect
    // until a selection supplies the table.
    table = found;
    hideListExports();
    // Several records are picked at once.
    if (found)
        found->setShowMultiSelectionMode(true);
}

void ArbitraryUploadObjectWidget::onItemsSelected(QList<DBSerial> _objectIds)
{
    // The records of the previous object's list are none of this one.
    if (inClosedForm(qobject_cast<BaseTable *>(sender())))
        return;
    // Each report replaces the whole selection. These ids are what uploadTo() exports, and an
    // empty list stands for the whole dictionary.
    objectIds = _objectIds;
    // A selection can arrive before the loading report; its sender is then taken as the table so
    // that the filter can already work.
    if (!table && qobject_cast<BaseTable *>(sender()))
        table = sender();
    // The button stays usable while it is pressed, even with nothing selected; otherwise an active
    // filter could not be switched off again.
    pbSetFilter->setEnabled(!objectIds.isEmpty() || pbSetFilter->isChecked());
}

void ArbitraryUploadObjectWidget::on_pbSetFilter_toggled(bool _checked)
{
    // The local name hides the member of the same name and holds it already cast to the table
    // type.
    BaseTable *table = embeddedTable();
    if (!table)
        return;
    const QString filterName = QStringLiteral("selectedItemsFilter");
    if (_checked) {
        if (objectIds.isEmpty())
            return;
        QStringList ids;
        for (const DBSerial id : objectIds)
            ids << QString::number(id);
        // The picks are copied before the list changes, because a selection report from the table
        // rewrites objectIds. The copy is then used to restore the selection. Ids 12 and 15 give
        // the condition "Код IN (12, 15)".
        const QList<DBSerial> picked = objectIds;
        table->addCustomFilter(QStringLiteral("Код IN (%1)").arg(ids.join(QStringLiteral(", "))), false, true, filterName,
                               false);
        table->selectItems(picked);
    } else {
        const QList<DBSerial> picked = objectIds;
        // The filter is found by the name it was added under, so other filters on the list are not
        // addressed.
        table->removeCustomFilter(QString(), filterName);
        if (!picked.isEmpty())
            table->selectItems(picked);
    }
}

// Builds the window and opens it with one empty tab. Export stays disabled until a target file is
// named and each tab has an object.
ArbitraryUploadWidget::ArbitraryUploadWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ArbitraryUploadWidget"));
    resize(1173, 685);
    setWindowTitle(QStringLiteral("Быстрая выгрузка данных"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *fileRow = new QHBoxLayout();
    fileRow->setObjectName(QStringLiteral("horizontalLayout_7"));
    fileRow->setContentsMargins(0, 2, 0, 0);
    auto *label = new QLabel(QStringLiteral("Файл:"), this);
    label->setObjectName(QStringLiteral("label_5"));
    label->setFixedWidth(75);
    QFont labelFont = label->font();
    labelFont.setPointSize(9);
    label->setFont(labelFont);
    fileRow->addWidget(label);
    editNameFile = new QLineEdit(this);
    editNameFile->setObjectName(QStringLiteral("editNameFile"));
    // The name can be set through the file dialog alone, so updateFileName() gets to correct its
    // suffix.
    editNameFile->setReadOnly(true);
    editNameFile->setFixedHeight(25);
    fileRow->addWidget(editNameFile);
    btnSelectFile = new QToolButton(this);
    btnSelectFile->setObjectName(QStringLiteral("btnSelectFile"));
    btnSelectFile->setText(QStringLiteral("..."));
    btnSelectFile->setFixedSize(25, 25);
    QFont buttonFont = btnSelectFile->font();
    buttonFont.setPointSize(11);
    buttonFont.setBold(true);
    btnSelectFile->setFont(buttonFont);
    fileRow->addWidget(btnSelectFile);
    layout->addLayout(fileRow);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(tabWidget, 1);
    auto *bottom = new QHBoxLayout();
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    pbHelp = new QPushButton(QStringLiteral("Справка"), this);
    pbHelp->setObjectName(QStringLiteral("pbHelp"));
    bottom->addWidget(pbHelp);
    bottom->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pbUpload = new QPushButton(QStringLiteral("Выгрузить"), this);
    pbUpload->setObjectName(QStringLiteral("pbUpload"));
    bottom->addWidget(pbUpload);
    layout->addLayout(bottom);

    cornerWidget = new TabCornerWidgetPrivate(this);
    connect(cornerWidget, &TabCornerWidgetPrivate::addClicked, this, &ArbitraryUploadWidget::onTbAddTabClicked);
    connect(cornerWidget, &TabCornerWidgetPrivate::removeClicked, this, &ArbitraryUploadWidget::onTbRemoveTabClicked);
    tabWidget->setCornerWidget(cornerWidget, Qt::TopRightCorner);
    pbUpload->setEnabled(false);
    // Makes the shared exchange object ready before the first tab exists.
    createExchangeData();
    connect(btnSelectFile, &QToolButton::clicked, this, &ArbitraryUploadWidget::SelectFile);
    connect(pbUpload, &QPushButton::clicked, this, &ArbitraryUploadWidget::on_pbUpload_clicked);
    connect(pbHelp, &QPushButton::clicked, this, &ArbitraryUploadWidget::on_pbHelp_clicked);
    // Has to come last: adding a tab runs checkButtons(), which uses the file field, the export
    // button and the corner buttons created above.
    onTbAddTabClicked();
}

void ArbitraryUploadWidget::SelectFile()
{
    const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Выберите путь к файлу"), editNameFile->text(),
                                                      QStringLiteral("XML файлы (*.xml);;ZIP файлы (*.zip)"));
    // A cancelled dialog returns an empty name, and the earlier target stays.
    if (!name.isEmpty()) {
        if (systemUtils)
            systemUtils->setLastFileName(name);
        editNameFile->setText(name);
        updateFileName(editNameFile->text(), QStringLiteral("xml"));
    }
    checkButtons();
}

// Brings the suffix in line with the number of tabs. With one tab "data" becomes "data.xml"; with
// two, "data.xml" becomes "data.zip". A zip name stays zip when tabs are removed, since one object
// may be packed too.
void ArbitraryUploadWidget::updateFileName(QString _fileName, QString _fileType)
{
    const QString name = _fileName.trimmed();
    if (name.isEmpty())
        return;
    const QString suffix = QFileInfo(name).suffix();
    // The dot is kept in the base, so the new suffix is simply appended. Whatever follows the last
    // dot counts as the suffix: "report.v2" becomes "report.xml".
    const QString base = suffix.isEmpty() ? name + QLatin1Char('.') : name.left(name.size() - suffix.size());
    const QString newSuffix = tabWidget->count() >= 2 || suffix.toLower() == QLatin1String("zip") ? QStringLiteral("zip")
                                                                                                   : _fileType.toLower();
    editNameFile->setText(base + newSuffix);
}

void ArbitraryUploadWidget::checkButtons()
{
    // Looks for a tab without an object. One such tab blocks the export and also the adding of
    // another tab, so empty tabs do not pile up.
    bool allChosen = true;
    for (int i = 0; i < tabWidget->count(); ++i) {
        auto *tab = qobject_cast<ArbitraryUploadObjectWidget *>(tabWidget->widget(i));
        if (tab && tab->getObjectAlias().isEmpty())
            allChosen = false;
    }
    pbUpload->setEnabled(!editNameFile->text().isEmpty() && allChosen);
    cornerWidget->addButton->setEnabled(allChosen);
    // The last tab cannot be removed, so the window keeps at least one object to fill in.
    cornerWidget->removeButton->setEnabled(tabWidget->count() != 1);
}

void ArbitraryUploadWidget::onTbAddTabClicked()
{
    auto *tab = new ArbitraryUploadObjectWidget(this);
    connect(tab, &ArbitraryUploadObjectWidget::objectChanged, this, &ArbitraryUploadWidget::onObjectChanged);
    // The new tab is made current at once, which lets the user choose its object straight away.
    tabWidget->setCurrentIndex(tabWidget->addTab(tab, emptyTabCaption));
    checkButtons();
    // Must follow the adding, because the suffix depends on the tab count: the second tab turns an
    // xml target into a zip.
    updateFileName(editNameFile->text(), QStringLiteral("xml"));
}

void ArbitraryUploadWidget::onTbRemoveTabClicked()
{
    tabWidget->removeTab(tabWidget->currentIndex());
    // Counts the tabs that are left, so it comes after the removal.
    updateFileName(editNameFile->text(), QStringLiteral("xml"));
    checkButtons();
}

void ArbitraryUploadWidget::onObjectChanged(QString _objectName)
{
    // An empty name means the object was cleared or rejected, and the tab shows the prompt again.
    tabWidget->setTabText(tabWidget->currentIndex(), _objectName.isEmpty() ? emptyTabCaption : _objectName);
    checkButtons();
}

void ArbitraryUploadWidget::on_pbHelp_clicked()
{
    if (objectGuiHelper)
        objectGuiHelper->showHelp(QStringLiteral("Окно.БыстраяВыгрузкаДанных"), false);
}

void ArbitraryUploadWidget::showHelp()
{
    on_pbHelp_clicked();
}

void ArbitraryUploadWidget::writeRegistry(bool _success, QString _info)
{
    ExchangeJournal::ExportRow row;
    row.success = _success;
    row.message = _info;
    // The journal gets the target as the field shows it at this moment, after the suffix has been
    // corrected.
    row.fileName = editNameFile->text();
    row.fastExport = true;
    // A row that cannot be written is told; an open journal window is
    // refreshed either way.
    if (!ExchangeJournal::writeExportRow(row, nullptr) && systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Ошибка добавления записи в журнал."));
    ChangeDataWidget::refreshJournalWindow();
}

void ArbitraryUploadWidget::keyPressEvent(QKeyEvent *event)
{
    // F1 opens the help and is then still passed on to the base class, whereas Escape is accepted
    // and ends here.
    if (event->key() == Qt::Key_F1)
        on_pbHelp_clicked();
    // Escape closes the window, as it closes the program's other windows
    // (a key a child widget takes for itself does not come here).
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Collects the tabs into object descriptions, runs the uploader in a temporary directory and
// leaves the text for the user in resultText, on success as well as on failure. It shows no
// message itself.
bool ArbitraryUploadWidget::uploadTo(const QString &fileName)
{
    QVariantList objects;
    for (int i = 0; i < tabWidget->count(); ++i) {
        auto *tab = qobject_cast<ArbitraryUploadObjectWidget *>(tabWidget->widget(i));
        if (!tab)
            continue;
        QVariantMap object{{QStringLiteral("objectAlias"), tab->getObjectAlias()}};
        // Without a protocol the key is left out, and the uploader reads its absence as 0 and
        // generates the rules.
        if (tab->getProtocolId() != 0) {
            object.insert(QStringLiteral("protocolId"), QVariant::fromValue<qulonglong>(tab->getProtocolId()));
            const QVariantMap parameters = tab->getProtocolParameters();
            if (!parameters.isEmpty())
                object.insert(QStringLiteral("protocolParameters"), parameters);
        }
        QVariantList ids;
        for (const DBSerial id : tab->getObjectIds())
            ids << QVariant::fromValue<qulonglong>(id);
        // Leaving the key out means every record of the dictionary, so a tab where nothing was
        // picked exports it whole.
        if (!ids.isEmpty())
            object.insert(QStringLiteral("objectIds"), ids);
        objects << object;
    }
    if (objects.isEmpty()) {
        resultText = QStringLiteral("Нет объектов для выгрузки.");
        return false;
    }
    // QTemporaryDir deletes its directory when it goes out of scope. It therefore has to outlive
    // the upload, and the work files are gone once this method returns.
    QTemporaryDir work((systemUtils ? systemUtils->getTmpDir(true) : QDir::tempPath()) + QStringLiteral("/fast-XXXXXX"));
    // If the directory could not be made, an empty path is passed, which upload() refuses with a
    // message of its own.
    QVariantMap options{{QStringLiteral("temporaryDir"), work.isValid() ? work.path() : QString()}};
    // Packing follows from the number of objects or from the target's name, in any letter case:
    // one object sent to "Data.ZIP" is packed, one sent to "data.xml" is copied.
    if (objects.size() >= 2 || fileName.toLower().endsWith(QLatin1String(".zip")))
        options.insert(QStringLiteral("compressOutput"), true);
    ArbitraryUploader uploader;
    // The uploader adds its file names to this list; it is a local copy, so the tabs are not
    // affected.
    const bool ok = uploader.upload(fileName, objects, options);
    resultText = ok ? QStringLiteral("Выгрузка выполнена успешно.") : uploader.errorText();
    return ok;
}

void ArbitraryUploadWidget::on_pbUpload_clicked()
{
    if (tabWidget->count() == 0) {
        if (systemUtils)
            systemUtils->showInformationMessage(QStringLiteral("Нет объектов для выгрузки."));
        return;
    }
    // The returned text identifies this wait dialog, and it is needed again to close the same one.
    const QString wait = systemUtils ? systemUtils->showWaitDialog(false, false) : QString();
    const bool ok = uploadTo(editNameFile->text());
    if (systemUtils) {
        // The wait dialog goes before the result is shown, so that the two are not on screen
        // together.
        systemUtils->hideWaitDialog(wait, true);
        if (ok)
            systemUtils->showInformationMessage(resultText);
        else
            systemUtils->showErrorMessage(resultText);
    }
}
