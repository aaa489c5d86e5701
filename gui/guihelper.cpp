#include "guihelper.h"
#include "dbsession.h"
#include "filelocation.h"
#include "filewriter.h"

#include "guihelper_p.h"
#include "htmleditdialog.h"
#include "log.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "waitdialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMainWindow>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScriptEngineDebugger>
#include <QTimer>
#include <QUrl>

GuiHelper *guiHelper = nullptr;

namespace {

// A message or question is being given to a template's listener (GUI thread
// only): a nested one from that listener goes to the own box.
bool errorInTemplate = false;
bool questionInTemplate = false;

// A plain text as the HTML of a browser that shows it exactly: escaped,
// its line breaks and runs of spaces kept.
QString plainTextAsHtml(const QString &text)
{
    return QStringLiteral("<pre style=\"white-space: pre-wrap; font-family: sans-serif;\">%1</pre>")
        .arg(text.toHtmlEscaped());
}

// Opens the file's folder in the desktop's file manager: on Windows the
// explorer with the file selected, elsewhere the folder through the
// desktop services (which have no way to select the file).
bool showFileInFileManager(const QString &fileName)
{
#ifdef Q_OS_WIN
    return QProcess::startDetached(QStringLiteral("explorer.exe"),
                                   {QStringLiteral("/select,"), QDir::toNativeSeparators(fileName)});
#else
    const QFileInfo info(fileName);
    if (!info.exists())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
#endif
}

// The helper program that opens files in their associated programs
// (shellreveal, installed beside the program); empty when it is not there,
// as for the tests' binaries.
QString fileOpenerProgram()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/shellreveal");
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable() ? path : QString();
}

// A file that could not be opened: the reason in the user's words, and
// "Сохранить как…" to keep a copy elsewhere (the file lies in a working
// folder). Failures that come while one is shown wait their turn, so that
// each gets its box.
struct OpenFailure
{
    QString fileName;
    QString reason;
};
QList<OpenFailure> pendingOpenFailures;
bool showingOpenFailure = false;

void reportOpenFailure(const QString &fileName, const QString &reason)
{
    pendingOpenFailures.append({fileName, reason});
    if (showingOpenFailure || !systemUtils)
        return;
    showingOpenFailure = true;
    while (!pendingOpenFailures.isEmpty()) {
        const OpenFailure failure = pendingOpenFailures.takeFirst();
        const bool exists = QFileInfo(failure.fileName).isFile();
        QStringList buttons;
        if (exists)
            buttons << QStringLiteral("Сохранить как…#default");
        buttons << QStringLiteral("Закрыть#escape");
        // The reason and the place are plain text, shown as they are.
        QString reason = failure.reason + QLatin1Char('.');
        if (exists)
            reason += QStringLiteral("\nФайл записан в %1; его можно сохранить в другое место.")
                          .arg(QDir::toNativeSeparators(failure.fileName));
        const int answer = systemUtils->showQuestionMessage(
            QStringLiteral("Не удалось открыть файл «%1».").arg(QFileInfo(failure.fileName).fileName()), reason,
            QString(), QStringLiteral("Не удалось открыть файл"), buttons, 0, 3);
        if (exists && answer == 0)
            GuiHelperPrivate::saveCopyAs(failure.fileName);
    }
    showingOpenFailure = false;
}

// Opens a local file through shellreveal; its failure (a missing file, no
// program for the type) arrives later as its exit code and is shown then.
bool openWithShellReveal(const QString &program, const QString &fileName)
{
    auto *process = new QProcess(qApp);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                     [process, fileName](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0)
                             return;
                         // The opener's own words (xdg-open's English among
                         // them) go to the log; the user reads the reason.
                         const QString output = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
                         ZV_LOG(Log::ErrorMessages) << "GuiHelper::shellreveal failed" << exitCode << output;
                         reportOpenFailure(fileName, GuiHelper::fileOpenFailureReason(
                                                         status == QProcess::NormalExit ? exitCode : -1, fileName));
                     });
    process->start(program, {fileName});
    if (!process->waitForStarted(5000)) {
        ZV_LOG(Log::ErrorMessages) << "GuiHelper::shellreveal did not start" << process->errorString();
        process->deleteLater();
        return false;
    }
    return true;
}

} // namespace

