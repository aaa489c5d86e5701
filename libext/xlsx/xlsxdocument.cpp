/*
 * Loads a workbook package into a model of sheets, styles and names, passes cell calls on to the
 * active worksheet, and builds a package again on saving. load() keeps the raw bytes of the parts
 * beside the model; buildPackage() starts from a copy of them and replaces the parts it models, so
 * the others are carried through as read. Saving also gives new sheets their part names and
 * relationship ids, which stay with the sheets for later saves. A document that was never loaded
 * goes the same way with empty parts and default names.
 */
#include "xlsxdocument.h"
#include "xlsxcellxml_p.h"
#include "xlsxworkbook_p.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>

namespace QXlsx {

namespace {

const QString kContentTypesPart = QStringLiteral("[Content_Types].xml");
const QString kRootRelsPart = QStringLiteral("_rels/.rels");

using xml::localName;
using xml::readSharedString;

// Only the end of the relationship type is compared, so the namespace in front of it doesn't
// matter. An unknown or empty type counts as a worksheet, which includes a sheet whose id matches
// no relationship.
AbstractSheet::SheetType sheetTypeOf(const QString &relType)
{
    if (relType.endsWith(QLatin1String("/chartsheet")))
        return AbstractSheet::ST_ChartSheet;
    if (relType.endsWith(QLatin1String("/dialogsheet")))
        return AbstractSheet::ST_DialogSheet;
    if (relType.endsWith(QLatin1String("/xlMacrosheet")) || relType.endsWith(QLatin1String("/macrosheet")))
        return AbstractSheet::ST_MacroSheet;
    return AbstractSheet::ST_WorkSheet;
}

} // namespace

// The state that load() fills and buildPackage() reads. In a new document all but the workbook and
// the file name stay empty, and buildPackage() takes an empty part name as the sign to use its
// default one.
struct Document::Private
{
    std::unique_ptr<Workbook> workbook{new Workbook};
    QString fileName;
    bool loaded = false;
    // The parts by name, as load() read them. Edits go to the workbook model and never to these
    // bytes, so an entry for a worksheet may be older than the sheet itself.
    QMap<QString, QByteArray> parts;
    // The part names in package order, so a saved package can keep that order.
    QStringList order;
    xml::ContentTypes contentTypes;
    QString workbookPart;
    QList<xml::Relationship> workbookRels;
    QString stylesPart;
    QString sharedStringsPart;
    // Kept so that the prefix and namespace declarations of the loaded part are written back.
    xml::RootElement sharedStringsRoot;
    // The worksheet parts load() has parsed. A relationship to one of them that no present sheet
    // uses belongs to a deleted sheet; buildPackage() drops it by that test.
    QSet<QString> loadedSheetParts;
};

Document::Document(QObject *parent) : QObject(parent), d(new Private) {}

Document::Document(const QString &xlsxName, QObject *parent) : QObject(parent), d(new Private)
{
    d->fileName = xlsxName;
    // A path that names no file is no error: the document starts empty, and save() will write to
    // that path.
    if (QFileInfo(xlsxName).isFile() && !load(xlsxName)) {
        // What a failed load left behind is dropped: the document is empty.
        d.reset(new Private);
        d->fileName = xlsxName;
    }
}

Document::~Document() = default;

bool Document::isLoadPackage() const { return d->loaded; }

// Fills the model in the order of dependence: package, relationships, styles, shared strings,
// workbook, then worksheets. Sheets, names and fragments are appended to what is there, so it
// needs a fresh Private. On failure it returns false with the state partly filled.
bool Document::load(const QString &path)
{
    if (!xml::readPackage(path, &d->parts, &d->order))
        return false;
    d->contentTypes.read(d->parts.value(kContentTypesPart));
    // The workbook part has no fixed path; the root relationships name it, with a target resolved
    // against the package root. If several match, the last one counts.
    for (const xml::Relationship &rel : xml::readRelationships(d->parts.value(kRootRelsPart))) {
        if (rel.type == QLatin1String(xml::kRelTypeOfficeDocument) && !rel.external)
            d->workbookPart = xml::resolveTarget(QString(), rel.target);
    }
    if (!d->parts.contains(d->workbookPart))
        return false;
    d->workbookRels = xml::readRelationships(d->parts.value(xml::relationshipsPart(d->workbookPart)));
    // The sheet elements of the workbook name their part only by relationship id, so the
    // relationships are indexed before that part is read.
    QMap<QString, xml::Relationship> relById;
    for (const xml::Relationship &rel : qAsConst(d->workbookRels)) {
        relById.insert(rel.id, rel);
        const QString part = xml::resolveTarget(d->workbookPart, rel.target);
        if (rel.type == QLatin1String(xml::kRelTypeStyles))
            d->stylesPart = part;
        else if (rel.type == QLatin1String(xml::kRelTypeSharedStrings))
            d->sharedStringsPart = part;
    }

    Workbook::Private *wb = d->workbook->d.get();
    if (!d->stylesPart.isEmpty() && d->parts.contains(d->stylesPart))
        wb->styles->loadFromXml(d->parts.value(d->stylesPart));

    // Cells refer to these strings by position, so each item is appended in reading order,
    // repeated or empty ones too. Skipping one would shift the text of the cells that use later
    // items.
    QVector<QPair<QString, QByteArray>> sharedStrings;
    if (!d->sharedStringsPart.isEmpty() && d->parts.contains(d->sharedStringsPart)) {
        QXmlStreamReader r(d->parts.value(d->sharedStringsPart));
        if (r.readNextStartElement()) {
            d->sharedStringsRoot.read(r);
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("si"))
                    sharedStrings.append(readSharedString(r));
                else
                    r.skipCurrentElement();
            }
        }
    }

    QXmlStreamReader r(d->parts.value(d->workbookPart));
    if (!r.readNextStartElement())
        return false;
    wb->root.read(r);
    // Turns true at the sheet list; before that, an element kept as a fragment belongs in front of
    // the sheets when saving.
    bool seenSheets = false;
    int activeTab = 0;
    while (r.readNextStartElement()) {
        const QStringRef name = r.name();
        if (name == QLatin1String("sheets")) {
            seenSheets = true;
            while (r.readNextStartElement()) {
                if (r.name() != QLatin1String("sheet")) {
                    r.skipCurrentElement();
                    continue;
                }
                QString relId;
                // The id is found by local name and namespace, not by the text "r:id", because a
                // file may bind another prefix to the relationships namespace.
                for (const QXmlStreamAttribute &a : r.attributes()) {
                    if (a.name() == QLatin1String("id") && a.namespaceUri().endsWith(QLatin1String("/relationships")))
                        relId = a.value().toString();
                }
                const xml::Relationship rel = relById.value(relId);
                const QString sheetName = xml::attribute(r, QStringLiteral("name"));
                const int sheetId = xml::attribute(r, QStringLiteral("sheetId")).toInt();
                const QString state = xml::attribute(r, QStringLiteral("state"));
                // Moves the reader past the element, so its attributes have to be read before
                // this.
                r.skipCurrentElement();
                const AbstractSheet::SheetType type = sheetTypeOf(rel.type);
                std::unique_ptr<AbstractSheet> sheet;
                if (type == AbstractSheet::ST_WorkSheet)
                    sheet.reset(new Worksheet(sheetName, sheetId, d->workbook.get()));
                else
                    sheet.reset(new KeptSheet(sheetName, sheetId, d->workbook.get(), type));
                // The id and part name are kept so that a save writes the sheet back to the same
                // place and finds its loaded relationship.
                sheet->m_relId = relId;
                sheet->m_partName = xml::resolveTarget(d->workbookPart, rel.target);
                if (state == QLatin1String("hidden"))
                    sheet->setSheetState(AbstractSheet::SS_Hidden);
                else if (state == QLatin1String("veryHidden"))
                    sheet->setSheetState(AbstractSheet::SS_VeryHidden);
                // Keeps the next id above those loaded: sheets with ids 1 and 5 leave at least 6.
                wb->nextSheetId = qMax(wb->nextSheetId, sheetId + 1);
                wb->sheets.push_back(std::move(sheet));
            }
        } else if (name == QLatin1String("definedNames")) {
            while (r.readNextStartElement()) {
                if (r.name() != QLatin1String("definedName")) {
                    r.skipCurrentElement();
                    continue;
                }
                DefinedName entry;
                entry.name = xml::attribute(r, QStringLiteral("name"));
                entry.comment = xml::attribute(r, QStringLiteral("comment"));
                // In the file a local name points to its sheet by position, which changes when
                // sheets are inserted or deleted, so the sheet's lasting id is stored instead.
                // With sheets of ids 3 and 7, position 1 becomes id 7; once sheet 3 is deleted,
                // buildPackage() writes position 0. A position out of range leaves the default
                // sheet id. The sheet list has to be read before the names for this to work.
                if (r.attributes().hasAttribute(QLatin1String("localSheetId"))) {
                    const int local = xml::attribute(r, QStringLiteral("localSheetId")).toInt();
                    if (local >= 0 && local < int(wb->sheets.size()))
                        entry.sheetId = wb->sheets[size_t(local)]->sheetId();
                }
                // The attributes the model has no field for are kept for the save. They are taken
                // before readElementText(), which moves the reader on.
                entry.extra = xml::attributesOf(r, {QStringLiteral("name"), QStringLiteral("comment"),
                                                    QStringLiteral("localSheetId")});
                entry.formula = r.readElementText();
                wb->names.append(entry);
            }
        } else {
            // An element the model doesn't cover is kept as XML and written back on saving. Its
            // slot records where it goes among the sheets and the defined names.
            WorkbookFragment f;
            // Copied because the reader's name is only a reference into the reader, which
            // copyElement() moves on; the slot test below uses the copy.
            f.name = name.toString();
            if (name == QLatin1String("workbookPr"))
                wb->date1904 = r.attributes().value(QLatin1String("date1904")) == QLatin1String("1")
                    || r.attributes().value(QLatin1String("date1904")) == QLatin1String("true");
            if (name == QLatin1String("bookViews")) {
                // Copying consumes the element, so the active tab is then read from the copy. Only
                // the first workbook view counts.
                f.xml = xml::copyElement(r);
                QXmlStreamReader views(f.xml);
                views.setNamespaceProcessing(false);
                while (!views.atEnd()) {
                    views.readNext();
                    if (views.isStartElement() && localName(views) == QLatin1String("workbookView")) {
                        activeTab = views.attributes().value(QLatin1String("activeTab")).toInt();
                        break;
                    }
                }
            } else {
                f.xml = xml::copyElement(r);
            }
            // The workbook schema fixes the order of child elements: function groups and external
            // references stand between the sheets and the defined names, while others seen after
            // the sheets, such as the calculation settings, follow the names.
            if (!seenSheets)
                f.slot = WorkbookFragment::BeforeSheets;
            else if (f.name == QLatin1String("functionGroups") || f.name == QLatin1String("externalReferences"))
                f.slot = WorkbookFragment::BeforeDefinedNames;
            else
                f.slot = WorkbookFragment::AfterDefinedNames;
            wb->fragments.append(f);
        }
    }
    if (r.hasError() || wb->sheets.empty())
        return false;

    // Worksheets are read in a second pass, when the date system, the shared strings and the sheet
    // list are complete. Sheets of other types aren't parsed; their parts stay in the loaded bytes
    // and are saved from there. The cast relies on the type, as the loop above made a Worksheet
    // for that type alone.
    for (const auto &sheet : wb->sheets) {
        if (sheet->sheetType() != AbstractSheet::ST_WorkSheet)
            continue;
        auto *ws = static_cast<Worksheet *>(sheet.get());
        if (!ws->loadFromXml(d->parts.value(ws->m_partName), sharedStrings))
            return false;
        d->loadedSheetParts.insert(ws->m_partName);
    }
    // A tab outside the list falls back to the first sheet: with three sheets, 5 becomes 0.
    wb->active = activeTab >= 0 && activeTab < int(wb->sheets.size()) ? activeTab : 0;
    d->loaded = true;
    return true;
}

