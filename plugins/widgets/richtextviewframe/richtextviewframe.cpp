#include "richtextviewframe.h"

#include "advancedtextedit.h"
#include "documenttext.h"
#include "filewriter.h"
#include "systemutils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

// ---- the highlighter ---------------------------------------------------------------------------

AdvancedTextEditHighlighter::AdvancedTextEditHighlighter(QTextDocument *document, const QString &searchText)
    : QSyntaxHighlighter(document)
{
    quotationFormat.setForeground(QBrush(Qt::darkRed));
    commentFormat.setForeground(QBrush(Qt::darkGreen));
    searchFormat.setForeground(QBrush(Qt::black));
    searchFormat.setBackground(QBrush(Qt::yellow));
    highlightingRules.append({QRegularExpression(QStringLiteral("\"[^\"]*\"")), quotationFormat});
    highlightingRules.append({QRegularExpression(QStringLiteral("'[^'']*'")), quotationFormat});
    highlightingRules.append({QRegularExpression(QStringLiteral("^\\###[^\n]*")), commentFormat});
    if (!searchText.isEmpty())
        highlightingRules.append(
            {QRegularExpression(searchText, QRegularExpression::CaseInsensitiveOption), searchFormat});
}

QVector<QPair<int, int>> AdvancedTextEditHighlighter::matches(const QRegularExpression &pattern, const QString &text)
{
    QVector<QPair<int, int>> found;
    if (!pattern.isValid())
        return found;
    int from = 0;
    while (from <= text.size()) {
        const QRegularExpressionMatch match = pattern.match(text, from);
        if (!match.hasMatch())
            break;
        const int start = match.capturedStart();
        const int length = match.capturedLength();
        if (length > 0)
            found.append({start, length});
        // An empty match (a pattern such as "a*") steps on by one character.
        from = start + qMax(length, 1);
    }
    return found;
}

void AdvancedTextEditHighlighter::highlightBlock(const QString &text)
{
    for (const HighlightingRule &rule : qAsConst(highlightingRules)) {
        for (const QPair<int, int> &match : matches(rule.pattern, text))
            setFormat(match.first, match.second, rule.format);
    }
    setCurrentBlockState(0);
}

// ---- the frame ---------------------------------------------------------------------------------

RichTextViewFrame::RichTextViewFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("RichTextViewFrame"));
    frameWidget = new QFrame();
    if (frameWidget->objectName().isEmpty())
        frameWidget->setObjectName(QStringLiteral("RichTextViewFrame"));
    frameWidget->resize(973, 566);
    frameWidget->setWindowTitle(QCoreApplication::translate("RichTextViewFrame", "Form"));
    auto *formHorizontalLayout = new QHBoxLayout(frameWidget);
    formHorizontalLayout->setObjectName(QStringLiteral("formHorizontalLayout"));
    formHorizontalLayout->setContentsMargins(0, 0, 0, 0);
    auto *formVerticalLayout = new QVBoxLayout();
    formVerticalLayout->setObjectName(QStringLiteral("formVerticalLayout"));
    formHorizontalLayout->addLayout(formVerticalLayout);
    auto *scrollArea = new QScrollArea(frameWidget);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    auto *contents = new QWidget();
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setGeometry(0, 0, 969, 562);
    auto *scrollHorizontalLayout = new QHBoxLayout(contents);
    scrollHorizontalLayout->setObjectName(QStringLiteral("scrollHorizontalLayout"));
    scrollHorizontalLayout->setSpacing(6);
    scrollHorizontalLayout->setContentsMargins(0, 0, 0, 0);
    logAdvancedTextEdit = new AdvancedTextEdit(contents, nullptr);
    logAdvancedTextEdit->setObjectName(QStringLiteral("logAdvancedTextEdit"));
    // The view wraps lines at blanks only, as every AdvancedTextEdit does
    // (a logged 1 MB value broken anywhere held the window over a minute).
    scrollHorizontalLayout->addWidget(logAdvancedTextEdit);
    scrollArea->setWidget(contents);
    formVerticalLayout->addWidget(scrollArea);

    ObjectWidget::setProperties(properties);
    searchText.clear();
    searchCursor = logAdvancedTextEdit->textCursor();
    highlighter = new AdvancedTextEditHighlighter(logAdvancedTextEdit->document(), searchText);
    connect(logAdvancedTextEdit, &QTextEdit::selectionChanged, this, &RichTextViewFrame::onSelectionChanged);
}

RichTextViewFrame::~RichTextViewFrame()
{
    delete frameWidget.data();
}

QWidget *RichTextViewFrame::getWidget() const
{
    return frameWidget.data();
}

void RichTextViewFrame::showLogMessageInGui(QString text)
{
    // A log line is text: one that looks like markup ("a<b AND c>d") is
    // neither shown nor saved as HTML.
    AdvancedTextEdit::appendPlainText(logAdvancedTextEdit, text);
}

void RichTextViewFrame::clearTextEdit()
{
    logAdvancedTextEdit->clear();
}

QString RichTextViewFrame::suggestedPath(const QString &lastDir, const QDateTime &now)
{
    return QStringLiteral("%1/%2_%3.%4")
        .arg(lastDir, QStringLiteral("log"), now.toString(QStringLiteral("dd_MM_yyyy_hh_mm")), QStringLiteral("txt"));
}

