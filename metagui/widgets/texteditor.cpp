// The formatting toolbar of the rich-text editor.

#include "widgets/texteditor.h"

#include "widgets/widgets_p.h"

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include "boundedimage.h"

#include "advancedtextedit.h"
#include "documenttext.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QTextCursor>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

using zvwidgets::codecText;

// Wraps a text edit in a widget with a row of formatting buttons above it and keeps the two in
// step in both directions. Buttons and boxes build a character format that is merged into the word
// or selection, while the edit's own signals bring the buttons back in line with the text at the
// cursor. Links and tables are asked for in dialogs created from templates, whose answers return
// through userSignal; pictures come from a file or as base64 text. The static list lets callers
// find or free a wrapper by its edit, so an entry has to leave it before the wrapper is gone.
QList<TextEditor *> TextEditor::textEditors;

namespace {

QIcon colorIcon(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// The label starts with a text, and a pixmap replaces it when systemUtils knows a path for the
// image. Without systemUtils or a path the text stays visible.
QLabel *imageLabel(QWidget *parent, const char *image)
{
    auto *label = new QLabel(codecText("Цвет текста"), parent);
    const QString path = systemUtils ? systemUtils->getImage(QLatin1String(image)) : QString();
    if (!path.isEmpty())
        label->setPixmap(QPixmap(path));
    return label;
}

} // namespace

// The buttons are created before the edit is attached, because the handlers connected at the end
// write to the boxes and actions at once. A null edit still gives a complete toolbar, whose
// formatting slots then do nothing.
TextEditor::TextEditor(AdvancedTextEdit *edit) : QWidget(nullptr), textEdit(edit)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    hyperlinkTemplateClass = QStringLiteral("createHyperlinkDialog");
    hyperlinkTemplateName = codecText("ОкноСозданияГиперссылки");

    layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    toolBarRow = new QFrame(this);
    toolBarRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    toolBarRowLayout = new QHBoxLayout(toolBarRow);
    toolBarRowLayout->setSpacing(0);
    toolBarRowLayout->setContentsMargins(0, 0, 0, 0);
    toolBar = new QToolBar(codecText("Кнопки форматирования текста"), toolBarRow);
    toolBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The expanding spacer takes the free width of the row and so pushes the fixed-size toolbar to
    // the left. setGostMode moves this same item to the other side.
    spacer = new QSpacerItem(-20, 0, QSizePolicy::Expanding, QSizePolicy::Expanding);

