#include "scripteditor.h"

#include "advancedlineedit.h"
#include "advancedtextedit.h"
#include "documenttext.h"
#include "flowlayout.h"
#include "guistyle_p.h"
#include "guihelper.h"
#include "highlighters.h"
#include "scripthelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QTextCodec>
#include <QToolButton>
#include <QVBoxLayout>

using zvgui::text;

namespace {

QToolButton *makeTool(QWidget *parent, const char *name, const char *label, const char *tooltip, const char *icon,
                      Qt::ToolButtonStyle style)
{
    return zvgui::makeToolButton(parent, name, label, tooltip, icon, style);
}

} // namespace

// ---- ScriptEditButtonsFrame ------------------------------------------------------------

ScriptEditButtonsFrame::ScriptEditButtonsFrame(QWidget *parent, AdvancedTextEdit *textEdit)
    : QFrame(parent), textEdit(textEdit)
{
    setObjectName(QStringLiteral("ScriptEditButtonsFrame"));
    layout = new FlowLayout(this, -1, -1, -1, 0);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    zoomInButton = makeTool(this, "zoomInButton", "Увеличить", "Увеличить масштаб", "editor/zoom-in",
                            Qt::ToolButtonIconOnly);
    zoomOutButton = makeTool(this, "zoomOutButton", "Уменьшить", "Уменьшить масштаб", "editor/zoom-out",
                             Qt::ToolButtonIconOnly);
    zoomOriginalButton = makeTool(this, "zoomOriginalButton", "Сбросить", "Установить масштаб по умолчанию",
                                  "editor/zoom-original", Qt::ToolButtonIconOnly);
    searchLineEdit = new AdvancedLineEdit(this, false);
    searchLineEdit->setObjectName(QStringLiteral("ScriptSearchLineEdit"));
    searchLineEdit->setPlaceholderText(text("Поиск"));
    searchButton = makeTool(this, "searchButton", "Поиск", "Поиск", "editor/search", Qt::ToolButtonIconOnly);
    for (QWidget *w : std::initializer_list<QWidget *>{zoomInButton, zoomOutButton, zoomOriginalButton,
                                                        searchLineEdit, searchButton})
        layout->addWidget(w);

    connect(zoomInButton, &QToolButton::clicked, this, &ScriptEditButtonsFrame::zoomIn);
    connect(zoomOutButton, &QToolButton::clicked, this, &ScriptEditButtonsFrame::zoomOut);
    connect(zoomOriginalButton, &QToolButton::clicked, this, &ScriptEditButtonsFrame::zoomOriginal);
    connect(searchLineEdit, &QLineEdit::returnPressed, this, &ScriptEditButtonsFrame::search);
    connect(searchLineEdit, &QLineEdit::textChanged, this, &ScriptEditButtonsFrame::searchLineEditTextChanged);
    connect(searchButton, &QToolButton::clicked, this, &ScriptEditButtonsFrame::search);
    if (textEdit) {
        connect(textEdit, &AdvancedTextEdit::selectSearchText, searchLineEdit, &QLineEdit::setText);
        initialFontPointSize = int(textEdit->font().pointSizeF() > 0 ? textEdit->font().pointSizeF() : 10);
    }
}

void ScriptEditButtonsFrame::zoomIn()
{
    if (textEdit && textEdit->font().pointSizeF() < 24)
        textEdit->zoomIn(1);
}

void ScriptEditButtonsFrame::zoomOut()
{
    if (textEdit && textEdit->font().pointSizeF() > 4)
        textEdit->zoomOut(1);
}

void ScriptEditButtonsFrame::zoomOriginal()
{
    if (textEdit)
        textEdit->zoomIn(initialFontPointSize - int(textEdit->font().pointSizeF()));
}

void ScriptEditButtonsFrame::searchLineEditTextChanged(QString)
{
    if (textEdit)
        textEdit->setSearchExtraSelections(searchLineEdit->text());
}

void ScriptEditButtonsFrame::search()
{
    if (!textEdit)
        return;
    textEdit->setSearchCursor(searchLineEdit->text());
    textEdit->setSearchExtraSelections(searchLineEdit->text());
}

void ScriptEditButtonsFrame::setComponentsIsVisible(bool visible)
{
    searchLineEdit->setVisible(visible);
    searchButton->setVisible(visible);
    for (QToolButton *zoom : {zoomInButton, zoomOutButton, zoomOriginalButton})
        zoom->setVisible(visible && !gostMode);
}

