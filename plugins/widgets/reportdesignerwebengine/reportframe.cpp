// ReportFrame: the frame, its page and channel, the form's save around the
// page, the report data for the page and the page services.
#include "reportframe.h"
#include "reportframe_p.h"
#include "webview/basewebview.h"

#include "reportparamtext.h"
#include "reportwebservices.h"

#include "controller/basecontroller.h"
#include "datasource/basedatasource.h"
#include "dbutils.h"
#include "fieldedits/fieldedit.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objectguihelper/objectguihelper.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QEventLoop>
#include <QFrame>
#include <QJsonDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>

using zvreportframe::refreshWhere;
using zvreportframe::reportUnit;
using zvreportframe::text;

// ---- construction ------------------------------------------------------------------------------

namespace {

reportweb::ObjectTree::Options designerTree()
{
    reportweb::ObjectTree::Options options;
    options.fileIsLink = true;
    options.depthLimit = 3;
    return options;
}

} // namespace

ReportFrame::ReportFrame(const ObjectPropertyList &properties, bool withPage)
    : objectTree(designerTree())
{
    frameWidget = new QFrame();
    auto *layout = new QVBoxLayout(frameWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ObjectWidget::setProperties(properties);
    if (!withPage)
        return;
    BaseWebPage::prepareEngine();
    webView = new QWebEngineView(frameWidget);
    webView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    webPage = new QWebEnginePage();
    BaseWebPage::addChannelScript(webPage);
    webView->setPage(webPage);
    webChannel = new QWebChannel();
    webPage->setWebChannel(webChannel);
    layout->addWidget(webView);
}

ReportFrame::~ReportFrame()
{
    destructWidget();
}

void ReportFrame::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
}

void ReportFrame::setParentWidget(QWidget *widget)
{
    Q_UNUSED(widget)
}

QWidget *ReportFrame::getWidget() const
{
    return frameWidget.data();
}

void ReportFrame::destructWidget()
{
    // Each object once: the pointers are cleared as they go.
    if (webChannel)
        webChannel->deleteLater();
    if (webPage)
        webPage->deleteLater();
    if (webView)
        webView->deleteLater();
    if (frameWidget)
        frameWidget->deleteLater();
    webChannel = nullptr;
    webPage = nullptr;
    webView = nullptr;
    frameWidget = nullptr;
}

namespace {

// The id of the record the form edits, whole: cut to 32 bits, an id past
// 2^31 names another report or none.
DBSerial recordIdOf(const BaseDataSource *source)
{
    return source ? DBSerial(qMax<qint64>(0, source->getObjectId())) : 0;
}

} // namespace

void ReportFrame::findMainDataSource()
{
    if (mainDataSource)
        return;
    auto *root = qobject_cast<ObjectWidget *>(getRootObject());
    if (!root)
        return;
    const auto name = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(root->getAllProperties(), QStringLiteral("mainDataSourceTemplate")));
    if (!name)
        return;
    mainDataSource = qobject_cast<BaseDataSource *>(
        root->findObjectInChildObjects(name->value.toString(), QStringLiteral("*"), QStringLiteral(".")));
    if (mainDataSource && !sourceConnected) {
        sourceConnected = true;
        connect(mainDataSource.data(), QOverload<QString, QVariantMap>::of(&BaseDataSource::initialized), this,
                &ReportFrame::initialized);
        // What the page changes is a change of the form: the form asks to
        // save it and its save reaches the page.
        connect(this, &ObjectWidget::dataChanged, mainDataSource.data(), &BaseDataSource::setDataChanged,
                Qt::UniqueConnection);
    }
}

