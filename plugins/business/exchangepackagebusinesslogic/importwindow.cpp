// The import window of the exchange procedure.
#include "importwindow.h"

#include "changedatawidget.h"
#include "exchangedata.h"
#include "exchangejournal.h"
#include "exchangepackage.h"
#include "loadrun.h"
#include "parametersviewwidget.h"

#include "changeschecker.h"
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "objectguihelper/objectguihelper.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Works in two modes, chosen by objectInfo.objectId: zero opens a window for a new import,
// non-zero shows an existing journal row with the run button hidden and the inputs locked. The
// same test recurs in updateObjectList, onCbFileInfoCurrentIndexChanged, setCurrentViewFile and
// Run, so that viewing a row does not write control values back into its file entries.
LoadDataWidget::LoadDataWidget(const ObjectHelper::ObjectInfo &_objectInfo,
                               const ObjectHelper::ObjectInfo &_parentObjectInfo, QWidget *parent)
    : QWidget(parent), objectInfo(_objectInfo), parentObjectInfo(_parentObjectInfo)
{
    // Has to come first: the rest of the constructor hides, connects and fills the widgets created
    // here.
    buildControls();
    // Without systemUtils the system's temporary directory is used. The directory is created if
    // absent, because chooseFile hands it to LoadPackage::listFiles and importOptions passes it to
    // the run.
    tmpDir = systemUtils ? systemUtils->getTmpDir(true) : QDir::tempPath();
    QDir().mkpath(tmpDir);
    // These start hidden because each depends on something not yet known: the object list on
    // having more than one file, the separators and the clearing box on a CSV file being shown,
    // the option panel on checkBox_2, and the log label on cbLogFile.
    for (QWidget *w : std::initializer_list<QWidget *>{cbFileInfo, label_4, widgetAdditionalOptions, label_3, leSeparator,
                                                        label_5, leTextSeparator, cbClearBeforeLoad, lbLogFile})
        w->hide();
    parametersWidget->setTitle(QStringLiteral("Параметры загрузки"));
    parametersWidget->setExportMode(false);
    setWindowTitle(QStringLiteral("Загрузка данных"));
    createExchangeData();
    connect(btnSelectFile, &QToolButton::clicked, this, &LoadDataWidget::SelectFile);
    connect(btnRun, &QPushButton::clicked, this, &LoadDataWidget::Run);
    connect(cbLogFile, &QCheckBox::toggled, this, &LoadDataWidget::changeFlagLogFile);
    connect(checkBox_2, &QCheckBox::clicked, this, &LoadDataWidget::on_checkBox_2_clicked);
    connect(helpButton, &QToolButton::clicked, this, &LoadDataWidget::on_helpButton_clicked);

    // The protocol: a link to the dictionary of exchange protocols.
    if (objectHelper) {
        const ObjectHelper::ObjectInfo type =
            objectHelper->getObjectByAlias(QStringLiteral("СсылкаНаПротоколыОбмена"),
                                           ObjectHelper::ObjectInfo(QStringLiteral("common_type")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("common_types")));
        // When the link type is not found, protocolEdit is not created and the window works
        // without a protocol. Code using protocolEdit therefore has to test it first, as the
        // methods below do.
        if (type.objectId != 0) {
            const FieldInfo field = objectHelper->getObject(QString(), type, ObjectHelper::ObjectInfo(), true);
            // The checker belongs to the window through its Qt parent. Its changed signal is the
            // route by which a newly picked protocol reaches onProtocolChanged.
            protocolChecker = new ChangesChecker();
            protocolChecker->setParent(this);
            protocolEdit = FieldEditCreator::createFieldEdit(field, protocolChecker, widgetProtocol, false);
            if (protocolEdit) {
                protocolEdit->setRootWidget(nullptr);
                protocolEdit->setField(field);
                if (QWidget *w = protocolEdit->widget()) {
                    w->setObjectName(QStringLiteral("protocolEditWidget"));
                    // Relies on the layout that buildControls gave widgetProtocol; a QWidget has
                    // none by default, and layout() would return null.
                    widgetProtocol->layout()->addWidget(w);
                }
                // Connected after setField, so changes signalled while the field is being set up
                // do not reach onProtocolChanged.
                connect(protocolChecker, QOverload<bool>::of(&ChangesChecker::changed), this,
                        &LoadDataWidget::onProtocolChanged);
            }
        }
    }
    // The option hides only the row on screen. An editor created above stays in place, and its
    // value is still copied to and from the file entries.
    if (ExchangePackage::optionForbids(ExchangePackage::protocolExchangeForbiddenOption())) {
        label_2->hide();
        widgetProtocol->hide();
    }
    // Called directly to give the parameter table its starting protocol. No file has been listed
    // yet, so the slot returns after setting the table and touches no entry.
    onProtocolChanged();
    // Viewing a journal row: whatever could start or alter an import is hidden or disabled before
    // the row is read.
    if (objectInfo.objectId != 0) {
        btnRun->hide();
        btnSelectFile->setEnabled(false);
        checkBox->setEnabled(false);
        cbLogFile->setEnabled(false);
        if (protocolEdit)
            protocolEdit->setReadOnly(true);
        parametersWidget->hide();
        // Comes last because it fills the file name, the information text, the protocol editor and
        // the file list, all of which have to exist by then.
        readRegistry(objectInfo.objectId);
    }
}

