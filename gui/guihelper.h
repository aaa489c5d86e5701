/*
 * Declares one QObject, reached through the global guiHelper pointer, that serves dialogs, window
 * placement, field widgets, fonts, images and link texts. Results come back either as return
 * values or, in the dialog slots, through pointer arguments that the caller owns. Field widgets
 * are tracked in private lists of records, which the private find methods search by widget
 * pointer. The text, link and slider methods keep nothing between calls, while getOpenSansFont
 * returns what loadFonts stored, so loadFonts has to run first.
 */
#pragma once

#include "zvgui_global.h"

#include "datahelper.h"
#include "dbserial.h"
#include "fieldinfo.h"

#include <QDate>
#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class AdvancedLineEdit;
class AdvancedPlainTextEdit;
class AdvancedTextEdit;
class CalendarWidget;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLayout;
class QMessageBox;
class QRadioButton;
class QScriptEngineDebugger;
class QScrollArea;
class QSpinBox;
class QTableView;
class QTableWidget;
class QTimer;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QValidator;
class QWidget;

// The GUI side of the system utilities and the toolbox of widget services.
// The system utilities raise their dialogs as "...InGui" signals on the GUI
// thread; connectHelpersSignals ties them to the slots below (directly, so
// out-values are written before the emit returns). The field-widget
// services keep a registry per widget kind, each with a freeing operation.
class ZVGUI_EXPORT GuiHelper : public QObject
{
    Q_OBJECT

public:
    explicit GuiHelper(QObject *parent = nullptr);
    ~GuiHelper() override;

    void init(const QVariantMap &params);
    void connectHelpersSignals(const QVariantMap &params);

    // Why shellreveal could not open the file, by its exit code (1 no file,
    // 2 no xdg-open, 3 the program failed, 4 no program set up for the
    // type; any other: the opener did not run), as the box says it.
    static QString fileOpenFailureReason(int exitCode, const QString &fileName);

    bool isShowDebugWidgets() const { return showDebugWidgets; }
    // Stores the flag and nothing else: no signal goes out and no widget is touched, so a widget
    // built earlier does not react to the change.
    void setShowDebugWidgets(bool show) { showDebugWidgets = show; }
    QWidget *getApplicationMainWidget() const { return applicationMainWidget; }
    // The save dialog of every save: above parent and modal to it; a name
    // typed without an extension gets the one of the chosen filter.
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
    QWidget *setApplicationMainWidget(QWidget *widget);

    // The message box of the last error or question (kept until the next one).
    QMessageBox *getCurrentMessageBox() const { return messageBox; }

    // ---- window placement, focus and containers -----------------------------
    QPoint fixPopupPos(QPoint pos, QSize size, int parentHeight) const;
    // The fix methods take geometry by value and receive no widget, so nothing moves or resizes
    // until the caller applies the returned value.
    QPoint fixWindowPos(QPoint pos, QSize size) const;
    QSize fixWindowSize(QSize size) const;
    // Mind the order: both heights come before both widths, the reverse of
    // QWidget::setMinimumSize(width, height). All four are int, so swapped arguments still
    // compile.
    void changeWidgetSize(QWidget *widget, int minHeight, int maxHeight, int minWidth, int maxWidth);
    QWidget *findParentWidget(QWidget *widget, const QString &className, const QString &objectName);
    bool isWidgetVisible(QWidget *widget) const;
    void setWidgetVisible(QWidget *widget, bool visible);
    void setWidgetProperties(QWidget *widget, bool isReadOnly, bool isNecessary, bool isValid);
    QWidget *getNextPrevFocusWidget(QWidget *widget, bool next);
    QWidget *getFocusWidget(QWidget *widget, bool next);
    QWidget *getNextPrevFocusWidgetFromWidgets(QWidget *widget, const QList<QWidget *> &widgets, bool next);
    void focusWidget(QWidget *widget, bool next, Qt::FocusReason reason);
    void focusNextPrevWidget(QWidget *widget, bool next, Qt::FocusReason reason);
    void focusNextPrevWidgetFromWidgets(QWidget *widget, const QList<QWidget *> &widgets, bool next,
                                       Qt::FocusReason reason);
    QList<QWidget *> getWidgetsForFocus(const QList<QWidget *> &widgets);
    void setTabOrderAfter(QWidget *widget, const QList<QWidget *> &widgets);
    void initCaptionLabel(QLabel *label);
    void initMainArea(QScrollArea *area, QWidget *contents);
    void initRoundFrame(QFrame *frame);
    void initTopFrame(QFrame *frame, QLayout *layout);
    void initWordFrame(QFrame *frame, QLayout *layout);
    void initGroupsTreeWidget(QTreeWidget *tree);
    void initTreeWidget(QTreeWidget *tree);
    void initTreeView(QTreeView *view);
    void initTableView(QTableView *view);
    void initTableWidget(QTableWidget *table);
    void initFrame(QFrame *frame, QLabel *label, QLayout *layout, QFrame *childFrame, bool hidden);
    void setFrameChildVisible(QFrame *frame, bool visible);
    bool getFrameChildVisible(QFrame *frame) const;
    void freeFrame(QFrame *frame);