    clearAllAction = addFormatAction("Очистить форматирование всего текста", "texteditor/textclearall", "Ctrl+P",
                                     false, &TextEditor::textClearAllFormat);
    toolBar->addSeparator();
    fontComboBox = new QFontComboBox(toolBar);
    toolBar->addWidget(fontComboBox);
    // textActivated comes only from a choice by the user, not from setCurrentIndex. That is why
    // fontChanged can move both boxes without the text being reformatted in return.
    connect(fontComboBox, &QComboBox::textActivated, this, &TextEditor::textFamily);
    sizeComboBox = new QComboBox(toolBar);
    // Being editable, the box also accepts sizes that are not in the list; textSize sorts out
    // entries that are no positive number.
    sizeComboBox->setEditable(true);
    for (const int size : QFontDatabase::standardSizes())
        sizeComboBox->addItem(QString::number(size));
    toolBar->addWidget(sizeComboBox);
    connect(sizeComboBox, &QComboBox::textActivated, this, &TextEditor::textSize);
    boldAction = addFormatAction("Жирный", "texteditor/new_textbold", "Ctrl+B", true, &TextEditor::textBold);
    italicAction = addFormatAction("Курсив", "texteditor/new_textitalic", "Ctrl+I", true, &TextEditor::textItalic);
    underlineAction =
        addFormatAction("Подчеркнутый", "texteditor/new_textunder", "Ctrl+U", true, &TextEditor::textUnderline);
    strikeOutAction =
        addFormatAction("Перечеркнутый", "texteditor/new_textstriked", "Ctrl+T", true, &TextEditor::textStrikeOut);
    toolBar->addWidget(imageLabel(toolBar, "texteditor/text_color"));
    colorAction = new QAction(tr("&Color..."), this);
    colorAction->setToolTip(codecText("Цвет текста"));
    connect(colorAction, &QAction::triggered, this, &TextEditor::textColor);
    toolBar->addAction(colorAction);
    toolBar->addWidget(imageLabel(toolBar, "texteditor/back_color"));
    backgroundColorAction = new QAction(tr("&Background color..."), this);
    backgroundColorAction->setToolTip(codecText("Цвет фона"));
    connect(backgroundColorAction, &QAction::triggered, this, &TextEditor::textBackgroundColor);
    toolBar->addAction(backgroundColorAction);
    toolBar->addSeparator();
    clearAction = addFormatAction("Очистить форматирование", "texteditor/textclear", "Ctrl+F", false,
                                  &TextEditor::textClearFormat);
    toolBar->addSeparator();
    alignGroup = new QActionGroup(this);
    alignGroup->setExclusive(true);
    connect(alignGroup, &QActionGroup::triggered, this, &TextEditor::textAlign);
    // These actions have the group as parent, which puts them into it, so they need no slot of
    // their own: the group reports the chosen action to textAlign. The group also unchecks the
    // previous button.
    auto alignAction = [this](const char *text, const char *icon, const char *shortcut) {
        auto *action = new QAction(codecText(text), alignGroup);
        action->setCheckable(true);
        action->setShortcut(QKeySequence(QLatin1String(shortcut)));
        action->setPriority(QAction::LowPriority);
        if (styleHelper)
            styleHelper->setObjectIcon(action, QLatin1String(icon));
        toolBar->addAction(action);
        return action;
    };
    alignLeftAction = alignAction("По левому краю", "texteditor/textleft", "Ctrl+L");
    alignCenterAction = alignAction("По центру", "texteditor/textcenter", "Ctrl+E");
    alignRightAction = alignAction("По правому краю", "texteditor/textright", "Ctrl+R");
    alignJustifyAction = alignAction("По ширине", "texteditor/textjustify", "Ctrl+J");
    toolBar->addSeparator();
    hyperlinkAction = addFormatAction("Вставить гиперссылку", "texteditor/new_inserthyperlink", "Ctrl+G", false,
                                      &TextEditor::insertHyperlink);
    imageAction =
        addFormatAction("Вставить картинку", "texteditor/new_insertimage", "Ctrl+K", false, &TextEditor::insertImage);
    tableAction =
        addFormatAction("Вставить таблицу", "texteditor/new_inserttable", "Ctrl+M", false, &TextEditor::insertTable);

    toolBarRowLayout->addWidget(toolBar);
    toolBarRowLayout->addItem(spacer);
    layout->addWidget(toolBarRow);

    // The current item: the application font's size, when listed.
    sizeComboBox->setCurrentIndex(sizeComboBox->findText(QString::number(QApplication::font().pointSize())));

    if (textEdit) {
        // The edit becomes a child of this widget and is destroyed with it unless it is given
        // another parent first.
        textEdit->setParent(this);
        connect(textEdit.data(), &QTextEdit::currentCharFormatChanged, this, &TextEditor::currentCharFormatChanged);
        connect(textEdit.data(), &QTextEdit::cursorPositionChanged, this, &TextEditor::cursorPositionChanged);
        // Taken before black and white are set below, so the format that both clearing slots
        // return to does not carry these two explicit colours.
        defaultCharFormat = textEdit->textCursor().charFormat();
        textEdit->setTextColor(Qt::black);
        textEdit->setTextBackgroundColor(Qt::white);
        // The toolbar is filled in directly here, since the edit signals only changes and the
        // first state may not cause one.
        fontChanged(textEdit->font());
        colorChanged(colorAction, textEdit->textColor());
        colorChanged(backgroundColorAction, textEdit->textBackgroundColor());
        alignmentChanged(textEdit->alignment());
        textEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(textEdit);
    }
    fontComboBox->setFocusPolicy(Qt::NoFocus);
    sizeComboBox->setFocusPolicy(Qt::NoFocus);
}

TextEditor::~TextEditor()
{
    // Covers a wrapper destroyed by its parent frame. After freeTextEditor the entry is already
    // gone and this finds nothing.
    textEditors.removeAll(this);
}