LoadDataWidget::~LoadDataWidget() = default;

// Creates the widgets and their layouts only; signals are connected by the constructor afterwards.
// Children get a Qt parent here or through their layout, so they are destroyed with the window.
void LoadDataWidget::buildControls()
{
    setObjectName(QStringLiteral("LoadDataWidget"));
    resize(740, 657);
    setMaximumSize(1500, 900);
    QFont small = font();
    small.setPointSize(9);
    auto *layout = new QVBoxLayout(this);
    // Gives the row captions a common width range, 120 to 150 pixels, so that the fields to their
    // right line up.
    const auto leftLabel = [&](const QString &text, const QString &name) {
        auto *label = new QLabel(text, this);
        label->setObjectName(name);
        label->setMinimumWidth(120);
        label->setMaximumWidth(150);
        label->setFont(small);
        return label;
    };

    auto *fileRow = new QHBoxLayout();
    fileRow->addWidget(leftLabel(QStringLiteral("Файл:"), QStringLiteral("label")));
    editNameFile = new QLineEdit(this);
    editNameFile->setObjectName(QStringLiteral("editNameFile"));
    editNameFile->setReadOnly(true);
    fileRow->addWidget(editNameFile);
    btnSelectFile = new QToolButton(this);
    btnSelectFile->setObjectName(QStringLiteral("btnSelectFile"));
    btnSelectFile->setText(QStringLiteral("..."));
    btnSelectFile->setFixedSize(25, 25);
    QFont bold = font();
    bold.setPointSize(11);
    bold.setBold(true);
    btnSelectFile->setFont(bold);
    fileRow->addWidget(btnSelectFile);
    layout->addLayout(fileRow);

    auto *comboRow = new QHBoxLayout();
    label_4 = leftLabel(QStringLiteral("Объект загрузки:"), QStringLiteral("label_4"));
    comboRow->addWidget(label_4);
    cbFileInfo = new QComboBox(this);
    cbFileInfo->setObjectName(QStringLiteral("cbFileInfo"));
    cbFileInfo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    comboRow->addWidget(cbFileInfo);
    layout->addLayout(comboRow);

    auto *protocolRow = new QHBoxLayout();
    label_2 = leftLabel(QStringLiteral("Протокол обмена: "), QStringLiteral("label_2"));
    protocolRow->addWidget(label_2);
    widgetProtocol = new QWidget(this);
    widgetProtocol->setObjectName(QStringLiteral("widgetProtocol"));
    widgetProtocol->setMinimumHeight(22);
    // Zero margins and spacing let the protocol editor, added later by the constructor, fill the
    // whole place reserved for it.
    auto *protocolLayout = new QHBoxLayout(widgetProtocol);
    protocolLayout->setContentsMargins(0, 0, 0, 0);
    protocolLayout->setSpacing(0);
    protocolRow->addWidget(widgetProtocol);
    layout->addLayout(protocolRow);

    infoFile = new QLabel(this);
    infoFile->setObjectName(QStringLiteral("infoFile"));
    infoFile->setMinimumHeight(120);
    QFont info = font();
    info.setPointSize(10);
    infoFile->setFont(info);
    infoFile->setFrameShape(QFrame::Box);
    infoFile->setFrameShadow(QFrame::Sunken);
    infoFile->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    infoFile->setWordWrap(true);
    // The label shows text taken from files and error messages, so it is kept as plain text: a
    // fragment such as <b> appears literally and is not read as rich text.
    infoFile->setTextFormat(Qt::PlainText);
    infoFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(infoFile);

    checkBox_2 = new QCheckBox(QStringLiteral("Отображать дополнительные параметры"), this);
    checkBox_2->setObjectName(QStringLiteral("checkBox_2"));
    layout->addWidget(checkBox_2);

    widgetAdditionalOptions = new QWidget(this);
    widgetAdditionalOptions->setObjectName(QStringLiteral("widgetAdditionalOptions"));
    auto *optionsRow = new QHBoxLayout(widgetAdditionalOptions);
    auto *frame = new QFrame(widgetAdditionalOptions);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(frame);
    // Each call appends its box to the column at once, so the order of the calls is the order on
    // screen. The separator row and the parameter table are placed by being added between or after
    // these calls.
    const auto check = [&](const QString &text, const QString &name, bool on) {
        auto *box = new QCheckBox(text, frame);
        box->setObjectName(name);
        box->setChecked(on);
        box->setFont(small);
        column->addWidget(box);
        return box;
    };
    checkBox = check(QStringLiteral("Не останавливать загрузку, если возникла не критическая ошибка"), QStringLiteral("checkBox"), false);
    cbLogFile = check(QStringLiteral("Выводить информацию о загрузке в файл"), QStringLiteral("cbLogFile"), false);
    lbLogFile = new QLabel(frame);
    lbLogFile->setObjectName(QStringLiteral("lbLogFile"));
    column->addWidget(lbLogFile);
    auto *separatorRow = new QHBoxLayout();
    label_3 = new QLabel(QStringLiteral("Разделитель"), frame);
    label_3->setObjectName(QStringLiteral("label_3"));
    leSeparator = new QLineEdit(QStringLiteral(";"), frame);
    leSeparator->setObjectName(QStringLiteral("leSeparator"));
    label_5 = new QLabel(QStringLiteral("Разделитель текста "), frame);
    label_5->setObjectName(QStringLiteral("label_5"));
    leTextSeparator = new QLineEdit(QStringLiteral("\""), frame);
    leTextSeparator->setObjectName(QStringLiteral("leTextSeparator"));
    separatorRow->addWidget(label_3);
    separatorRow->addWidget(leSeparator);
    separatorRow->addWidget(label_5);
    separatorRow->addWidget(leTextSeparator);
    column->addLayout(separatorRow);
    // Trimming at both ends is on by default, so values lose their outer spaces unless the user
    // clears these boxes. The two settings apply to the whole run and are not kept per file.
    cbTrimValuesBegin = check(QStringLiteral("Удалить пробелы с начала строки"), QStringLiteral("cbTrimValuesBegin"), true);
    cbTrimValuesEnd = check(QStringLiteral("Удалить пробелы с конца строки"), QStringLiteral("cbTrimValuesEnd"), true);
    cbClearBeforeLoad = check(QStringLiteral("Очистить перед загрузкой"), QStringLiteral("cbClearBeforeLoad"), false);
    cbArchiveOldItems = check(QStringLiteral("Архивировать устаревшие элементы"), QStringLiteral("cbArchiveOldItems"), false);
    parametersWidget = new ParametersViewWidget(frame);
    parametersWidget->setObjectName(QStringLiteral("parametersWidget"));
    parametersWidget->setMinimumHeight(100);
    column->addWidget(parametersWidget, 1);
    optionsRow->addWidget(frame);
    optionsRow->addStretch();
    layout->addWidget(widgetAdditionalOptions, 1);
    layout->addStretch();

    auto *bottom = new QHBoxLayout();
    helpButton = new QToolButton(this);
    helpButton->setObjectName(QStringLiteral("helpButton"));
    helpButton->setText(QStringLiteral("Справка"));
    QFont boldSmall = font();
    boldSmall.setBold(true);
    helpButton->setFont(boldSmall);
    helpButton->setMinimumHeight(22);
    bottom->addWidget(helpButton);
    bottom->addStretch();
    btnRun = new QPushButton(QStringLiteral("Загрузить данные"), this);
    btnRun->setObjectName(QStringLiteral("btnRun"));
    btnRun->setFont(boldSmall);
    btnRun->setMinimumHeight(22);
    bottom->addWidget(btnRun);
    layout->addLayout(bottom);
}

