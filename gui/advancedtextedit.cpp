/*
 * Builds a rich-text editor on QTextEdit whose line, search and spelling marks are extra
 * selections laid over the document. setExtraSelections replaces the whole list, so each kind is
 * kept in a member and passed on again by whoever wants it to stay. Work on the marks is bracketed
 * by suspend() and resume(), which switch change checking and spell checking off and put them
 * back. The context menu's slots act on the word selected in the text cursor. Pastes and drops
 * enter through insertFromMimeData, which sends pictures, files and HTML to their own methods.
 */
#include "advancedtextedit.h"

#include "boundedimage.h"

#include "changeschecker.h"
#include "guistyle_p.h"
#include "hunspellutils.h"
#include "log.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QRegExp>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

using zvgui::constantColour;
using zvgui::styleIcon;
using zvgui::text;

AdvancedTextEdit::AdvancedTextEdit(QWidget *parent, ChangesChecker *changesChecker)
    : QTextEdit(parent), changesChecker(changesChecker)
{
    currentLineHighlightColor = constantColour("advancedTextEditCurrentLineHighlightColor", "#ffff7f");
    searchTextBackgroundColor = constantColour("searhScriptTextBackgroundColor", "#ffef0b");
    searchTextUnderlineColor = constantColour("searhScriptTextUnderlineColor", "#9BFF9B");
    spellCheckUnderlineColor = constantColour("spellCheckUnderlineColor", "#9BFF9B");
    // A right click now emits customContextMenuRequested instead of opening QTextEdit's own menu.
    // Its slot is connected only while spell checking is on; otherwise this class shows no menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Lines wrap at blanks only: a long word (Base64, a JSON written without
    // blanks) broken anywhere is laid out again for every line it takes, and
    // a value of 1 MB held the form for minutes; it runs past the width in
    // one line instead.
    setWordWrapMode(QTextOption::WordWrap);
    connect(this, &QTextEdit::cursorPositionChanged, this, qOverload<>(&AdvancedTextEdit::highlightCurrentLine));
}

AdvancedTextEdit::~AdvancedTextEdit()
{
    delete spellCheckTimer;
}

void AdvancedTextEdit::appendPlainText(QTextEdit *edit, const QString &text)
{
    if (!edit)
        return;
    QScrollBar *bar = edit->verticalScrollBar();
    // Measured before the insertion, which can raise the bar's maximum: afterwards a view that
    // stood at its end might no longer look so. A read-only edit is judged by its scroll bar, an
    // editable one by its cursor.
    const bool atEnd = edit->isReadOnly() ? bar->value() >= bar->maximum() : edit->textCursor().atEnd();
    const QTextCursor current = edit->textCursor();
    QTextCursor end(edit->document());
    end.beginEditBlock();
    end.movePosition(QTextCursor::End);
    // An empty document already has one empty paragraph, which takes the text itself; inserting a
    // block there would leave a blank line on top.
    if (!edit->document()->isEmpty())
        end.insertBlock(current.blockFormat(), current.charFormat());
    else
        end.setCharFormat(current.charFormat());
    end.insertText(text);
    end.endEditBlock();
    if (atEnd)
        bar->setValue(bar->maximum());
}

void AdvancedTextEdit::setReadOnly(bool readOnly)
{
    // QTextEdit::setReadOnly is not virtual, so a call through a QTextEdit pointer bypasses this
    // method and leaves the property unchanged.
    QTextEdit::setReadOnly(readOnly);
    setProperty("isReadOnly", readOnly);
}

// ---- change checking around highlights ------------------------------------------

void AdvancedTextEdit::suspend()
{
    if (!changesChecker)
        return;
    // Pairs of suspend() and resume() must not nest: each saved state has one place, and a second
    // suspend() would write the switched-off state over the real one.
    suspendedSpellCheckEnable = spellCheckEnable;
    setSpellCheckEnable(false, 0);
    suspendedCheckingEnabled = changesChecker->isCheckingEnabled();
    changesChecker->setCheckingEnabled(false);
}