// Creates a button, connects it to a slot without arguments and appends it to the toolbar, so the
// order of the calls is the order of the buttons. The slot hangs on triggered, which setChecked
// does not emit; updating a button from the cursor therefore never formats text.
QAction *TextEditor::addFormatAction(const char *text, const char *icon, const char *shortcut, bool checkable,
                                     void (TextEditor::*slot)())
{
    auto *action = new QAction(codecText(text), this);
    action->setShortcut(QKeySequence(QLatin1String(shortcut)));
    action->setCheckable(checkable);
    action->setPriority(QAction::LowPriority);
    if (styleHelper)
        styleHelper->setObjectIcon(action, QLatin1String(icon));
    connect(action, &QAction::triggered, this, slot);
    toolBar->addAction(action);
    return action;
}

// ---- the list of toolbars ----------------------------------------------------------------------

void TextEditor::initTextEditor(AdvancedTextEdit *edit, bool useToolbar, QFrame *frame, QBoxLayout *layout)
{
    if (!edit)
        return;
    // Without a toolbar the edit gets only the minimum height. No wrapper is made or listed, and
    // getTextEditor later returns null for it.
    if (useToolbar) {
        auto *editor = new TextEditor(edit);
        editor->setParent(frame);
        if (layout)
            layout->addWidget(editor);
        // The list does not own the wrapper; its parent does, or freeTextEditor ends it.
        textEditors.append(editor);
    }
    edit->setMinimumHeight(150);
}

TextEditor *TextEditor::getTextEditor(AdvancedTextEdit *edit)
{
    for (TextEditor *editor : qAsConst(textEditors))
        if (editor->textEdit == edit)
            return editor;
    return nullptr;
}

void TextEditor::freeTextEditor(AdvancedTextEdit *edit)
{
    for (int i = 0; i < textEditors.size(); ++i) {
        if (textEditors.at(i)->textEdit == edit) {
            // The wrapper leaves the list at once but is deleted only when control returns to the
            // event loop. Lookups no longer find it in between, and a call made from one of its
            // own signals does not destroy it while it is still running. The return also ends the
            // loop before the shifted indexes matter.
            TextEditor *editor = textEditors.takeAt(i);
            editor->deleteLater();
            return;
        }
    }
}