void ReportFrame::refreshWidget()
{
    if (webView)
        webView->load(reportweb::pageUrl(QStringLiteral("ReportsItem.html")));
    if (webChannel && !channelRegistered) {
        webChannel->registerObject(QStringLiteral("QT"), this);
        channelRegistered = true;
    }
    findMainDataSource();
    // A frame refreshed after its data source initialised (the form was
    // refreshed first) takes the report id from it all the same.
    if (mainDataSource && !initializedOnce && recordIdOf(mainDataSource) > 0) {
        reportId = recordIdOf(mainDataSource);
        takeRecordStamp();
        initializedOnce = true;
    }
}

void ReportFrame::initialized(QString dataPurpose, QVariantMap params)
{
    Q_UNUSED(dataPurpose)
    if (params.value(QStringLiteral("reinitialize")).toBool() || initializedOnce)
        return;
    if (mainDataSource) {
        reportId = recordIdOf(mainDataSource);
        takeRecordStamp();
    }
    initializedOnce = true;
}

void ReportFrame::setCurrentReportId(DBSerial id)
{
    reportId = id;
    takeRecordStamp();
}

// ---- page calls and the form's save ------------------------------------------------------------

void ReportFrame::runScript(const QString &script)
{
    if (scriptSink) {
        scriptSink(script);
        return;
    }
    if (webPage)
        webPage->runJavaScript(script);
}

bool ReportFrame::runScriptAndWait(const QString &script, QVariant *answer)
{
    if (scriptSink) {
        scriptSink(script);
        if (scriptAnswer && answer)
            *answer = scriptAnswer(script);
        return true;
    }
    if (!webPage)
        return false;
    QEventLoop loop;
    bool done = false;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QPointer<QEventLoop> guard(&loop);
    webPage->runJavaScript(script, [&done, answer, guard](const QVariant &result) {
        if (guard && answer)
            *answer = result;
        done = true;
        if (guard)
            guard->quit();
    });
    if (!done) {
        limit.start(pageWaitLimit);
        loop.exec();
    }
    return done;
}

QStringList ReportFrame::prepareDataForSave(ObjectPropertyList &properties)
{
    Q_UNUSED(properties)
    // The page may veto the save while "testSave();" runs (abortSaving, or
    // the answer "abort"): the script is waited for, so the veto belongs to
    // this save.
    QVariant answer;
    if (!runScriptAndWait(QStringLiteral("testSave();"), &answer))
        return QStringList{text("Страница редактора отчетов не ответила на проверку перед сохранением")};
    if (abortFlag == 1 || answer.toString() == QLatin1String("abort")) {
        abortFlag = 0;
        return QStringList{QString()};
    }
    // The page answers with the name and alias it is about to save: a name
    // or alias of another report stops the save, and the form shows why
    // (two reports of one alias and a run by alias would take either).
    const QVariantMap toSave = answer.toMap();
    if (toSave.contains(QStringLiteral("name_full"))) {
        const QString verdict = testUnics(toSave.value(QStringLiteral("name_full")).toString(),
                                          toSave.value(QStringLiteral("alias")).toString());
        if (verdict != text("Требования уникальности полей соблюдены"))
            return QStringList{verdict};
    }
    return QStringList();
}