QString LoadDataWidget::informationText() const
{
    return infoFile->text();
}

// Does nothing without systemUtils. Callers therefore keep the text in prepareError or resultInfo
// as well, where it remains available when no dialog can be shown.
void LoadDataWidget::message(const QString &text, bool error)
{
    if (!systemUtils)
        return;
    if (error)
        systemUtils->showErrorMessage(text);
    else
        systemUtils->showInformationMessage(text, QString(), QString(), QStringLiteral("Информация"));
}

void LoadDataWidget::SelectFile()
{
    // The dialog opens at the file chosen before. With none, it proposes a name in the last used
    // directory built from the current time: 5 March 2024, 14:07 gives data_05_03_2024_14_07.xml.
    QString start = editNameFile->text();
    if (start.isEmpty() && systemUtils)
        start = systemUtils->getLastDir() + QStringLiteral("/data_") +
                QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_hh_mm")) + QStringLiteral(".xml");
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Выберите путь к файлу"), start,
        tr("XML files (*.xml);;CSV files (*.csv);;ZIP files (*.zip);;Any files (*.*)"));
    // A cancelled dialog does not reach chooseFile, so the file name, the entries and the current
    // index stay as they were.
    if (path.isEmpty()) {
        cbFileInfo->hide();
        label_4->hide();
        return;
    }
    if (systemUtils)
        systemUtils->setLastFileName(path);
    if (!chooseFile(path))
        message(prepareError, true);
}

