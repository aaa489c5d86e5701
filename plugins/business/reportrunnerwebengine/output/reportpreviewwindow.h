#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QPrinter;
class QPrintPreviewDialog;
class QPrintPreviewWidget;
class QToolBar;
class QToolButton;
class ReportPrintJob;
class ReportPrintLayout;

// The print preview of a report executor run: the toolkit's preview dialog
// on the job's printer, its tool bar rearranged with the program's icons and
// four buttons of its own (refresh, width compression, column carry, PDF
// export). Every regeneration of its pages is one drawing pass of the job
// over the run's reports. The dialog keeps one object; each exec() makes a
// new window whose toggles start unchecked.
class ReportPreviewWindow : public QObject
{
    Q_OBJECT

public:
    explicit ReportPreviewWindow(QObject *parent = nullptr);
    ~ReportPreviewWindow() override;

    // The job and the reports of the run; the states of the toggles are
    // written into the job (widthCompression, columnCarry).
    void setRun(ReportPrintJob *job, const QList<ReportPrintLayout *> &reports);

    // Makes the window (not shown yet): window flags, tool bar, title
    // "Предварительный просмотр печати", geometry 100, 100, 1000 x 700.
    QPrintPreviewDialog *create();
    // create() and runs the window modally; true when it has closed.
    bool execPreviewPrintReport();

    QPrintPreviewDialog *previewDialog() const;
    QPrintPreviewWidget *previewWidget() const;
    QToolButton *widthCompressionToggle() const;
    QToolButton *columnCarryToggle() const;

    // Rearranges a preview tool bar (public for the tests): new icons, the
    // program's buttons, the standard actions in the program's order.
    void rearrangeToolBar(QToolBar *toolBar);

signals:
    // The "Экспорт в Pdf" button: the dialog runs its PDF export (file
    // dialog, checks, open-file question) from inside the preview.
    void pdfExportRequested();

public slots:
    void printPreview(QPrinter *printer);
    void updatePreview();
    void widthCompressionButtonButtonClicked();
    void isRedefineBreakdownButtonClicked();
    void printPdfButton();

private:
    QToolButton *makeButton(QToolBar *toolBar, const QString &objectName, const QString &text,
                            const QString &toolTip, const QString &icon, bool checkable, int fallbackIcon);

    ReportPrintJob *job = nullptr;
    QList<ReportPrintLayout *> reports;
    QPointer<QPrintPreviewDialog> dialog;
    QPointer<QPrintPreviewWidget> widget;
    QPointer<QToolButton> widthToggle;
    QPointer<QToolButton> carryToggle;
};
