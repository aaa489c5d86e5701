/*
 * Lets a form field carry a file: the value is the id of an upload record, and the content is
 * stored in the database under an id of its own. uploadId decides the state: at 0 the line holds a
 * local path to choose or type, otherwise it shows the stored name and the file can be opened,
 * saved or deleted. Choosing and deleting only note the wish; prepare stores the chosen file for a
 * save, and clean removes the deleted one after it. uploadedInCallerTransaction keeps the path of
 * a file stored inside a transaction of the caller, so that a later prepare can notice a rollback
 * and start again from that path.
 */
#include "attachmentfieldedit.h"

#include "advancedlineedit.h"
#include "basebusinesslogic.h"
#include "changeschecker.h"
#include "dbutils.h"
#include "guihelper.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objectguihelper/objectguihelper.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QPixmap>
#include <QSignalBlocker>

namespace {

// Kept as qint64, like the sizes of QFileInfo, so that limits are multiplied and compared in 64
// bits.
const qint64 megabyte = 1024 * 1024;
// The content goes to the server as one bytea value, which cannot exceed
// 1 GB; no field setting goes beyond this.
const qint64 ceilingMegabytes = 1000;
// Applies when the settings give no positive size: 100 MB are 104857600 bytes.
const qint64 defaultMegabytes = 100;

// One decimal place, for messages: 1572864 bytes give "1.5".
QString sizeText(qint64 bytes)
{
    return QString::number(double(bytes) / double(megabyte), 'f', 1);
}

// One button under its two letters. The Latin one is the key the code asks with; the Cyrillic one
// is kept as UTF-8 text, because it takes more than one byte.
struct ButtonLetter
{
    QChar latin;
    const char *cyrillic;
};

// The Cyrillic letters are the initials of the tips: Выбрать, Открыть, Скачать, Удалить. Some look
// like Latin letters but are other characters, so retyping them on a Latin layout would break the
// match without any visible difference.
const ButtonLetter letterTable[] = {{QLatin1Char('S'), "В"}, {QLatin1Char('O'), "О"}, {QLatin1Char('L'), "С"},
                                      {QLatin1Char('D'), "У"}};

} // namespace

// The order at the end matters: readSettings fills the button letters before setReadOnly runs
// updateFileStatus, which applies them. The widgets must exist by then too.
AttachmentFieldEdit::AttachmentFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                         QWidget *parentWidget)
    : FieldEdit(fieldInfo, changesChecker, parentWidget)
{
    setObjectName(QStringLiteral("AttachmentFieldEdit"));
    container = new QFrame(parentWidget);
    container->setObjectName(QStringLiteral("fieldEditContainer"));
    if (guiHelper)
        guiHelper->changeWidgetSize(container, 24, 24, 0, 0);
    else
        container->setFixedHeight(24);
    layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    statusLabel = new QLabel(container);
    statusLabel->setMinimumSize(24, 24);
    statusLabel->setMaximumSize(24, 24);
    pathLineEdit = new AdvancedLineEdit(container, false);
    pathLineEdit->setObjectName(QStringLiteral("pathLineEdit"));
    pathLineEdit->setMinimumWidth(200);
    auto button = [this](const QString &name, const QString &toolTip, const QString &icon) {
        auto *made = new QToolButton(container);
        made->setObjectName(name);
        made->setToolTip(toolTip);
        made->setAccessibleName(toolTip);
        made->setAutoRaise(true);
        made->setToolButtonStyle(Qt::ToolButtonIconOnly);
        made->setMinimumSize(22, 22);
        if (styleHelper)
            styleHelper->setObjectIcon(made, icon);
        return made;
    };
    selectButton = button(QStringLiteral("selectFileButton"), QStringLiteral("Выбрать файл"), QStringLiteral("menu/etc"));
    openButton = button(QStringLiteral("openFileButton"), QStringLiteral("Открыть файл"), QStringLiteral("menu/open_file"));
    loadButton = button(QStringLiteral("loadFileButton"), QStringLiteral("Скачать файл"), QStringLiteral("menu/save_file"));
    deleteButton =
        button(QStringLiteral("deleteFileButton"), QStringLiteral("Удалить файл"), QStringLiteral("menu/link_delete"));
    // The casts give the list one element type, as the pointers are of different widget classes.
    // The order here is the order in the row.
    for (QWidget *child : {static_cast<QWidget *>(statusLabel.data()), static_cast<QWidget *>(pathLineEdit.data()),
                           static_cast<QWidget *>(selectButton.data()), static_cast<QWidget *>(openButton.data()),
                           static_cast<QWidget *>(loadButton.data()), static_cast<QWidget *>(deleteButton.data())})
        layout->addWidget(child);

    readSettings();

    // textChanged also fires for text set by code, so setting a path is enough to refresh the icon
    // and the buttons.
    connect(pathLineEdit.data(), &QLineEdit::textChanged, this, &AttachmentFieldEdit::updateFileStatus);
    connect(selectButton.data(), &QToolButton::clicked, this, &AttachmentFieldEdit::selectFileButtonSlot);
    connect(openButton.data(), &QToolButton::clicked, this, &AttachmentFieldEdit::openFileButtonSlot);
    connect(loadButton.data(), &QToolButton::clicked, this, &AttachmentFieldEdit::loadFileButtonSlot);
    connect(deleteButton.data(), &QToolButton::clicked, this, &AttachmentFieldEdit::deleteFileButtonSlot);
    setReadOnly(!fieldInfo.editable);
}