// Replaces the list of entries with what LoadPackage::listFiles finds in the path, and shows the
// first one. Returns false with the reason in prepareError when there is nothing to load; showing
// a dialog is left to the caller.
bool LoadDataWidget::chooseFile(const QString &path)
{
    // Reset before the list is cleared: clearing the combo box can signal an index change, whose
    // handler would store the controls into the current entry. With index -1 and no files, both
    // updateFileInfo and setCurrentViewFile return at once.
    currentFileIndex = -1;
    files.clear();
    cbFileInfo->clear();
    prepareError.clear();
    editNameFile->setText(path);
    files = LoadPackage::listFiles(path, tmpDir, &prepareError);
    if (files.isEmpty()) {
        // listFiles may give an empty list without a reason, so a general one is put in. Run
        // repeats this text if it is started with no files.
        if (prepareError.isEmpty())
            prepareError = QStringLiteral("В файле %1 нет данных для загрузки.").arg(path);
        // The reason stays on screen: the list is empty and a run says it again.
        infoFile->setText(prepareError);
        cbFileInfo->hide();
        label_4->hide();
        return false;
    }
    updateObjectList();
    // A single file needs no choice, so the list appears from two files on.
    cbFileInfo->setVisible(files.size() > 1);
    label_4->setVisible(files.size() > 1);
    return true;
}

// Rebuilds the combo box from files and shows the first entry. Used both after a file is chosen
// and after a journal row is read; an empty list leaves the box empty and the rest of the window
// unchanged.
void LoadDataWidget::updateObjectList()
{
    // Clearing the box and adding its first item both change the current index. With the handler
    // connected, that would store and show entries while the box is only partly filled.
    disconnect(cbFileInfo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &LoadDataWidget::onCbFileInfoCurrentIndexChanged);
    if (objectInfo.objectId == 0)
        updateFileInfo(currentFileIndex);
    cbFileInfo->clear();
    // Items are added in the order of files, so a combo box index is also an index into files; the
    // handlers and Run depend on this. An entry without an object alias is listed by its name.
    for (const LoadFileManifestInfo &file : files)
        cbFileInfo->addItem(file.objectAlias.isEmpty() ? file.name : file.objectAlias);
    connect(cbFileInfo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LoadDataWidget::onCbFileInfoCurrentIndexChanged);
    if (!files.isEmpty()) {
        cbFileInfo->setCurrentIndex(0);
        currentFileIndex = 0;
        // Called directly because the box has already selected its first item while being filled,
        // so setCurrentIndex(0) changes nothing and sends no signal.
        setCurrentViewFile(0);
    }
}

