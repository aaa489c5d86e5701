/*
 * Builds a path editor: a line edit whose text is the value, with buttons that change it through a
 * dialog, by clearing it or by a search. The options sit in the field's properties "ve" and "vf"
 * and are cut into positions by section() at the moment a button is pressed, so new properties
 * count from the next click on. Choosing and clearing report the old and the new path as JSON
 * through their own signals, while the search only sets the text. Whether the buttons are enabled
 * depends on both fieldInfo.editable and readOnly, so a change of either ends in updateButtons.
 */
#include "fieldedits/pathfieldedit.h"

#include "advancedlineedit.h"
#include "guihelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

// Gives the part at a zero-based index, or an empty string when the text has fewer parts, so
// callers treat a missing setting and an empty one alike. "C;AUTO;/opt" cut at ";" gives "AUTO"
// for index 1 and an empty string for index 3. Only the upper bound is tested, so the index must
// not be negative.
QString section(const QString &text, const QString &separator, int index)
{
    const QStringList parts = text.split(separator);
    return index < parts.size() ? parts.at(index) : QString();
}

bool isDirectoryKind(const QString &kind)
{
    // Either letter counts in upper or lower case. Any other text, the empty one included, means a
    // file.
    const QString upper = kind.toUpper();
    return upper == QStringLiteral("К") || upper == QLatin1String("C");
}

QToolButton *makeButton(QWidget *parent, const QString &icon, const QString &toolTip, bool enabled)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedSize(22, 22);
    // Without the style helper the button has no icon, and the tool tip alone tells what it does.
    if (styleHelper)
        styleHelper->setObjectIcon(button, icon);
    button->setToolTip(toolTip);
    button->setEnabled(enabled);
    return button;
}

QString compactJson(const QString &oldPath, const QString &newPath)
{
    QVariantMap map;
    map.insert(QStringLiteral("oldPath"), oldPath);
    map.insert(QStringLiteral("newPath"), newPath);
    // Without systemUtils the text is empty; the signals still go out then, but carry no paths.
    return systemUtils ? systemUtils->variantMapToJson(map, true) : QString();
}

} // namespace

PathFieldEdit::PathFieldEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("PathFieldEdit"));
    mainFrame = new QFrame(parent);
    mainFrame->setObjectName(QStringLiteral("fieldEditContainer"));
    mainFrame->setMinimumHeight(24);
    mainFrame->setMaximumHeight(24);
    // The layout, the line edit and the buttons all end up under mainFrame, so deleting that one
    // frame in the destructor frees them together.
    mainLayout = new QHBoxLayout(mainFrame);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    lineEdit = new AdvancedLineEdit(mainFrame, false);
    lineEdit->setMinimumHeight(24);
    // The checker keeps the line edit under the field's table and field alias until the destructor
    // takes it out again.
    if (changesChecker)
        changesChecker->addLineEdit(lineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    const bool editable = fieldInfo.editable;
    selectButton = makeButton(mainFrame, QStringLiteral("menu/etc"), QStringLiteral("Выбрать"), editable);
    clearButton = makeButton(mainFrame, QStringLiteral("menu/link_delete"), QStringLiteral("Очистить"), editable);
    automaticButton =
        makeButton(mainFrame, QStringLiteral("menu/automatic"), QStringLiteral("Найти автоматически"), editable);
    connect(selectButton.data(), SIGNAL(clicked()), this, SLOT(selectPathButtonSlot()));
    connect(clearButton.data(), SIGNAL(clicked()), this, SLOT(clearPathButtonSlot()));
    connect(automaticButton.data(), SIGNAL(clicked()), this, SLOT(automaticFindPathButtonSlot()));
    updateAutomaticButton();
    mainLayout->addWidget(lineEdit);
    mainLayout->addWidget(selectButton);
    mainLayout->addWidget(clearButton);
    mainLayout->addWidget(automaticButton);
    // This comes last because it reaches the line edit and, through updateButtons, all three
    // buttons. It also settles their enabled state, which makeButton had set from editable alone.
    setReadOnly(!editable);
}

PathFieldEdit::~PathFieldEdit()
{
    // The line edit must leave the checker while it still exists, so this goes before the frame is
    // deleted. If a parent widget has already destroyed the frame, the QPointer is null and the
    // delete does nothing.
    if (changesChecker)
        changesChecker->removeObject(lineEdit);
    delete mainFrame.data();
}

void PathFieldEdit::updateAutomaticButton()
{
    if (!automaticButton)
        return;
    // The button shows only when the second part of "ve" is AUTO or its Russian form, in any case
    // of letters: "C;auto;/opt" shows it, while "C" alone or a field without "ve" hides it.
    bool visible = false;
    if (fieldInfo.properties.contains(QStringLiteral("ve"))) {
        const QString flag =
            section(fieldInfo.properties.value(QStringLiteral("ve")).toString().toUpper(), QStringLiteral(";"), 1);
        visible = flag == QLatin1String("AUTO") || flag == QStringLiteral("АВТО");
    }
    // setVisible on a widget whose parent is not shown yet only records
    // the wish; isVisibleTo reads it back.
    automaticButton->setVisible(visible);
}