void AttachmentFieldEdit::readSettings()
{
    // The settings: a JSON object, or the button letters alone.
    const QString format = this->fieldInfo.properties.value(QStringLiteral("ve")).toString();
    const QVariantMap settings = systemUtils ? systemUtils->variantMapFromJson(format) : QVariantMap();
    // The defaults are set anew on each call, so a caption, filter or limit from earlier settings
    // does not survive a change to settings without them.
    dialogCaption = QStringLiteral("Выберите файл");
    dialogFilter = QStringLiteral("Все файлы (*.*)");
    sizeLimit = defaultSizeLimit();
    // A format that gives no JSON map is taken as the letters themselves, for example "SO".
    if (settings.isEmpty()) {
        buttonLetters = format;
    } else {
        dialogCaption = settings.value(QStringLiteral("Подпись"), dialogCaption).toString();
        dialogFilter = settings.value(QStringLiteral("Фильтр"), dialogFilter).toString();
        // Without this key the letters are empty, which buttonAllowed takes as no restriction.
        buttonLetters = settings.value(QStringLiteral("НастройкаВидимостиОбъектов")).toString();
        bool ok = false;
        const qint64 megabytes = settings.value(QStringLiteral("МаксимальныйРазмер")).toLongLong(&ok);
        // The ceiling is applied before the multiplication, so a huge setting cannot overflow:
        // 5000 becomes 1000, which is 1048576000 bytes. Zero, a negative number or text that is no
        // number keeps the default.
        if (ok && megabytes > 0)
            sizeLimit = qMin(megabytes, ceilingMegabytes) * megabyte;
    }
}

void AttachmentFieldEdit::setFieldInfo(FieldInfo _fieldInfo)
{
    // The settings may come later than the editor (a form script setting
    // the edit format): the buttons and the dialog follow the ones given.
    FieldEdit::setFieldInfo(_fieldInfo);
    // Has to follow the base call, since it reads the settings from the stored fieldInfo.
    readSettings();
    if (pathLineEdit)
        updateFileStatus();
}

AttachmentFieldEdit::~AttachmentFieldEdit()
{
    delete container.data();
}

qint64 AttachmentFieldEdit::defaultSizeLimit()
{
    return defaultMegabytes * megabyte;
}

// Tells whether the settings leave a button available, in either alphabet and in any case: "so"
// allows S and O and rules out L and D. Empty letters allow all of them, and a letter missing from
// the table is refused.
bool AttachmentFieldEdit::buttonAllowed(const QString &letters, QChar latin)
{
    if (letters.isEmpty())
        return true;
    const QString upper = letters.toUpper();
    for (const ButtonLetter &letter : letterTable) {
        if (letter.latin == latin)
            return upper.contains(latin) || upper.contains(QString::fromUtf8(letter.cyrillic));
    }
    return false;
}

AdvancedLineEdit *AttachmentFieldEdit::getPathLineEdit() const
{
    return pathLineEdit.data();
}

QWidget *AttachmentFieldEdit::widget() const
{
    return container.data();
}