// The order matters: the controls still hold the values of the file being left, so they are stored
// under the old index before it is overwritten. Going from file 0 to file 2 saves the controls
// into files[0], then fills them from files[2].
void LoadDataWidget::onCbFileInfoCurrentIndexChanged(int index)
{
    if (objectInfo.objectId == 0)
        updateFileInfo(currentFileIndex);
    currentFileIndex = index;
    setCurrentViewFile(index);
}

// Copies the controls into an entry, the reverse of setCurrentViewFile. It has to run before
// another file is shown or the import starts, otherwise the user's latest edits are lost. An index
// outside the list, such as -1 when nothing is shown, is ignored.
void LoadDataWidget::updateFileInfo(int index)
{
    if (index < 0 || index >= files.size())
        return;
    LoadFileManifestInfo &file = files[index];
    // For other files these controls are hidden and may still hold the values of a CSV file shown
    // earlier, so they are not copied.
    if (file.isCsv()) {
        file.csvSeparator = leSeparator->text();
        file.textSeparator = leTextSeparator->text();
        file.clearBeforeLoad = cbClearBeforeLoad->isChecked();
    }
    file.archiveOldItems = cbArchiveOldItems->isChecked();
    // The model is kept along with the values taken from it, so that setCurrentViewFile can bring
    // back the same table when the user returns to this file.
    file.parametersModel = parametersWidget->getModel();
    file.parameters = parametersWidget->getParameterValues(false);
    file.requiredParametersFilled = parametersWidget->isRequiredParametersFilled();
    file.parameterTexts = ParametersViewWidget::getModelValues(file.parametersModel);
    // Without an editor, the protocol already recorded in the entry stays as it is.
    if (protocolEdit) {
        file.protocolId = protocolEdit->getValue().toULongLong();
        file.protocolView = protocolEdit->getView();
    }
}

// Fills the controls from an entry and refreshes the information text. It does not save the
// controls first, so callers that switch files do that themselves, and it does not set
// currentFileIndex.
void LoadDataWidget::setCurrentViewFile(int index)
{
    if (index < 0 || index >= files.size())
        return;
    LoadFileManifestInfo &file = files[index];
    // Shown for the file the run loads as CSV, by the run's own test (the
    // name's ending in lower case only left "Номенклатура.CSV" loaded as
    // CSV with the separators hidden, and carried over from the file before).
    const bool csv = file.isCsv();
    for (QWidget *w : std::initializer_list<QWidget *>{label_3, leSeparator, label_5, leTextSeparator, cbClearBeforeLoad})
        w->setVisible(csv);
    if (csv) {
        // The default is written into the entry and not only into the field, because the column
        // information below is read with the entry's separator.
        if (file.csvSeparator.isEmpty())
            file.csvSeparator = QStringLiteral(";");
        leSeparator->setText(file.csvSeparator);
        leTextSeparator->setText(file.textSeparator);
        cbClearBeforeLoad->setChecked(file.clearBeforeLoad);
        // The columns of the first line (a bounded beginning of it) and the
        // number of records after it.
        infoFile->setText(LoadPackage::csvFileInformation(file.filePath, file.csvSeparator).text);
    } else if (file.isXml() && !file.filePath.isEmpty()) {
        const LoadPackage::XmlFileInfo info = LoadPackage::xmlFileInformation(file.filePath);
        if (!info.opened) {
            message(QStringLiteral("Ошибка открытия файла %1!").arg(file.filePath), true);
        } else {
            // The results of reading the header are kept in the window's fields, and the shown
            // text is the header information followed by the outcome of the entry's schema
            // validation.
            hashMismatch = info.hashMismatch;
            versionMetadata = info.versionMetadata;
            infoFile->setText(info.text + LoadPackage::validationLine(file.xmlValidation));
            // A header that cannot be read is reported, not only written
            // into the file information.
            if (!info.headerRead)
                message(info.text, true);
        }
    }
    lbLogFile->setText(QStringLiteral("      ") + file.logFile);
    cbArchiveOldItems->setChecked(file.archiveOldItems);
    // The file's own table comes back with the values given to it; a file
    // shown for the first time gets its protocol's empty table.
    if (objectInfo.objectId != 0) {
        // For a journal row the values come from the stored parameters and the table stays hidden,
        // since the row is only being viewed.
        parametersWidget->hide();
        parametersWidget->setProtocol(file.protocolId, file.parameters);
    } else if (file.parametersModel) {
        parametersWidget->setModel(file.parametersModel);
    } else {
        // With no model yet, the table is built from the protocol with no values. updateFileInfo
        // then stores that model in the entry, so the next showing takes the branch above.
        parametersWidget->setProtocol(file.protocolId, QVariantMap());
    }
    if (protocolEdit && protocolChecker) {
        // The editor is being set by code here. Left connected, onProtocolChanged could replace
        // the parameter table just restored with an empty one and add another validation line to
        // the information text.
        disconnect(protocolChecker, QOverload<bool>::of(&ChangesChecker::changed), this,
                   &LoadDataWidget::onProtocolChanged);
        protocolEdit->setValue(QVariant::fromValue<qulonglong>(file.protocolId));
        // The stored display text is set only together with a real protocol; an id of 0 leaves
        // just the value set above.
        if (file.protocolId != 0 && !file.protocolView.isEmpty())
            protocolEdit->setValue(QStringLiteral("view"), QString(), file.protocolView);
        connect(protocolChecker, QOverload<bool>::of(&ChangesChecker::changed), this,
                &LoadDataWidget::onProtocolChanged);
    }
}