void ScriptEditButtonsFrame::setGostMode(bool on)
{
    gostMode = on;
    if (!on)
        return;
    layout->removeWidget(searchLineEdit);
    layout->removeWidget(searchButton);
    layout->insertWidget(0, searchLineEdit);
    layout->insertWidget(1, searchButton);
    for (QToolButton *zoom : {zoomInButton, zoomOutButton, zoomOriginalButton})
        zoom->hide();
}

// ---- ScriptEditDialog ------------------------------------------------------------------------

ScriptEditDialog::ScriptEditDialog(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    topFrame = zvgui::makeTopFrame(this, topFrameLayout);
    const int left = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    const int right = style()->pixelMetric(QStyle::PM_LayoutRightMargin);
    topFrameLayout->setContentsMargins(left, 3, right, 3);
    saveButton = makeTool(topFrame, "saveButton", "Сохранить", nullptr, "editor/save", Qt::ToolButtonTextBesideIcon);
    execButton = makeTool(topFrame, "execButton", "Запустить", nullptr, "editor/exec_script",
                          Qt::ToolButtonTextBesideIcon);
    debugButton = makeTool(topFrame, "debugButton", "Отладить", nullptr, "editor/debug_script",
                           Qt::ToolButtonTextBesideIcon);
    viewButton = makeTool(topFrame, "viewButton", "Просмотр", "Просмотр HTML", "editor/script-view",
                          Qt::ToolButtonTextBesideIcon);
    topFrameLayout->addWidget(saveButton);
    topFrameLayout->addStretch();
    topFrameLayout->addWidget(execButton);
    topFrameLayout->addWidget(debugButton);
    topFrameLayout->addWidget(viewButton);
    viewButton->hide();
    const bool debugMode = systemUtils && systemUtils->isDebugMode();
    execButton->setVisible(debugMode);
    debugButton->setVisible(debugMode);

    textEdit = new AdvancedTextEdit(this, nullptr);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    buttonsFrame = new ScriptEditButtonsFrame(this, textEdit);
    buttonsFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(topFrame);
    layout->addWidget(buttonsFrame);
    layout->addWidget(textEdit);
    if (guiHelper)
        guiHelper->initTopFrame(topFrame, topFrameLayout);
    resize(800, 600);
    setWindowTitle(text("Редактирование скрипта"));

    connect(saveButton, &QToolButton::clicked, this, &QDialog::accept);
    connect(execButton, &QToolButton::clicked, this, [this]() { execScript(); });
    connect(debugButton, &QToolButton::clicked, this, [this]() { debugScript(); });
    connect(viewButton, &QToolButton::clicked, this, &ScriptEditDialog::viewHtml);
}

void ScriptEditDialog::setScript(const QString &script)
{
    scriptHighlighter = new ScriptHighlighter(textEdit->document());
    textEdit->setPlainText(script);
}

QString ScriptEditDialog::getScript() const
{
    return DocumentText::of(textEdit->document());
}

void ScriptEditDialog::setHtml(const QString &html)
{
    htmlHighLighter = new HtmlHighLighter(textEdit->document());
    textEdit->setPlainText(html);
}

QString ScriptEditDialog::getHtml() const
{
    return DocumentText::of(textEdit->document());
}

void ScriptEditDialog::setHtmlMode()
{
    execButton->hide();
    debugButton->hide();
    viewButton->show();
}

void ScriptEditDialog::viewHtml()
{
    if (systemUtils)
        systemUtils->showHtmlMessage(DocumentText::of(textEdit->document()), text("Просмотр HTML"), false, false, 0);
}

QVariant ScriptEditDialog::execScript()
{
    return executeScript(false);
}

QVariant ScriptEditDialog::debugScript()
{
    return executeScript(true);
}

QVariant ScriptEditDialog::executeScript(bool debug)
{
    if (!scriptHelper)
        return QVariant();
    const bool onExec = scriptHelper->getEnableScriptDebuggerOnExec();
    const bool onErrors = scriptHelper->getEnableScriptDebuggerOnErrors();
    scriptHelper->enableScriptDebuggerOnExec(debug);
    scriptHelper->enableScriptDebuggerOnErrors(true);
    const QVariant result = scriptHelper->executeScript(QString(), DocumentText::of(textEdit->document()), QVariant(QVariantMap()),
                                                        QVariantMap{{QStringLiteral("simpleSyntax"), true}});
    scriptHelper->enableScriptDebuggerOnExec(onExec);
    scriptHelper->enableScriptDebuggerOnErrors(onErrors);
    return result;
}