void ReportFrame::updateDataAfterSave(const ObjectPropertyList &properties)
{
    ObjectBase::updateDataAfterSave(properties);
    if (mainDataSource && recordIdOf(mainDataSource) > 0)
        reportId = recordIdOf(mainDataSource);
    // The form has just written the record, its own version checked: the
    // page's data follow that write, no other's.
    takeRecordStamp();
    // The page answers "doSave();" with SaveReportData, which ends in
    // reportSaved or reportSaveFailed; a page that does not answer ends the
    // wait after the limit.
    QEventLoop loop;
    bool saved = false;
    bool ended = false;
    QString failure;
    const QMetaObject::Connection ok = connect(this, &ReportFrame::reportSaved, &loop, [&]() {
        saved = ended = true;
        loop.quit();
    });
    const QMetaObject::Connection bad = connect(this, &ReportFrame::reportSaveFailed, &loop, [&](const QString &error) {
        ended = true;
        failure = error;
        loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    runScript(QStringLiteral("doSave();"));
    if (!ended) {
        limit.start(pageWaitLimit);
        loop.exec();
    }
    disconnect(ok);
    disconnect(bad);
    if (saved)
        return;
    if (!ended && systemUtils)
        systemUtils->showErrorMessage(text("Отчет не сохранен: страница редактора отчетов не ответила"), QString(),
                                      QString(), QString(), 0, 3);
    ZV_LOG(Log::ObjectsData) << "ReportFrame::The page's save failed" << failure;
    // The form keeps its changes: what the page holds is not stored.
    emit dataChanged(true);
}

// ---- small page services -----------------------------------------------------------------------

QString ReportFrame::isLinux()
{
    return QStringLiteral("0");
}

QString ReportFrame::isQTMode()
{
    return QStringLiteral("1");
}

QString ReportFrame::getPagesFolderPath()
{
    return reportweb::pagesFolderPath();
}

QString ReportFrame::getReloadedLoaderIndicatorFullPath()
{
    return systemUtils ? systemUtils->getGifImage(QStringLiteral("circul")) : QString();
}

int ReportFrame::onlyConditionNeeded()
{
    return 0;
}

void ReportFrame::markDataIsChanged()
{
    emit dataChanged(true);
}

QString ReportFrame::showHelpByUrl(QString url)
{
    Q_UNUSED(url)
    reportweb::showQueryEditorHelp(false);
    return QString();
}

QVariantMap ReportFrame::getTypesData()
{
    return reportweb::typesData();
}

QString ReportFrame::getValueIdByUuid(QString typeUuid, QString inUuid)
{
    return reportweb::valueIdByUuid(typeUuid, inUuid);
}

bool ReportFrame::lessThenByOrder(QVariantMap type1, QVariantMap type2)
{
    return reportweb::lessThenByOrder(type1, type2);
}

QVariantMap ReportFrame::chooseValue(QString typeUuid)
{
    return reportweb::chooseValue(typeUuid);
}

QVariantMap ReportFrame::chooseValueByNameEntity(QString nameEntity)
{
    // As by the type's uuid: the wait shows while the type is looked for,
    // and goes with the message when there is none.
    if (systemUtils) {
        systemUtils->showWaitDialog(false, false);
        systemUtils->setupWaitDialogProgress(text("Получение необходимых данных"));
    }
    const DBSerial typeId =
        objectHelper ? objectHelper->getTypeId(objectHelper->getTypeAliasByNameEntity(nameEntity)) : 0;
    if (typeId != 0)
        return reportweb::chooseValueByTypeTableId(objectHelper->getTypeTableId(typeId));
    if (systemUtils) {
        systemUtils->showErrorMessage(text("Не удается открыть для выбора таблицу с наименованием сущности = ")
                                          + nameEntity,
                                      QString(), QString(), QString(), 0, 3);
        systemUtils->hideWaitDialog(QString(), true);
    }
    return QVariantMap();
}

QVariantMap ReportFrame::getChooseValueByTypeTableId(DBSerial typeTableId)
{
    return reportweb::chooseValueByTypeTableId(typeTableId);
}

QVariantMap ReportFrame::openChooseListParamArray(QString name_entity)
{
    QVariantMap answer;
    if (!objectHelper || !objectGuiHelper)
        return answer;
    const DBSerial typeId = objectHelper->getTypeId(objectHelper->getTypeAliasByNameEntity(name_entity));
    const QString alias = typeId ? objectHelper->fillObjectAlias(
                                       ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), objectHelper->getTypeTableId(typeId)),
                                       ObjectHelper::ObjectInfo(), false, DBUtils::defaultConnectionName)
                                 : QString();
    if (alias.isEmpty())
        return answer;
    const QList<DBSerial> chosen = objectGuiHelper->selectItemsFromDict(alias);
    ObjectDataUnit *unit = reportUnit(alias);
    if (!unit)
        return answer;
    int i = 0;
    for (DBSerial id : chosen) {
        refreshWhere(unit, QStringLiteral("%1.Код='%2'").arg(alias).arg(id));
        const bool found = unit->getDataItemsCount() > 0;
        // The dictionary's own uuid and view fields, known once the unit is
        // refreshed (a classifier shows its "НаименованиеКлассификатора",
        // not a "Наименование" it lacks).
        const auto data = unit->getDataUnit();
        const QString uuidField =
            data && !data->tableUuidMetaAlias.isEmpty() ? data->tableUuidMetaAlias : QStringLiteral("УУИД");
        const QString viewField =
            data && !data->tableViewMetaAlias.isEmpty() ? data->tableViewMetaAlias : text("Наименование");
        const QString uuid = found ? unit->getObjectFieldValue(uuidField, 0).toString() : QString();
        const QString view = found ? unit->getObjectFieldValue(viewField, 0).toString() : QString();
        answer.insert(QString::number(i++), QVariantMap{{QStringLiteral("raw"), uuid},
                                                        {QStringLiteral("value"), uuid},
                                                        {QStringLiteral("display"), view},
                                                        {QStringLiteral("view"), view},
                                                        {QStringLiteral("type"), QString()},
                                                        {QStringLiteral("baseType"), QString()},
                                                        {QStringLiteral("formAddress"), QString()}});
    }
    return answer;
}