    // ---- fonts, images, texts and links ---------------------------------------
    void loadFonts();
    // Returns the font loadFonts settled on, which is either the first family of the
    // OpenSans-Light file or the application's own font; the method's name does not guarantee the
    // family. Until then it is a default-constructed QFont.
    QFont getOpenSansFont() const { return applicationFont; }
    QImage getScaledImage(const QPixmap &pixmap) const;
    // The picture of a Base64 PNG value (BoundedImage's bounds), or, for an
    // empty value or one past the bounds, the theme image imageName; a
    // damaged value gives a null image. With a valid box the picture is made
    // to fit it.
    QImage loadImageFromData(const QVariant &data, const QString &imageName, const QSize &box = QSize());
    // Counterpart of loadImageFromData: it yields the Base64 PNG text which that method decodes.
    // PNG compresses without loss, so repeated saving does not degrade the picture.
    QVariant saveImageToData(const QImage &image);
    // maxLength counts characters of the text alone; the three dots of a cut come on top, so the
    // result can be maxLength + 3 long. With multiLine false only the first line is kept, and
    // dropping the rest counts as a cut too.
    QString getShortText(const QString &text, const QString &emptyText, int maxLength, bool multiLine);
    QString getViewText(const QString &text, int maxLength);
    QString getShortTextFromTextEdit(AdvancedTextEdit *edit);
    QString getHintText(const QString &text, int lineLength);
    QString getHtml(const QString &plainText);
    QString settingName(const QString &name, const QString &key);
    // A link is stored as one JSON text with the keys "addr" and "text". getLinkAddr and
    // getLinkText read those same keys, so a renamed key has to change in all three, and links
    // stored before would lose their values.
    QString getLinkJson(const QString &addr, const QString &text);
    QString getLinkAddr(const QString &linkJson);
    QString getLinkText(const QString &linkJson);
    QString getLinkHref(const QString &linkJson);
    // The number of arguments decides the meaning of the first: alone it is link JSON, with a
    // second it is the bare address. A bare address passed alone is parsed as JSON.
    QString getLinkHref(const QString &addr, const QString &text);
    // The frame is created without a parent, so the caller owns it until it goes into a widget's
    // layout or gets a parent. member is a string made by SLOT() or SIGNAL() for the buttons'
    // clicked(); with receiver or member null the buttons are left unconnected.
    QFrame *createLinkFieldFrame(DBSerial objectId, const QString &objectPurpose, const QString &linkType,
                                 QObject *receiver, const char *member);
    // Maps a value to 0..100 within the validator's range. Steps are cut down, not rounded, so the
    // way back through convertValueFromSliderValue can lose detail: in a range of 0 to 200 the
    // value 51 becomes position 25, and 25 becomes 50.
    int convertValueToSliderValue(QValidator *validator, const QString &value);
    // Expects sliderValue in 0..100. Nothing clamps it here, so 110 in a range of 0 to 200 gives
    // 220, beyond the maximum.
    QVariant convertValueFromSliderValue(QValidator *validator, int sliderValue) const;
    QPixmap createSliderPixmap(const QVariantMap &settings);

    // ---- validators -----------------------------------------------------------
    QValidator *initFieldValidator(const QString &editType, const QString &format, QObject *parent);
    QValidator *initFieldValidator(const FieldInfo &field, QObject *parent);