void AdvancedTextEdit::resume()
{
    if (!changesChecker)
        return;
    changesChecker->setCheckingEnabled(suspendedCheckingEnabled);
    setSpellCheckEnable(suspendedSpellCheckEnable, spellCheckOptionTimeout);
}

void AdvancedTextEdit::disableChangeChecking()
{
    suspend();
}

void AdvancedTextEdit::runChangeChecking()
{
    resume();
}

// ---- spell checking ---------------------------------------------------------------

void AdvancedTextEdit::setSpellCheckEnable(bool _spellCheckEnable, int timeout)
{
    spellCheckEnable = _spellCheckEnable;
    // Dropped before every change of mode, so that enabling twice does not run a slot twice for
    // one signal.
    disconnect(this, &QTextEdit::textChanged, this, &AdvancedTextEdit::onTextChanged);
    disconnect(this, &QWidget::customContextMenuRequested, this, &AdvancedTextEdit::customContextMenuRequested);
    if (spellCheckTimer) {
        spellCheckTimer->stop();
        // deleteLater because this can run inside the timer's own timeout: spellCheckTimerTimeout
        // calls suspend(), which comes here while the timer is still emitting.
        spellCheckTimer->deleteLater();
        spellCheckTimer = nullptr;
    }
    if (!spellCheckEnable)
        return;
    // The pause is in seconds, and zero or less means 2. The timer made below stands idle until
    // onTextChanged starts it.
    spellCheckOptionTimeout = timeout > 0 ? timeout : 2;
    spellCheckTimer = new QTimer();
    connect(spellCheckTimer, &QTimer::timeout, this, &AdvancedTextEdit::spellCheckTimerTimeout);
    HunspellUtils::instance();
    connect(this, &QTextEdit::textChanged, this, &AdvancedTextEdit::onTextChanged);
    connect(this, &QWidget::customContextMenuRequested, this, &AdvancedTextEdit::customContextMenuRequested);
}

void AdvancedTextEdit::onTextChanged()
{
    // Starting a running QTimer sets it back to the full time, so it does not fire while changes
    // come faster than the pause.
    if (spellCheckTimer)
        spellCheckTimer->start(spellCheckOptionTimeout * 1000);
}

void AdvancedTextEdit::spellCheckTimerTimeout()
{
    // A word is a run of letters, digits and underscores, so "well-known" is asked about as "well"
    // and "known".
    const QRegExp word(QStringLiteral("(\\b)([\\d\\w]+)(\\b)"), Qt::CaseSensitive, QRegExp::RegExp);
    suspend();
    QList<QTextEdit::ExtraSelection> found;
    HunspellUtils *spell = HunspellUtils::instance();
    // Words never span blocks, so each block's text is searched directly;
    // a word met again in the same check keeps its first answer.
    QHash<QString, bool> answers;
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QString blockText = block.text();
        // The search goes on behind the last match: in "ab cd" the match at 0 has length 2, so the
        // next search starts at 2 and finds "cd" at 3.
        for (int at = word.indexIn(blockText); at >= 0; at = word.indexIn(blockText, at + qMax(1, word.matchedLength()))) {
            const QString w = word.cap(0);
            if (w.isEmpty() || skippedWords.contains(w))
                continue;
            auto answer = answers.find(w);
            if (answer == answers.end())
                answer = answers.insert(w, spell->spell(w));
            if (answer.value())
                continue;
            QTextEdit::ExtraSelection selection;
            selection.cursor = QTextCursor(document());
            // The match counts from the start of its block, the cursor from the start of the
            // document: a four-letter word at 3 in a block at 10 is selected from 13 to 17.
            selection.cursor.setPosition(block.position() + at);
            selection.cursor.setPosition(block.position() + at + w.size(), QTextCursor::KeepAnchor);
            selection.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
            selection.format.setUnderlineColor(spellCheckUnderlineColor);
            found << selection;
        }
    }
    edit.endEditBlock();
    // The search highlights are left out of the new list, so searchSelections is emptied too, or
    // the next highlightCurrentLine would bring them back.
    setExtraSelections(QList<QTextEdit::ExtraSelection>{currentLineSelection} + found);
    searchSelections.clear();
    spellCheckSelections = found;
    resume();
}