QString ReportFrame::openElementForm(qint64 objectId, QString typeAlias, QString nameEntity)
{
    if (!objectHelper || !objectGuiHelper)
        return QStringLiteral("FAIL");
    // No record, nothing to open: a "GET" without a record's id opens the
    // form of a new record.
    if (objectId <= 0)
        return QString();
    const QString type = typeAlias.isEmpty() ? objectHelper->getTypeAliasByNameEntity(nameEntity) : typeAlias;
    const ObjectHelper::ObjectInfo table = objectHelper->getObjectByAlias(
        type.mid(8), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")), ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    ObjectPropertyList properties{
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("objectId"),
                                                         QVariant::fromValue<quint64>(quint64(objectId)))),
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), true))};
    return objectGuiHelper->executeChildOperation(table, ObjectHelper::ObjectInfo(), QStringLiteral("GET"), properties)
        .result;
}

QString ReportFrame::getBaseData(QString filePath)
{
    return reportweb::templatesFile(filePath);
}

void ReportFrame::setOrderType(QVariant orderType)
{
    auto *root = getRootWidget();
    if (!root)
        return;
    for (FieldEditPointer object : root->getFieldEdits()) {
        auto *edit = qobject_cast<FieldEdit *>(object);
        if (edit && edit->getFieldMetaAlias() == text("ТипОтчета")) {
            edit->setValue(orderType);
            return;
        }
    }
}

ObjectDataUnit *ReportFrame::getReportDataSource(QString objectWidgetName)
{
    if (objectWidgetName.isEmpty() || !objectGuiHelper)
        return nullptr;
    ObjectWidget *part = objectGuiHelper->getObjectWidgetByName(getRootWidget(), QStringLiteral("partTableWidget"),
                                                                objectWidgetName);
    if (!part)
        return nullptr;
    auto *source = qobject_cast<BaseDataSource *>(
        objectGuiHelper->getObjectByName(part, QStringLiteral("baseDataSource"), text("ИсточникДанныхСправочника")));
    return source ? source->getObjectDataUnit() : nullptr;
}

QVariantMap ReportFrame::replaceKeyOnNumber(QMultiMap<QString, QVariant> map)
{
    QVariantMap answer;
    int i = 0;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        answer.insert(QString::number(i++), it.value());
    return answer;
}

// ---- queries for the page ----------------------------------------------------------------------