    // ---- line-edit field widgets ----------------------------------------------
    QWidget *initLineEdit(AdvancedLineEdit *edit, bool editable, const QString &purpose, const QString &dictField,
                          bool showListButton, bool selectButton, bool addButton, bool viewButton, bool clearButton,
                          const QString &additionalSelection = QString(), QToolButton *sharedSelectButton = nullptr,
                          AdvancedLineEdit *secondEdit = nullptr);
    void setupOnLineEdit(AdvancedLineEdit *edit, const QString &table, const QString &field);
    void freeLineEdit(AdvancedLineEdit *edit);
    QToolButton *getShowListButton(AdvancedLineEdit *edit) const;
    QToolButton *getEditButton(AdvancedLineEdit *edit) const;
    QToolButton *getAddButton(AdvancedLineEdit *edit) const;
    QToolButton *getViewButton(AdvancedLineEdit *edit) const;
    QToolButton *getClearButton(AdvancedLineEdit *edit) const;
    AdvancedLineEdit *getLineEdit(QToolButton *button) const;
    void setEnableLineEdit(AdvancedLineEdit *edit, bool enabled);
    bool resizeLineEdit(AdvancedLineEdit *edit);
    void checkLineEdit(AdvancedLineEdit *edit);
    QVariant getSelectedFromLineEdit(AdvancedLineEdit *edit);
    void setSelectedToLineEdit(AdvancedLineEdit *edit, DBSerial id, const QString &text);
    void selectFromPurposeToLineEdit(AdvancedLineEdit *edit);
    void setLineEditChanged(AdvancedLineEdit *edit);
    QString getTextFromLineEdit(AdvancedLineEdit *edit);
    void setTextToLineEdit(AdvancedLineEdit *edit, const QString &text);
    QString getConvertedText(const QString &text) const;
    bool isShowViewButton(const QVariant &value, const QString &text) const;
    void initFloatEdit(AdvancedLineEdit *edit, const QString &format);
    void initIntegerEdit(AdvancedLineEdit *edit, const QString &format);
    void freeFloatEdit(AdvancedLineEdit *edit);
    void freeIntegerEdit(AdvancedLineEdit *edit);
    QVariant getValueFromFloatEdit(AdvancedLineEdit *edit, bool flag = false);
    QVariant getValueFromIntegerEdit(AdvancedLineEdit *edit, bool flag = false);
    void setValueToIntegerEdit(AdvancedLineEdit *edit, const QVariant &value);
    // text is a non-const reference, so the call can rewrite the caller's string. cursorPosition
    // comes by value and therefore brings no new cursor position back.
    bool processKeyPress(int key, int modifiers, QString &text, int cursorPosition);

    // ---- date-time field widgets ----------------------------------------------
    AdvancedLineEdit *initDateTimeWidget(QWidget *container, bool hasDate, bool hasTime, bool editable,
                                         bool necessary, bool clearButton, const QString &options = QString());
    void setDateTimeWidgetProperties(QWidget *container, bool readOnly, bool necessary, bool valid);
    AdvancedLineEdit *getDateTimeEdit(QWidget *container) const;
    // Overload of the line-edit getter, chosen by the static type of the pointer. An edit held as
    // a plain QWidget * lands here and not in the AdvancedLineEdit version, so keep the exact type
    // when asking for a line edit's button.
    QToolButton *getEditButton(QWidget *container) const;
    QToolButton *getClearButton(QWidget *container) const;
    CalendarWidget *getCalendar(QWidget *container) const;
    void checkDateTimeWidget(AdvancedLineEdit *edit, bool leaving);
    bool checkDateTimeTextIsEmpty(const QString &text) const;
    bool checkDateTimeWidgetTextIsEmpty(QWidget *container) const;
    void clearDateTimeWidget(QWidget *container);
    void setTextToDateTimeWidget(QWidget *container, const QString &text);
    void getFieldInfoFromDateTimeWidget(QWidget *container, FieldInfo &field, bool written = false);
    void setFieldInfoToDateTimeWidget(QWidget *container, const FieldInfo &field);
    void freeDateTimeWidget(QWidget *container);