// A read-only path editor may not change its value through its buttons.
void PathFieldEdit::updateButtons()
{
    // Both conditions must hold: for a field that is not editable the buttons stay disabled even
    // after setReadOnly(false).
    const bool enabled = fieldInfo.editable && !readOnly;
    for (QToolButton *button : {selectButton.data(), clearButton.data(), automaticButton.data()})
        if (button)
            button->setEnabled(enabled);
}

void PathFieldEdit::setFieldInfo(FieldInfo _fieldInfo)
{
    // Both updates below read the fieldInfo member, so the base class has to get the new
    // description first.
    FieldEdit::setFieldInfo(_fieldInfo);
    updateAutomaticButton();
    updateButtons();
}

QWidget *PathFieldEdit::widget() const
{
    return mainFrame.data();
}

QList<QWidget *> PathFieldEdit::widgets() const
{
    return QList<QWidget *>() << mainFrame.data() << lineEdit.data() << selectButton.data() << clearButton.data();
}

void PathFieldEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    // The leading "2" is what Qt's SIGNAL macro puts before a signature, which lets a signal be
    // named by a string at run time.
    if (parentSignals.contains(QStringLiteral("textChanged(QString)")))
        connectByName(lineEdit, QStringLiteral("2textChanged(QString)"), parent,
                      parentSignals.value(QStringLiteral("textChanged(QString)")));
    if (parentSignals.contains(QStringLiteral("fieldEditAction(QVariant)"))) {
        const QString member = parentSignals.value(QStringLiteral("fieldEditAction(QVariant)"));
        // Both buttons report to the same member of the parent; after a clear the new path in the
        // JSON is empty.
        connectByName(this, QStringLiteral("2dataChangedBySelectionButton(QVariant)"), parent, member);
        connectByName(this, QStringLiteral("2clearDataByClearButton(QVariant)"), parent, member);
    }
}

void PathFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    // A read-only editor shows the view text and an editable one the value. The state is asked of
    // the line edit itself, so a setReadOnly that comes after setField does not swap the text.
    lineEdit->setText(lineEdit->isReadOnly() ? fieldInfo.currentView : fieldInfo.currentValue.toString());
    FieldInfo withProperties = fieldInfo;
    // The properties are taken from the argument and go through setFieldInfo, so that the search
    // button and the enabled states follow the new settings.
    withProperties.properties = _fieldInfo.properties;
    setFieldInfo(withProperties);
}

FieldInfo PathFieldEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    // The text of the line edit is the one source for both value and view. Validity is worked out
    // last, after both are in place.
    field.currentValue = QVariant(lineEdit->text());
    field.currentView = lineEdit->text();
    field.checkAndSetValid(alwaysValid);
    return field;
}

void PathFieldEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    // The readOnly member is used, not the argument, so that the line edit follows what the base
    // class stored. The helper also gets the mark of a necessary field; without the helper only
    // the read-only state is passed on.
    if (guiHelper)
        guiHelper->setWidgetProperties(lineEdit, readOnly, getField().necessaryField, true);
    else
        lineEdit->setReadOnly(readOnly);
    updateButtons();
}

void PathFieldEdit::selectPathButtonSlot()
{
    const QString settings = fieldInfo.properties.value(QStringLiteral("ve")).toString();
    const QString lastDir = systemUtils ? systemUtils->getLastDir() : QString();
    // The dialog opens at the path already entered, or at the last used directory when the line is
    // empty.
    const QString start = lineEdit->text().isEmpty() ? lastDir : lineEdit->text();
    QString path;
    if (isDirectoryKind(section(settings, QStringLiteral(";"), 0))) {
        path = QFileDialog::getExistingDirectory(mainFrame, QStringLiteral("Выбрать путь к каталогу"), start,
                                                 QFileDialog::ShowDirsOnly);
    } else {
        const QString format = fieldInfo.properties.value(QStringLiteral("vf")).toString();
        // "vf" is cut at "#", and the part before the first one is not read here. "#Text
        // (*.txt)#Open#SAVE" gives the filter "Text (*.txt)", the caption "Open" and the mode
        // SAVE. An empty filter or caption falls back to a default, and any mode but the two save
        // words opens an existing file.
        QString filter = section(format, QStringLiteral("#"), 1);
        if (filter.isEmpty())
            filter = QStringLiteral("Все файлы (*)");
        QString caption = section(format, QStringLiteral("#"), 2);
        if (caption.isEmpty())
            caption = QStringLiteral("Выбрать путь к файлу");
        const QString mode = section(format, QStringLiteral("#"), 3).toUpper();
        if (mode == QStringLiteral("СОХРАНЕНИЕ") || mode == QLatin1String("SAVE"))
            path = QFileDialog::getSaveFileName(mainFrame, caption, start, filter);
        else
            path = QFileDialog::getOpenFileName(mainFrame, caption, start, filter);
    }
    // A cancelled dialog gives an empty path. That and choosing the same path again both end here,
    // with no signal and the last used file name unchanged.
    if (path.isEmpty() || path == lineEdit->text())
        return;
    // The old path has to be read before setText replaces it. The new one is read back from the
    // line edit, so the report holds what the editor really shows.
    const QString oldPath = lineEdit->text();
    lineEdit->setText(path);
    if (systemUtils)
        systemUtils->setLastFileName(path);
    emit dataChangedBySelectionButton(QVariant(compactJson(oldPath, lineEdit->text())));
}