// Compares the full action text, not the tooltip. The colour buttons are therefore found by their
// translated "&Color..." and "&Background color..." texts, ampersand included, and not by the
// captions shown as their tooltips.
QAction *TextEditor::findAction(const QString &text) const
{
    for (QAction *action : toolBar->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Each call adds its own separator before the action. The toolbar does not take ownership, so the
// action must be kept alive by its creator.
void TextEditor::addActionToToolBar(QAction *action)
{
    toolBar->addSeparator();
    toolBar->addAction(action);
}

void TextEditor::setGostMode(bool _gostMode)
{
    // Once on the right, the toolbar stays there.
    if (!_gostMode || gostMode)
        return;
    gostMode = true;
    // removeItem hands the spacer back without deleting it, so the same object can be inserted
    // again. The row changes from toolbar, spacer to spacer, toolbar, and the free width now lies
    // on the left.
    toolBarRowLayout->removeItem(spacer);
    toolBarRowLayout->insertItem(0, spacer);
}

// Takes effect at the next insertHyperlink. The dialog of the new template has to send userSignal
// with a map holding "link" and "name", as setHyperlink reads these keys.
void TextEditor::setHyperlinkTemplate(QString templateClass, QString templateName)
{
    hyperlinkTemplateClass = templateClass;
    hyperlinkTemplateName = templateName;
}

void TextEditor::setReadOnly(bool readOnly)
{
    // Hides the whole button row; the edit's own read-only state is not touched here.
    toolBarRow->setVisible(!readOnly);
}

// ---- following the cursor ----------------------------------------------------------------------

void TextEditor::currentCharFormatChanged(QTextCharFormat format)
{
    fontChanged(format.font());
    colorChanged(colorAction, format.foreground().color());
    colorChanged(backgroundColorAction, format.background().color());
}

void TextEditor::cursorPositionChanged()
{
    // Alignment belongs to the paragraph and not to the character format, so moving between
    // paragraphs of equal character format is noticed only through this signal.
    if (textEdit)
        alignmentChanged(textEdit->alignment());
}

void TextEditor::fontChanged(const QFont &font)
{
    // QFontInfo gives the family really used for display, which can differ from the requested one.
    // A family or size that is not listed gives index -1 and leaves the box without a current
    // item; a font set in pixels has point size -1 and ends the same way.
    fontComboBox->setCurrentIndex(fontComboBox->findText(QFontInfo(font).family(), Qt::MatchExactly));
    sizeComboBox->setCurrentIndex(sizeComboBox->findText(QString::number(font.pointSize()), Qt::MatchExactly));
    boldAction->setChecked(font.weight() > 57);
    italicAction->setChecked(font.style() != QFont::StyleNormal);
    underlineAction->setChecked(font.underline());
    strikeOutAction->setChecked(font.strikeOut());
}

void TextEditor::colorChanged(QAction *action, const QColor &color)
{
    action->setIcon(colorIcon(color));
}

void TextEditor::alignmentChanged(Qt::Alignment alignment)
{
    // Tests single bits instead of comparing whole values, because textAlign stores left and right
    // together with AlignAbsolute. If none of the four bits is set, the previously checked button
    // stays checked.
    if (alignment & Qt::AlignLeft)
        alignLeftAction->setChecked(true);
    else if (alignment & Qt::AlignHCenter)
        alignCenterAction->setChecked(true);
    else if (alignment & Qt::AlignRight)
        alignRightAction->setChecked(true);
    else if (alignment & Qt::AlignJustify)
        alignJustifyAction->setChecked(true);
}

// ---- formatting --------------------------------------------------------------------------------

void TextEditor::mergeFormatOnWordOrSelection(const QTextCharFormat &format)
{
    if (!textEdit)
        return;
    // textCursor returns a copy, so selecting the word below changes what gets formatted but not
    // the selection the user sees.
    QTextCursor cursor = textEdit->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    // Also sets the format for text typed next, which matters where there is no word under the
    // cursor. Merging changes only the properties present in the format, so making a word bold
    // keeps its colour and size.
    textEdit->mergeCurrentCharFormat(format);
}

void TextEditor::textBold()
{
    QTextCharFormat format;
    // The button has already switched when triggered arrives, so isChecked is the wanted new
    // state.
    format.setFontWeight(boldAction->isChecked() ? QFont::Bold : QFont::Normal);
    mergeFormatOnWordOrSelection(format);
}

void TextEditor::textUnderline()
{
    QTextCharFormat format;
    // The off state is written explicitly: a merge leaves properties missing from the format as
    // they are, and an omitted underline would stay in the text.
    format.setUnderlineStyle(underlineAction->isChecked() ? QTextCharFormat::SingleUnderline
                                                          : QTextCharFormat::NoUnderline);
    mergeFormatOnWordOrSelection(format);
}

void TextEditor::textItalic()
{
    QTextCharFormat format;
    format.setFontItalic(italicAction->isChecked());
    mergeFormatOnWordOrSelection(format);
}

void TextEditor::textStrikeOut()
{
    QTextCharFormat format;
    format.setFontStrikeOut(strikeOutAction->isChecked());
    mergeFormatOnWordOrSelection(format);
}

void TextEditor::textFamily(QString f)
{
    QTextCharFormat format;
    format.setFontFamily(f);
    mergeFormatOnWordOrSelection(format);
}

void TextEditor::textSize(QString p)
{
    const qreal size = p.toDouble();
    if (size > 0) {
        QTextCharFormat format;
        format.setFontPointSize(size);
        mergeFormatOnWordOrSelection(format);
    }
}

void TextEditor::textColor()
{
    pickColor(false);
}

void TextEditor::textBackgroundColor()
{
    pickColor(true);
}

void TextEditor::pickColor(bool background)
{
    if (!textEdit)
        return;
    const QColor color =
        QColorDialog::getColor(background ? textEdit->textBackgroundColor() : textEdit->textColor());
    // The dialog returns an invalid colour when it is cancelled; text and icon then stay as they
    // were.
    if (!color.isValid())
        return;
    QTextCharFormat format;
    if (background)
        format.setBackground(color);
    else
        format.setForeground(color);
    mergeFormatOnWordOrSelection(format);
    colorChanged(background ? backgroundColorAction : colorAction, color);
}

void TextEditor::textAlign(QAction *a)
{
    if (!textEdit)
        return;
    // AlignAbsolute keeps left and right literal. Without it Qt swaps the two in right-to-left
    // paragraphs.
    if (a == alignLeftAction)
        textEdit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    else if (a == alignCenterAction)
        textEdit->setAlignment(Qt::AlignHCenter);
    else if (a == alignRightAction)
        textEdit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    else if (a == alignJustifyAction)
        textEdit->setAlignment(Qt::AlignJustify);
}

void TextEditor::textClearFormat()
{
    if (!textEdit)
        return;
    QTextCursor cursor = textEdit->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    // setCharFormat replaces the whole format, unlike the merge used by the other buttons, so
    // properties missing from the default format are removed too.
    cursor.setCharFormat(defaultCharFormat);
    textEdit->setCurrentCharFormat(defaultCharFormat);
}

// Rebuilds the document from its plain text, so paragraph formats, tables and pictures go as well
// as character formats. Setting the text of a document also resets its undo history.
void TextEditor::textClearAllFormat()
{
    if (!textEdit)
        return;
    // Through the document: the edit's own setPlainText would give the new
    // text the character format at the cursor.
    textEdit->document()->setPlainText(DocumentText::of(textEdit->document()));
    textEdit->setCurrentCharFormat(defaultCharFormat);
}

// ---- inserting ---------------------------------------------------------------------------------

void TextEditor::openDialog(const QString &templateClass, const QString &templateName, const QVariantMap &settings,
                            const char *answerSlot)
{
    auto *dialogTemplate = new ObjectBaseTemplate();
    dialogTemplate->setObjectType(QStringLiteral("widget"));
    dialogTemplate->setObjectClass(templateClass);
    dialogTemplate->setObjectName(templateName);
    ObjectPropertyList properties{ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), true))};
    // An empty map is left out entirely, so a dialog such as the table one gets no settingsMap
    // property at all.
    if (!settings.isEmpty())
        properties.append(
            ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("settingsMap"), settings)));
    ObjectWidget *dialog = ObjectWidgetCreator::createObjectWidget(dialogTemplate, properties, nullptr, nullptr, true);
    if (!dialog) {
        // When no dialog is created, the template tree still belongs to this method and is freed
        // here.
        ObjectBaseTemplate::deleteTree(dialogTemplate);
        return;
    }
    // Connected before the dialog is shown, so an answer sent while showWidget is still running is
    // received. The slot is given as SLOT text, so a wrong signature shows up only at run time.
    connect(dialog, SIGNAL(userSignal(int,QVariant)), this, answerSlot);
    dialog->refreshWidget();
    dialog->showWidget();
}

