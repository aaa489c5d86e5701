#pragma once

// For a caller that links Qt's print support: a printer whose output is a
// PDF file (the print dialog's "Print to File", a PDF export) drawn through
// a file beside that file, read back whole and only then renamed over it.
// Qt's PDF printer tells nothing of bytes the system refused: drawn as it
// is, a full disk left a cut PDF under the name, told as printed.

#include "filewriter.h"
#include "pdfoutput.h"

#include <QPaintEngine>
#include <QPrinter>

namespace pdfoutput {

// Whether printer prints into a PDF file now (not into a preview's pages).
inline bool printsToFile(QPrinter *printer)
{
    if (!printer || printer->outputFormat() != QPrinter::PdfFormat || printer->outputFileName().isEmpty())
        return false;
    const QPaintEngine *engine = printer->paintEngine();
    return !engine || engine->type() == QPaintEngine::Pdf;
}

// Runs draw (which begins and ends its painter on printer, answering
// whether it drew) with the printer's file set beside the file it names,
// checks the PDF is whole and puts it under the name. False, with
// "Не удалось записать файл «<name>»: <reason>" in *error, when the file
// cannot be made, nothing was drawn or the PDF is cut; nothing is then
// left under the name and a file there stays as it was. The printer's file
// name is the caller's again afterwards.
template<typename Draw>
bool printChecked(QPrinter *printer, Draw draw, QString *error)
{
    const QString target = printer->outputFileName();
    FileBeside beside(target);
    if (!beside.reserve()) {
        if (error)
            *error = beside.errorString();
        return false;
    }
    printer->setOutputFileName(beside.path());
    const bool drawn = draw();
    const bool failed = printer->printerState() == QPrinter::Error;
    printer->setOutputFileName(target);
    QString reason;
    if (!drawn || failed) {
        reason = QStringLiteral("страницы не напечатаны");
    } else if (!isWhole(beside.path())) {
        reason = beside.path() != target ? refusedReason(beside.path()) : QString();
        if (reason.isEmpty())
            reason = QStringLiteral("файл записан не полностью");
    }
    if (!reason.isEmpty())
        beside.fail(reason);
    if (beside.finish())
        return true;
    if (error)
        *error = beside.errorString();
    return false;
}

} // namespace pdfoutput