// Reacts to a newly picked protocol: the parameter table starts again without values, and the
// shown file is validated against the new choice. The new table's model and values reach the entry
// at the next updateFileInfo.
void LoadDataWidget::onProtocolChanged()
{
    if (!protocolEdit) {
        parametersWidget->setProtocol(0, QVariantMap());
        return;
    }
    const quint64 id = protocolEdit->getValue().toULongLong();
    parametersWidget->setProtocol(id, QVariantMap());
    // Before a file is chosen there is no entry to update. The constructor's direct call ends here
    // too.
    if (currentFileIndex < 0 || currentFileIndex >= files.size())
        return;
    LoadFileManifestInfo &file = files[currentFileIndex];
    // The id is stored before validation because validateEntry is given nothing but the entry.
    file.protocolId = id;
    file.protocolView = protocolEdit->getView();
    LoadPackage::validateEntry(file);
    infoFile->setText(infoFile->text() + LoadPackage::validationLine(file.xmlValidation));
}

void LoadDataWidget::changeFlagLogFile(bool checked)
{
    lbLogFile->setVisible(checked);
}

void LoadDataWidget::on_checkBox_2_clicked()
{
    widgetAdditionalOptions->setVisible(checkBox_2->isChecked());
}

void LoadDataWidget::on_helpButton_clicked()
{
    if (objectGuiHelper)
        objectGuiHelper->showHelp(QStringLiteral("Окно.ЗагрузкаДанных"), false);
}

// F1 opens the help and is then still passed to the base class, while a plain Escape is consumed
// here. The keypad flag is ignored in the test, but Ctrl+Escape keeps a modifier and goes on to
// the base class.
void LoadDataWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1)
        on_helpButton_clicked();
    // Escape closes the window, as it closes the program's other windows
    // (a key a child widget takes for itself does not come here).
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The window deletes itself once closed, so outside code must not use its pointer afterwards.
// Deletion is deferred to the event loop, which lets Run call close() as its last step and still
// return normally.
void LoadDataWidget::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    deleteLater();
}