void TextEditor::insertHyperlink()
{
    if (!textEdit)
        return;
    // The selected text is offered as the name and the link at the cursor as "alias"; the answer
    // brings the address back as "link". Without a selection the name starts empty.
    const QTextCursor cursor = textEdit->textCursor();
    const QVariantMap settings{{QStringLiteral("name"), cursor.selectedText()},
                               {QStringLiteral("alias"), cursor.charFormat().anchorHref()}};
    openDialog(hyperlinkTemplateClass, hyperlinkTemplateName, settings, SLOT(setHyperlink(int,QVariant)));
}

void TextEditor::setHyperlink(int role, QVariant settings)
{
    Q_UNUSED(role)
    if (!textEdit)
        return;
    const QVariantMap map = settings.toMap();
    const QString link = map.value(QStringLiteral("link")).toString().toHtmlEscaped();
    const QString name = map.value(QStringLiteral("name")).toString().toHtmlEscaped();
    // Both values are escaped, so a quote in the link cannot end the attribute. The two-argument
    // arg fills both places in one pass: with chained calls a link such as "a%2Fb" would have its
    // "%2" replaced by the name. The inserted link takes the place of a selection.
    textEdit->insertHtml(QStringLiteral("<a href=\"%1\">%2</a>").arg(link, name));
    emit setChanges(true);
}

void TextEditor::insertTable()
{
    openDialog(QStringLiteral("createTableDialog"), codecText("ОкноСозданияТаблицы"), QVariantMap(),
               SLOT(setTable(int,QVariant)));
}

