#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVector>

class AdvancedTextEdit;
class QFrame;
class QTextDocument;

// Colours a log: quoted strings dark red, lines that begin with "###" dark
// green, every match of the search text (a case-insensitive regular
// expression) black on yellow over everything else.
class AdvancedTextEditHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    AdvancedTextEditHighlighter(QTextDocument *document, const QString &searchText);

    struct HighlightingRule
    {
        QRegularExpression pattern;
        QTextCharFormat format;
    };

    // The matches of the pattern in the text as (start, length); an empty
    // match is stepped over by one character, so the scan always ends.
    static QVector<QPair<int, int>> matches(const QRegularExpression &pattern, const QString &text);

protected:
    void highlightBlock(const QString &text) override;

private:
    QVector<HighlightingRule> highlightingRules;
    QTextCharFormat quotationFormat;
    QTextCharFormat commentFormat;
    QTextCharFormat searchFormat;
};

// The form object "RichTextViewFrame": log messages arrive through
// showLogMessageInGui (the signature of the system utilities' signal), the
// user reads, searches (with wrap-around), zooms and saves them.
class RichTextViewFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit RichTextViewFrame(const ObjectPropertyList &properties);
    ~RichTextViewFrame() override;

    AdvancedTextEdit *editor() const { return logAdvancedTextEdit; }
    QTextCursor currentSearchCursor() const { return searchCursor; }
    // The path saveInFile suggests at that moment.
    static QString suggestedPath(const QString &lastDir, const QDateTime &now);

public slots:
    QWidget *getWidget() const override;
    void showLogMessageInGui(QString text);

private slots:
    void clearTextEdit();
    void saveInFile();
    void search(QString text, int startPosition, int direction, bool *result);
    void searchTextChanged(QString text);
    void searchNext();
    void searchPrevious();
    void zoomIn();
    void zoomOut();
    void zoomDefault();
    void onSelectionChanged();

private:
    void replaceHighlighter();
    void find(bool backward);

    QPointer<QFrame> frameWidget;
    AdvancedTextEdit *logAdvancedTextEdit = nullptr;
    QString searchText;
    QTextCursor searchCursor;
    QPointer<AdvancedTextEditHighlighter> highlighter;
};

class RichTextViewFrameCreator : public ObjectWidgetCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ObjectWidgetCreator_iid FILE "richtextviewframe.json")
    Q_INTERFACES(ObjectWidgetCreator)

public:
    RichTextViewFrameCreator();

public slots:
    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectGroup() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
