#pragma once

#include "zvgui_global.h"

#include <QTextEdit>

class ChangesChecker;
class QTimer;

// The rich-text editor of the platform: a highlight of the cursor's line,
// search highlights, spell checking after a pause in typing (misspelt words
// underlined, a context menu of suggestions, skipping and adding to the
// user's dictionary), a one-line mode, Tab handling and Ctrl+F, and pasting
// or dropping images, image files, text files and HTML with images embedded
// as PNG data. Highlights are extra selections: the document, its undo
// history and its modified state never change by them. While it highlights,
// the changes checker's checking is switched off.
class ZVGUI_EXPORT AdvancedTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit AdvancedTextEdit(QWidget *parent = nullptr, ChangesChecker *changesChecker = nullptr);
    ~AdvancedTextEdit() override;

    void setReadOnly(bool readOnly);

    // The largest text file a drop or paste inserts.
    static constexpr qint64 maxDroppedTextFileSize = 10 * 1024 * 1024;

    // Pictures the text names (its "data:" URLs included) are read within
    // BoundedImage's bounds and kept with the document.
    QVariant loadResource(int type, const QUrl &name) override;

    // Adds text at the end of the edit as a further paragraph (a line
    // break in it a further one), always as text: QTextEdit::append takes a
    // text that looks like markup ("a<b AND c>d", "&lt;") for HTML. Like
    // append, a read-only edit scrolled to its end stays at its end.
    static void appendPlainText(QTextEdit *edit, const QString &text);

    QList<QTextEdit::ExtraSelection> getSpellCheckSelections() const { return spellCheckSelections; }
    QList<QTextEdit::ExtraSelection> getSearchSelections() const { return searchSelections; }
    bool isSpellCheckEnabled() const { return spellCheckEnable; }
    int getSpellCheckOptionTimeout() const { return spellCheckOptionTimeout; }
    QStringList getSkippedWords() const { return skippedWords; }

signals:
    void highlightCurrentLineSignal();
    void selectSearchText(QString selectedText);

public slots:
    void highlightCurrentLine();
    void highlightCurrentLine(bool isForceCursor);
    void setSearchCursor(QString searchText);
    void setSearchExtraSelections(QString searchText);
    void setSpellCheckEnable(bool _spellCheckEnable, int spellCheckOptionTimeout = 0);
    void onTextChanged();
    void setSingleLineEditingMode();
    bool getSingleLineEditingMode();
    QSize sizeHint() const override;

protected slots:
    void spellCheckTimerTimeout();

private slots:
    void customContextMenuRequested(QPoint pos);
    void addSelectedWordToDictionary();
    void addWordMissSpellingMistake();
    void selectionProposedReplacementOption();
    void disableChangeChecking();
    void runChangeChecking();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    void dropHtml(QString html);
    void dropImage(const QImage &image, const QString &format);
    void dropTextFile(const QUrl &url);
    static bool isReadableImageFile(const QString &path);
    static QString embeddedImageHtml(const QImage &image);
    void suspend();
    void resume();

    ChangesChecker *changesChecker = nullptr;
    bool suspendedSpellCheckEnable = false;
    bool suspendedCheckingEnabled = true;
    QTextEdit::ExtraSelection currentLineSelection;
    QList<QTextEdit::ExtraSelection> searchSelections;
    QColor currentLineHighlightColor;
    QColor searchTextBackgroundColor;
    QColor searchTextUnderlineColor;
    QColor spellCheckUnderlineColor;
    bool spellCheckEnable = false;
    QTimer *spellCheckTimer = nullptr;
    int spellCheckOptionTimeout = 2;
    QList<QTextEdit::ExtraSelection> spellCheckSelections;
    QStringList skippedWords;
    bool singleLineEditingMode = false;
};