    // ---- combo boxes, check boxes and value widgets ---------------------------
    void initComboBoxFromList(QComboBox *box, bool enabled, const QStringList &items);
    void fillComboBoxFromList(QComboBox *box, const QStringList &items);
    QVariant getSelectedDataFromComboBox(QComboBox *box);
    void setSelectedDataToComboBox(QComboBox *box, const QVariant &value);
    void setSelectedToComboBox(QComboBox *box, const QString &value);
    void sortComboBox(QComboBox *box);
    bool resizeComboBox(QComboBox *box);
    void freeComboBox(QComboBox *box);
    QLabel *getComboBoxPlaceholder(QComboBox *box) const;
    void initLinkToCheckBox(QCheckBox *box, QWidget *widget);
    void freeLinksToCheckBox(QCheckBox *box);
    int getStateFromCheckBox(QCheckBox *box);
    void setStateToCheckBox(QCheckBox *box, const QString &state);
    void setStateToRadioButton(QRadioButton *button, const QString &state);
    int getValueFromSpinBox(QSpinBox *box);
    double getValueFromDoubleSpinBox(QDoubleSpinBox *box);
    void setValueToSpinBox(QSpinBox *box, int value);
    void setValueToDoubleSpinBox(QDoubleSpinBox *box, double value);
    void setTextToPlainTextEdit(AdvancedPlainTextEdit *edit, const QString &text);

    // Qt calls this only for objects on which installEventFilter was called with this helper, and
    // the two must live in the same thread. Returning true stops the event before the watched
    // object sees it.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void frameChanged(QFrame *frame, bool isVisible);
    void showErrorMessageInTemplate(QString text, QString informativeText = QString(),
                                    QString detailedText = QString(), QString title = QString(),
                                    int autoCloseTime = 0, int messageType = 3);
    // The answer travels through result, so the pointer must stay valid until the receiver has
    // written to it. Give *result a value before the emit: with no receiver connected the emit
    // returns at once and leaves it untouched.
    void showQuestionMessageInTemplate(QString text, int *result, QString informativeText = QString(),
                                       QString detailedText = QString(), QString title = QString(),
                                       QStringList buttonTexts = QStringList(), int autoCloseTime = 0,
                                       int messageType = 3);
    void isWaitDialogNeeded(bool *result);
    void refreshGui();

public slots:
    void showErrorMessage(QString text, QString informativeText = QString(), QString detailedText = QString(),
                          QString title = QString(), int autoCloseTime = 0, int messageType = 3);
    void showQuestionMessage(QString text, int *result, QString informativeText = QString(),
                             QString detailedText = QString(), QString title = QString(),
                             QStringList buttonTexts = QStringList(), int autoCloseTime = 0, int messageType = 3,
                             bool oldButtonIndex = true);
    void showHtmlMessage(QString html, QString title, bool showExecButton, int fontSize, int *result);
    // The default title means "Dialog window" and the default label "Input field: ". dialogResult
    // stands first and has no default because a void slot has no return value to carry the entered
    // value.
    void showInputDialog(QVariant *dialogResult, QString title = QStringLiteral("Окно диалога"),
                         QString fieldLabel = QStringLiteral("Поле ввода: "), QVariant fieldValue = QVariant());
    void showWaitDialog(int delay, bool canCancel, bool exclusive, QString *waitDialogId);
    void showSplashDialog();
    void setupWaitDialogProgress(QString progressStr, qlonglong total = 0);
    void setupWaitDialogDetailedProgress(QString progressStr, qlonglong total = 0);
    void changeWaitDialogText(QString progressStr);
    void changeWaitDialogDetailedText(QString progressStr);
    void refreshWaitDialog(qlonglong current, bool *isRunning, bool needProcessEvents);
    void refreshDetailedWaitDialog(qlonglong current, bool *isRunning, bool needProcessEvents);
    void checkWaitDialog(bool *isRunning);
    void stackUnderWaitDialog(QWidget *widget);
    bool hideWaitDialog(QString waitDialogId = QString(), bool autoDelete = false);
    void restoreWaitDialog();
    void setWaitDialogMode(QString waitDialogMode, QVariant waitDialogProperties = QVariant());
    void getWaitDialogMode(QString *waitDialogMode);
    void getWaitDialogProperties(QVariant *waitDialogProperties);
    void interruptNextScript(QObject *scriptDebuggerObject);
    void getFileName(QString *fileName, QString caption = QString(), QString dir = QString(),
                     QString filter = QString(), bool isForOpen = false, bool isDir = false);
    void getFileNames(QStringList *fileNames, QString caption, QString dir, QString filter);
    // Opens the file in the program the desktop associates with its type
    // (through shellreveal beside the program). A file that cannot be opened
    // is said so in a box with the reason (fileOpenFailureReason) and
    // "Сохранить как…", which copies it where the user chooses.
    void viewFile(QString fileName, bool *result, bool showQuestion = false);
    void debuggerCreated(QScriptEngineDebugger *scriptDebugger);
    void hideDebugger(QScriptEngineDebugger *scriptDebugger);
    DBSerial showSelectDialog(DataHelper::TaskPurpose dataPurpose, DBSerial itemId, QString additionalSelection,
                              bool modal, QWidget *parent = nullptr);

private slots:
    // These handlers receive just what the widget's signal carries, an index, a flag, a text, a
    // date or nothing; the call itself does not say which widget changed.
    void comboBox_currentIndexChanged(int index);
    void checkBox_toggled(bool checked);
    void editButton_clicked();
    void clearButton_clicked();
    void lineEdit_textChanged(QString text);
    void lineEdit_textEdited(QString text);
    void calendar_activated(QDate date);
    void msgBoxAutoCloseTimer_timeout();
    void msgBoxDetailedTextButton_clicked();
    void msgBoxCopyToBufferButton_clicked();

private:
    // Declared by name only, so a record can gain fields without recompiling the users of this
    // header. Code that reads or deletes a record must see its full definition: deleting an
    // incomplete type is undefined behaviour when its destructor is not trivial.
    struct ComboBoxRecord;
    struct CheckBoxLinkRecord;
    struct LineEditRecord;
    struct DateTimeRecord;
    struct FrameRecord;