// Used by the methods that write, so a first write to an empty document creates its sheet. It
// still returns null when the active sheet isn't a worksheet, and those methods then return false.
Worksheet *Document::ensureWorksheet()
{
    if (d->workbook->sheetCount() == 0)
        d->workbook->addSheet();
    return currentWorksheet();
}

bool Document::write(int row, int column, const QVariant &value, const Format &format)
{
    Worksheet *sheet = ensureWorksheet();
    return sheet && sheet->write(row, column, value, format);
}

bool Document::write(const QString &cell, const QVariant &value, const Format &format)
{
    const CellReference ref(cell);
    return ref.isValid() && write(ref.row(), ref.column(), value, format);
}

// Reading goes through currentWorksheet() and so never adds a sheet; without a worksheet the value
// is invalid.
QVariant Document::read(int row, int column) const
{
    const Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->read(row, column) : QVariant();
}

QVariant Document::read(const QString &cell) const
{
    const CellReference ref(cell);
    // Text that can't be read as a reference goes on as row -1 and column -1.
    return read(ref.row(), ref.column());
}

Cell *Document::cellAt(int row, int column) const
{
    const Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->cellAt(row, column) : nullptr;
}

Cell *Document::cellAt(const QString &cell) const
{
    const CellReference ref(cell);
    return cellAt(ref.row(), ref.column());
}