void GuiHelperPrivate::saveCopyAs(const QString &fileName)
{
    if (!systemUtils)
        return;
    const QFileInfo info(fileName);
    QStringList filters;
    if (!info.suffix().isEmpty())
        filters << QStringLiteral("Файлы %1 (*.%1)").arg(info.suffix());
    filters << QStringLiteral("Все файлы (*)");
    const QString target = systemUtils->getFileName(QStringLiteral("Сохранить как"),
                                                    QDir(systemUtils->getLastDir()).filePath(info.fileName()),
                                                    filters.join(QStringLiteral(";;")), false);
    if (target.isEmpty() || QFileInfo(target).absoluteFilePath() == info.absoluteFilePath())
        return;
    // (The save dialog asked before an existing file is replaced.) Copied
    // through the checked writer: beside the target and renamed over it
    // once whole, so a copy the disk refuses leaves the old file as it was.
    QString reason;
    if (!FileWriter::copyFile(fileName, target, FileWriter::NoOption, &reason)) {
        systemUtils->showErrorMessage(QStringLiteral("Не удалось сохранить файл «%1».").arg(QDir::toNativeSeparators(target)),
                                      reason, QString(), QString(), 0, 3);
        return;
    }
    systemUtils->setLastFileName(target);
    ZV_LOG(Log::Messages) << "GuiHelper::File saved as" << target;
}

GuiHelper::GuiHelper(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<QWidget *>("QWidget*");
}

GuiHelper::~GuiHelper()
{
    qDeleteAll(comboBoxes);
    qDeleteAll(checkBoxLinks);
    qDeleteAll(lineEdits);
    qDeleteAll(dateTimeWidgets);
    qDeleteAll(frames);
    if (guiHelper == this)
        guiHelper = nullptr;
}

void GuiHelper::init(const QVariantMap &params)
{
    connectHelpersSignals(params);
    // A wait on the GUI thread refreshes the wait dialog, when there is one.
    zvdb::setWaitDialogProbe(&WaitDialog::waitDialogExists);
}