QList<QWidget *> AttachmentFieldEdit::widgets() const
{
    return {container.data(), statusLabel.data(), pathLineEdit.data(), selectButton.data(),
            openButton.data(),  loadButton.data(),  deleteButton.data()};
}

// Answers from the text now in the line, not from the upload record. storeChosenFile therefore has
// to ask while the line still holds the path. A directory does not count as an existing file, a
// relative path is completed from the working directory, and an unknown name gives an invalid
// QVariant.
QVariant AttachmentFieldEdit::pathProperty(const QString &name) const
{
    const QString path = pathLineEdit ? pathLineEdit->text() : QString();
    const QFileInfo info(path);
    if (name == QLatin1String("fileExists"))
        return !path.isEmpty() && info.exists() && info.isFile();
    if (name == QLatin1String("fileName"))
        return info.fileName();
    if (name == QLatin1String("filePath"))
        return info.absoluteFilePath();
    if (name == QLatin1String("fileSize"))
        return QVariant::fromValue<qint64>(info.exists() ? info.size() : 0);
    if (name == QLatin1String("fileType")) {
        const QString file = info.fileName();
        const int dot = file.lastIndexOf(QLatin1Char('.'));
        // Only the part after the last dot counts: "report.tar.gz" gives "gz", and a name without
        // a dot gives an empty type.
        return dot < 0 ? QString() : file.mid(dot + 1);
    }
    if (name == QLatin1String("fileSum")) {
        // The hash needs the whole content, so a path that is no readable file gives an empty sum
        // instead.
        if (path.isEmpty() || !info.isFile() || !info.isReadable() || !scriptHelper)
            return QString();
        return scriptHelper->calculateFileHash(info.absoluteFilePath(), QCryptographicHash::Sha1).toLower();
    }
    return QVariant();
}

QVariant AttachmentFieldEdit::getProperty(QString name)
{
    return pathProperty(name);
}

bool AttachmentFieldEdit::checkSize(const QString &path, bool tell) const
{
    const QFileInfo info(path);
    // A path that is no file passes, because this checks the size alone; isFieldValid and
    // storeChosenFile ask for existence themselves. A file of exactly the limit is accepted.
    if (!info.isFile() || info.size() <= sizeLimit)
        return true;
    ZV_LOG(Log::ErrorMessages) << "AttachmentFieldEdit::File too large" << path << info.size() << sizeLimit;
    if (tell && systemUtils)
        systemUtils->showErrorMessage(
            QStringLiteral("Файл слишком большой для загрузки: %1 МБ. Наибольший допустимый размер файла: %2 МБ.")
                .arg(sizeText(info.size()), sizeText(sizeLimit)),
            QString(), info.fileName(), QStringLiteral("Ошибка загрузки файла"), 0, 3);
    return false;
}

// A stored upload is valid without another look at the disk, where the file may be long gone.
// Otherwise the line must name an existing file within the limit; the check shows no message, so
// validation does not open a dialog.
bool AttachmentFieldEdit::isFieldValid() const
{
    if (uploadId != 0)
        return true;
    return pathProperty(QStringLiteral("fileExists")).toBool() && checkSize(pathLineEdit->text(), false);
}

QString AttachmentFieldEdit::getView() const
{
    return fileName;
}

QVariant AttachmentFieldEdit::getValueForShow() const
{
    return fileName;
}

// The field's value carries only the record's id, so the name to show and the content's id are
// looked up here.
void AttachmentFieldEdit::updateUploadFields()
{
    if (uploadId == 0 || !objectDataHelper)
        return;
    fileName = objectDataHelper->getUploadName(uploadId);
    contentId = objectDataHelper->getUploadOid(uploadId);
}

