/*
 * Declares a widget whose toolbar items act on one edit, which it holds through a guarded pointer.
 * Slots that take a format or a cursor move face the edit, while the slots for styles, colours and
 * inserts face the toolbar. An insert that needs a dialog is split into a slot that asks and a set
 * slot that receives the answer. Static functions start from the edit alone, with one editor list
 * shared by the whole class.
 */
#pragma once

#include "zvmetagui_global.h"

#include <QList>
#include <QPointer>
#include <QTextCharFormat>
#include <QVariant>
#include <QWidget>

class AdvancedTextEdit;
class QAction;
class QActionGroup;
class QBoxLayout;
class QComboBox;
class QFontComboBox;
class QFrame;
class QHBoxLayout;
class QSpacerItem;
class QToolBar;
class QVBoxLayout;

// The formatting toolbar of the rich-text editor: put above an edit, it
// applies fonts, sizes, styles, colours and alignment to the edit's text and
// inserts hyperlinks, images and tables (hyperlinks and tables through dialog
// components of the data storage that answer with their userSignal).
class ZVMETAGUI_EXPORT TextEditor : public QWidget
{
    Q_OBJECT

public:
    explicit TextEditor(AdvancedTextEdit *edit);
    ~TextEditor() override;

    static void initTextEditor(AdvancedTextEdit *edit, bool useToolbar, QFrame *frame, QBoxLayout *layout);
    // Static, so a host that holds only the edit can reach the toolbar belonging to it.
    static TextEditor *getTextEditor(AdvancedTextEdit *edit);
    static void freeTextEditor(AdvancedTextEdit *edit);

    // Null once the edit has been destroyed, because the guarded pointer clears itself, so callers
    // must test the result.
    AdvancedTextEdit *getTextEdit() const { return textEdit.data(); }
    void addActionToToolBar(QAction *action);
    void setGostMode(bool gostMode);
    void setHyperlinkTemplate(QString templateClass, QString templateName);
    void setReadOnly(bool readOnly);

    // For hosts and tests: the toolbar and its items.
    QToolBar *getToolBar() const { return toolBar; }
    QFrame *getToolBarRow() const { return toolBarRow; }
    QAction *findAction(const QString &text) const;
    QFontComboBox *getFontComboBox() const { return fontComboBox; }
    QComboBox *getSizeComboBox() const { return sizeComboBox; }
    // The HTML that a table answer inserts; empty past maxTableCells cells.
    static QString tableHtml(const QVariantMap &settings);
    // The limit counts cells, not rows or columns: 100 rows of 100 columns make exactly 10000.
    static constexpr qint64 maxTableCells = 10000;

signals:
    void setChanges(bool isHaveChanges);

private slots:
    void currentCharFormatChanged(QTextCharFormat format);
    void cursorPositionChanged();
    void textClearAllFormat();
    void textBold();
    void textUnderline();
    void textItalic();
    void textStrikeOut();
    void textClearFormat();
    void textColor();
    void textBackgroundColor();
    void textAlign(QAction *a);
    void insertImage();
    void setImage(int role, QVariant settings);
    void insertHyperlink();
    void setHyperlink(int role, QVariant settings);
    void insertTable();
    void setTable(int role, QVariant settings);
    void textFamily(QString f);
    // The size arrives as text and has to be converted to a number before it can be a font size.
    void textSize(QString p);

private:
    // The slot type admits only members without parameters, so textAlign, textFamily and textSize
    // cannot be passed here.
    QAction *addFormatAction(const char *text, const char *icon, const char *shortcut, bool checkable,
                             void (TextEditor::*slot)());
    void mergeFormatOnWordOrSelection(const QTextCharFormat &format);
    void fontChanged(const QFont &font);
    void colorChanged(QAction *action, const QColor &color);
    // The colour dialog for the text or its background, applied when chosen.
    void pickColor(bool background);
    void alignmentChanged(Qt::Alignment alignment);
    // The answer slot is passed as text, so the compiler does not check it: a renamed slot needs
    // its text changed too.
    void openDialog(const QString &templateClass, const QString &templateName, const QVariantMap &settings,
                    const char *answerSlot);
    void insertPng(const QByteArray &base64);

    // Holds plain pointers, which do not turn null by themselves, so an editor must leave the list
    // before it is freed.
    static QList<TextEditor *> textEditors;

    // Hides QWidget::layout() inside this class; the inherited function needs its qualified name
    // here.
    QVBoxLayout *layout = nullptr;
    QPointer<AdvancedTextEdit> textEdit;
    QString hyperlinkTemplateClass;
    QString hyperlinkTemplateName;
    QFrame *toolBarRow = nullptr;
    QHBoxLayout *toolBarRowLayout = nullptr;
    QToolBar *toolBar = nullptr;
    QSpacerItem *spacer = nullptr;
    QAction *clearAllAction = nullptr;
    QFontComboBox *fontComboBox = nullptr;
    QComboBox *sizeComboBox = nullptr;
    QAction *boldAction = nullptr;
    QAction *italicAction = nullptr;
    QAction *underlineAction = nullptr;
    QAction *strikeOutAction = nullptr;
    QAction *colorAction = nullptr;
    QAction *backgroundColorAction = nullptr;
    QAction *clearAction = nullptr;
    QActionGroup *alignGroup = nullptr;
    QAction *alignLeftAction = nullptr;
    QAction *alignCenterAction = nullptr;
    QAction *alignRightAction = nullptr;
    QAction *alignJustifyAction = nullptr;
    QAction *hyperlinkAction = nullptr;
    QAction *imageAction = nullptr;
    QAction *tableAction = nullptr;
    QTextCharFormat defaultCharFormat;
    bool gostMode = false;
};
