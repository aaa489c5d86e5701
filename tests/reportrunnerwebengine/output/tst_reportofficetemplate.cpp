// Office templates filled as zip + XML: docx, odt and xlsx templates with
// "#Запрос.Поле" placeholders, filled with the first row of each query and
// converted to PDF by LibreOffice with the values in place; values with
// "&<" keep the files valid; longest field names first; the export's
// failures shown with their texts.

#include "reportfixtures.h"
#include "reportofficetemplate.h"

#include "systemutils.h"
#include "unzip.h"
#include "zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace reportfixture;

namespace {

// Makes template.docx (python-docx), template.xlsx (openpyxl) and
// template.odt (a minimal OpenDocument text: mimetype first, stored).
const char makeTemplates[] = R"PY(
import sys, zipfile
import docx, openpyxl
out = sys.argv[1]
lines = ["Склад: #Остатки.Склад", "Сумма: #Остатки.Сумма, с НДС: #Остатки.СуммаНДС",
         "Код: #Итоги.Код", "Нет данных: #Пусто.Поле"]
d = docx.Document()
for line in lines:
    d.add_paragraph(line)
d.save(out + "/template.docx")
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Отчет"
for i, line in enumerate(lines):
    ws.cell(row=i + 1, column=1, value=line)
wb.save(out + "/template.xlsx")
content = ('<?xml version="1.0" encoding="UTF-8"?>'
  '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
  'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">'
  '<office:body><office:text>' + "".join("<text:p>%s</text:p>" % l for l in lines) +
  '</office:text></office:body></office:document-content>')
manifest = ('<?xml version="1.0" encoding="UTF-8"?>'
  '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
  '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>'
  '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
  '</manifest:manifest>')
with zipfile.ZipFile(out + "/template.odt", "w") as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text", zipfile.ZIP_STORED)
    z.writestr("META-INF/manifest.xml", manifest, zipfile.ZIP_DEFLATED)
    z.writestr("content.xml", content, zipfile.ZIP_DEFLATED)
)PY";

// Query name, then field name, then the value of the first row. "Пусто" has no entry, so its
// placeholder has to survive filling. The values contain &, <, > and an apostrophe, and "Сумма" is
// the beginning of "СуммаНДС", which makes the order of replacement matter.
const QMap<QString, QVariantMap> rows{
    {"Остатки", {{"Склад", "Склад №1 & <Главный>"}, {"Сумма", 100}, {"СуммаНДС", 120}}},
    {"Итоги", {{"Код", "O'Brien"}}}};

} // namespace

// The templates are made once in initTestCase() and only read afterwards; each test writes its
// results under names of its own in the same folder.
class TstReportOfficeTemplate : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    // Shown errors as title|text|detail, so a test can check all three in one comparison or by
    // their beginning.
    QStringList errors;