// Brings the line, buttons and icon in step with uploadId, readOnly and the button letters. The
// parameter is there to match textChanged; the text is read from the line.
void AttachmentFieldEdit::updateFileStatus(QString filePath)
{
    Q_UNUSED(filePath)
    if (uploadId != 0) {
        statusImage = QStringLiteral("components/file-uploaded");
        if (pathLineEdit->text() != fileName) {
            // Without the blocker, setText would emit textChanged and enter this method again.
            const QSignalBlocker blocker(pathLineEdit);
            pathLineEdit->setText(fileName);
        }
        // A stored name is not a path to edit, so the line is locked even in an editable field. In
        // a read-only field setReadOnly has already dealt with the line.
        if (!readOnly)
            pathLineEdit->setReadOnly(true);
        selectButton->setVisible(false);
        openButton->setVisible(true);
        loadButton->setVisible(true);
        deleteButton->setVisible(!readOnly);
    } else {
        statusImage = pathProperty(QStringLiteral("fileExists")).toBool() ? QStringLiteral("components/file-good")
                                                                          : QStringLiteral("components/file-bad");
        if (!readOnly)
            pathLineEdit->setReadOnly(false);
        selectButton->setVisible(!readOnly);
        openButton->setVisible(false);
        loadButton->setVisible(false);
        deleteButton->setVisible(false);
    }
    // Runs after the state has set the visibility, and only hides: a letter in the settings cannot
    // bring up a button that the state rules out, such as delete in a read-only field.
    if (!buttonLetters.isEmpty()) {
        const QList<QPair<QToolButton *, QChar>> buttons{{selectButton.data(), QLatin1Char('S')},
                                                        {openButton.data(), QLatin1Char('O')},
                                                        {loadButton.data(), QLatin1Char('L')},
                                                        {deleteButton.data(), QLatin1Char('D')}};
        for (const auto &pair : buttons)
            if (!buttonAllowed(buttonLetters, pair.second))
                pair.first->setVisible(false);
    }
    const QString image = systemUtils ? systemUtils->getImage(statusImage) : QString();
    // The theme's images are larger than the row: scaled to the label.
    statusLabel->setPixmap(image.isEmpty() ? QPixmap()
                                           : QPixmap(image).scaled(statusLabel->maximumSize(), Qt::KeepAspectRatio,
                                                                   Qt::SmoothTransformation));
}

void AttachmentFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    // The path belongs to the former value; kept, it could later be put back over the value set
    // now.
    uploadedInCallerTransaction.clear();
    bool ok = false;
    // An empty value or one that is no number becomes 0, the state without an upload.
    uploadId = fieldInfo.currentValue.toString().toULongLong(&ok);
    if (!ok)
        uploadId = 0;
    // The name must be loaded first, because updateFileStatus writes it into the line.
    updateUploadFields();
    updateFileStatus();
}

FieldInfo AttachmentFieldEdit::getField() const
{
    FieldInfo info = FieldEdit::getField();
    // A file that is chosen but not stored has no id yet, so the field reports an empty value and
    // view until prepare has stored it.
    info.currentValue = uploadId != 0 ? QVariant::fromValue<quint64>(uploadId) : QVariant();
    info.currentView = uploadId != 0 ? pathLineEdit->text() : QString();
    info.checkAndSetValid(alwaysValid);
    return info;
}

void AttachmentFieldEdit::selectFileButtonSlot()
{
    const QString start = systemUtils ? systemUtils->getLastDir() : QString();
    const QString chosen = QFileDialog::getOpenFileName(nullptr, dialogCaption, start, dialogFilter);
    if (chosen.isEmpty())
        return;
    // Refused at once, so that the user learns of the limit when choosing and the former path
    // stays in the line.
    if (!checkSize(chosen, true))
        return;
    if (systemUtils)
        systemUtils->setLastFileName(chosen);
    pathLineEdit->setText(chosen);
    setChanged(true);
}