bool Document::defineName(const QString &name, const QString &formula, const QString &comment,
                          const QString &scope)
{
    return d->workbook->defineName(name, formula, comment, scope);
}

QString Document::getDefineNameFormulaByName(const QString &name) const
{
    return d->workbook->getDefineNameFormulaByName(name);
}

CellRange Document::dimension() const
{
    const Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->dimension() : CellRange();
}

Format Document::columnFormat(int column)
{
    const Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->columnFormat(column) : Format();
}

bool Document::setColumnFormat(int column, const Format &format)
{
    Worksheet *sheet = ensureWorksheet();
    return sheet && sheet->setColumnFormat(column, format);
}

double Document::columnWidth(int column)
{
    const Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->columnWidth(column) : 0.0;
}

bool Document::setColumnWidth(int column, double width)
{
    Worksheet *sheet = ensureWorksheet();
    return sheet && sheet->setColumnWidth(column, width);
}

Format Document::rowFormat(int row)
{
    const Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->rowFormat(row) : Format();
}

bool Document::setRowFormat(int row, const Format &format)
{
    Worksheet *sheet = ensureWorksheet();
    return sheet && sheet->setRowFormat(row, format);
}

double Document::rowHeight(int row)
{
    const Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->rowHeight(row) : 0.0;
}

bool Document::setRowHeight(int row, double height)
{
    Worksheet *sheet = ensureWorksheet();
    return sheet && sheet->setRowHeight(row, height);
}