// Imports the listed files through LoadRun, keeps the window in step with the file being
// processed, and reports the result. Success closes the window; a failure leaves it open on the
// failed file, with the reason in the information text.
void LoadDataWidget::Run()
{
    // Edits to the shown file exist only in the controls until now. The callback below relies on
    // this store when it skips the file already shown.
    updateFileInfo(currentFileIndex);
    if (files.isEmpty()) {
        // The reason the chosen file gave nothing, when there is one.
        resultInfo = prepareError.isEmpty() ? QStringLiteral("Не выбран файл загрузки") : prepareError;
        message(resultInfo, !prepareError.isEmpty());
        return;
    }
    // Taken once, so the options common to the run stay the same for all files, while separators,
    // protocol and parameters come from the individual entries.
    const ImportOptions options = importOptions();
    // The wait dialog offers "Отмена": the run looks for it before each
    // file and between the steps of one.
    const QString wait = systemUtils ? systemUtils->showWaitDialog(true, false) : QString();
    LoadRun run;
    // Each file is the shown one while it is imported: the options of the
    // file shown before are kept first.
    run.beforeFile = [this](int index) {
        // The shown file was stored at the start of Run, and showing it again would only repeat
        // the work.
        if (index == currentFileIndex)
            return;
        if (objectInfo.objectId == 0)
            updateFileInfo(currentFileIndex);
        currentFileIndex = index;
        // Signals are blocked because the steps of onCbFileInfoCurrentIndexChanged are carried out
        // here by hand; the handler would otherwise store and show the file a second time.
        cbFileInfo->blockSignals(true);
        cbFileInfo->setCurrentIndex(index);
        cbFileInfo->blockSignals(false);
        setCurrentViewFile(index);
        // The file is imported with what the window now shows for it: a
        // file never shown before gets its protocol's table, whose required
        // parameters are asked as the shown file's are.
        if (objectInfo.objectId == 0)
            updateFileInfo(index);
    };
    const bool ok = run.run(files, options);
    // The wait dialog is closed before any result or error message is shown.
    if (systemUtils)
        systemUtils->hideWaitDialog(wait, true);
    resultInfo = run.resultMessage;
    // The failed file is brought back on screen before the reason is added below:
    // setCurrentViewFile may rewrite the information text, and a reason appended earlier would be
    // lost.
    if (run.failedIndex >= 0 && run.failedIndex < files.size()) {
        currentFileIndex = run.failedIndex;
        cbFileInfo->blockSignals(true);
        cbFileInfo->setCurrentIndex(run.failedIndex);
        cbFileInfo->blockSignals(false);
        setCurrentViewFile(run.failedIndex);
    }
    if (!ok)
        infoFile->setText(infoFile->text() + QStringLiteral("\n\n") + resultInfo);
    // A missing journal row is reported separately from the result, and only when the run names a
    // failed file.
    if (!run.journaled && run.failedIndex >= 0 && resultInfo != QStringLiteral("Не выбран файл загрузки") && systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Ошибка добавления записи в журнал."));
    // Refreshed whatever the outcome, since a failed run can leave a journal row as well.
    ChangeDataWidget::refreshJournalWindow();
    // A failure is told as an information, a cancel too; only a file that
    // cannot be copied or was changed is an error.
    message(resultInfo, !ok && run.asError);
    if (ok)
        close();
}

// Collects the settings that apply to the whole run. Those belonging to one file are stored in its
// entry by updateFileInfo instead.
ImportOptions LoadDataWidget::importOptions() const
{
    ImportOptions options;
    options.chosenFile = editNameFile->text();
    options.tmpDir = tmpDir;
    options.continueOnError = checkBox->isChecked();
    options.logToFile = cbLogFile->isChecked();
    options.trimValuesBegin = cbTrimValuesBegin->isChecked();
    options.trimValuesEnd = cbTrimValuesEnd->isChecked();
    return options;
}

// Returns the success flag it was given, not whether the row was written. A failed write is only
// shown as a message, so a caller cannot learn of it from the result.
bool LoadDataWidget::writeRegistry(bool _success, QString _info)
{
    if (!ExchangeJournal::writeImportRow(files, editNameFile->text(), _success, _info, nullptr) && systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Ошибка добавления записи в журнал."));
    ChangeDataWidget::refreshJournalWindow();
    return _success;
}

void LoadDataWidget::updateListLoadUpload(QString resultDownload)
{
    // Both texts go into one arg call, which substitutes them in a single pass. A %2 that happens
    // to stand inside the result text is therefore kept as it is, which two chained calls would
    // not guarantee.
    if (!ExchangeJournal::writeImportNote(QStringLiteral("%1\n%2").arg(resultDownload, infoFile->text()),
                                          editNameFile->text(), nullptr)
        && systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Ошибка добавления записи в журнал."));
    ChangeDataWidget::refreshJournalWindow();
}

// Loads a single entry outside Run: kind 0 is CSV, 1 an object, and other values a custom object.
// An entry without a path gives false with no message and leaves resultInfo unchanged; on success
// resultInfo is not touched either.
bool LoadDataWidget::loadOne(LoadFileManifestInfo &file, int kind)
{
    if (file.filePath.isEmpty())
        return false;
    LoadRun run;
    const ImportOptions options = importOptions();
    const bool ok = kind == 0 ? run.loadCsv(file, options) : kind == 1 ? run.loadObject(file, options)
                                                                       : run.loadCustom(file, options);
    if (!ok)
        resultInfo = run.resultMessage;
    // The CSV step alone leaves its reason to its caller.
    if (!ok && kind != 0) {
        // For the other kinds the failure is fully handled here: the wait dialog is closed first,
        // then the message is shown, and the failure goes into the journal. A caller should not
        // report it again.
        if (systemUtils)
            systemUtils->hideWaitDialog(QString(), true);
        message(resultInfo, run.asError);
        writeRegistry(false, resultInfo);
    }
    return ok;
}

bool LoadDataWidget::runCsvImport(LoadFileManifestInfo &_object)
{
    return loadOne(_object, 0);
}

bool LoadDataWidget::loadObject(LoadFileManifestInfo &_object)
{
    return loadOne(_object, 1);
}

bool LoadDataWidget::loadCustomObject(LoadFileManifestInfo &_object)
{
    return loadOne(_object, 2);
}

// An empty schema counts as a failure. The output argument is assigned only on success, so the
// caller's earlier value survives a false result.
bool LoadDataWidget::loadXsdSchema(DBSerial _protocolId, QString &_xsdSchema)
{
    QString xsd;
    if (!LoadPackage::loadXsdSchema(_protocolId, &xsd) || xsd.isEmpty())
        return false;
    _xsdSchema = xsd;
    return true;
}

// Fills the window from the journal row with this id. If the row is not found, the file name and
// information text stay as they are and the object list ends up empty.
void LoadDataWidget::readRegistry(quint64 id)
{
    if (!queryExecutor)
        return;
    // The service information column is optional. The query and the list of field names both
    // follow this flag and have to keep the same order: six fields with the column, five without
    // it.
    const bool serviceInfo = ExchangeJournal::hasField(QStringLiteral("СлужебнаяИнформация"));
    QStringList fields{QStringLiteral("Наименование"), QStringLiteral("ИмяФайла"), QStringLiteral("Операция"),
                       QStringLiteral("Протокол")};
    if (serviceInfo)
        fields << QStringLiteral("СлужебнаяИнформация");
    fields << QStringLiteral("Результат");
    // The first arg replaces %1 with the id although %2 stands earlier in the text, because arg
    // fills the lowest-numbered place first. The second inserts the optional column with its own
    // trailing comma, or nothing.
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT ОбменДанными.Наименование AS Наименование, ОбменДанными.ИмяФайла AS ИмяФайла, "
                       "ОбменДанными.Операция AS Операция, ОбменДанными.Протокол AS Протокол, %2 "
                       "ОбменДанными.Результат AS Результат FROM Спр.ОбменДанными AS ОбменДанными "
                       "WHERE ОбменДанными.Код = %1 ")
            .arg(id)
            .arg(serviceInfo ? QStringLiteral(" ОбменДанными.СлужебнаяИнформация AS СлужебнаяИнформация,") : QString()),
        QueryExecutor::QueryParams(3, fields), false, QueryBindValueList(), QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    // Emptied before the protocol is set: the editor's change signal is connected by now, and with
    // no entries onProtocolChanged stops after setting the parameter table.
    files.clear();
    if (result.result && !result.isEmpty()) {
        const auto &record = result.records.first();
        // The row's protocol, also for a row whose service information
        // gives no file (the first file shown sets it again).
        if (protocolEdit)
            protocolEdit->setValue(
                QVariant::fromValue<qulonglong>(result.getRecordValue(QStringLiteral("Протокол"), record).toULongLong()));
        editNameFile->setText(result.getRecordValue(QStringLiteral("ИмяФайла"), record).toString());
        // This text stays on screen unless updateObjectList then shows a file whose own
        // information replaces it, so a row without files still displays its name.
        infoFile->setText(result.getRecordValue(QStringLiteral("Наименование"), record).toString());
        if (serviceInfo)
            files = ExchangeJournal::parseImportServiceInfo(
                result.getRecordValue(QStringLiteral("СлужебнаяИнформация"), record).toString());
    }
    // Runs even when no files were found, so that the combo box matches files.
    updateObjectList();
    cbFileInfo->setVisible(files.size() > 1);
    label_4->setVisible(files.size() > 1);
}