// Stores the file named in the line and returns true only when both content and record are in. It
// does nothing when an upload already exists or the path names no file.
bool AttachmentFieldEdit::storeChosenFile()
{
    ObjectDataUnit *unit = objectDataHelper ? objectDataHelper->getUploadsDictObjectDataUnit() : nullptr;
    if (!unit || uploadId != 0 || !dbUtils)
        return false;
    if (!pathProperty(QStringLiteral("fileExists")).toBool())
        return false;
    const QString path = pathProperty(QStringLiteral("filePath")).toString();
    // Checked again, since the path may have been typed instead of chosen, and the file may have
    // grown since.
    if (!checkSize(path, true))
        return false;
    fileName = pathProperty(QStringLiteral("fileName")).toString();

    // The content and its record go in together: a record that cannot be
    // written takes the content back with it. Inside a transaction of the
    // caller they simply belong to that one.
    const QString connection = DBUtils::defaultConnectionName;
    const bool own = !dbUtils->isHaveTransaction(connection);
    if (own && !dbUtils->startTransaction(connection)) {
        ZV_LOG(Log::ErrorMessages) << "AttachmentFieldEdit::Can't start a transaction for" << path;
        return false;
    }
    // Undoes only a transaction started here; one of the caller is left for the caller to end.
    // Both ids go back to 0, so the field still counts as holding a chosen file.
    auto giveUp = [&](const char *why) {
        ZV_LOG(Log::ErrorMessages) << "AttachmentFieldEdit::" << why << path;
        if (own && dbUtils->isHaveTransaction(connection))
            dbUtils->rollbackTransaction(connection);
        uploadId = 0;
        contentId = 0;
        return false;
    };
    contentId = dbUtils->addFileToDB(path, connection);
    if (contentId == 0)
        return giveUp("Can't store the file content");

    unit->refresh(false);
    const QMap<QString, QVariant> values{
        {QStringLiteral("Наименование"), fileName},
        {QStringLiteral("ПутьКФайлу"), QVariant::fromValue<quint32>(contentId)},
        {QStringLiteral("Размер"), pathProperty(QStringLiteral("fileSize"))},
        {QStringLiteral("ТипФайла"), pathProperty(QStringLiteral("fileType"))},
        {QStringLiteral("КонтрольнаяСумма"), pathProperty(QStringLiteral("fileSum"))},
        {QStringLiteral("ДатаЗагрузки"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"))},
        {QStringLiteral("ЗагруженоПользователем"), QVariant::fromValue<quint64>(globalProjectSettings.getUser().id)}};
    QList<FieldInfo> fields;
    // Only fields the dictionary has and the map names are written, each as a copy that keeps the
    // field's description and takes the new value.
    for (const FieldInfo &field : unit->getObjectFields(false)) {
        if (!values.contains(field.fieldMetaAlias))
            continue;
        FieldInfo copy = field;
        copy.currentValue = values.value(field.fieldMetaAlias);
        fields.append(copy);
    }
    quint64 newId = 0;
    const ObjectOperationResult result = BaseBusinessLogic::insertObject(unit, newId, fields);
    if (result.result != QLatin1String("SUCCESS") || newId == 0)
        return giveUp("Can't insert the upload record for");
    if (own && !dbUtils->commitTransaction(connection))
        return giveUp("Can't commit the upload of");
    // Set only after the commit, so a failure cannot leave the field pointing to a record that
    // does not exist. Inside the caller's transaction the outcome is still open, so the absolute
    // path is kept for forgetRolledBackUpload.
    uploadId = newId;
    uploadedInCallerTransaction = own ? QString() : path;
    return true;
}

void AttachmentFieldEdit::forgetRolledBackUpload()
{
    if (uploadedInCallerTransaction.isEmpty() || uploadId == 0 || !objectDataHelper)
        return;
    // A content id that is still found means that the record exists and the upload stands.
    if (objectDataHelper->getUploadOid(uploadId) != 0)
        return;
    // The save the file went in with was rolled back, the record with it:
    // the field is back to the chosen file, to be stored with the next save.
    ZV_LOG(Log::Messages) << "AttachmentFieldEdit::Upload rolled back with its save" << uploadId;
    // Must be 0 before setText below: with an id still set, the slot of textChanged would write
    // the stored name over the path.
    uploadId = 0;
    contentId = 0;
    const QString path = uploadedInCallerTransaction;
    uploadedInCallerTransaction.clear();
    pathLineEdit->setText(path);
    updateFileStatus();
}

// Looks only at the text, so a typed path that names no file counts as well.
bool AttachmentFieldEdit::holdsWorkForTheSave() const
{
    // A file chosen and not stored yet: its value, the upload's id, comes
    // with the save, so the field's report of the choice changed nothing
    // the form could see, and Сохранить stored nothing without a word.
    return uploadId == 0 && !pathLineEdit->text().isEmpty();
}

void AttachmentFieldEdit::prepare()
{
    // Goes first, because storeChosenFile refuses while uploadId is set. A rolled back upload is
    // thus forgotten and stored anew within the same call.
    forgetRolledBackUpload();
    if (!storeChosenFile())
        return;
    // The line changes from the local path to the stored name, and the open, save and delete
    // buttons take the place of the select button.
    updateFileStatus();
    fillChildFieldEdits(false);
    setChanged(true);
}

void AttachmentFieldEdit::openFileButtonSlot()
{
    if (uploadId != 0 && objectGuiHelper)
        objectGuiHelper->openFile(uploadId, fileName, contentId);
}

void AttachmentFieldEdit::loadFileButtonSlot()
{
    if (uploadId != 0 && objectGuiHelper)
        objectGuiHelper->loadFile(uploadId, fileName, contentId);
}

void AttachmentFieldEdit::deleteFileButtonSlot()
{
    if (uploadId == 0 || !systemUtils)
        return;
    const int answer =
        systemUtils->showQuestionMessage(QStringLiteral("Вы действительно хотите удалить файл: %1?").arg(fileName),
                                         QString(), QString(), QString(), QStringList());
    // 1 is "Да" in the two-button question.
    if (answer != 1)
        return;
    // Nothing is deleted in the database yet; clean does that, so the stored file outlives the
    // click. Meanwhile getField reports an empty value, and a save can drop the reference before
    // the record goes.
    pendingDeletionId = uploadId;
    // Reset before the line is cleared, or the slot of textChanged would put the old name back.
    uploadId = 0;
    pathLineEdit->clear();
    updateFileStatus();
    fillChildFieldEdits(false);
    setChanged(true);
}

void AttachmentFieldEdit::clean()
{
    // The save is through: an upload made inside it stays.
    uploadedInCallerTransaction.clear();
    ObjectDataUnit *unit = objectDataHelper ? objectDataHelper->getUploadsDictObjectDataUnit() : nullptr;
    if (!unit || pendingDeletionId == 0)
        return;
    const quint64 doomed = pendingDeletionId;
    // Read before the record is deleted, because the content id is looked up through the record.
    const quint32 doomedContent = objectDataHelper->getUploadOid(doomed);
    // The record and its content go together, as they came.
    const QString connection = DBUtils::defaultConnectionName;
    const bool own = dbUtils && !dbUtils->isHaveTransaction(connection);
    // True without further work when the caller's transaction is open, as the deletion then
    // belongs to it. Each later step runs only while ok holds, so content is not removed if its
    // record could not be.
    bool ok = !dbUtils || !own || dbUtils->startTransaction(connection);
    if (ok)
        ok = BaseBusinessLogic::deleteObject(unit, doomed).result == QLatin1String("SUCCESS");
    // An id of 0 means there is no content to remove, and the record alone is deleted.
    if (ok && doomedContent != 0 && dbUtils)
        ok = dbUtils->deleteFileFromDB(doomedContent, connection);
    if (ok && own && dbUtils)
        ok = dbUtils->commitTransaction(connection);
    if (!ok) {
        if (own && dbUtils && dbUtils->isHaveTransaction(connection))
            dbUtils->rollbackTransaction(connection);
        ZV_LOG(Log::ErrorMessages) << "AttachmentFieldEdit::Can't delete the upload" << doomed << doomedContent;
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Ошибка удаления файла из справочника 'ЗагрузкиСистемный'"),
                                          QString(), QString(), QStringLiteral("Ошибка удаления"), 0, 3);
    }
    // Reset after a failure too, so the deletion is tried once and not repeated by the next clean.
    pendingDeletionId = 0;
    // If a new file has been stored since the deletion, the slot of textChanged sees its uploadId
    // and puts the new name back at once.
    pathLineEdit->setText(QString());
}

// Empties the line only while nothing is stored; with an upload present, updateFileStatus restores
// the name through textChanged.
void AttachmentFieldEdit::clearFileLineEdit()
{
    pathLineEdit->setText(QString());
}

void AttachmentFieldEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    if (guiHelper) {
        guiHelper->setWidgetProperties(pathLineEdit, readOnly, getField().necessaryField, true);
        guiHelper->setEnableLineEdit(pathLineEdit, !readOnly);
    } else {
        pathLineEdit->setReadOnly(readOnly);
    }
    // Must come last: the lines above can unlock the line by the field's mode alone, and this
    // locks it again when it shows a stored upload.
    updateFileStatus();
}