bool Document::mergeCells(const CellRange &range, const Format &format)
{
    Worksheet *sheet = ensureWorksheet();
    return sheet && sheet->mergeCells(range, format);
}

bool Document::unmergeCells(const CellRange &range)
{
    // Unlike mergeCells(), this creates no sheet: an empty document has nothing to unmerge.
    Worksheet *sheet = currentWorksheet();
    return sheet && sheet->unmergeCells(range);
}

bool Document::addSheet(const QString &name, AbstractSheet::SheetType type)
{
    return d->workbook->addSheet(name, type) != nullptr;
}

bool Document::insertSheet(int index, const QString &name, AbstractSheet::SheetType type)
{
    return d->workbook->insertSheet(index, name, type) != nullptr;
}

bool Document::selectSheet(const QString &name)
{
    // The lookup is case-sensitive, so "data" doesn't find "Data", and a name not found is passed
    // on as index -1.
    return d->workbook->setActiveSheet(d->workbook->sheetNames().indexOf(name));
}

bool Document::renameSheet(const QString &oldName, const QString &newName)
{
    return d->workbook->renameSheet(d->workbook->sheetNames().indexOf(oldName), newName);
}

bool Document::deleteSheet(const QString &name)
{
    const int index = d->workbook->sheetNames().indexOf(name);
    return index >= 0 && d->workbook->deleteSheet(index);
}