void PathFieldEdit::clearPathButtonSlot()
{
    // The signal goes out even when the line was already empty; both paths are then empty.
    const QString oldPath = lineEdit->text();
    lineEdit->clear();
    emit clearDataByClearButton(QVariant(compactJson(oldPath, lineEdit->text())));
}

void PathFieldEdit::automaticFindPathButtonSlot()
{
    const QString settings = getFieldInfo().properties.value(QStringLiteral("ve")).toString();
    const QString description = section(settings, QStringLiteral(";"), 3);
    // Start directories are separated by "|". An empty setting still gives a list of one empty
    // string, so the search runs once with an empty directory.
    const QStringList startDirs = section(settings, QStringLiteral(";"), 2).split(QLatin1Char('|'));
    const QString waitText = section(settings, QStringLiteral(";"), 4);
    const QString errorTitle = section(settings, QStringLiteral(";"), 5);
    const QString notFound = section(settings, QStringLiteral(";"), 6);
    const auto showError = [](const QString &text, const QString &title) {
        if (systemUtils)
            systemUtils->showErrorMessage(text, QString(), QString(), title, 0, 3);
    };
    const auto search = [&](const QString &fileName, const QString &text) {
        // The directories are tried in their given order and the first hit wins, so the likeliest
        // place belongs first.
        for (const QString &dir : startDirs) {
            const QString found =
                systemUtils ? systemUtils->findDirPathWithFileAndText(fileName, text, dir, waitText, errorTitle, false)
                            : QString();
            if (!found.isEmpty())
                return found;
        }
        return QString();
    };
    const auto showNotFound = [&](const QString &defaultText) {
        if (systemUtils)
            systemUtils->showInformationMessage(notFound.isEmpty() ? defaultText : notFound);
    };

    if (isDirectoryKind(section(settings, QStringLiteral(";"), 0))) {
        const QString title = QStringLiteral("Ошибка автоматического поиска пути к каталогу");
        if (description.isEmpty()) {
            showError(QStringLiteral("Не задан объект для автоматического поиска"), title);
            return;
        }
        if (isDirectoryKind(section(description, QStringLiteral("|"), 0))) {
            showError(QStringLiteral("Метод для поиска папки еще не реализован"), title);
            return;
        }
        // For a directory the description is kind|file name|text, and the directory holding the
        // file becomes the path. With the start directories "/opt|/srv" and the description
        // "F|app.ini|port", app.ini is looked for with the text "port", first from /opt and then
        // from /srv.
        const QString fileName = section(description, QStringLiteral("|"), 1);
        if (fileName.isEmpty()) {
            showError(QStringLiteral("Не указано имя файла для автоматического поиска"), title);
            return;
        }
        const QString found = search(fileName, section(description, QStringLiteral("|"), 2));
        if (!found.isEmpty())
            lineEdit->setText(found);
        else
            showNotFound(QStringLiteral("Путь к каталогу не найден!"));
        return;
    }
    const QString title = QStringLiteral("Ошибка автоматического поиска файла");
    if (description.isEmpty()) {
        showError(QStringLiteral("Не задана информация о файле для автоматического поиска"), title);
        return;
    }
    // For a file the description has no kind in front: "app.ini|port" is the file name and the
    // text. A hit in /opt/x puts "/opt/x/app.ini" into the line, as the search gives the directory
    // only.
    const QString fileName = section(description, QStringLiteral("|"), 0);
    if (fileName.isEmpty()) {
        showError(QStringLiteral("Не указано имя файла для автоматического поиска"), title);
        return;
    }
    const QString found = search(fileName, section(description, QStringLiteral("|"), 1));
    if (!found.isEmpty())
        lineEdit->setText(QStringLiteral("%1/%2").arg(found, fileName));
    else
        showNotFound(QStringLiteral("Файл не найден!"));
}