namespace {

// The parameter rows of the page: a JSON object of rows ("0", "1", ...) or
// a list of them.
QVariantList parameterRows(const QString &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (document.isArray())
        return document.array().toVariantList();
    QVariantList rows;
    if (document.isObject()) {
        const QVariantMap map = document.object().toVariantMap();
        QList<int> keys;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            keys << it.key().toInt();
        std::sort(keys.begin(), keys.end());
        for (int key : keys)
            rows << map.value(QString::number(key));
    }
    return rows;
}

} // namespace

QString ReportFrame::substituteParameterDefaults(const QString &query, const QString &paramsValuesJSON,
                                                 QueryBindValueList &binds) const
{
    using reportweb::ParameterForm;
    QString filled = query;
    int counter = binds.size();
    const QString prefix = QStringLiteral("zvCheckParam");
    for (const QVariant &element : parameterRows(paramsValuesJSON)) {
        const QVariantMap row = element.toMap();
        const QString name = row.value(QStringLiteral("parameter")).toString().trimmed();
        // A list's default (a JSON list of records) is not put in: its
        // placeholder stays, and the check says why.
        if (name.isEmpty() || row.value(QStringLiteral("is_list")).toBool())
            continue;
        QString typeUuid = row.value(QStringLiteral("type_uuid")).toString();
        if (typeUuid.isEmpty())
            typeUuid = row.value(QStringLiteral("type")).toString();
        const QString value = row.value(QStringLiteral("default_value")).toString();
        const QString uuid = row.value(QStringLiteral("default_value_uuid")).toString();
        const DBSerial typeId = objectHelper && !typeUuid.isEmpty() ? objectHelper->getTypeIdByUuid(typeUuid) : 0;
        const DBSerial tableId = typeId && objectHelper ? objectHelper->getTypeTableId(typeId) : 0;
        if (tableId == 0) {
            filled = reportweb::substituteParameter(filled, name, {ParameterForm{QString(), reportweb::parameterValue(value)}},
                                                    binds, prefix, counter);
            continue;
        }
        // A link: its record by the id the page holds, else by its uuid; no
        // record is the id 0, which matches nothing.
        bool isNumber = false;
        DBSerial id = row.value(QStringLiteral("default_value_id")).toString().toULongLong(&isNumber);
        if (!isNumber)
            id = 0;
        if (id == 0 && !uuid.isEmpty())
            id = reportweb::valueIdByUuid(typeUuid, uuid).toULongLong();
        filled = reportweb::substituteParameter(filled, name,
                                                {ParameterForm{QStringLiteral(".Представление"), value},
                                                 ParameterForm{QStringLiteral(".Код"), QString::number(id), ParameterForm::Number},
                                                 ParameterForm{QStringLiteral(".uuid"), uuid},
                                                 ParameterForm{QStringLiteral(".Гуид"), uuid},
                                                 ParameterForm{QString(), value}},
                                                binds, prefix, counter);
    }
    return filled;
}

QVariantMap ReportFrame::executeQuery(QString query, QString paramsValuesJSON, int isNative)
{
    // The parameters' default values stand in the text as the report's run
    // puts them, so the check reads the rows the run reads.
    QueryBindValueList binds;
    const QString filled = substituteParameterDefaults(query, paramsValuesJSON, binds);
    bool ok = false;
    QString errorText;
    const QVariantList rows = isNative == 1 ? reportweb::nativeRows(filled, &ok, nullptr, binds)
                                            : reportweb::metaRows(filled, &ok, &errorText, nullptr, binds);
    if (!ok && isNative == 1 && !reportweb::currentUserMayRunNativeChecks())
        errorText = reportweb::nativeCheckRefusal();
    if (!ok) {
        QVariantMap answer{{QStringLiteral("status"), QStringLiteral("Error")}};
        if (!errorText.isEmpty())
            answer.insert(QStringLiteral("errorText"), errorText);
        return answer;
    }
    return QVariantMap{{QStringLiteral("status"), QStringLiteral("OK")},
                       {QStringLiteral("views"), rows},
                       {QStringLiteral("data"), rows},
                       {QStringLiteral("types"), rows}};
}