QStringList Document::sheetNames() const { return d->workbook->sheetNames(); }

AbstractSheet *Document::sheet(const QString &name) const
{
    return d->workbook->sheet(d->workbook->sheetNames().indexOf(name));
}

AbstractSheet *Document::currentSheet() const { return d->workbook->activeSheet(); }

// Null when there is no active sheet or when it is of another type, such as a chart sheet. The
// calling methods turn that into false or an empty result, so the type test here is what makes
// their use of the cast pointer valid.
Worksheet *Document::currentWorksheet() const
{
    AbstractSheet *sheet = currentSheet();
    return sheet && sheet->sheetType() == AbstractSheet::ST_WorkSheet ? static_cast<Worksheet *>(sheet) : nullptr;
}

Workbook *Document::workbook() const { return d->workbook.get(); }

// Builds the parts of a complete package and their order. Although const, it changes the workbook
// it points to: an empty one gets a sheet, and sheets without a part name or relationship id get
// one. The loaded parts, relationships and content types are only copied, so each save starts from
// the same base. The worksheets come before the shared strings, and the relationships and content
// types are written after the steps that add to them.
QMap<QString, QByteArray> Document::buildPackage(QStringList *order) const
{
    if (d->workbook->sheetCount() == 0)
        d->workbook->addSheet();
    Workbook::Private *wb = d->workbook->d.get();
    QMap<QString, QByteArray> parts = d->parts;
    xml::ContentTypes types = d->contentTypes;
    if (types.defaults.isEmpty()) {
        types.defaults.insert(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
        types.defaults.insert(QStringLiteral("xml"), QStringLiteral("application/xml"));
    }
    // A part leaves together with its own relationships and its content type entry; otherwise the
    // package would describe a part it doesn't hold.
    auto removePart = [&](const QString &part) {
        parts.remove(part);
        parts.remove(xml::relationshipsPart(part));
        types.overrides.remove(part);
    };

    const QString workbookPart = d->workbookPart.isEmpty() ? QStringLiteral("xl/workbook.xml") : d->workbookPart;
    QList<xml::Relationship> rels;
    QSet<QString> usedIds;
    QSet<QString> currentParts;
    for (const auto &sheet : wb->sheets)
        currentParts.insert(sheet->m_partName);
    // Relationships of sheets deleted since loading, and the calculation
    // chain, which names formula cells that may be gone, are dropped; the
    // program that opens the workbook builds a new chain.
    for (const xml::Relationship &rel : d->workbookRels) {
        const QString part = xml::resolveTarget(workbookPart, rel.target);
        if (rel.type == QLatin1String(xml::kRelTypeCalcChain)) {
            removePart(part);
            continue;
        }
        if (d->loadedSheetParts.contains(part) && !currentParts.contains(part)) {
            removePart(part);
            continue;
        }
        rels.append(rel);
        usedIds.insert(rel.id);
    }
    // An id given in an earlier save isn't among the loaded relationships, so it is reserved here.
    // Without this, newId() could hand it out a second time.
    for (const auto &sheet : wb->sheets) {
        if (!sheet->m_relId.isEmpty())
            usedIds.insert(sheet->m_relId);
    }
    // Takes the lowest free number: with rId1 and rId3 in use it returns rId2, and rId4 on the
    // next call. The id is marked as used at once, so two calls can't return the same one.
    auto newId = [&usedIds]() {
        int n = 1;
        while (usedIds.contains(QStringLiteral("rId%1").arg(n)))
            ++n;
        const QString id = QStringLiteral("rId%1").arg(n);
        usedIds.insert(id);
        return id;
    };
    // Looks in the parts and in the names held by sheets, because a sheet that has a name may not
    // have its part written yet.
    auto newPart = [&parts, &currentParts](const QString &pattern) {
        int n = 1;
        while (parts.contains(pattern.arg(n)) || currentParts.contains(pattern.arg(n)))
            ++n;
        const QString part = pattern.arg(n);
        currentParts.insert(part);
        return part;
    };

    // Shared by all the worksheets: saving each one adds its texts here and writes cells that
    // refer to them by index. The table is built anew on each save, so texts that no cell uses any
    // more drop out.
    QHash<QString, int> stringIndex;
    QList<QPair<QString, QByteArray>> strings;
    for (int i = 0; i < int(wb->sheets.size()); ++i) {
        AbstractSheet *sheet = wb->sheets[size_t(i)].get();
        if (sheet->m_partName.isEmpty())
            sheet->m_partName = newPart(QStringLiteral("xl/worksheets/sheet%1.xml"));
        if (sheet->m_relId.isEmpty())
            sheet->m_relId = newId();
        // A sheet added since loading has no relationship among the loaded
        // ones, also when it got its id in an earlier save.
        const bool related = std::any_of(rels.cbegin(), rels.cend(), [sheet](const xml::Relationship &rel) {
            return rel.id == sheet->m_relId;
        });
        if (!related) {
            usedIds.insert(sheet->m_relId);
            rels.append({sheet->m_relId, QString::fromLatin1(xml::kRelTypeWorksheet),
                         xml::relativeTarget(workbookPart, sheet->m_partName), false});
        }
        // A sheet of another type keeps its loaded part, already in the copied map.
        if (sheet->sheetType() != AbstractSheet::ST_WorkSheet)
            continue;
        auto *ws = static_cast<Worksheet *>(sheet);
        parts.insert(ws->m_partName, ws->saveToXml(i == wb->active, &stringIndex, &strings));
        types.overrides.insert(ws->m_partName, QString::fromLatin1(xml::kTypeWorksheet));
    }

    QString sharedStringsPart = d->sharedStringsPart;
    // A workbook loaded without this part, or a new one, needs a relationship as well as a name,
    // or readers wouldn't find the strings.
    if (sharedStringsPart.isEmpty()) {
        sharedStringsPart = QStringLiteral("xl/sharedStrings.xml");
        rels.append({newId(), QString::fromLatin1(xml::kRelTypeSharedStrings),
                     xml::relativeTarget(workbookPart, sharedStringsPart), false});
    }
    {
        xml::Writer w(d->sharedStringsRoot.prefix);
        w.declaration();
        if (d->sharedStringsRoot.isValid()) {
            xml::RootElement root = d->sharedStringsRoot;
            // The old counts are taken out because new ones are added below, and an attribute
            // given twice would make the XML malformed. Going from the end keeps the remaining
            // indexes right while entries are removed.
            for (int i = root.attributes.size() - 1; i >= 0; --i) {
                if (root.attributes.at(i).first == QLatin1String("count")
                    || root.attributes.at(i).first == QLatin1String("uniqueCount"))
                    root.attributes.removeAt(i);
            }
            root.writeStart(w);
        } else {
            w.start(QStringLiteral("sst"));
            w.attr(QStringLiteral("xmlns"), QString::fromLatin1(xml::kMainNs));
        }
        w.attr(QStringLiteral("count"), strings.size());
        w.attr(QStringLiteral("uniqueCount"), strings.size());
        for (const auto &s : qAsConst(strings)) {
            // A rich string is written with its markup as read, in place of an item built from its
            // plain text.
            if (!s.second.isEmpty()) {
                w.raw(s.second);
                continue;
            }
            w.start(QStringLiteral("si"));
            w.start(QStringLiteral("t"));
            const QString text = xml::encodeCellText(s.first);
            // XML readers may drop white space at the edges unless told to keep it: " a " gets the
            // attribute, "a b" doesn't.
            if (text != text.trimmed() || text.contains(QLatin1Char('\n')))
                w.attr(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            w.text(text);
            w.end();
            w.end();
        }
        w.end();
        parts.insert(sharedStringsPart, w.data());
        types.overrides.insert(sharedStringsPart, QString::fromLatin1(xml::kTypeSharedStrings));
    }

    QString stylesPart = d->stylesPart;
    if (stylesPart.isEmpty()) {
        stylesPart = QStringLiteral("xl/styles.xml");
        rels.append({newId(), QString::fromLatin1(xml::kRelTypeStyles),
                     xml::relativeTarget(workbookPart, stylesPart), false});
    }
    parts.insert(stylesPart, wb->styles->saveToXml());
    types.overrides.insert(stylesPart, QString::fromLatin1(xml::kTypeStyles));

    {
        xml::Writer w(wb->root.prefix);
        w.declaration();
        // The sheet elements below need a prefix bound to the relationships namespace. The loaded
        // root's own prefix is used if it has one; otherwise "r" is declared on the root while its
        // start tag is still open.
        QString r = wb->root.prefixFor(QString::fromLatin1(xml::kRelNs));
        if (wb->root.isValid()) {
            wb->root.writeStart(w);
            if (r.isEmpty()) {
                r = QStringLiteral("r");
                w.attr(QStringLiteral("xmlns:r"), QString::fromLatin1(xml::kRelNs));
            }
        } else {
            r = QStringLiteral("r");
            w.start(QStringLiteral("workbook"));
            w.attr(QStringLiteral("xmlns"), QString::fromLatin1(xml::kMainNs));
            w.attr(QStringLiteral("xmlns:r"), QString::fromLatin1(xml::kRelNs));
        }
        bool wroteViews = false;
        // Writes the kept fragments of one slot in their loaded order. The book views aren't
        // copied as they are, because the active sheet may have changed since loading, so their
        // activeTab is brought up to date.
        auto writeSlot = [&](WorkbookFragment::Slot slot) {
            for (const WorkbookFragment &f : qAsConst(wb->fragments)) {
                if (f.slot != slot)
                    continue;
                if (f.name == QLatin1String("bookViews")) {
                    w.raw(xml::patchAttribute(f.xml, QStringLiteral("workbookView"), QStringLiteral("activeTab"),
                                              wb->active ? QString::number(wb->active) : QString()));
                    wroteViews = true;
                } else {
                    w.raw(f.xml);
                }
            }
        };
        writeSlot(WorkbookFragment::BeforeSheets);
        // Without a loaded view one is made here, since the schema wants the views ahead of the
        // sheet list.
        if (!wroteViews) {
            w.start(QStringLiteral("bookViews"));
            w.start(QStringLiteral("workbookView"));
            // The first tab is the default, and load() reads a missing attribute as 0 too.
            if (wb->active)
                w.attr(QStringLiteral("activeTab"), wb->active);
            w.end();
            w.end();
        }
        w.start(QStringLiteral("sheets"));
        for (const auto &sheet : wb->sheets) {
            w.start(QStringLiteral("sheet"));
            w.attr(QStringLiteral("name"), sheet->sheetName());
            w.attr(QStringLiteral("sheetId"), sheet->sheetId());
            if (sheet->sheetState() == AbstractSheet::SS_Hidden)
                w.attr(QStringLiteral("state"), QStringLiteral("hidden"));
            else if (sheet->sheetState() == AbstractSheet::SS_VeryHidden)
                w.attr(QStringLiteral("state"), QStringLiteral("veryHidden"));
            w.attr(r + QStringLiteral(":id"), sheet->m_relId);
            w.end();
        }
        w.end();
        writeSlot(WorkbookFragment::BeforeDefinedNames);
        // Pairs each name to be written with its sheet's present position, or -1 for the whole
        // workbook. Collecting them first shows whether any is left, so no empty list element is
        // written. The pointers stay valid because the list of names isn't changed in this block.
        QList<QPair<const DefinedName *, int>> names;
        for (const DefinedName &entry : qAsConst(wb->names)) {
            int local = -1;
            if (entry.sheetId >= 0) {
                for (int i = 0; i < int(wb->sheets.size()); ++i) {
                    if (wb->sheets[size_t(i)]->sheetId() == entry.sheetId)
                        local = i;
                }
                // A name local to a deleted sheet goes with it.
                if (local < 0)
                    continue;
            }
            names.append({&entry, local});
        }
        if (!names.isEmpty()) {
            w.start(QStringLiteral("definedNames"));
            for (const auto &n : qAsConst(names)) {
                w.start(QStringLiteral("definedName"));
                w.attr(QStringLiteral("name"), n.first->name);
                if (!n.first->comment.isEmpty())
                    w.attr(QStringLiteral("comment"), n.first->comment);
                if (n.second >= 0)
                    w.attr(QStringLiteral("localSheetId"), n.second);
                for (const auto &a : n.first->extra)
                    w.attr(a.first, a.second);
                w.text(n.first->formula);
                w.end();
            }
            w.end();
        }
        writeSlot(WorkbookFragment::AfterDefinedNames);
        w.end();
        parts.insert(workbookPart, w.data());
        // A loaded content type is left alone, since it may mark a special kind of workbook, such
        // as one with macros.
        if (!types.overrides.contains(workbookPart))
            types.overrides.insert(workbookPart, QString::fromLatin1(xml::kTypeWorkbook));
    }
    // Written only now, because the sheets, the shared strings and the styles may each have added
    // a relationship above.
    parts.insert(xml::relationshipsPart(workbookPart), xml::writeRelationships(rels));

    // True for a new document; a loaded one has its root relationships, through which load() found
    // the workbook. The targets are relative to the package root, so the part names can be used as
    // they are. The creation time is in UTC, which the ISO format marks with a final Z.
    if (!parts.contains(kRootRelsPart)) {
        const QString core = QStringLiteral("docProps/core.xml");
        const QString app = QStringLiteral("docProps/app.xml");
        parts.insert(kRootRelsPart, xml::writeRelationships({
            {QStringLiteral("rId1"), QString::fromLatin1(xml::kRelTypeOfficeDocument), workbookPart, false},
            {QStringLiteral("rId2"), QString::fromLatin1(xml::kRelTypeCoreProps), core, false},
            {QStringLiteral("rId3"), QString::fromLatin1(xml::kRelTypeAppProps), app, false}}));
        parts.insert(core, QByteArray(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
            " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\""
            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dcterms:created xsi:type=\"dcterms:W3CDTF\">")
            + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8()
            + "</dcterms:created></cp:coreProperties>");
        parts.insert(app, QByteArray(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
            "</Properties>"));
        types.overrides.insert(core, QString::fromLatin1(xml::kTypeCoreProps));
        types.overrides.insert(app, QString::fromLatin1(xml::kTypeAppProps));
    }
    // Comes after the last change to the types, so that the list covers the parts added above.
    parts.insert(kContentTypesPart, types.write());

    // The content types go first, then the loaded parts that still exist in their old order, then
    // new parts sorted by name. The content types are skipped in the second step so that they
    // aren't listed twice.
    order->clear();
    order->append(kContentTypesPart);
    for (const QString &name : d->order) {
        if (parts.contains(name) && name != kContentTypesPart)
            order->append(name);
    }
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        if (!order->contains(it.key()))
            order->append(it.key());
    }
    return parts;
}

// Without a file name there is nowhere to write, and the result is false.
bool Document::save() const
{
    return !d->fileName.isEmpty() && saveAs(d->fileName);
}

// Doesn't take over the new name: a later save() still goes to the document's own file.
bool Document::saveAs(const QString &xlsxName) const
{
    QStringList order;
    const QMap<QString, QByteArray> parts = buildPackage(&order);
    return xml::writePackage(xlsxName, parts, order);
}

bool Document::saveAs(QIODevice *device) const
{
    if (!device)
        return false;
    QStringList order;
    const QMap<QString, QByteArray> parts = buildPackage(&order);
    // The whole archive is built in memory before the device is touched. An empty result means
    // that failed; a device that isn't open for writing, or that takes only part of the bytes,
    // gives false as well.
    const QByteArray zip = xml::zipPackage(parts, order);
    return !zip.isEmpty() && device->write(zip) == zip.size();
}

} // namespace QXlsx