    QMessageBox *prepareMessageBox(int messageType, const QString &title, const QString &text,
                                   const QString &informativeText);
    void addDetailButtons(const QString &detailedText);
    void startAutoClose(int autoCloseTime);
    void runMessageBox();
    // The find methods are const, yet they hand out records that can be changed: const protects
    // the list of pointers, not what the pointers lead to.
    LineEditRecord *findLineEditRecord(AdvancedLineEdit *edit) const;
    DateTimeRecord *findDateTimeRecord(QWidget *container) const;
    DateTimeRecord *findDateTimeRecordByEdit(AdvancedLineEdit *edit) const;
    FrameRecord *findFrameRecord(QFrame *frame) const;
    ComboBoxRecord *findComboBoxRecord(QComboBox *box) const;
    QToolButton *makeToolButton(QWidget *parent, const QString &icon, const QString &toolTip, bool visible);

    // Lists of pointers, so a record keeps its address while the list grows or is reordered, and a
    // pointer from a find method stays good until that record is deleted. QList does not delete
    // what the pointers lead to; removing an entry and deleting its record are two steps.
    QList<ComboBoxRecord *> comboBoxes;
    QList<CheckBoxLinkRecord *> checkBoxLinks;
    // Integer and float edits are listed directly, with no record beside them. An entry is a bare
    // pointer and does not turn null when its edit is destroyed.
    QList<AdvancedLineEdit *> integerEdits;
    QList<AdvancedLineEdit *> floatEdits;
    QList<LineEditRecord *> lineEdits;
    QList<DateTimeRecord *> dateTimeWidgets;
    QList<FrameRecord *> frames;
    QFont applicationFont;
    // Starts as null, so getCurrentMessageBox can return null while no box has been made.
    QMessageBox *messageBox = nullptr;
    QTimer *autoCloseTimer = nullptr;
    bool showDebugWidgets = false;
    // Starts as null. A bare pointer, so it neither owns the widget nor notices its destruction.
    QWidget *applicationMainWidget = nullptr;
};

// The one GUI helper, created by the GUI application controller.
ZVGUI_EXPORT extern GuiHelper *guiHelper;