void AdvancedTextEdit::customContextMenuRequested(QPoint pos)
{
    // The word under the mouse becomes the editor's selection, which is how it reaches the three
    // menu slots: each reads textCursor().
    QTextCursor cursor = cursorForPosition(pos);
    cursor.select(QTextCursor::WordUnderCursor);
    setTextCursor(cursor);
    const QString w = cursor.selectedText();
    if (w.isEmpty() || HunspellUtils::instance()->spell(w))
        return;
    auto *menu = new QMenu();
    menu->addSection(text("Варианты замены"));
    const QStringList suggestions = HunspellUtils::instance()->suggest(w);
    for (const QString &suggestion : suggestions) {
        // The section title counts as an action, so at most 15 suggestions are shown.
        if (menu->actions().size() > 15)
            break;
        QAction *action = menu->addAction(styleIcon("hide_off"), suggestion);
        connect(action, &QAction::triggered, this, &AdvancedTextEdit::selectionProposedReplacementOption);
    }
    menu->addSeparator();
    connect(menu->addAction(styleIcon("edit_add"), text("Пропустить")), &QAction::triggered, this,
            &AdvancedTextEdit::addWordMissSpellingMistake);
    menu->addSeparator();
    connect(menu->addAction(styleIcon("edit_add"), text("Добавить в словарь")), &QAction::triggered, this,
            &AdvancedTextEdit::addSelectedWordToDictionary);
    menu->move(mapToGlobal(pos));
    menu->exec();
    menu->deleteLater();
}

void AdvancedTextEdit::selectionProposedReplacementOption()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    // insertText replaces the selected word. The check that follows runs at once, without the
    // timer, so the underlines fit the new text.
    cursor.insertText(action->text());
    if (changesChecker)
        changesChecker->setChanged(true);
    spellCheckTimerTimeout();
}

void AdvancedTextEdit::addWordMissSpellingMistake()
{
    const QString selected = textCursor().selectedText();
    if (selected.isEmpty())
        return;
    if (!skippedWords.contains(selected))
        skippedWords << selected;
    spellCheckTimerTimeout();
}

void AdvancedTextEdit::addSelectedWordToDictionary()
{
    HunspellUtils::instance()->addWordToLocalUserDic(textCursor().selectedText());
    spellCheckTimerTimeout();
}

// ---- highlights ---------------------------------------------------------------------

void AdvancedTextEdit::highlightCurrentLine()
{
    highlightCurrentLine(false);
}

void AdvancedTextEdit::highlightCurrentLine(bool isForceCursor)
{
    // focusWidget() is null until the editor has had the focus. Unless forced, the highlight moves
    // only while the editor holds the focus; setSearchCursor forces it, so a match is marked even
    // when the focus is elsewhere.
    if (!focusWidget())
        return;
    if (!isForceCursor && focusWidget() != QApplication::focusWidget())
        return;
    suspend();
    QTextEdit::ExtraSelection selection;
    selection.format.setBackground(QBrush(currentLineHighlightColor));
    // With the full-width property an empty selection paints the whole line of the cursor; a
    // selection left in it would stretch the mark.
    selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    selection.cursor = textCursor();
    selection.cursor.clearSelection();
    setExtraSelections(QList<QTextEdit::ExtraSelection>{selection} + searchSelections + spellCheckSelections);
    currentLineSelection = selection;
    resume();
}

