// The print preview window of a report run: its rearranged tool bar, the
// program's four buttons, width compression and column carry redrawing the
// pages, the PDF button, fresh toggles in a new window, a tool bar missing
// the standard entries, and a PNG of the window drawn offscreen.

#include "reportfixtures.h"
#include "reportpreviewwindow.h"
#include "reportprintjob.h"
#include "reportprintlayout.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace reportfixture;

namespace {

// What stands in the tool bar, left to right: the program's buttons by
// object name, actions by their text, "|" for separators, "field" for the
// embedded widgets of the toolkit.
QStringList toolBarOrder(QToolBar *toolBar)
{
    QStringList order;
    for (QAction *action : toolBar->actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            order << "|";
            continue;
        }
        QWidget *w = toolBar->widgetForAction(action);
        if (auto *button = qobject_cast<QToolButton *>(w); button && button->defaultAction() == nullptr
                                                           && !button->objectName().isEmpty()
                                                           && button->objectName() != "qt_toolbar_ext_button") {
            order << button->objectName();
            continue;
        }
        if (!action->text().isEmpty())
            order << action->text().remove('&');
        else
            order << (qobject_cast<QToolButton *>(w) ? "button" : "field");
    }
    return order;
}

} // namespace

class TstReportPreview : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    ReportPrintJob job;
    ReportPrintLayout layout;

private slots:
    void initTestCase()
    {
        tmp.setAutoRemove(!qEnvironmentVariableIsSet("ZV_TEST_KEEP_FILES"));
        // 40 rows of ten 40 mm columns: 6 pages, 1 with width compression.
        const QList<QVariantList> rows = printTable(40, 10, 40, 8, [](int r, int c) {
            return QStringLiteral("Ячейка %1-%2").arg(r + 1).arg(c + 1);
        });
        QVERIFY(writePrintWorkFile(tmp.filePath("wide.tmp"), rows));
        layout.reportName = "Широкий";
        layout.printPreviewInit(QVariantMap(), rows.size());
        layout.setWorkFilePath(tmp.filePath("wide.tmp"));
        for (const QVariantList &row : rows)
            for (const QVariant &cell : row)
                layout.recalculateCompressionWidthByCell(cell.toMap());
        layout.setJob(&job);
        layout.refreshPageSize(true);
    }

    void window()
    {
        ReportPreviewWindow preview;
        preview.setRun(&job, {&layout});
        QPrintPreviewDialog *dialog = preview.create();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("Предварительный просмотр печати"));
        QCOMPARE(dialog->geometry(), QRect(100, 100, 1000, 700));
        QVERIFY(preview.previewWidget());
        QToolBar *toolBar = dialog->findChild<QToolBar *>();
        QVERIFY(toolBar);
        QCOMPARE(toolBar->iconSize(), QSize(26, 26));

        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_COMPARE(preview.previewWidget()->pageCount(), 6);

        // The toolkit's own captions (no translation is loaded here).
        const QStringList order = toolBarOrder(toolBar);
        const QStringList expected{"Print", "updatePreviewButton", "|", "printPrinterWidthCompressionButton",
                                   "isRedefineBreakdownButton", "Portrait", "Landscape", "Page setup",
                                   "printPdfButton", "|", "First page", "Previous page", "field", "Next page",
                                   "Last page", "|", "Show single page", "Fit width", "Show facing pages",
                                   "Show overview of all pages", "field", "field", "Zoom out", "Zoom in"};
        QCOMPARE(order, expected);

        // Width compression: one page; the tooltip tells how to go back.
        QToolButton *width = preview.widthCompressionToggle();
        QVERIFY(width && width->isCheckable() && !width->isChecked());
        width->click();
        QVERIFY(job.widthCompression);
        QCOMPARE(width->toolTip(), QString("Установить оригинальный маштаб"));
        QCOMPARE(preview.previewWidget()->pageCount(), 1);
        if (qEnvironmentVariableIsSet("ZV_TEST_KEEP_FILES"))
            dialog->grab().save(tmp.filePath("preview-compressed.png"));
        width->click();
        QCOMPARE(width->toolTip(), QString("Маштабирование по ширине"));
        QCOMPARE(preview.previewWidget()->pageCount(), 6);

        QToolButton *carry = preview.columnCarryToggle();
        carry->click();
        QVERIFY(job.columnCarry);
        QCOMPARE(carry->toolTip(), QString("Отключить режим переноса колонок"));
        QCOMPARE(preview.previewWidget()->pageCount(), 6);

        QSignalSpy pdf(&preview, &ReportPreviewWindow::pdfExportRequested);
        toolBar->findChild<QToolButton *>("printPdfButton")->click();
        QCOMPARE(pdf.count(), 1);

        const QImage shot = dialog->grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(tmp.filePath("preview.png")));
        qInfo("preview window: %s", qPrintable(tmp.filePath("preview.png")));
        dialog->close();

        // A new window: both toggles unchecked again, and so the passes.
        QPrintPreviewDialog *again = preview.create();
        QVERIFY(again && again != dialog);
        QVERIFY(!preview.widthCompressionToggle()->isChecked());
        QVERIFY(!job.widthCompression && !job.columnCarry);
    }

    void toolBarWithoutStandardEntries()
    {
        // Only two of the standard actions and no unnamed entries: the
        // buttons are made, nothing is removed, nothing breaks.
        ReportPreviewWindow preview;
        preview.setRun(&job, {&layout});
        QToolBar bar;
        bar.addAction("Печать");
        bar.addAction("По ширине");
        preview.rearrangeToolBar(&bar);
        QVERIFY(preview.widthCompressionToggle());
        QCOMPARE(toolBarOrder(&bar), QStringList({"Печать", "updatePreviewButton", "printPrinterWidthCompressionButton",
                                                  "isRedefineBreakdownButton", "printPdfButton", "По ширине"}));
        QToolBar noAnchor;
        noAnchor.addAction("Печать");
        preview.rearrangeToolBar(&noAnchor);
        QCOMPARE(toolBarOrder(&noAnchor).first(), QString("Печать"));
    }
};

QTEST_MAIN(TstReportPreview)
#include "tst_reportpreview.moc"