void GuiHelper::connectHelpersSignals(const QVariantMap &params)
{
    const bool connectSystemUtils = params.value(QStringLiteral("connectToSystemUtilsSignals"), true).toBool();
    if (connectSystemUtils && systemUtils) {
        struct Link
        {
            const char *signal;
            const char *slot;
            Qt::ConnectionType type;
        };
        // The out-values the emitter reads back are written inside the emit,
        // hence direct connections; the file dialogs keep the default type.
        static const Link links[] = {
            {SIGNAL(showErrorMessageInGui(QString,QString,QString,QString,int,int)),
             SLOT(showErrorMessage(QString,QString,QString,QString,int,int)), Qt::DirectConnection},
            {SIGNAL(showQuestionMessageInGui(QString,int*,QString,QString,QString,QStringList,int,int,bool)),
             SLOT(showQuestionMessage(QString,int*,QString,QString,QString,QStringList,int,int,bool)),
             Qt::DirectConnection},
            {SIGNAL(showHtmlMessageInGui(QString,QString,bool,int,int*)),
             SLOT(showHtmlMessage(QString,QString,bool,int,int*)), Qt::DirectConnection},
            {SIGNAL(showInputDialogInGui(QVariant*,QString,QString,QVariant)),
             SLOT(showInputDialog(QVariant*,QString,QString,QVariant)), Qt::DirectConnection},
            {SIGNAL(showWaitDialogInGui(int,bool,bool,QString*)), SLOT(showWaitDialog(int,bool,bool,QString*)),
             Qt::DirectConnection},
            {SIGNAL(showSplashDialogInGui()), SLOT(showSplashDialog()), Qt::DirectConnection},
            {SIGNAL(setupWaitDialogProgressInGui(QString,qlonglong)), SLOT(setupWaitDialogProgress(QString,qlonglong)),
             Qt::DirectConnection},
            {SIGNAL(setupWaitDialogDetailedProgressInGui(QString,qlonglong)),
             SLOT(setupWaitDialogDetailedProgress(QString,qlonglong)), Qt::DirectConnection},
            {SIGNAL(changeWaitDialogTextInGui(QString)), SLOT(changeWaitDialogText(QString)), Qt::DirectConnection},
            {SIGNAL(changeWaitDialogDetailedTextInGui(QString)), SLOT(changeWaitDialogDetailedText(QString)),
             Qt::DirectConnection},
            {SIGNAL(refreshWaitDialogInGui(qlonglong,bool*,bool)), SLOT(refreshWaitDialog(qlonglong,bool*,bool)),
             Qt::DirectConnection},
            {SIGNAL(refreshDetailedWaitDialogInGui(qlonglong,bool*,bool)),
             SLOT(refreshDetailedWaitDialog(qlonglong,bool*,bool)), Qt::DirectConnection},
            {SIGNAL(checkWaitDialogInGui(bool*)), SLOT(checkWaitDialog(bool*)), Qt::DirectConnection},
            {SIGNAL(stackUnderWaitDialogInGui(QWidget*)), SLOT(stackUnderWaitDialog(QWidget*)), Qt::DirectConnection},
            {SIGNAL(hideWaitDialogInGui(QString,bool)), SLOT(hideWaitDialog(QString,bool)), Qt::DirectConnection},
            {SIGNAL(restoreWaitDialogInGui()), SLOT(restoreWaitDialog()), Qt::DirectConnection},
            {SIGNAL(setWaitDialogModeInGui(QString,QVariant)), SLOT(setWaitDialogMode(QString,QVariant)),
             Qt::DirectConnection},
            {SIGNAL(getWaitDialogModeInGui(QString*)), SLOT(getWaitDialogMode(QString*)), Qt::DirectConnection},
            {SIGNAL(getWaitDialogPropertiesInGui(QVariant*)), SLOT(getWaitDialogProperties(QVariant*)),
             Qt::DirectConnection},
            {SIGNAL(interruptNextScriptInGui(QObject*)), SLOT(interruptNextScript(QObject*)), Qt::DirectConnection},
            {SIGNAL(getFileNameInGui(QString*,QString,QString,QString,bool,bool)),
             SLOT(getFileName(QString*,QString,QString,QString,bool,bool)), Qt::AutoConnection},
            {SIGNAL(getFileNamesInGui(QStringList*,QString,QString,QString)),
             SLOT(getFileNames(QStringList*,QString,QString,QString)), Qt::AutoConnection},
            {SIGNAL(viewFileInGui(QString,bool*,bool)), SLOT(viewFile(QString,bool*,bool)), Qt::AutoConnection},
        };
        for (const Link &link : links)
            connect(systemUtils, link.signal, this, link.slot, link.type);
    }
    if (scriptHelper) {
        connect(scriptHelper, SIGNAL(debuggerCreatedInGui(QScriptEngineDebugger*)), this,
                SLOT(debuggerCreated(QScriptEngineDebugger*)));
        connect(scriptHelper, SIGNAL(hideDebuggerInGui(QScriptEngineDebugger*)), this,
                SLOT(hideDebugger(QScriptEngineDebugger*)));
    }
}

QWidget *GuiHelper::setApplicationMainWidget(QWidget *widget)
{
    applicationMainWidget = widget;
    return widget;
}

// ---- message boxes --------------------------------------------------------------------------

namespace {

// With ZV_LOG_MESSAGE_BOXES naming a file, every message box the program
// opens is appended to it as one line: its type (1 information, 2 warning,
// 3 error, 4 question), title, text and informative text, separated by
// tabs (line breaks inside them written as spaces). The road tests read it
// to fail on any error box.
void logMessageBox(int messageType, const QString &title, const QString &text, const QString &informativeText)
{
    static const QString path = qEnvironmentVariable("ZV_LOG_MESSAGE_BOXES");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    const auto flat = [](QString value) {
        value.replace(QLatin1Char('\t'), QLatin1Char(' '));
        value.replace(QLatin1Char('\n'), QLatin1Char(' '));
        value.replace(QLatin1Char('\r'), QLatin1Char(' '));
        return value;
    };
    const QString line = QStringLiteral("%1\t%2\t%3\t%4\n")
                             .arg(messageType)
                             .arg(flat(title), flat(text), flat(informativeText));
    file.write(line.toUtf8());
}

} // namespace