void AdvancedTextEdit::setSearchExtraSelections(QString searchText)
{
    suspend();
    QList<QTextEdit::ExtraSelection> found;
    if (!searchText.isEmpty()) {
        QTextCursor cursor(document());
        while (!cursor.isNull() && !cursor.atEnd()) {
            // Each search starts behind the previous match, so matches do not overlap: "aa" in
            // "aaaa" is marked at 0 and 2, not at 1. Case is ignored.
            cursor = document()->find(searchText, cursor);
            if (cursor.isNull())
                break;
            QTextEdit::ExtraSelection selection;
            selection.cursor = cursor;
            selection.format.setBackground(QBrush(searchTextBackgroundColor));
            selection.format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
            selection.format.setUnderlineColor(searchTextUnderlineColor);
            found << selection;
        }
    }
    setExtraSelections(QList<QTextEdit::ExtraSelection>{currentLineSelection} + found);
    searchSelections = found;
    resume();
}

void AdvancedTextEdit::setSearchCursor(QString searchText)
{
    // Looks from the cursor on, then once more from the start of the document. If that fails too,
    // the cursor and its selection are put back as they were.
    if (!find(searchText)) {
        QTextCursor start = textCursor();
        start.movePosition(QTextCursor::Start);
        const QTextCursor before = textCursor();
        setTextCursor(start);
        if (!find(searchText)) {
            setTextCursor(before);
            return;
        }
    }
    highlightCurrentLine(true);
}

// ---- keys and size --------------------------------------------------------------------

void AdvancedTextEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (key == Qt::Key_Tab) {
        // An ignored key event goes on to the parent. With the modifiers cleared it arrives as a
        // plain Tab, which QWidget takes as a move of the focus.
        if (modifiers & Qt::ControlModifier) {
            event->setModifiers(Qt::NoModifier);
            event->ignore();
            return;
        }
        if (modifiers == Qt::NoModifier) {
            insertPlainText(QStringLiteral("    "));
            event->accept();
            return;
        }
        QTextEdit::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Backtab) {
        event->ignore();
        return;
    }
    if (key == Qt::Key_F && modifiers == Qt::ControlModifier) {
        const QTextCursor cursor = textCursor();
        if (focusWidget() == QApplication::focusWidget() && !cursor.isNull() && !cursor.atEnd()) {
            emit selectSearchText(cursor.selectedText());
            event->setModifiers(Qt::NoModifier);
            event->ignore();
            return;
        }
    }
    // Left to the parent, where a dialog can use it for its default button. Modifiers are not
    // looked at, so Shift+Enter adds no line either.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && singleLineEditingMode) {
        event->ignore();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

QSize AdvancedTextEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(font());
    // Sized like a line edit: 17 letters wide and at least 14 pixels high, plus 4 each way. A font
    // 16 high with an "x" of 7 asks the style for 123 by 20.
    const int h = qMax(fm.height(), 14);
    const int w = fm.horizontalAdvance(QLatin1Char('x')) * 17;
    QStyleOptionFrame option;
    option.initFrom(this);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                     QSize(w + 4, h + 4).expandedTo(QApplication::globalStrut()), this);
}

void AdvancedTextEdit::setSingleLineEditingMode()
{
    singleLineEditingMode = true;
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height comes from the font of this moment, so the font has to be set before this call.
    setFixedHeight(sizeHint().height());
}

bool AdvancedTextEdit::getSingleLineEditingMode()
{
    return singleLineEditingMode;
}

// ---- drops and pastes -------------------------------------------------------------------

bool AdvancedTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    // Qt asks this before it accepts a drag or a paste, so the formats insertFromMimeData adds
    // must be let through here.
    return source->hasImage() || source->hasUrls() || QTextEdit::canInsertFromMimeData(source);
}

bool AdvancedTextEdit::isReadableImageFile(const QString &path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix);
}