private slots:
    void initTestCase()
    {
        // Only the presence of the variable counts; even an empty value keeps the files.
        tmp.setAutoRemove(!qEnvironmentVariableIsSet("ZV_TEST_KEEP_FILES"));
        qInfo("files in %s", qPrintable(tmp.path()));
        new SystemUtils(this);
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
                [this](QString text, QString, QString detail, QString title) {
                    errors << title + '|' + text + '|' + detail;
                });
        const QString script = tmp.filePath("make_templates.py");
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(makeTemplates);
        // Closing flushes the script to disk before python reads it.
        f.close();
        // The folder is passed as the script's argument. The check is for null, not for empty: the
        // script prints nothing, so a successful run gives an empty string, while a failed one
        // gives a null string.
        QVERIFY(!run(python(), {script, tmp.path()}).isNull());
        // The workbook saved again by LibreOffice keeps its texts as shared
        // strings, as office programs do (openpyxl writes inline strings).
        const QString resaved = sofficeConvert(tmp.filePath("template.xlsx"), "xlsx:Calc MS Excel 2007 XML",
                                               tmp.filePath("resaved"));
        QVERIFY(!resaved.isEmpty());
        // The resaved workbook was written to a folder of its own because it has the same file
        // name as its source. The copy gets a new name beside the original, so documents() can run
        // both storage forms.
        QVERIFY(QFile::copy(resaved, tmp.filePath("shared-strings.xlsx")));
        QVector<QPair<QString, QByteArray>> parts;
        QVERIFY(UnZip::readFiles(tmp.filePath("shared-strings.xlsx"), &parts));
        // Confirms that the placeholders really are in the shared strings part. Otherwise the
        // "shared strings" row of documents() would test some other form without anyone noticing.
        bool shared = false;
        for (const auto &p : parts)
            shared = shared || (p.first == "xl/sharedStrings.xml" && p.second.contains("#Итоги.Код"));
        QVERIFY(shared);
    }
    void init() { errors.clear(); }

    void kinds()
    {
        QCOMPARE(ReportOfficeTemplate::kindForFileName("Отчет.xlsx"), ReportOfficeTemplate::Xlsx);
        // The suffix without regard to case: a spreadsheet stays one.
        QCOMPARE(ReportOfficeTemplate::kindForFileName("REPORT.XLSX"), ReportOfficeTemplate::Xlsx);
        QCOMPARE(ReportOfficeTemplate::kindForFileName("a.Odt"), ReportOfficeTemplate::Odt);
        // The old binary suffix .doc is treated as a text document as well.
        QCOMPARE(ReportOfficeTemplate::kindForFileName("a.doc"), ReportOfficeTemplate::Docx);
        QCOMPARE(ReportOfficeTemplate::contentPart(ReportOfficeTemplate::Xlsx), QString("xl/sharedStrings.xml"));
        // Text beside the main part: the sheets of a workbook (inline
        // strings), headers and footers.
        QVERIFY(ReportOfficeTemplate::isFilledPart(ReportOfficeTemplate::Xlsx, "xl/worksheets/sheet2.xml"));
        QVERIFY(ReportOfficeTemplate::isFilledPart(ReportOfficeTemplate::Docx, "word/header1.xml"));
        // In OpenDocument, styles.xml holds the master pages with their headers and footers, so it
        // can contain placeholders; the parts named styles.xml in docx and xlsx hold formatting
        // only and are left alone below.
        QVERIFY(ReportOfficeTemplate::isFilledPart(ReportOfficeTemplate::Odt, "styles.xml"));
        QVERIFY(!ReportOfficeTemplate::isFilledPart(ReportOfficeTemplate::Docx, "word/styles.xml"));
        QVERIFY(!ReportOfficeTemplate::isFilledPart(ReportOfficeTemplate::Xlsx, "xl/styles.xml"));
        QCOMPARE(ReportOfficeTemplate::saveFilter(ReportOfficeTemplate::Odt),
                 QString("Документ OpenOffice (*.odt);;Все файлы (*.*)"));
    }

    void fillText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("filled");
        // Only the inserted value is escaped: & becomes &amp;, < becomes &lt; and > becomes &gt;,
        // while the tags around the placeholder stay as they are.
        QTest::newRow("plain") << "<t>#Остатки.Склад</t>" << "<t>Склад №1 &amp; &lt;Главный&gt;</t>";
        // With the shorter name replaced first, the second placeholder would turn into "100НДС"
        // instead of 120.
        QTest::newRow("longest field first") << "#Остатки.Сумма/#Остатки.СуммаНДС" << "100/120";
        // Covers both misses: a query without a row, and a known query without that field. Neither
        // is blanked out.
        QTest::newRow("other query stays") << "#Пусто.Поле #Итоги.Нет" << "#Пусто.Поле #Итоги.Нет";
        // A placeholder is found only as unbroken text; one with a tag inside it is not put
        // together.
        QTest::newRow("split by markup stays") << "#Итоги.<b/>Код" << "#Итоги.<b/>Код";
        // The apostrophe is inserted unescaped, which is valid in XML text.
        QTest::newRow("every occurrence") << "#Итоги.Код,#Итоги.Код" << "O'Brien,O'Brien";
    }
    void fillText()
    {
        QFETCH(QString, text);
        QFETCH(QString, filled);
        QCOMPARE(ReportOfficeTemplate::fillText(text, rows), filled);
    }

    // The two xlsx rows differ in where the cell texts are stored: in the sheet itself or in the
    // shared strings part.
    void documents_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("docx") << "template.docx";
        QTest::newRow("odt") << "template.odt";
        QTest::newRow("xlsx, inline strings") << "template.xlsx";
        QTest::newRow("xlsx, shared strings") << "shared-strings.xlsx";
    }
    void documents()
    {
        QFETCH(QString, name);
        const QString source = tmp.filePath(name);
        const QString target = tmp.filePath("filled-" + name);
        QString error, detail;
        // The kind comes from the file name, as in kinds(), and error and detail go into the
        // failure message.
        QVERIFY2(ReportOfficeTemplate::fill(source, ReportOfficeTemplate::kindForFileName(name), rows, target, &error,
                                            &detail),
                 qPrintable(error + ' ' + detail));
        QVERIFY(UnZip::isZipValid(target));
        // One output folder per suffix, because template.docx, template.odt and template.xlsx
        // would all become filled-template.pdf. The two xlsx files share a folder but have
        // different base names.
        const QString pdf = sofficeConvert(target, "pdf", tmp.filePath("pdf-" + QFileInfo(name).suffix()));
        QVERIFY2(!pdf.isEmpty(), "LibreOffice did not convert the filled document");
        const QString text = pdfText(pdf);
        // The PDF shows the plain characters again, so the value was escaped exactly once:
        // unescaped it would break the XML, escaped twice it would show "&amp;".
        QVERIFY2(text.contains("Склад №1 & <Главный>"), qPrintable(text));
        QVERIFY(text.contains("Сумма: 100, с НДС: 120"));
        QVERIFY(text.contains("Код: O'Brien"));
        // The placeholder of a query without data stays visible in the finished document.
        QVERIFY(text.contains("#Пусто.Поле"));
        if (name.endsWith(".odt")) {
            // The OpenDocument signature stays the first entry.
            QVector<QPair<QString, QByteArray>> parts;
            QVERIFY(UnZip::readFiles(target, &parts));
            // OpenDocument wants the mimetype entry first and uncompressed, so that the type can
            // be read at a fixed place in the file; the order of the template's entries therefore
            // has to survive filling.
            QCOMPARE(parts.first().first, QString("mimetype"));
        }
    }

    void freshDirectoryEachTime()
    {
        // A Word document filled first leaves nothing behind for the
        // OpenDocument filled next into the same target name.
        const QString target = tmp.filePath("again.zip");
        QVERIFY(ReportOfficeTemplate::fill(tmp.filePath("template.docx"), ReportOfficeTemplate::Docx, rows, target));
        // The same target again, now with another kind: the existing file has to be replaced, not
        // added to.
        QVERIFY(ReportOfficeTemplate::fill(tmp.filePath("template.odt"), ReportOfficeTemplate::Odt, rows, target));
        QVector<QPair<QString, QByteArray>> parts;
        QVERIFY(UnZip::readFiles(target, &parts));
        QStringList names;
        for (const auto &p : parts)
            names << p.first;
        // Exactly the entries of template.odt in their original order. A leftover such as
        // word/document.xml would show up here as an extra name.
        QCOMPARE(names, QStringList({"mimetype", "META-INF/manifest.xml", "content.xml"}));
    }

    void exportFlow()
    {
        const QString target = tmp.filePath("export.docx");
        QStringList ran;
        // Puts the stored template at the path the export chooses and returns whether that worked.
        auto save = [this](const QString &path) { return QFile::copy(tmp.filePath("template.docx"), path); };
        // Answers like a query run: the query's name leads to a map whose "views" list holds the
        // rows. Each call is logged as name=text to check the order.
        auto query = [&ran](const QString &name, const QString &text) {
            ran << name + '=' + text;
            // Two rows here; the second, "второй", must not reach the document because only the
            // first row of a query is used.
            if (name == "Остатки")
                return QVariantMap{{name, QVariantMap{{"views", QVariantList{rows.value(name), QVariantMap{{"Склад", "второй"}}}}}}};
            if (name == "Итоги")
                return QVariantMap{{name, QVariantMap{{"views", QVariantList{rows.value(name)}}}}};
            // An answer without an entry under the query's own name. The export still succeeds and
            // shows no error.
            return QVariantMap{{"Ошибка", "нет"}};
        };
        // QMap iterates in key order, so the queries run as Итоги, Остатки, Пусто whatever the
        // order written here.
        const QMap<QString, QString> queries{{"Итоги", "ВЫБРАТЬ 2"}, {"Остатки", "ВЫБРАТЬ 1"}, {"Пусто", "ВЫБРАТЬ 3"}};
        QVERIFY(ReportOfficeTemplate::exportReport("Шаблон.docx", 77, queries, save, query, target));
        QCOMPARE(ran, QStringList({"Итоги=ВЫБРАТЬ 2", "Остатки=ВЫБРАТЬ 1", "Пусто=ВЫБРАТЬ 3"}));
        QVERIFY(errors.isEmpty());
        QVector<QPair<QString, QByteArray>> parts;
        QVERIFY(UnZip::readFiles(target, &parts));
        QByteArray document;
        for (const auto &p : parts)
            if (p.first == "word/document.xml")
                document = p.second;
        // This looks at the raw XML, so the value is expected in its escaped form, unlike the PDF
        // text in documents().
        QVERIFY(document.contains("Склад №1 &amp; &lt;Главный&gt;"));
        QVERIFY(!document.contains("второй"));

        // The target not chosen: no query runs.
        ran.clear();
        // A null target stands for a file that was not chosen: the result is false, but no error
        // is shown, since cancelling is not a failure.
        QVERIFY(!ReportOfficeTemplate::exportReport("Шаблон.docx", 77, queries, save, query, QString()));
        QVERIFY(ran.isEmpty());
        QVERIFY(errors.isEmpty());
    }

    void exportFailures()
    {
        const QMap<QString, QString> queries{{"Итоги", "ВЫБРАТЬ 2"}};
        // Returns no rows at all; the failures below come from saving or unpacking the template,
        // not from the data.
        auto query = [](const QString &, const QString &) { return QVariantMap(); };
        QVERIFY(!ReportOfficeTemplate::exportReport("Шаблон.docx", 77, queries,
                                                    [](const QString &) { return false; }, query,
                                                    tmp.filePath("never.docx")));
        QCOMPARE(errors.size(), 1);
        // The detail names the template file and the load identifier, here the 77 passed above.
        QCOMPARE(errors.at(0), QString("Ошибка подготовки отчета|Ошибка выгрузки файла отчета из базы данных|"
                                       "Имя файла отчета: Шаблон.docx, идентификатор загрузки: 77"));

        // Stored bytes that are no archive.
        auto garbage = [](const QString &path) {
            // Writing succeeds and the function returns true, so the export gets past saving and
            // fails at unpacking. The file is closed when f goes out of scope, before the export
            // reads it.
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write("not a zip") > 0;
        };
        QVERIFY(!ReportOfficeTemplate::exportReport("Шаблон.odt", 78, queries, garbage, query,
                                                    tmp.filePath("never.odt")));
        // Errors add up within one test, as init() clears them only between tests, so the second
        // failure is at index 1.
        QCOMPARE(errors.size(), 2);
        QVERIFY(errors.at(1).startsWith("Ошибка подготовки отчета|Ошибка распаковки файла отчета|"));
        // A stored name that carries a path is reduced to its file name.
        QString seen;
        // The save function only notes the path it is given and refuses, which ends the export
        // there; seen then holds the path the export built from the stored name.
        ReportOfficeTemplate::exportReport("../../etc/Шаблон.docx", 79, queries,
                                           [&seen](const QString &path) { seen = path; return false; }, query,
                                           tmp.filePath("never.docx"));
        QVERIFY(seen.endsWith("/Шаблон.docx") && !seen.contains(".."));
        QVERIFY(!QFileInfo::exists(tmp.filePath("never.docx")));
    }

    // A template past the bounds of a template's archive is refused before
    // it is unpacked (the first shape cost every run of the report a
    // gigabyte and ended it with bad_alloc), and the run's folders go with
    // the refusal: neither the stored copy nor the work folder is left.
    void aTemplatePastItsBoundsLeavesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("40 parts of zeros") << "zeros.docx";
        QTest::newRow("65 MiB") << "large.docx";
    }

    void aTemplatePastItsBoundsLeavesNothing()
    {
        QFETCH(QString, name);
        // 40 parts of 1 MiB of zeros (no part past the ratio of one entry,
        // the whole archive a thousand to one), or 65 parts of 1 MiB that do
        // not pack (65 MiB, more than a template holds).
        const bool zeros = name == "zeros.docx";
        // The first part is a real document with a placeholder, so apart from its size the archive
        // looks like a usable template.
        QVector<QPair<QString, QByteArray>> parts{
            {"word/document.xml", "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                  "<w:body><w:p><w:r><w:t>#Итоги.Код</w:t></w:r></w:p></w:body></w:document>"}};
        // The fixed seed gives the same bytes on each run.
        QRandomGenerator noise(5);
        for (int i = 0; i < (zeros ? 40 : 65); ++i) {
            QByteArray data(1 << 20, '\0');
            // fillRange() counts 32-bit words, so 1048576 bytes are 262144 of them. Random bytes
            // hardly compress, which keeps the file itself large.
            if (!zeros)
                noise.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
            parts.append({QStringLiteral("word/media/part%1.bin").arg(i), data});
        }
        const QString path = tmp.filePath(name);
        QVERIFY(Zip::writeFiles(path, parts));
        // Checks that the archive has the intended shape: 40 MiB of zeros pack into less than 200
        // KiB, a ratio above 200 to one, while the noise stays below 70 MiB even with the zip
        // overhead.
        QVERIFY(QFileInfo(path).size() < (zeros ? 200 * 1024 : 70 << 20));
        const QDir base(systemUtils->getTmpDir(true));
        // Lists names including hidden ones, so a leftover folder is found whatever it is called.
        const auto left = [&base] {
            return base.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        };
        // Taken after the archive is built and before the first fill, so a later difference comes
        // from the runs below.
        const QStringList before = left();

        const QString target = tmp.filePath("refused.docx");
        QString error;
        // First the direct way: fill() reports through its error argument and shows nothing, which
        // is why only one shown error is counted further down.
        QVERIFY(!ReportOfficeTemplate::fill(path, ReportOfficeTemplate::Docx, rows, target, &error));
        QCOMPARE(error, QStringLiteral("Ошибка распаковки файла отчета"));
        QCOMPARE(left(), before);

        const QMap<QString, QString> queries{{"Итоги", "ВЫБРАТЬ 2"}};
        // The query would give proper data, so the archive is the only reason for the refusal.
        auto query = [](const QString &alias, const QString &) {
            return QVariantMap{{alias, QVariantMap{{"views", QVariantList{rows.value(alias)}}}}};
        };
        // Here the export makes its own stored copy of the large archive, and that copy has to be
        // gone afterwards as well.
        auto save = [&path](const QString &copy) { return QFile::copy(path, copy); };
        QVERIFY(!ReportOfficeTemplate::exportReport("Шаблон.docx", 80, queries, save, query, target));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.at(0).startsWith("Ошибка подготовки отчета|Ошибка распаковки файла отчета|"),
                 qPrintable(errors.at(0)));
        QCOMPARE(left(), before);
        // Checked after both ways, since they share this target: neither may leave a partly
        // written document.
        QVERIFY(!QFileInfo::exists(target));
    }
};

QTEST_MAIN(TstReportOfficeTemplate)
#include "tst_reportofficetemplate.moc"