QMessageBox *GuiHelper::prepareMessageBox(int messageType, const QString &title, const QString &text,
                                          const QString &informativeText)
{
    if (messageBox) {
        // A message raised from inside the open box's modal loop waits until
        // that box is closed; only one box exists at a time.
        while (messageBox->isVisible())
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        delete messageBox;
        messageBox = nullptr;
    }
    delete autoCloseTimer;
    autoCloseTimer = nullptr;

    messageBox = new QMessageBox();
    switch (messageType) {
    case 1: messageBox->setIcon(QMessageBox::Information); break;
    case 2: messageBox->setIcon(QMessageBox::Warning); break;
    case 3: messageBox->setIcon(QMessageBox::Critical); break;
    case 4: messageBox->setIcon(QMessageBox::Question); break;
    default: messageBox->setIcon(QMessageBox::NoIcon); break;
    }
    messageBox->setWindowTitle(title);
    messageBox->setText(text);
    // The informative text (a reason: a query, a value, a path) is plain
    // text, shown exactly: a line break is "\n", never markup.
    if (!informativeText.isEmpty()) {
        messageBox->setInformativeText(informativeText);
        if (auto *label = messageBox->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    return messageBox;
}

void GuiHelper::addDetailButtons(const QString &detailedText)
{
    messageBox->setProperty("simpleDetailedText", detailedText);
    QPushButton *details = messageBox->addButton(QStringLiteral("Показать подробности..."), QMessageBox::NoRole);
    QPushButton *copy = messageBox->addButton(QStringLiteral("Скопировать в буфер обмена"), QMessageBox::NoRole);
    // Without their own connections a click does not close the box.
    details->disconnect(SIGNAL(clicked(bool)));
    copy->disconnect(SIGNAL(clicked(bool)));
    connect(details, &QPushButton::clicked, this, &GuiHelper::msgBoxDetailedTextButton_clicked);
    connect(copy, &QPushButton::clicked, this, &GuiHelper::msgBoxCopyToBufferButton_clicked);
}

// Milliseconds on the monotonic clock (from a point of its own).
static qint64 monotonicMSecs()
{
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

void GuiHelper::startAutoClose(int autoCloseTime)
{
    autoCloseTimer = new QTimer();
    connect(autoCloseTimer, &QTimer::timeout, this, &GuiHelper::msgBoxAutoCloseTimer_timeout);
    // The wall clock read once, for the whole seconds the count follows;
    // the time since is counted on the monotonic clock, so a clock set
    // while the box is up neither presses its button at once nor keeps it
    // up for the step.
    messageBox->setProperty("showTime", QDateTime::currentDateTime());
    messageBox->setProperty("showMonotonic", monotonicMSecs());
    messageBox->setProperty("autoCloseTime", autoCloseTime + 1);
    messageBox->setProperty("okButtonText",
                            messageBox->defaultButton() ? messageBox->defaultButton()->text() : QString());
    autoCloseTimer->start(200);
}

void GuiHelper::runMessageBox()
{
    messageBox->setWindowModality(Qt::ApplicationModal);
    messageBox->setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    // New window flags hand the focus, and with it the default look and
    // the Return key, to the first button: the default button takes them
    // back.
    if (QPushButton *button = messageBox->defaultButton())
        messageBox->setDefaultButton(button);
    messageBox->exec();
    if (autoCloseTimer)
        autoCloseTimer->stop();
}

void GuiHelper::showErrorMessage(QString text, QString informativeText, QString detailedText, QString title,
                                 int autoCloseTime, int messageType)
{
    logMessageBox(messageType, title, text, informativeText);
    const bool hidden = WaitDialog::hideWaitDialog(QStringLiteral("*"), false);
    // A listener that hands the message back (its frame cannot show it just
    // now) gets the own box: emitted to it again, the message went round
    // until the stack ran out.
    if (!errorInTemplate && receivers(SIGNAL(showErrorMessageInTemplate(QString,QString,QString,QString,int,int))) > 0) {
        const QScopedValueRollback<bool> inTemplate(errorInTemplate, true);
        emit showErrorMessageInTemplate(text, informativeText, detailedText, title, autoCloseTime, messageType);
    } else {
        if (title.isEmpty())
            title = messageType == 3 ? QStringLiteral("Ошибка") : QStringLiteral("Внимание");
        prepareMessageBox(messageType, title, text, informativeText);
        QPushButton *ok = messageBox->addButton(QStringLiteral("ОК"), QMessageBox::YesRole);
        messageBox->setDefaultButton(ok);
        messageBox->setEscapeButton(ok);
        if (!detailedText.isEmpty())
            addDetailButtons(detailedText);
        if (autoCloseTime > 0)
            startAutoClose(autoCloseTime);
        runMessageBox();
    }
    if (hidden)
        WaitDialog::restoreWaitDialog();
}

void GuiHelper::showQuestionMessage(QString text, int *result, QString informativeText, QString detailedText,
                                    QString title, QStringList buttonTexts, int autoCloseTime, int messageType,
                                    bool oldButtonIndex)
{
    logMessageBox(messageType, title, text, informativeText);
    const bool hidden = WaitDialog::hideWaitDialog(QStringLiteral("*"), false);
    // A listener that asks back gets the own box (see showErrorMessage).
    if (!questionInTemplate
        && receivers(SIGNAL(showQuestionMessageInTemplate(QString,int*,QString,QString,QString,QStringList,int,int)))
               > 0) {
        const QScopedValueRollback<bool> inTemplate(questionInTemplate, true);
        emit showQuestionMessageInTemplate(text, result, informativeText, detailedText, title, buttonTexts,
                                           autoCloseTime, messageType);
    } else {
        if (title.isEmpty())
            title = QStringLiteral("Внимание");
        prepareMessageBox(messageType, title, text, informativeText);
        QList<QAbstractButton *> buttons;
        QPushButton *yes = nullptr;
        if (buttonTexts.isEmpty()) {
            yes = messageBox->addButton(QStringLiteral("Да"), QMessageBox::YesRole);
            QPushButton *no = messageBox->addButton(QStringLiteral("Нет"), QMessageBox::YesRole);
            messageBox->setDefaultButton(yes);
            messageBox->setEscapeButton(no);
        } else {
            for (const QString &entry : buttonTexts) {
                const QString buttonText = entry.section(QLatin1Char('#'), 0, 0);
                const QString tag = entry.contains(QLatin1Char('#')) ? entry.section(QLatin1Char('#'), 1) : QString();
                QPushButton *button = messageBox->addButton(buttonText, QMessageBox::YesRole);
                buttons << button;
                if (tag == QLatin1String("default"))
                    messageBox->setDefaultButton(button);
                else if (tag == QLatin1String("escape"))
                    messageBox->setEscapeButton(button);
            }
        }
        if (!detailedText.isEmpty())
            addDetailButtons(detailedText);
        if (autoCloseTime > 0 && messageBox->defaultButton())
            startAutoClose(autoCloseTime);
        // The answer is also taken when it is given: a message raised while
        // this box is open replaces (deletes) it before this call returns,
        // and the box can then no longer be asked which button was clicked.
        bool clickedYes = false;
        int position = -1;
        bool answered = false;
        const auto take = [&](QAbstractButton *button) {
            answered = true;
            clickedYes = yes && button == yes;
            position = buttons.indexOf(button);
        };
        QPointer<QMessageBox> box = messageBox;
        const QMetaObject::Connection clicked =
            connect(messageBox, &QMessageBox::buttonClicked, messageBox, [take](QAbstractButton *button) { take(button); });
        // The title bar's close button clicks no button; it answers as the
        // escape button.
        const QMetaObject::Connection closed = connect(messageBox, &QDialog::rejected, messageBox, [&, take]() {
            if (!answered && box)
                take(box->escapeButton());
        });
        runMessageBox();
        if (box) {
            disconnect(clicked);
            disconnect(closed);
            take(box->clickedButton());
        }
        if (result) {
            if (buttonTexts.isEmpty()) {
                *result = clickedYes ? 1 : 0;
            } else {
                if (!detailedText.isEmpty() && oldButtonIndex)
                    position -= 1;
                *result = position;
            }
        }
    }
    if (hidden)
        WaitDialog::restoreWaitDialog();
}

void GuiHelper::msgBoxAutoCloseTimer_timeout()
{
    if (!messageBox || !autoCloseTimer)
        return;
    QPushButton *button = messageBox->defaultButton();
    if (!button)
        return;
    // "autoCloseTime" holds N + 1.
    const int seconds = messageBox->property("autoCloseTime").toInt();
    const QDateTime deadline = messageBox->property("showTime").toDateTime().addSecs(seconds);
    // Whole seconds of both clock readings (their milliseconds dropped):
    // the box closes between N and N + 1 seconds after it was prepared, not
    // as soon as less than a second is left. Until the first whole second
    // has passed that reading is N + 1; the box shows N from the start (its
    // first number stays up a little longer than the others).
    const qint64 since = monotonicMSecs() - messageBox->property("showMonotonic").toLongLong();
    const QDateTime now = messageBox->property("showTime").toDateTime().addMSecs(since);
    const qint64 remaining = deadline.toSecsSinceEpoch() - now.toSecsSinceEpoch();
    if (remaining > 0)
        button->setText(QStringLiteral("%1 (%2)")
                            .arg(messageBox->property("okButtonText").toString())
                            .arg(qMin<qint64>(remaining, qMax(1, seconds - 1))));
    else
        button->click();
}

void GuiHelper::msgBoxDetailedTextButton_clicked()
{
    if (!messageBox)
        return;
    if (autoCloseTimer && autoCloseTimer->isActive()) {
        if (QPushButton *button = messageBox->defaultButton())
            button->setText(messageBox->property("okButtonText").toString());
        autoCloseTimer->stop();
    }
    // The details are plain text (a query with its "<>", a driver's text),
    // shown exactly as written, line breaks and spaces kept.
    if (systemUtils)
        systemUtils->showHtmlMessage(plainTextAsHtml(messageBox->property("simpleDetailedText").toString()),
                                     QStringLiteral("Подробности"), false, false, 14);
}

void GuiHelper::msgBoxCopyToBufferButton_clicked()
{
    if (messageBox)
        QApplication::clipboard()->setText(messageBox->property("simpleDetailedText").toString(),
                                           QClipboard::Clipboard);
}

void GuiHelper::showHtmlMessage(QString html, QString title, bool showExecButton, int fontSize, int *result)
{
    auto *dialog = new HtmlEditDialog(nullptr);
    dialog->setHtml(html, fontSize);
    dialog->setTitle(title);
    dialog->setExecButtonVisible(showExecButton);
    dialog->exec();
    if (result)
        *result = dialog->isExecButtonClicked() ? 1 : 0;
    delete dialog;
}

void GuiHelper::showInputDialog(QVariant *dialogResult, QString title, QString fieldLabel, QVariant fieldValue)
{
    auto *dialog = new QInputDialog(nullptr);
    dialog->setWindowTitle(title);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setLabelText(fieldLabel);
    dialog->setTextValue(fieldValue.toString());
    dialog->setTextEchoMode(QLineEdit::Normal);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (dialogResult)
        *dialogResult = QVariant(accepted ? dialog->textValue() : QStringLiteral(""));
    delete dialog;
}

DBSerial GuiHelper::showSelectDialog(DataHelper::TaskPurpose dataPurpose, DBSerial itemId,
                                     QString additionalSelection, bool modal, QWidget *parent)
{
    Q_UNUSED(modal)
    Q_UNUSED(parent)
    if (systemUtils) {
        const QString details = QStringList{QStringLiteral("Параметры вызова:"),
                                            QStringLiteral("назначение: %1").arg(dataPurpose),
                                            QStringLiteral("дополнительный отбор: %2").arg(additionalSelection)}
                                    .join(QLatin1Char('\n'));
        systemUtils->showWarningMessage(QStringLiteral("Операция не может быть выполнена, вызван устаревший метод"),
                                        QString(), details, QString(), 0);
    }
    return itemId;
}

// ---- wait dialog, splash and debugger -------------------------------------------------------

void GuiHelper::showWaitDialog(int delay, bool canCancel, bool exclusive, QString *waitDialogId)
{
    const bool existed = WaitDialog::waitDialogExists();
    const QString id = WaitDialog::createWaitDialog(nullptr, exclusive, QString());
    if (waitDialogId)
        *waitDialogId = id;
    if (!existed)
        WaitDialog::showWaitDialog(delay, canCancel);
}

void GuiHelper::showSplashDialog()
{
    if (WaitDialog::waitDialogExists())
        return;
    const QString picture = systemUtils ? systemUtils->getGifImage(QStringLiteral("splash")) : QString();
    WaitDialog::createWaitDialog(nullptr, false, picture);
    WaitDialog::showSplashDialog(QStringLiteral("Загрузка приложения..."));
}

void GuiHelper::setupWaitDialogProgress(QString progressStr, qlonglong total)
{
    WaitDialog::setupWaitDialogProgress(progressStr, total);
}

void GuiHelper::setupWaitDialogDetailedProgress(QString progressStr, qlonglong total)
{
    WaitDialog::setupWaitDialogDetailedProgress(progressStr, total);
}

void GuiHelper::changeWaitDialogText(QString progressStr)
{
    WaitDialog::changeWaitDialogText(progressStr);
}

void GuiHelper::changeWaitDialogDetailedText(QString progressStr)
{
    WaitDialog::changeWaitDialogDetailedText(progressStr);
}

void GuiHelper::refreshWaitDialog(qlonglong current, bool *isRunning, bool needProcessEvents)
{
    const bool running = WaitDialog::refreshWaitDialog(current, needProcessEvents);
    if (isRunning)
        *isRunning = running;
}

void GuiHelper::refreshDetailedWaitDialog(qlonglong current, bool *isRunning, bool needProcessEvents)
{
    const bool running = WaitDialog::refreshDetailedWaitDialog(current, needProcessEvents);
    if (isRunning)
        *isRunning = running;
}

void GuiHelper::checkWaitDialog(bool *isRunning)
{
    if (isRunning)
        *isRunning = WaitDialog::checkWaitDialog();
}

void GuiHelper::stackUnderWaitDialog(QWidget *widget)
{
    WaitDialog::stackUnderWaitDialog(widget);
}

bool GuiHelper::hideWaitDialog(QString waitDialogId, bool autoDelete)
{
    return WaitDialog::hideWaitDialog(waitDialogId, autoDelete);
}

void GuiHelper::restoreWaitDialog()
{
    WaitDialog::restoreWaitDialog();
}

void GuiHelper::setWaitDialogMode(QString waitDialogMode, QVariant waitDialogProperties)
{
    WaitDialog::setWaitDialogMode(waitDialogMode, waitDialogProperties);
}

void GuiHelper::getWaitDialogMode(QString *waitDialogMode)
{
    if (waitDialogMode)
        *waitDialogMode = WaitDialog::getWaitDialogMode();
}

void GuiHelper::getWaitDialogProperties(QVariant *waitDialogProperties)
{
    if (waitDialogProperties)
        *waitDialogProperties = WaitDialog::getWaitDialogProperties();
}

void GuiHelper::interruptNextScript(QObject *scriptDebuggerObject)
{
    if (auto *debugger = qobject_cast<QScriptEngineDebugger *>(scriptDebuggerObject))
        if (QAction *action = debugger->action(QScriptEngineDebugger::InterruptAction))
            action->trigger();
}

void GuiHelper::debuggerCreated(QScriptEngineDebugger *scriptDebugger)
{
    if (scriptDebugger && scriptDebugger->standardWindow())
        scriptDebugger->standardWindow()->setWindowModality(Qt::ApplicationModal);
}

void GuiHelper::hideDebugger(QScriptEngineDebugger *scriptDebugger)
{
    if (scriptDebugger && scriptDebugger->standardWindow())
        scriptDebugger->standardWindow()->hide();
}

// ---- file dialogs and opening files ---------------------------------------------------------

namespace {

// The window a file dialog belongs to (it stays above it, modal to it): the
// window that has the user now, else the program's main window.
QWidget *fileDialogParent(QWidget *mainWidget)
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return mainWidget ? mainWidget->window() : nullptr;
}

// The extension of a filter's one pattern ("Лист Excel (*.xlsx)": "xlsx"):
// a name typed without one gets it. None for "*.*" or several patterns.
QString filterSuffix(const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([A-Za-z0-9_]+)\\)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

QString GuiHelper::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(filterSuffix(filter.section(QStringLiteral(";;"), 0, 0)));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &chosen) { dialog.setDefaultSuffix(filterSuffix(chosen)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    QString chosen = dialog.selectedFiles().first();
    // (The dialog adds its suffix only to a bare name: a typed path gets it
    // here, with the question the dialog would have asked.)
    const QString suffix = filterSuffix(dialog.selectedNameFilter());
    if (!suffix.isEmpty() && QFileInfo(chosen).suffix().isEmpty()) {
        chosen += QLatin1Char('.') + suffix;
        if (QFileInfo::exists(chosen)
            && QMessageBox::question(parent, caption,
                                     QStringLiteral("Файл %1 уже существует. Заменить его?").arg(chosen))
                   != QMessageBox::Yes)
            return QString();
    }
    return chosen;
}

void GuiHelper::getFileName(QString *fileName, QString caption, QString dir, QString filter, bool isForOpen,
                            bool isDir)
{
    const bool hidden = WaitDialog::hideWaitDialog(QStringLiteral("*"), false);
    QWidget *parent = fileDialogParent(applicationMainWidget);
    QString result;
    if (isDir)
        result = QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
    else if (isForOpen)
        result = QFileDialog::getOpenFileName(parent, caption, dir, filter);
    else
        result = saveFileName(parent, caption, dir, filter);
    if (fileName)
        *fileName = result;
    if (hidden)
        WaitDialog::restoreWaitDialog();
}

void GuiHelper::getFileNames(QStringList *fileNames, QString caption, QString dir, QString filter)
{
    const bool hidden = WaitDialog::hideWaitDialog(QStringLiteral("*"), false);
    const QStringList result = QFileDialog::getOpenFileNames(fileDialogParent(applicationMainWidget), caption, dir, filter);
    if (fileNames)
        *fileNames = result;
    if (hidden)
        WaitDialog::restoreWaitDialog();
}

QString GuiHelper::fileOpenFailureReason(int exitCode, const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    const QString kind = suffix.isEmpty() ? QStringLiteral("этого типа") : QStringLiteral("типа .%1").arg(suffix);
    switch (exitCode) {
    case 1:
        return QStringLiteral("файл не найден");
    case 2:
        return QStringLiteral("не установлена программа xdg-open (пакет xdg-utils), которая открывает файлы");
    case 3:
        return QStringLiteral("программа, открывающая файлы %1, завершилась с ошибкой").arg(kind);
    case 4:
        return QStringLiteral("не настроена программа для открытия файлов %1").arg(kind);
    default:
        return QStringLiteral("программа открытия файлов не запустилась или завершилась аварийно");
    }
}

bool zvgui::showFileInFolder(const QString &fileName)
{
    return showFileInFileManager(fileName);
}

void GuiHelper::viewFile(QString fileName, bool *result, bool showQuestion)
{
    if (!showQuestion) {
        const bool web = fileName.startsWith(QLatin1String("http"));
        const QUrl url = web ? QUrl(fileName) : QUrl::fromLocalFile(fileName);
        ZV_LOG(Log::Messages) << "GuiHelper::Show file" << url;
        const QString opener = web ? QString() : fileOpenerProgram();
        const bool opened = opener.isEmpty() ? QDesktopServices::openUrl(url)
                                             : openWithShellReveal(opener, QDir::fromNativeSeparators(fileName));
        if (result)
            *result = opened;
        return;
    }
    const int answer = systemUtils ? systemUtils->showQuestionMessage(
                                         QStringLiteral("Выберете дейстивие над файлом"), QString(), QString(),
                                         QString(),
                                         {QStringLiteral("Показать файл"), QStringLiteral("Открыть файл#default"),
                                          QStringLiteral("Продолжить#escape")},
                                         0, 4)
                                   : 2;
    if (answer == 2) {
        if (result)
            *result = true;
    } else if (answer == 0) {
        if (result)
            *result = true;
        if (!showFileInFileManager(fileName))
            showErrorMessage(QStringLiteral("Не удалось открыть расположения файла %1").arg(fileName), QString(),
                             QString(), QString(), 0, 1);
    } else {
        viewFile(QDir::toNativeSeparators(fileName), result, false);
    }
}
