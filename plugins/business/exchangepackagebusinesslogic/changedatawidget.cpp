// The export window of the exchange procedure.
#include "changedatawidget.h"

#include "exchangedata.h"
#include "exchangejournal.h"
#include "exchangepackage.h"
#include "exportrun.h"
#include "parametersviewwidget.h"
#include "wherestreewidget.h"

#include "advancedtextedit.h"
#include "datasource/basedatasource.h"
#include "changeschecker.h"
#include "dbtable.h"
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectwidget.h"
#include "table/basetable.h"
#include "table/dicttablewindow.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "translator.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The pattern of the window's work directory, inside the per-process
// temporary directory (made when missing, so that the directory can be).
QString workDirPattern()
{
    const QString base = systemUtils ? systemUtils->getTmpDir(true) : QDir::tempPath();
    QDir().mkpath(base);
    // QTemporaryDir replaces the closing XXXXXX with random letters, so two windows open in one
    // process get separate directories under the same base.
    return base + QStringLiteral("/exchange-XXXXXX");
}

QFont pointFont(int size, bool bold = false)
{
    QFont font;
    font.setPointSize(size);
    font.setBold(bold);
    return font;
}

} // namespace

// Opens in one of two modes. With an objectId the window shows an existing journal record: inputs
// are disabled, the run button is hidden and loadJournalRecord fills in the values. With objectId
// 0 it prepares a new export and proposes a file name. The work directory is created in the
// initialiser list, before any control exists; a failure there stays silent until Run2 checks
// workDir.isValid().
ChangeDataWidget::ChangeDataWidget(const ObjectHelper::ObjectInfo &_objectInfo,
                                   const ObjectHelper::ObjectInfo &_parentObjectInfo, QWidget *parent)
    : QWidget(parent), workDir(workDirPattern())
{
    // The directory and what is left in it go away with this object, that is after closeEvent has
    // scheduled the deletion. Nothing that must outlive the window may stay there.
    workDir.setAutoRemove(true);
    // Comes before everything else in the body: the lines below use the control pointers that it
    // sets.
    buildControls();
    // Asked once and kept, because loadJournalRecord needs the answer in three places that have to
    // agree: the field list, the SELECT text and the reading of the result.
    hasServiceInfoField = ExchangeJournal::hasField(QStringLiteral("СлужебнаяИнформация"));
    // XML is the type checked at the start, and the separator matters for CSV only.
    // onFileTypeChanged shows the row again when CSV is chosen.
    lbCsvSeparator->hide();
    leCsvSeparator->hide();
    // The signals differ in effect. stateChanged also fires when code changes the box, so
    // setChecked on cbArhive runs the slot; clicked fires for the user's action only, so
    // setChecked on the radio buttons does not. Code that switches the type itself has to update
    // the file name on its own.
    connect(cbArhive, &QCheckBox::stateChanged, this, &ChangeDataWidget::onFileTypeChanged);
    connect(rbCsv, &QRadioButton::clicked, this, &ChangeDataWidget::onFileTypeChanged);
    connect(rbXml, &QRadioButton::clicked, this, &ChangeDataWidget::onFileTypeChanged);
    parametersWidget->setTitle(QStringLiteral("Параметры выгрузки"));
    parametersWidget->setExportMode(true);
    connect(parametersWidget, &ParametersViewWidget::parameterValueChanged, this, &ChangeDataWidget::onParameterValueChanged);

    // The protocol: a link to the dictionary of exchange protocols.
    if (objectHelper) {
        // The editor is found by steps: the table by its alias, the type that refers to this
        // table, that type's object, and then a FieldInfo made from it. If the type is not found
        // (objectId 0), no editor is made and protocolId() yields 0.
        const ObjectHelper::ObjectInfo table =
            objectHelper->getObjectByAlias(QStringLiteral("ПротоколыОбмена"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        const QString typeAlias = objectHelper->getTypeAlias(objectHelper->getTypeIdByTableId(table.objectId));
        const ObjectHelper::ObjectInfo type =
            objectHelper->getObjectByAlias(typeAlias, ObjectHelper::ObjectInfo(QStringLiteral("common_type")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("common_types")));
        if (type.objectId != 0) {
            const FieldInfo field = objectHelper->getObject(QString(), type, ObjectHelper::ObjectInfo(), true);
            // The checker is the editor's way of reporting changes: its changed(bool) signal leads
            // to onProtocolChanged. As a child of the window it is destroyed with it.
            protocolChecker = new ChangesChecker();
            protocolChecker->setParent(this);
            protocolEdit = FieldEditCreator::createFieldEdit(field, protocolChecker, protocolFieldFrame, false);
            if (protocolEdit) {
                protocolEdit->setRootWidget(nullptr);
                protocolEdit->setField(field);
                if (QWidget *w = protocolEdit->widget()) {
                    w->setObjectName(QStringLiteral("protocolEditWidget"));
                    if (auto *line = w->findChild<QLineEdit *>())
                        line->setAccessibleName(QStringLiteral("Протокол обмена"));
                    // Relies on the layout that buildControls gave protocolFieldFrame; without
                    // one, layout() would be null here.
                    protocolFieldFrame->layout()->addWidget(w);
                }
                connect(protocolChecker, QOverload<bool>::of(&ChangesChecker::changed), this,
                        &ChangeDataWidget::onProtocolChanged);
            }
        }
    }
    // Stays hidden until the first message; addUserMessage shows it.
    frameMessageUsers->hide();
    setWindowTitle(QStringLiteral("Выгрузка данных"));
    createExchangeData();
    // These four are connected by hand because their slots do not follow the on_<name>_<signal>
    // pattern that connectSlotsByName looks for.
    connect(btnSelectFile, &QToolButton::clicked, this, &ChangeDataWidget::SelectFile);
    connect(btnRun, &QToolButton::clicked, this, &ChangeDataWidget::Run2);
    connect(addFilterButton, &QToolButton::clicked, this, &ChangeDataWidget::addFilter);
    connect(deleteFilterButton, &QToolButton::clicked, this, &ChangeDataWidget::deleteFilter);
    objectInfo = _objectInfo;
    parentObjectInfo = _parentObjectInfo;
    parametersWidget->setProtocol(0, QVariantMap());
    // Viewing mode. The name field needs no disabling here, since buildControls makes it read-only
    // in both modes.
    if (objectInfo.objectId != 0) {
        btnRun->hide();
        parametersWidget->hide();
        for (QWidget *w : std::initializer_list<QWidget *>{btnSelectFile, listFilters, listObjects, addFilterButton,
                                                            deleteFilterButton, editComment, cbArhive, rbCsv, rbXml})
            w->setEnabled(false);
        if (protocolEdit)
            protocolEdit->setReadOnly(true);
        loadJournalRecord(objectInfo.objectId);
    } else if (systemUtils && !systemUtils->getLastDir().isEmpty()) {
        // The proposed name is data_dd_MM_yyyy_hh_mm.xml in the last used directory; capital MM is
        // the month, small mm the minutes. The xml suffix agrees with the radio button checked at
        // the start.
        editNameFile->setText(QStringLiteral("%1/data_%2.xml")
                                  .arg(systemUtils->getLastDir(),
                                       QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_hh_mm"))));
    } else {
        editNameFile->setText(QStringLiteral("%1/data_%2.xml")
                                  .arg(QDir::homePath(),
                                       QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_hh_mm"))));
    }
    // Must be set before the tab is switched below: the switch runs
    // on_tabTypeUpload_currentChanged, which fills the object tree only while this flag is true.
    objectTreeEmpty = true;
    // With exchange by protocol forbidden only the free choice tab remains. It is made current
    // first, and the protocol tab is removed after that.
    if (ExchangePackage::optionForbids(ExchangePackage::protocolExchangeForbiddenOption())) {
        tabTypeUpload->setCurrentIndex(1);
        // removeTab does not delete the page, so the protocol editor, the check boxes and the
        // parameter table on it stay alive and currentRequest can still read them. The free choice
        // tab now has index 0, which is why the slot tests count() as well as the index.
        tabTypeUpload->removeTab(0);
        rbCsv->hide();
        // Covers the case where no signal has switched the mode yet. Index 0 is right here: with
        // one tab left, the slot takes it for the free choice.
        if (uploadTab != 1)
            on_tabTypeUpload_currentChanged(0);
    }
}

ChangeDataWidget::~ChangeDataWidget() = default;

// Creates the controls and ends by connecting slots by name. The object names are therefore part
// of the logic: on_tabTypeUpload_currentChanged, on_listObjects_itemClicked,
// on_listObjects_itemDoubleClicked and on_helpButton_clicked depend on the names tabTypeUpload,
// listObjects and helpButton. Renaming one of these still compiles but leaves its slot
// unconnected.
void ChangeDataWidget::buildControls()
{
    setObjectName(QStringLiteral("ChangeDataWidget"));
    setWindowTitle(QStringLiteral("Обмен данными"));
    resize(600, 600);
    setMinimumSize(600, 600);
    setMaximumSize(10000, 10000);
    auto *verticalLayout_2 = new QVBoxLayout(this);
    auto *frame_2 = new QFrame(this);
    frame_2->setObjectName(QStringLiteral("frame_2"));
    frame_2->setFrameShape(QFrame::StyledPanel);
    frame_2->setFrameShadow(QFrame::Raised);
    verticalLayout_2->addWidget(frame_2);
    auto *verticalLayout = new QVBoxLayout(frame_2);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    auto *horizontalLayout_5 = new QHBoxLayout();
    label_2 = new QLabel(QStringLiteral("Тип файла:"), frame_2);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setFixedWidth(75);
    label_2->setFont(pointFont(9));
    // The two radio buttons exclude each other because they share the parent frame_2; there is no
    // button group. Moving one to another parent would let both be checked.
    rbXml = new QRadioButton(QStringLiteral("XML"), frame_2);
    rbXml->setObjectName(QStringLiteral("rbXml"));
    rbXml->setChecked(true);
    rbXml->setFont(pointFont(9));
    rbCsv = new QRadioButton(QStringLiteral("CSV"), frame_2);
    rbCsv->setObjectName(QStringLiteral("rbCsv"));
    rbCsv->setFont(pointFont(9));
    cbArhive = new QCheckBox(QStringLiteral("Архивировать"), frame_2);
    cbArhive->setObjectName(QStringLiteral("cbArhive"));
    cbArhive->setFont(pointFont(9));
    horizontalLayout_5->addWidget(label_2);
    horizontalLayout_5->addWidget(rbXml);
    horizontalLayout_5->addWidget(rbCsv);
    horizontalLayout_5->addWidget(cbArhive);
    horizontalLayout_5->addStretch();
    verticalLayout->addLayout(horizontalLayout_5);

    auto *horizontalLayout_7 = new QHBoxLayout();
    auto *label_5 = new QLabel(QStringLiteral("Файл:"), frame_2);
    label_5->setMinimumWidth(90);
    label_5->setFont(pointFont(9));
    editNameFile = new QLineEdit(frame_2);
    editNameFile->setObjectName(QStringLiteral("editNameFile"));
    editNameFile->setAccessibleName(QStringLiteral("Файл"));
    // The user can't type here. The path changes through the file dialog, the type and archive
    // switches and the name generated from the protocol, which keeps the suffix in step with the
    // chosen type.
    editNameFile->setReadOnly(true);
    editNameFile->setFixedHeight(25);
    btnSelectFile = new QToolButton(frame_2);
    btnSelectFile->setObjectName(QStringLiteral("btnSelectFile"));
    btnSelectFile->setText(QStringLiteral("..."));
    btnSelectFile->setFixedSize(25, 25);
    btnSelectFile->setFont(pointFont(11, true));
    horizontalLayout_7->addWidget(label_5);
    horizontalLayout_7->addWidget(editNameFile);
    horizontalLayout_7->addWidget(btnSelectFile);
    verticalLayout->addLayout(horizontalLayout_7);

    auto *horizontalLayout_10 = new QHBoxLayout();
    auto *label_8 = new QLabel(QStringLiteral("Примечание:"), frame_2);
    label_8->setMinimumWidth(90);
    label_8->setFont(pointFont(9));
    editComment = new QLineEdit(frame_2);
    editComment->setObjectName(QStringLiteral("editComment"));
    editComment->setFixedHeight(25);
    horizontalLayout_10->addWidget(label_8);
    horizontalLayout_10->addWidget(editComment);
    verticalLayout->addLayout(horizontalLayout_10);

    tabTypeUpload = new QTabWidget(frame_2);
    tabTypeUpload->setObjectName(QStringLiteral("tabTypeUpload"));
    verticalLayout->addWidget(tabTypeUpload);
    auto *tab_2 = new QWidget();
    tab_2->setObjectName(QStringLiteral("tab_2"));
    auto *verticalLayout_5 = new QVBoxLayout(tab_2);
    auto *horizontalLayout_2 = new QHBoxLayout();
    auto *label = new QLabel(QStringLiteral("Протокол обмена:"), tab_2);
    label->setFixedWidth(150);
    label->setFont(pointFont(9));
    protocolFieldFrame = new QFrame(tab_2);
    protocolFieldFrame->setObjectName(QStringLiteral("protocolFieldFrame"));
    protocolFieldFrame->setFrameShape(QFrame::StyledPanel);
    protocolFieldFrame->setFrameShadow(QFrame::Raised);
    // The constructor adds the protocol editor to this layout later; until then the frame is
    // empty.
    auto *horizontalLayout_3 = new QHBoxLayout(protocolFieldFrame);
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2->addWidget(label);
    horizontalLayout_2->addWidget(protocolFieldFrame);
    verticalLayout_5->addLayout(horizontalLayout_2);
    cbUnloadActualOnly = new QCheckBox(QStringLiteral("Выгружать только актуальные данные"), tab_2);
    cbUnloadActualOnly->setObjectName(QStringLiteral("cbUnloadActualOnly"));
    cbUnloadActualOnly->setFont(pointFont(9));
    cbUnloadXsdSchema = new QCheckBox(QStringLiteral("Выгружать xsd схему"), tab_2);
    cbUnloadXsdSchema->setObjectName(QStringLiteral("cbUnloadXsdSchema"));
    cbUnloadXsdSchema->setFont(pointFont(9));
    verticalLayout_5->addWidget(cbUnloadActualOnly);
    verticalLayout_5->addWidget(cbUnloadXsdSchema);
    auto *horizontalLayout = new QHBoxLayout();
    lbCsvSeparator = new QLabel(QStringLiteral("Разделитель:"), tab_2);
    lbCsvSeparator->setObjectName(QStringLiteral("lbCsvSeparator"));
    lbCsvSeparator->setFixedWidth(150);
    lbCsvSeparator->setFont(pointFont(9));
    leCsvSeparator = new QLineEdit(QStringLiteral(";"), tab_2);
    leCsvSeparator->setObjectName(QStringLiteral("leCsvSeparator"));
    horizontalLayout->addWidget(lbCsvSeparator);
    horizontalLayout->addWidget(leCsvSeparator);
    verticalLayout_5->addLayout(horizontalLayout);
    parametersWidget = new ParametersViewWidget(tab_2);
    parametersWidget->setObjectName(QStringLiteral("parametersWidget"));
    parametersWidget->setMinimumHeight(100);
    verticalLayout_5->addWidget(parametersWidget);
    // The order of the tabs carries meaning: index 0 is the export by protocol, index 1 the free
    // choice, and both the constructor and the tab slot count on it. Adding the first tab makes it
    // current and emits currentChanged, but the slot is not connected until the end of this
    // method, so it does not run during the build.
    tabTypeUpload->addTab(tab_2, QStringLiteral("Выгрузка по протоколу"));

    auto *tab = new QWidget();
    tab->setObjectName(QStringLiteral("tab"));
    auto *verticalLayout_6 = new QVBoxLayout(tab);
    auto *horizontalLayout_8 = new QHBoxLayout();
    horizontalLayout_8->setSpacing(2);
    listObjects = new QTreeWidget(tab);
    listObjects->setObjectName(QStringLiteral("listObjects"));
    listObjects->setHeaderLabels({QStringLiteral("Объект")});
    listObjects->setStyleSheet(QStringLiteral("border: 1px solid #424447;"));
    auto *verticalLayout_4 = new QVBoxLayout();
    addFilterButton = new QToolButton(tab);
    // The object name differs from the member's name. The click is connected in the constructor,
    // not through this name.
    addFilterButton->setObjectName(QStringLiteral("addFilter"));
    addFilterButton->setText(QStringLiteral("->"));
    addFilterButton->setToolTip(QStringLiteral("Добавить условие отбора"));
    addFilterButton->setFixedWidth(30);
    deleteFilterButton = new QToolButton(tab);
    deleteFilterButton->setObjectName(QStringLiteral("deleteFilter"));
    deleteFilterButton->setText(QStringLiteral("<-"));
    deleteFilterButton->setToolTip(QStringLiteral("Удалить условие отбора"));
    deleteFilterButton->setMaximumWidth(30);
    verticalLayout_4->addStretch(1);
    verticalLayout_4->addWidget(addFilterButton);
    verticalLayout_4->addWidget(deleteFilterButton);
    verticalLayout_4->addStretch(2);
    listFilters = new WheresTreeWidget(tab);
    listFilters->setObjectName(QStringLiteral("listFilters"));
    listFilters->setHeaderLabels({QStringLiteral("Объект"), QStringLiteral("Поле объекта"), QStringLiteral("Условие"),
                                  QStringLiteral("Значение")});
    listFilters->setStyleSheet(QStringLiteral("border: 1px solid #424447;"));
    // The conditions form a flat list, and deleteFilter removes top-level rows only, so marks for
    // expanding would serve nothing.
    listFilters->setRootIsDecorated(false);
    listFilters->setItemsExpandable(false);
    horizontalLayout_8->addWidget(listObjects, 1);
    horizontalLayout_8->addLayout(verticalLayout_4);
    horizontalLayout_8->addWidget(listFilters, 2);
    verticalLayout_6->addLayout(horizontalLayout_8);
    tabTypeUpload->addTab(tab, QStringLiteral("Произвольная"));

    auto *horizontalLayout_11 = new QHBoxLayout();
    helpButton = new QToolButton(frame_2);
    helpButton->setObjectName(QStringLiteral("helpButton"));
    helpButton->setText(QStringLiteral("Справка"));
    helpButton->setMinimumHeight(22);
    helpButton->setFont(pointFont(9, true));
    btnRun = new QToolButton(frame_2);
    btnRun->setObjectName(QStringLiteral("btnRun"));
    btnRun->setText(QStringLiteral("Выгрузить"));
    btnRun->setMinimumHeight(22);
    btnRun->setFont(pointFont(9, true));
    horizontalLayout_11->addWidget(helpButton);
    horizontalLayout_11->addStretch();
    horizontalLayout_11->addWidget(btnRun);
    verticalLayout->addLayout(horizontalLayout_11);

    // A child of the window itself, placed below frame_2, so showing the messages takes room from
    // the whole form and not from one tab.
    frameMessageUsers = new QFrame(this);
    frameMessageUsers->setObjectName(QStringLiteral("frameMessageUsers"));
    auto *horizontalLayout_6 = new QHBoxLayout(frameMessageUsers);
    horizontalLayout_6->setContentsMargins(0, 0, 0, 0);
    textEdit = new QTextEdit(frameMessageUsers);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textEdit->setReadOnly(true);
    // Wrapped at blanks only, as the log window: a long word broken
    // anywhere is laid out again for every line it takes.
    textEdit->setWordWrapMode(QTextOption::WordWrap);
    horizontalLayout_6->addWidget(textEdit);
    verticalLayout_2->addWidget(frameMessageUsers);

    // The slots named after their controls (on_<name>_<signal>).
    QMetaObject::connectSlotsByName(this);
}

// Gives 0 both when there is no editor and when its value is empty or not a number, since
// toULongLong returns 0 for these. Callers can take 0 as "no protocol".
quint64 ChangeDataWidget::protocolId() const
{
    return protocolEdit ? protocolEdit->getValue().toULongLong() : 0;
}

// F1 shows the help and the event still goes on to the base class; Escape is consumed here. The
// keypad flag is masked out of the modifiers, so Escape with that flag closes the window too,
// while Shift+Escape or Ctrl+Escape does not.
void ChangeDataWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1)
        on_helpButton_clicked();
    // Escape closes the window, as it closes the program's other windows
    // (a key a child widget takes for itself does not come here).
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Accepted and returned from at once, because QWidget::keyPressEvent would ignore the key
        // and so pass it on to the parent widget.
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChangeDataWidget::closeEvent(QCloseEvent *event)
{
    // The window frees itself on closing, so a pointer kept to it elsewhere becomes invalid. The
    // deletion waits for the event loop, and code still on the stack, such as keyPressEvent after
    // close(), can finish first.
    deleteLater();
    QWidget::closeEvent(event);
}

// Fills the controls from one journal row. It works in stages, from the columns that are read for
// any record to the details held in the service information, and stops at the first stage that has
// no data; controls not reached keep the values they had.
void ChangeDataWidget::loadJournalRecord(quint64 id)
{
    if (!queryExecutor)
        return;
    // The names must stand in the same order as the columns of the SELECT below. The optional
    // column comes fifth in both: six names with it, five without it. A column added to one must
    // be added to the other at the same place.
    QStringList fields{QStringLiteral("Наименование"), QStringLiteral("ИмяФайла"), QStringLiteral("Операция"),
                       QStringLiteral("Протокол")};
    if (hasServiceInfoField)
        fields << QStringLiteral("СлужебнаяИнформация");
    fields << QStringLiteral("Результат");
    // %1 and %2 are filled by a single arg() call, so text put in for one is not searched for the
    // other. The number of the marker decides which value it gets, not its position: %2 stands
    // before %1 here.
    const QString text =
        QStringLiteral("SELECT ОбменДанными.Наименование AS Наименование, ОбменДанными.ИмяФайла AS ИмяФайла, "
                       "ОбменДанными.Операция AS Операция, ОбменДанными.Протокол AS Протокол, %2 ОбменДанными.Результат AS "
                       "Результат FROM Спр.ОбменДанными AS ОбменДанными WHERE ОбменДанными.Код = %1 ")
            .arg(QString::number(id), hasServiceInfoField
                                          ? QStringLiteral("ОбменДанными.СлужебнаяИнформация AS СлужебнаяИнформация,")
                                          : QString());
    const QueryExecutor::QueryResult result =
        queryExecutor->execQuery(text, QueryExecutor::QueryParams(3, fields), false, QueryBindValueList(),
                                 QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    // A failed query and a missing record end the same way: the window stays open without the
    // record's data and no message is shown.
    if (!result.result || result.isEmpty())
        return;
    const QVariant record = result.records.first();
    // Converted to an unsigned 64-bit number first, so the editor gets the key in one type
    // whatever type the database driver returned.
    if (protocolEdit)
        protocolEdit->setValue(QVariant::fromValue<qulonglong>(result.getRecordValue(QStringLiteral("Протокол"), record).toULongLong()));
    editNameFile->setText(result.getRecordValue(QStringLiteral("ИмяФайла"), record).toString());
    if (!hasServiceInfoField)
        return;
    const ExchangeJournal::ServiceInfo info =
        ExchangeJournal::parseServiceInfo(result.getRecordValue(QStringLiteral("СлужебнаяИнформация"), record).toString());
    if (!info.parsed)
        return;
    if (!info.parameters.isEmpty()) {
        parametersWidget->setReadOnly(true);
        // Loaded for the record, while the table stays hidden as the
        // window opened it.
        parametersWidget->setProtocol(info.protocolId, info.parameters);
    }
    // Comes after the file name is set, because a change of the box runs onFileTypeChanged, which
    // rewrites the suffix: for an archived export the name shown ends in .zip.
    cbArhive->setChecked(info.archive);
    // The comparison ignores case. A type other than CSV or XML leaves the buttons as they are,
    // that is on XML.
    if (info.fileType.toUpper() == QLatin1String("CSV"))
        rbCsv->setChecked(true);
    else if (info.fileType.toUpper() == QLatin1String("XML"))
        rbXml->setChecked(true);
    editComment->setText(info.comment);
}

// Gives the name the suffix of the chosen type; archiving wins over the type. "/out/data_1.xml"
// with csv becomes "/out/data_1.csv", and with the archive flag "/out/data_1.zip". Only the last
// suffix is replaced, so "data.tar.gz" with xml becomes "data.tar.xml". Repeated calls with the
// same arguments change nothing more.
void ChangeDataWidget::updateFileName(QString _fileName, QString _fileType, bool _isArchive)
{
    QString name = _fileName.trimmed();
    const QString suffix = _isArchive ? QStringLiteral("zip") : _fileType.toLower();
    // Both kinds of slash are looked for, so that a dot in a directory name is not taken for the
    // start of a suffix. In "/a.b/data" the dot is at 2 and the last slash at 4, so the suffix is
    // appended: "/a.b/data.xml". With neither dot nor slash both are -1, and the suffix is
    // appended as well.
    const int slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        name = name.left(dot + 1) + suffix;
    else
        name += QLatin1Char('.') + suffix;
    editNameFile->setText(name);
}

void ChangeDataWidget::onFileTypeChanged()
{
    // Run for each change of the type or the archive box; calling it without a real change is
    // harmless, as the same suffix is set again.
    updateFileName(editNameFile->text(), rbXml->isChecked() ? QStringLiteral("xml") : QStringLiteral("csv"),
                   cbArhive->isChecked());
    const bool xml = rbXml->isChecked();
    lbCsvSeparator->setVisible(!xml);
    leCsvSeparator->setVisible(!xml);
    // The schema option belongs to XML and the separator to CSV, so one of the two is offered at a
    // time.
    cbUnloadXsdSchema->setVisible(xml);
}

void ChangeDataWidget::SelectFile()
{
    const QString current = editNameFile->text();
    // Taking three characters works because the suffixes set by updateFileName (xml, csv, zip) all
    // have three letters. A name ending in .zip gives the filter "ZIP files (*.zip)".
    const QString extension = current.right(3);
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Выберите путь к файлу"), current,
        QStringLiteral("%1 files (*.%2)").arg(extension.toUpper(), extension.toLower()));
    // An empty path means that the dialog was cancelled; the name and the flag stay as they were.
    if (path.isEmpty())
        return;
    // Only a new base name counts as the user's own choice. Going from "/a/data_1.xml" to
    // "/b/data_1.xml" changes the directory alone, so later parameter changes may still generate
    // the name; going to "/a/report.xml" sets the flag and stops that.
    if (QFileInfo(path).completeBaseName() != QFileInfo(current).completeBaseName())
        fileNameChosen = true;
    if (systemUtils)
        systemUtils->setLastFileName(path);
    editNameFile->setText(path);
    // Puts the suffix back in line with the type if the user typed another in the dialog: the
    // radio buttons and the archive box decide the format, not the name.
    updateFileName(path, rbXml->isChecked() ? QStringLiteral("xml") : QStringLiteral("csv"), cbArhive->isChecked());
}

// Generates the file name from the protocol and the current parameter values, keeping the
// directory and the suffix. A name the user chose in SelectFile is left alone until another
// protocol is selected.
void ChangeDataWidget::onParameterValueChanged()
{
    if (fileNameChosen)
        return;
    const QString current = editNameFile->text();
    QString name = protocol.generateFileName(parametersWidget->getParameterValues(false), current);
    // A dot inside the generated name would be read as the start of a suffix: for "data.1.xml"
    // completeSuffix() is "1.xml", and the next pass would carry the "1" along. With dots removed
    // the name is "data1.xml".
    name.remove(QLatin1Char('.'));
    // Also covers a name made of dots alone. The current file name then stays.
    if (name.isEmpty())
        return;
    const QFileInfo info(current);
    editNameFile->setText(info.absolutePath() + QLatin1Char('/') + name + QLatin1Char('.') + info.completeSuffix());
}

// A new protocol drops the user's own file name, so that the name can be generated again. The
// parameter table and the protocol are both loaded before onParameterValueChanged, since that
// method reads the values from the one and builds the name with the other.
void ChangeDataWidget::onProtocolChanged()
{
    fileNameChosen = false;
    const quint64 id = protocolId();
    parametersWidget->setProtocol(id, QVariantMap());
    protocol.loadProtocol(id, false);
    onParameterValueChanged();
}

// Sets uploadTab, on which currentRequest bases the free choice and CSV flags and the help button
// its topic. Index 0 means the protocol only while both tabs exist; when the constructor has
// removed the first, index 0 is the free choice.
void ChangeDataWidget::on_tabTypeUpload_currentChanged(int index)
{
    if (tabTypeUpload->count() == 2 && index == 0) {
        uploadTab = 0;
        rbXml->show();
        rbCsv->show();
        label_2->show();
        return;
    }
    uploadTab = 1;
    // The free choice is exported as XML only, so the type is switched and its controls are
    // hidden. Coming back to the protocol tab shows them again with XML still checked.
    rbXml->setChecked(true);
    rbXml->hide();
    rbCsv->hide();
    label_2->hide();
    // Needed because setChecked does not emit clicked, so onFileTypeChanged does not run and a
    // name ending in .csv would stay.
    updateFileName(editNameFile->text(), QStringLiteral("xml"), cbArhive->isChecked());
    // The tree is filled on the first visit only, which spares windows used for protocols alone
    // the walk through all tables.
    if (objectTreeEmpty)
        fillObjectTree();
}

// Builds three levels: the root, one group for each kind of table, and the tables. The data kept
// on the items is what other methods read: a group holds its purpose (such as "dict_table") under
// UserRole + 1, a table holds its alias under UserRole. The root has neither, and
// on_listObjects_itemDoubleClicked makes use of that.
void ChangeDataWidget::fillObjectTree()
{
    // Cleared before the work starts, so another tab change can't fill the tree a second time.
    objectTreeEmpty = false;
    if (!objectHelper)
        return;
    const QString wait = systemUtils ? systemUtils->showWaitDialog(false, false) : QString();
    objectsRoot = new QTreeWidgetItem(listObjects, {QStringLiteral("Все")});
    // An item shows a check box only once it has a check state, so Unchecked has to be set
    // explicitly here and for the items below.
    objectsRoot->setCheckState(0, Qt::Unchecked);
    // Each pair is the collection and the kind of its members. The collection is always the kind
    // with an "s" added, and on_listObjects_itemDoubleClicked rebuilds it that way; a new group
    // must keep to this.
    const QList<QPair<QString, QString>> groups{{QStringLiteral("dict_tables"), QStringLiteral("dict_table")},
                                                {QStringLiteral("register_tables"), QStringLiteral("register_table")},
                                                {QStringLiteral("function_tables"), QStringLiteral("function_table")}};
    for (const auto &group : groups) {
        auto *groupItem = new QTreeWidgetItem(objectsRoot, {objectHelper->getObjectTypeAlias(group.first)});
        groupItem->setData(0, Qt::UserRole, objectHelper->getObjectTypeAlias(group.second));
        groupItem->setData(0, Qt::UserRole + 1, group.second);
        groupItem->setCheckState(0, Qt::Unchecked);
        const QList<ObjectHelper::ObjectInfo> children = objectHelper->findObjectChilds(
            ObjectHelper::ObjectInfo(group.first), ObjectHelper::ObjectInfo(group.second), false);
        for (const ObjectHelper::ObjectInfo &child : children) {
            const QString alias = objectHelper->fillObjectAlias(child, ObjectHelper::ObjectInfo(group.first), false);
            // The alias is shown unless the table has a full name. The caption is more than
            // decoration: conditions are added under this text and freeChoiceRules looks them up
            // by it, so both must go on using the same text.
            QString caption = alias;
            if (objectTranslator)
                if (const DBTablePointer table = objectTranslator->getDBTable(alias))
                    if (!table->getNameFull().isEmpty())
                        caption = table->getNameFull();
            auto *item = new QTreeWidgetItem(groupItem, {caption});
            item->setData(0, Qt::UserRole, alias);
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    listObjects->resizeColumnToContents(0);
    listObjects->collapseAll();
    // After collapseAll, which would fold the root too. The groups are visible and their tables
    // folded.
    objectsRoot->setExpanded(true);
    if (systemUtils)
        systemUtils->hideWaitDialog(wait);
}

// Copies the clicked item's state to the two levels below, which is enough for a tree of three.
// Nothing is passed upwards: unchecking one table leaves its group checked, which does no harm to
// the export, as freeChoiceRules looks at the tables only. setCheckState does not emit
// itemClicked, so the slot does not call itself.
void ChangeDataWidget::on_listObjects_itemClicked(QTreeWidgetItem *item, int column)
{
    if (!item)
        return;
    const Qt::CheckState state = item->checkState(column);
    for (int i = 0; i < item->childCount(); ++i) {
        item->child(i)->setCheckState(column, state);
        for (int j = 0; j < item->child(i)->childCount(); ++j)
            item->child(i)->child(j)->setCheckState(column, state);
    }
}

// Adds an empty condition for a table. Adding one does not check the table, and an unchecked table
// is not exported, whatever conditions it has.
void ChangeDataWidget::on_listObjects_itemDoubleClicked(QTreeWidgetItem *item, int)
{
    if (!item || item->childCount() > 0 || !item->parent() || !objectHelper)
        return;
    // Stops a group without tables, which passes the test above because it has no children: its
    // parent is the root, which has no purpose stored, so the string is empty.
    const QString purpose = item->parent()->data(0, Qt::UserRole + 1).toString();
    if (purpose.isEmpty())
        return;
    // For example, "dict_table" gives "dict_tables".
    const QString collection = purpose + QLatin1Char('s');
    const ObjectHelper::ObjectInfo object = objectHelper->getObjectByAlias(
        item->data(0, Qt::UserRole).toString(), ObjectHelper::ObjectInfo(purpose), ObjectHelper::ObjectInfo(collection));
    // The condition starts with "=" and with the field and the value empty, to be filled in by the
    // user.
    listFilters->addCondition(item->text(0), QString(), QStringLiteral("="), QString(), FieldInfo(), {object});
}

void ChangeDataWidget::addFilter()
{
    // The current item may be null when nothing is selected; the slot called here checks for that.
    on_listObjects_itemDoubleClicked(listObjects->currentItem(), 0);
}

void ChangeDataWidget::deleteFilter()
{
    // takeTopLevelItem hands the item over to the caller, so it has to be deleted here. For an
    // item that is not at the top level the index is -1, the result is null and nothing is
    // deleted.
    if (QTreeWidgetItem *item = listFilters->currentItem())
        delete listFilters->takeTopLevelItem(listFilters->indexOfTopLevelItem(item));
}

void ChangeDataWidget::on_helpButton_clicked()
{
    if (objectGuiHelper)
        objectGuiHelper->showHelp(uploadTab == 0 ? QStringLiteral("Окно.ВыгрузкаДанных.ВыгрузкаПоПротоколу")
                                                 : QStringLiteral("Окно.ВыгрузкаДанных.Произвольная"));
}

void ChangeDataWidget::addUserMessage(const QString &text)
{
    // isHidden() asks whether the frame itself was hidden, not whether it can be seen now, so the
    // test also holds while the whole window is not on the screen.
    if (frameMessageUsers->isHidden())
        frameMessageUsers->show();
    qInfo().noquote() << "ChangeDataWidget::Add user message" << text;
    // As text: a message that looks like markup is not read as HTML.
    AdvancedTextEdit::appendPlainText(textEdit, text);
    // The export runs in the window's own thread, so without this the text would not be painted
    // until it ends. Other events are handled here too, which means that further slots may run
    // before this call returns.
    QCoreApplication::processEvents();
}

void ChangeDataWidget::refreshInfoUpload(QString infoUpload)
{
    addUserMessage(infoUpload);
    if (systemUtils)
        systemUtils->refreshWaitDialog(-1, true);
}

// Makes one rule with an alias and a query for each checked table, with the conditions set for it.
// An empty result has two meanings, told apart by error: with text in it a query could not be
// built, without text nothing was selected or the tree was never opened.
QVariantList ChangeDataWidget::freeChoiceRules(QString *error)
{
    QVariantList rules;
    if (!objectsRoot || !objectTranslator)
        return rules;
    for (int g = 0; g < objectsRoot->childCount(); ++g) {
        QTreeWidgetItem *group = objectsRoot->child(g);
        const QString purpose = group->data(0, Qt::UserRole + 1).toString();
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem *item = group->child(i);
            if (item->checkState(0) != Qt::Checked)
                continue;
            const QString alias = item->data(0, Qt::UserRole).toString();
            const DBTablePointer table = objectTranslator->getDBTable(alias);
            // A checked table whose description can't be found is left out without an error.
            if (!table || table->getAlias().isEmpty())
                continue;
            const QString query = SelectionQuery::selectQuery(table->getTypeNameFull(), alias, table->getListFields(),
                                                              listFilters->conditionsOf(item->text(0)), error);
            // All or nothing: one query that can't be built discards the rules already collected,
            // so a partial selection is not exported as if it were whole.
            if (query.isEmpty())
                return QVariantList();
            rules << QVariantMap{{QStringLiteral("rule"), alias}, {QStringLiteral("query"), query}};
            Q_UNUSED(purpose)
        }
    }
    return rules;
}

// Copies the state of the controls into one value, so that the export works with what was set at
// this moment. The free choice rules are not filled here, because building them can fail; the
// callers add them. workDir is passed as a path only: the directory belongs to the window and
// lives no longer than it.
ExportRequest ChangeDataWidget::currentRequest()
{
    ExportRequest request;
    request.protocolId = protocolId();
    request.protocolView = protocolEdit ? protocolEdit->getView() : QString();
    request.parameterTexts = parametersWidget->getParameterValues(true);
    request.values = parametersWidget->getParameterValues(false);
    request.fileName = editNameFile->text();
    request.fileNameChosen = fileNameChosen;
    request.comment = editComment->text();
    // CSV exists for the protocol only, so the button counts only on that tab.
    request.csv = rbCsv->isChecked() && uploadTab == 0;
    request.archive = cbArhive->isChecked();
    request.xsd = cbUnloadXsdSchema->isChecked();
    request.actualDataOnly = cbUnloadActualOnly->isChecked();
    request.csvSeparator = leCsvSeparator->text();
    request.workDir = workDir.path();
    request.freeChoice = uploadTab == 1;
    return request;
}

// Checks the input, runs the export and reports the outcome. The checks come first and each ends
// the method, so no export starts and the journal is not refreshed when one of them fails.
void ChangeDataWidget::Run2()
{
    ExportRequest request = currentRequest();
    if (!workDir.isValid()) {
        if (systemUtils)
            systemUtils->showErrorMessage(
                QStringLiteral("Ошибка записи данных во временный файл <b>%1</b>.").arg(workDir.errorString()));
        return;
    }
    // The parameters belong to the protocol, so the free choice is not held up by them.
    if (!request.freeChoice && !parametersWidget->isRequiredParametersFilled()) {
        if (systemUtils)
            systemUtils->showInformationMessage(QStringLiteral("Введите значения всех обязательных параметров."));
        return;
    }
    if (request.freeChoice) {
        QString error;
        request.freeChoiceRules = freeChoiceRules(&error);
        // Only an error stops here. A selection that is merely empty goes on to the export with no
        // rules.
        if (!error.isEmpty()) {
            if (systemUtils)
                systemUtils->showErrorMessage(error);
            return;
        }
    }
    const QString wait = systemUtils ? systemUtils->showWaitDialog(true, false) : QString();
    // Hands the request that was just checked to uploadData, with its rules already built, so that
    // the controls are not read a second time.
    pendingRequest = request;
    pending = true;
    uploadData(request.values, QVariantMap());
    if (systemUtils)
        systemUtils->hideWaitDialog(wait);
    // Shown for success and failure alike; resultMessage, taken from the run, says which it was.
    if (systemUtils)
        systemUtils->showInformationMessage(resultMessage, QString(), QString(), QStringLiteral("Информация"));
    refreshJournalWindow();
}

// Runs the export with the given parameters. Called from Run2 it takes the prepared request;
// called directly it reads the controls and builds the rules itself.
bool ChangeDataWidget::uploadData(QVariantMap _params, QVariantMap _listParams)
{
    ExportRequest request = pending ? pendingRequest : currentRequest();
    // The prepared request serves one call. Cleared before the run, so a later direct call reads
    // the controls afresh.
    pending = false;
    if (request.freeChoice && request.freeChoiceRules.isEmpty()) {
        QString error;
        request.freeChoiceRules = freeChoiceRules(&error);
    }
    for (auto it = _listParams.cbegin(); it != _listParams.cend(); ++it)
        _params.insert(it.key(), it.value());
    request.values = _params;
    ExportRun run;
    // The run is a local object in the same thread, so the messages arrive while run() is still
    // working, and the connection ends with the object.
    connect(&run, &ExportRun::progress, this, &ChangeDataWidget::refreshInfoUpload);
    const bool ok = run.run(request);
    resultMessage = run.resultMessage;
    return ok;
}

// Unlike the overload above, it ignores a pending request and exports to the file name given by
// the caller; the name in the window is not changed.
bool ChangeDataWidget::uploadData(QVariantMap _params, QString _fileName)
{
    ExportRequest request = currentRequest();
    request.values = _params;
    if (request.freeChoice) {
        QString error;
        request.freeChoiceRules = freeChoiceRules(&error);
    }
    ExportRun run;
    connect(&run, &ExportRun::progress, this, &ChangeDataWidget::refreshInfoUpload);
    const bool ok = run.exportOne(request, _params, _fileName);
    resultMessage = run.resultMessage;
    return ok;
}

// Exports the checked objects as a free choice whichever tab is open. The return value says only
// whether the export was started: false means no rules, with the reason in resultMessage. After
// true the caller has to look at ok for the outcome.
bool ChangeDataWidget::runCaseCasualUpload(int &ok, QVariantMap &paramExchange, QVariantMap &manifestData,
                                           QVariantMap _params)
{
    ExportRequest request = currentRequest();
    request.freeChoice = true;
    QString error;
    request.freeChoiceRules = freeChoiceRules(&error);
    if (!error.isEmpty() || request.freeChoiceRules.isEmpty()) {
        resultMessage = error.isEmpty() ? QStringLiteral("Нет объектов для выгрузки!") : error;
        return false;
    }
    paramExchange.insert(QStringLiteral("parameters"), _params);
    ExportRun run;
    connect(&run, &ExportRun::progress, this, &ChangeDataWidget::refreshInfoUpload);
    run.runCaseCasualUpload(request, ok, paramExchange, manifestData);
    // In this case alone the run's message is taken over; for other values of ok resultMessage
    // keeps its earlier text.
    if (ok == -1000)
        resultMessage = run.resultMessage;
    return true;
}

// Refreshes the list of exchange records if its window is open, so that it shows the new state
// after an export. It opens no window: each lookup that finds nothing ends the method or moves on
// to the next try.
void ChangeDataWidget::refreshJournalWindow()
{
    if (!objectHelper || !objectGuiHelper)
        return;
    const ObjectHelper::ObjectInfo journal =
        objectHelper->getObjectByAlias(QStringLiteral("ОбменДанными"), ObjectHelper::ObjectInfo(QStringLiteral("function_table")),
                                       ObjectHelper::ObjectInfo(QStringLiteral("function_tables")));
    if (journal.objectId == 0)
        return;
    // The journal's list as the menu opens it (under no parent) or as a
    // child of the function tables.
    ObjectWidget *window = nullptr;
    // The first parent under which a window is found ends the search.
    for (const QString &parent : {QStringLiteral("*"), QStringLiteral("function_tables"), QString()}) {
        window = objectGuiHelper->findObjectWidget(journal, ObjectHelper::ObjectInfo(parent),
                                                   QStringLiteral("dictTableWindow"));
        if (window)
            break;
    }
    if (!window)
        return;
    // The list's own data source, whatever the form names it.
    BaseDataSource *source = nullptr;
    if (auto *list = qobject_cast<DictTableWindow *>(window))
        source = list->getDataSource();
    // Reached when the window is not a DictTableWindow or has no source of its own; the source is
    // then looked up by its names. If this fails too, nothing is refreshed.
    if (!source)
        source = qobject_cast<BaseDataSource *>(objectGuiHelper->getObjectByName(
            window, QStringLiteral("baseDataSource"), QStringLiteral("ИсточникДанныхСправочника")));
    if (source)
        source->refreshAll();
}