// Returns an empty string only when the table would have too many cells. Zero or negative rows
// still give a table element without rows, so callers can treat empty as a refusal.
QString TextEditor::tableHtml(const QVariantMap &settings)
{
    // The border value is a number or empty: any other text could leave the
    // attribute and add markup of its own.
    bool numeric = false;
    // Accepts a number or its text: " 2 " gives border="2", while "2px" is no number and gives an
    // empty border value.
    const int borderSize = settings.value(QStringLiteral("borderSize")).toString().trimmed().toInt(&numeric);
    const QString border = numeric ? QString::number(borderSize) : QString();
    // A missing or non-numeric count becomes 0. The size check multiplies in 64 bits, since 100000
    // rows by 100000 columns exceeds an int, and counts at least one column: 3 rows with 0 columns
    // count as 3.
    const int rows = settings.value(QStringLiteral("rows")).toInt();
    const int columns = settings.value(QStringLiteral("columns")).toInt();
    // A mistyped count (a million rows) would build a text past the memory
    // there is, or a document the edit takes minutes to lay out: no table.
    // A row without a cell is text of its own all the same.
    if (rows > 0 && qint64(rows) * qint64(qMax(columns, 1)) > maxTableCells)
        return QString();
    QString html = QStringLiteral("<table border=\"%1\">").arg(border);
    for (int row = 0; row < rows; ++row) {
        html += QStringLiteral("\n\t<tr>");
        for (int column = 0; column < columns; ++column)
            html += QStringLiteral("\n\t\t<td></td>");
        html += QStringLiteral("\n\t</tr>");
    }
    html += QStringLiteral("\n</table>");
    return html;
}

void TextEditor::setTable(int role, QVariant settings)
{
    Q_UNUSED(role)
    if (!textEdit)
        return;
    const QVariantMap map = settings.toMap();
    const QString html = tableHtml(map);
    // The message shows the counts as they were entered, next to the limit. Leaving here skips
    // setChanges, as the document is unchanged.
    if (html.isEmpty()) {
        if (systemUtils)
            systemUtils->showErrorMessage(codecText("Таблица не вставлена"),
                                          codecText("В таблице не больше %1 ячеек: строк %2, столбцов %3")
                                              .arg(maxTableCells)
                                              .arg(map.value(QStringLiteral("rows")).toString(),
                                                   map.value(QStringLiteral("columns")).toString()),
                                          QString(), QString(), 0, 3);
        return;
    }
    textEdit->insertHtml(html);
    emit setChanges(true);
}

void TextEditor::insertPng(const QByteArray &base64)
{
    if (!textEdit)
        return;
    // The picture data is embedded in the text, so the document does not depend on the source
    // file. The argument has to be base64 already, because it goes into the attribute unescaped.
    textEdit->insertHtml(QStringLiteral("<img src=\"data:image/png;base64,%1\"><br>").arg(QString::fromLatin1(base64)));
    emit setChanges(true);
}

void TextEditor::insertImage()
{
    const QString fileName = QFileDialog::getOpenFileName(
        this, codecText("Выберите путь к файлу"), systemUtils ? systemUtils->getLastDir() : QString(),
        codecText("Файлы изображений (*.png *.svg *.bmp *.gif *.jpg *.jpeg *.pbm *.pgm *.ppm *.tiff *.xbm *.xpm);;"
                  "Все файлы (*.*)"));
    if (fileName.isEmpty())
        return;
    // The file name is remembered before the picture is read, so even a rejected file updates it.
    if (systemUtils)
        systemUtils->setLastFileName(fileName);
    // A file that gives no picture (a document chosen under "Все файлы", a
    // cut or damaged picture, one past the bounds) inserts nothing: its
    // empty picture went in as an image without data.
    const QImage image = BoundedImage::readFile(fileName);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The order of the tests matters: the buffer is opened only for a picture that was read, and
    // saving needs the open buffer. The source format is dropped here, as everything is stored as
    // PNG to match the type named in insertPng.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || bytes.isEmpty()) {
        ZV_LOG(Log::ObjectsErrors) << "TextEditor::No picture in" << fileName;
        if (systemUtils)
            systemUtils->showErrorMessage(codecText("Изображение не прочитано"), fileName, QString(), QString(), 0, 3);
        return;
    }
    insertPng(bytes.toBase64());
}

void TextEditor::setImage(int role, QVariant settings)
{
    Q_UNUSED(role)
    // Only base64 text reaches the HTML: anything else would end the attribute.
    const QByteArray base64 = QByteArray::fromBase64(settings.toMap().value(QStringLiteral("image")).toString().toLatin1())
                                  .toBase64();
    // Decoding skips characters outside the base64 alphabet and encoding again yields only valid
    // ones: QU"JD decodes to ABC and goes on as QUJD, without the quote.
    insertPng(base64);
}