void RichTextViewFrame::saveInFile()
{
    const QString lastDir = systemUtils ? systemUtils->getLastDir() : QString();
    const QString textFiles = QString::fromUtf8("Текстовые файлы (*.txt)");
    QString filter = textFiles;
    QString path = QFileDialog::getSaveFileName(nullptr, QString::fromUtf8("Выберите путь к файлу"),
                                                suggestedPath(lastDir, QDateTime::currentDateTime()),
                                                textFiles + QString::fromUtf8(";;Все файлы (*.*)"), &filter);
    if (path.isEmpty())
        return;
    // A name typed without a suffix under the text files gets ".txt".
    if (filter == textFiles && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    if (systemUtils)
        systemUtils->setLastFileName(path);
    // Beside the file and renamed over it once whole: a file that cannot
    // be made, or a text the disk refuses, is told (a silent refusal read
    // as saved), and the file it was to replace stays as it was (written
    // in place, the refused flush at the close went unseen and the old
    // file was lost to a cut one).
    FileWriter writer(path);
    if (!writer.open() || !writer.write(DocumentText::of(logAdvancedTextEdit->document()).toUtf8())
        || !writer.commit()) {
        if (systemUtils)
            systemUtils->showErrorMessage(writer.errorString(), QString(), QString(), QString(), 0, 3);
    }
}

// ---- search ------------------------------------------------------------------------------------

void RichTextViewFrame::search(QString text, int startPosition, int direction, bool *result)
{
    Q_UNUSED(text)
    Q_UNUSED(startPosition)
    if (direction == 1)
        searchPrevious();
    else
        searchNext();
    if (result)
        *result = true;
}

void RichTextViewFrame::searchTextChanged(QString text)
{
    searchText = text;
    replaceHighlighter();
}

void RichTextViewFrame::replaceHighlighter()
{
    if (highlighter) {
        highlighter->setDocument(nullptr);
        delete highlighter.data();
    }
    highlighter = new AdvancedTextEditHighlighter(logAdvancedTextEdit->document(), searchText);
    // At once, not at the next turn of the event loop: a search right after
    // shows its colouring.
    highlighter->rehighlight();
}

namespace {

// The next match of a non-empty stretch after position (forward), or the
// last one that starts before it (backward), block by block. The
// document's own find is not used: it does not return from a pattern that
// matches an empty stretch ("x*"). Empty matches are stepped over (see
// AdvancedTextEditHighlighter::matches), so every search ends.
QTextCursor findMatch(QTextDocument *document, const QRegularExpression &expression, int position, bool backward)
{
    if (!expression.isValid() || expression.pattern().isEmpty())
        return QTextCursor();
    QTextBlock block = document->findBlock(qBound(0, position, qMax(0, document->characterCount() - 1)));
    bool first = true;
    while (block.isValid()) {
        const int offset = first ? position - block.position() : (backward ? block.length() : 0);
        const QVector<QPair<int, int>> found = AdvancedTextEditHighlighter::matches(expression, block.text());
        if (backward) {
            for (int i = found.size() - 1; i >= 0; --i) {
                if (found.at(i).first < offset) {
                    QTextCursor cursor(document);
                    cursor.setPosition(block.position() + found.at(i).first);
                    cursor.setPosition(block.position() + found.at(i).first + found.at(i).second,
                                       QTextCursor::KeepAnchor);
                    return cursor;
                }
            }
            block = block.previous();
        } else {
            for (const QPair<int, int> &match : found) {
                if (match.first >= offset) {
                    QTextCursor cursor(document);
                    cursor.setPosition(block.position() + match.first);
                    cursor.setPosition(block.position() + match.first + match.second, QTextCursor::KeepAnchor);
                    return cursor;
                }
            }
            block = block.next();
        }
        first = false;
    }
    return QTextCursor();
}

} // namespace

void RichTextViewFrame::find(bool backward)
{
    replaceHighlighter();
    QTextDocument *document = logAdvancedTextEdit->document();
    const QRegularExpression expression(searchText, QRegularExpression::CaseInsensitiveOption);
    const int from = backward ? searchCursor.selectionStart() : searchCursor.selectionEnd();
    QTextCursor result = findMatch(document, expression, from, backward);
    if (result.isNull()) {
        // Wrapped around: from the start forward, from the end backward.
        QTextCursor start(document);
        start.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        if (!backward)
            logAdvancedTextEdit->setTextCursor(start);
        result = findMatch(document, expression, start.position(), backward);
    }
    if (result.isNull()) {
        // Nothing at all: no selection, the next search starts at an end.
        result = QTextCursor(document);
        result.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    }
    logAdvancedTextEdit->setFocus();
    logAdvancedTextEdit->setTextCursor(result);
    searchCursor = result;
}

void RichTextViewFrame::searchNext()
{
    find(false);
}

void RichTextViewFrame::searchPrevious()
{
    find(true);
}

// ---- zoom and selection ------------------------------------------------------------------------

void RichTextViewFrame::zoomIn()
{
    logAdvancedTextEdit->zoomIn(1);
}

void RichTextViewFrame::zoomOut()
{
    logAdvancedTextEdit->zoomOut(1);
}

void RichTextViewFrame::zoomDefault()
{
    QFont font = logAdvancedTextEdit->font();
    font.setPointSize(8);
    logAdvancedTextEdit->setFont(font);
}

void RichTextViewFrame::onSelectionChanged()
{
    searchCursor = logAdvancedTextEdit->textCursor();
}

// ---- the creator -------------------------------------------------------------------------------

RichTextViewFrameCreator::RichTextViewFrameCreator()
{
    objectClass = QStringLiteral("RichTextViewFrame");
}

QString RichTextViewFrameCreator::getObjectClass() const
{
    return QStringLiteral("RichTextViewFrame");
}

QString RichTextViewFrameCreator::getObjectDescription() const
{
    return QString::fromUtf8("Фрейм перегруженного текстового редактора");
}

QString RichTextViewFrameCreator::getObjectGroup() const
{
    return QString::fromUtf8("Плагины");
}

ObjectBase *RichTextViewFrameCreator::construct(const ObjectPropertyList &properties)
{
    return new RichTextViewFrame(properties);
}