// ---- running reports ---------------------------------------------------------------------------

QString ReportFrame::runRep(QString reportAlias)
{
    if (!objectHelper || !objectGuiHelper)
        return QString();
    ObjectPropertyList properties{
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("reportName"), QString(), true)),
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("reportAlias"), reportAlias, true))};
    // Found and run under a parent of no purpose: the same procedure, and
    // the same right asked, as under "procedures".
    const ObjectHelper::ObjectInfo parent;
    const ObjectHelper::ObjectInfo procedure =
        objectHelper->getObjectByAlias(QStringLiteral("ReportExecuter"), ObjectHelper::ObjectInfo(QStringLiteral("procedure")), parent);
    objectGuiHelper->executeOperation(procedure, parent, QStringLiteral("GET"), properties);
    return QString();
}

void ReportFrame::runReport()
{
    if (reportId == 0 || !objectHelper || !objectGuiHelper)
        return;
    const QVariantMap entry{{QStringLiteral("idReport"), QVariant::fromValue<quint64>(reportId)},
                            {QStringLiteral("parameters"), QVariantMap()}};
    ObjectPropertyList properties{ObjectPropertyPointer(new ObjectQVariantProperty(
        QStringLiteral("reportListReports"), QVariantMap{{QStringLiteral("1"), entry}}, true))};
    const ObjectHelper::ObjectInfo parent(QStringLiteral("procedures"));
    const ObjectHelper::ObjectInfo procedure =
        objectHelper->getObjectByAlias(QStringLiteral("ReportExecuter"), ObjectHelper::ObjectInfo(QStringLiteral("procedure")), parent);
    objectGuiHelper->executeOperation(procedure, parent, QStringLiteral("GET"), properties);
}

void ReportFrame::saveReport()
{
    runScript(QStringLiteral("doSave();"));
}

void ReportFrame::abortSaving()
{
    abortFlag = 1;
}

void ReportFrame::saveNeeded()
{
}

// ---- the query constructor dialog --------------------------------------------------------------

bool ReportFrame::showMetaQueryEditor(QString queryStringForEdit)
{
    if (!ObjectBaseCreator::getObjectCreator(QStringLiteral("QueryConstructDialog")))
        return false;
    // The page's call is answered first: the modal dialog runs its own
    // event loop, and a web page started inside the engine's dispatch of
    // this call would not load until the call returned.
    QPointer<ReportFrame> self(this);
    QTimer::singleShot(0, this, [self, queryStringForEdit]() {
        if (self)
            self->openMetaQueryEditor(queryStringForEdit);
    });
    return true;
}

ObjectWidget *ReportFrame::openMetaQueryEditor(const QString &queryStringForEdit)
{
    return openQueryConstructor(queryStringForEdit, false, this, "ReportFrame");
}

QString ReportFrame::acceptMetaQuerySlot(QString queryText)
{
    // Base64 of the UTF-8 bytes: quotes and line breaks cannot end the
    // script's string literal.
    runScript(QStringLiteral("MetaQueryEditorBackAction('%1');")
                  .arg(QString::fromLatin1(queryText.toUtf8().toBase64())));
    return queryText;
}

// ---- the creator -------------------------------------------------------------------------------

ReportFrameCreator::ReportFrameCreator()
{
    objectClass = QStringLiteral("reportFrame");
}

QString ReportFrameCreator::getObjectClass() const
{
    return QStringLiteral("reportFrame");
}

QString ReportFrameCreator::getObjectDescription() const
{
    return text("Виджет отчётов");
}

QString ReportFrameCreator::getObjectGroup() const
{
    return text("Плагины");
}

ObjectBase *ReportFrameCreator::construct(const ObjectPropertyList &properties)
{
    return new ReportFrame(properties);
}