void AdvancedTextEdit::insertFromMimeData(const QMimeData *source)
{
    // One source often carries several formats and the first match wins: a picture is taken before
    // file names or HTML beside it.
    if (source->hasImage()) {
        dropImage(qvariant_cast<QImage>(source->imageData()), QStringLiteral("PNG"));
        return;
    }
    if (source->hasUrls()) {
        for (const QUrl &url : source->urls()) {
            // A URL that is not a local file gives an empty path, on which dropTextFile returns,
            // so a web link inserts nothing.
            const QString path = url.toLocalFile();
            if (isReadableImageFile(path)) {
                // Within the pictures' bound: one past it is not decoded
                // and goes in not at all.
                BoundedImage::Status status = BoundedImage::Status::Read;
                const QImage image = BoundedImage::readFile(path, &status);
                if (status == BoundedImage::Status::TooLarge)
                    ZV_LOG(Log::Messages) << "AdvancedTextEdit::Dropped picture past the bound" << path;
                else
                    dropImage(image, QStringLiteral("PNG"));
            } else
                dropTextFile(url);
        }
        return;
    }
    if (source->hasHtml()) {
        dropHtml(source->html());
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

QMimeData *AdvancedTextEdit::createMimeDataFromSelection() const
{
    return QTextEdit::createMimeDataFromSelection();
}

QString AdvancedTextEdit::embeddedImageHtml(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("<img src=\"data:image/png;base64,%1\">\n").arg(QString::fromLatin1(bytes.toBase64()));
}

void AdvancedTextEdit::dropImage(const QImage &image, const QString &format)
{
    Q_UNUSED(format)
    textCursor().insertHtml(embeddedImageHtml(image));
}

// A dropped file that is not an image goes in as text only when it is a
// UTF-8 text file of at most maxDroppedTextFileSize bytes: a large or binary
// file would otherwise be read whole into memory and into the document.
void AdvancedTextEdit::dropTextFile(const QUrl &url)
{
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    if (file.size() > maxDroppedTextFileSize) {
        ZV_LOG(Log::Messages) << "AdvancedTextEdit::Dropped file too large to insert" << path << file.size();
        return;
    }
    const QByteArray bytes = file.readAll();
    QTextCodec::ConverterState state;
    const QString content = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // remainingChars catches a character cut off at the end of the file. A zero byte is valid
    // UTF-8, so it takes its own test to turn binary files away.
    if (state.invalidChars > 0 || state.remainingChars > 0 || bytes.contains('\0')) {
        ZV_LOG(Log::Messages) << "AdvancedTextEdit::Dropped file is not UTF-8 text" << path;
        return;
    }
    textCursor().insertText(content);
}

void AdvancedTextEdit::dropHtml(QString html)
{
    int position = 0;
    for (;;) {
        const int tag = html.indexOf(QLatin1String("<img"), position);
        if (tag < 0)
            break;
        const int src = html.indexOf(QLatin1String("src"), tag);
        if (src < 0)
            break;
        const int open = html.indexOf(QLatin1Char('"'), src);
        if (open < 0)
            break;
        const int close = html.indexOf(QLatin1Char('"'), open + 1);
        if (close < 0)
            break;
        const int end = html.indexOf(QLatin1Char('>'), close);
        if (end < 0)
            break;
        // Web and data URLs have no local path, so their tags stay unchanged.
        const QString path = QUrl(html.mid(open + 1, close - open - 1)).toLocalFile();
        int next = end;
        if (!path.isEmpty() && QFileInfo(path).isFile() && isReadableImageFile(path)) {
            // A picture past the bound keeps its tag, which the document
            // then shows within the bound (as a blank).
            BoundedImage::Status status = BoundedImage::Status::Read;
            const QImage image = BoundedImage::readFile(path, &status);
            if (status != BoundedImage::Status::TooLarge) {
                const QString embedded = embeddedImageHtml(image);
                // The count includes the closing bracket: a tag from 5 to 24 is 20 characters. The
                // next search starts behind the new tag, so its long Base64 text is not scanned.
                html.replace(tag, end - tag + 1, embedded);
                next = tag + embedded.size();
            }
        }
        position = next;
    }
    textCursor().insertHtml(html);
}

QVariant AdvancedTextEdit::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QTextEdit::loadResource(type, name);
    const QImage image = BoundedImage::richTextImage(name, document()->baseUrl());
    // Stored under the name as given, the picture answers the document's next request without
    // being read again.
    document()->addResource(type, name, image);
    return image;
}
