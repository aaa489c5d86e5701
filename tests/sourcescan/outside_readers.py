#!/usr/bin/env python3
"""Every reader of XML, of a binary data stream or of a picture in the
libraries and the plug-ins goes through the platform's guards of outside
input: XML through OutsideXml (system/outsidexml.h: no DTD that declares
anything, bounded nesting and size), data streams through OutsideStream
(system/outsidestream.h: counts bounded by the bytes left, core types only),
pictures through BoundedImage (gui/boundedimage.h: the declared size read
first, nothing past the pixel bound decoded), which is the only place that
may decode one.

A reader "goes through" its guard when the guard is called in the same
top-level definition (the function, or the class or struct, around it).
Readers handed to a reader that checks, readers that check themselves
and readers of a literal of the program are listed in ALLOWED below with
their kind and the reason; who is said to have written a text is no
reason. An entry that no longer matches a reader, or of no known kind, is
an error too, so the list stays true. Usage: outside_readers.py <source root>
"""
import os
import re
import sys

# The folders scanned: every library and plug-in; not the tests, the
# benchmarks and fuzzers, the build trees or the guards themselves.
SKIPPED_DIRS = {"tests", "bench", "docs", "scripts", "cmake", "resources", "data/demo"}
GUARD_FILES = {"system/outsidexml.cpp", "system/outsidestream.cpp", "gui/boundedimage.cpp"}

# Every way a reader is made: a named one, a temporary, one made with
# "new", by make_unique/make_shared or a shared pointer's create, and one
# declared to be given its text later.
READERS = {
    "xml": re.compile(r"\bQXmlStreamReader\s*(\w+\s*)?[({;]|<\s*QXmlStreamReader\s*>\s*(::\s*create\s*)?\("
                      r"|(\.|->)setContent\s*\(|\bQXmlSimpleReader\b"
                      r"|\b(XercesDOMParser|SAX2XMLReader|SAXParser)\s*(\w+\s*)?[({;]"
                      r"|<\s*(XercesDOMParser|SAX2XMLReader|SAXParser)\s*>\s*(::\s*create\s*)?\("
                      r"|\bXMLReaderFactory::createXMLReader\b"
                      r"|\b(QXmlSchema|QXmlSchemaValidator|QXmlQuery)\s*(\w+\s*)?[({;]"),
    # A stream opened for reading: on a byte array (read-only or as the
    # sole argument) or on a device, named, a temporary or made with "new",
    # or declared to be given a device later; writers say WriteOnly.
    "stream": re.compile(r"\bQDataStream\s*(\w+\s*)?\((?![^)]*WriteOnly)[^)]*\)|\bQDataStream\s+\w+\s*;"
                         r"|<\s*QDataStream\s*>\s*(::\s*create\s*)?\((?![^)]*WriteOnly)"),
    # A picture decoded from bytes, or a reader of pictures made at all.
    "image": re.compile(r"\b(QImage|QPixmap)\s*::\s*fromData\s*\(|(\.|->)loadFromData\s*\("
                        r"|\bQImageReader\s*(\w+\s*)?[({;]|<\s*QImageReader\s*>|\bnew\s+QImageReader\b"),
}
GUARDS = {
    # templatefill::checkPart is the template filler's call of
    # OutsideXml::check for the parts of a template's archive.
    "xml": re.compile(r"\bOutsideXml::|\btemplatefill::checkPart\("),
    "stream": re.compile(r"\bOutsideStream::"),
    # No guard beside it will do: the bounded reader is the only decoder.
    "image": re.compile(r"(?!)"),
}

# (file, the reader's line as it stands, the kind of exception, why it
# needs no guard of its own). The kinds are what the reader does with its
# text, never who is said to have written it: a file of the platform's or a
# row it wrote lies where a storage, an administrator or a user may put
# another, so such a reader goes through the guard like any other.
KINDS = {
    "literal": "reads a text literal of the program",
    "strings": "a data stream of which only strings are read, in Qt's bounded chunks",
    "handed on": "the reader is handed to code that refuses a DTD before the root",
    "own check": "the reader refuses a DTD itself, at least as strictly as the guard",
    "checked part": "the text was checked by the guard when its package was loaded",
    "not a reader": "a call of a reader's name on a class that reads no text",
}
ALLOWED = [
    # QQuickView::setContent gives the view the root item the scenes are
    # made in; it reads no text (the scene files go through their component).
    ("plugins/widgets/quickscenewidget/quickscenewidget.cpp", "view->setContent(QUrl(), nullptr, host);",
     "not a reader", "the view's root item, no text"),
    ("plugins/business/classifierbuilderbusinesslogic/classifiercreation.cpp",
     "document.setContent(QStringLiteral(\"<?xml version=\\\"1.0\\\" encoding=\\\"UTF-8\\\"?><gui version=\\\"0.1\\\">\"",
     "literal", "the item form when the shipped template cannot be read"),
    # Dropped data: only strings are read, which Qt reads in bounded
    # chunks (no count is reserved ahead), whatever program made the drag.
    ("gui/hierarchicaltable.cpp", "QDataStream stream(&bytes, QIODevice::ReadOnly);",
     "strings", "strings of a drag or of one dropped on a data table's row, read one at a time"),
    ("metagui/objects/objectwidget_effects.cpp", "QDataStream stream(&bytes, QIODevice::ReadOnly);",
     "strings", "strings of a drag, read one at a time"),
    ("plugins/widgets/filtereditorframe/filtereditorframe_elements.cpp",
     "QDataStream stream(&bytes, QIODevice::ReadOnly);", "strings", "one string of a drag"),
    ("plugins/widgets/sortorderframe/sortorderframe.cpp", "QDataStream stream(&bytes, QIODevice::ReadOnly);",
     "strings", "three strings of a drag"),
    # Readers handed on to a reader that checks the DTD itself.
    ("plugins/business/exchangepackagebusinesslogic/loadrun.cpp", "QXmlStreamReader reader(&xml);",
     "handed on", "handed to ExchangeData::getRulesExchangeOnXML, which refuses a DTD (exchange/exchangerules.cpp)"),
    ("plugins/business/exchangepackagebusinesslogic/loadrun.cpp", "QXmlStreamReader reader;",
     "handed on", "handed to the exchange import, which refuses a DTD (exchange/exchangeimport.cpp)"),
    ("plugins/business/exchangepackagebusinesslogic/packagecheck.cpp", "QXmlStreamReader reader(&file);",
     "handed on", "handed to ExchangeData::readInfoFileExchange, which refuses a DTD (exchange/exchangeheader.cpp)"),
    ("exchange/exchangeimport.cpp", "QXmlStreamReader reader(&file);",
     "handed on", "handed to downloadXMLDataOnRules2, which refuses a DTD before the root"),
    ("exchange/scriptexchangedata.cpp", "QXmlStreamReader rulesReader(xml);",
     "handed on", "handed to ExchangeData::getRulesExchangeOnXML, which refuses a DTD (exchange/exchangerules.cpp)"),
    ("exchange/scriptexchangedata.cpp", "QXmlStreamReader reader(xml);",
     "handed on", "handed to downloadXMLDataOnRules2, which refuses a DTD (exchange/exchangeimport.cpp)"),
    ("exchange/scriptexchangedata.cpp", "QXmlStreamReader reader(&file);",
     "handed on", "handed to getRulesExchangeOnXML or downloadXMLDataOnRules2, which refuse a DTD"),
    # The command protocol's line reader refuses any DTD at all itself
    # (seekBody answers SeekResult::Dtd), stricter than the guard.
    ("net/command.cpp", "QXmlStreamReader r;",
     "own check", "refuses any DTD itself (the header reader, and the line reader fed in pieces)"),
    # The XSD validator refuses external declarations and too deep nesting
    # first, then its module runs Xerces under its security manager (entity
    # expansion limit, no external DTD, no default entity resolution, the
    # schema's directory only) on the texts the validator read; the
    # exchange passes the document through OutsideXml::check before it
    # validates (exchange/exchangedata_hash.cpp).
    ("metadata/xsdvalidatorwrapper.cpp", "QXmlStreamReader reader(text);",
     "own check", "looks at the prolog only, for external declarations"),
    ("metadata/xsd/xsdcheck.cpp", "XercesDOMParser parser(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr);",
     "own check", "Xerces under its security manager, on texts the validator checked"),
    # Workbook parts: the package reader refuses any part that carries a DTD
    # when it loads the archive (libext/xlsx/xlsxxml.cpp), before these
    # readers see the parts.
    ("libext/xlsx/xlsxcellxml.cpp", "QXmlStreamReader s(item);", "checked part", "a part checked at load"),
    ("libext/xlsx/xlsxworksheet.cpp", "QXmlStreamReader r(data);", "checked part", "a part checked at load"),
    ("libext/xlsx/xlsxxml.cpp", "QXmlStreamReader r(xmlText);", "checked part", "a part checked at load"),
    ("libext/xlsx/xlsxdocument.cpp", "QXmlStreamReader r(d->parts.value(d->sharedStringsPart));",
     "checked part", "a part checked at load"),
    ("libext/xlsx/xlsxdocument.cpp", "QXmlStreamReader r(d->parts.value(d->workbookPart));", "checked part", "a part checked at load"),
    ("libext/xlsx/xlsxdocument.cpp", "QXmlStreamReader views(f.xml);", "checked part", "a part checked at load"),
    ("libext/xlsx/xlsxstyles.cpp", "QXmlStreamReader r(data);", "checked part", "a part checked at load"),
    ("libext/xlsx/xlsxsheetreader.cpp", "QXmlStreamReader r(workbook);",
     "checked part", "the workbook part, refused by declaresDtd in openSheet before it is read"),
    ("libext/xlsx/xlsxsheetreader.cpp", "QXmlStreamReader reader;", "own check", "entered through OutsideXml::enterRoot"),
    # The template filler reads the parts its load checked with
    # templatefill::checkPart.
    ("plugins/business/templatefillerprocedurebusinesslogic/xlsxsheetmodel.cpp", "QXmlStreamReader reader(xml);",
     "checked part", "relationships found through the load's checked part lookup"),
    ("plugins/business/templatefillerprocedurebusinesslogic/xlsxsheetmodel.cpp",
     "QXmlStreamReader reader(QStringLiteral(\"<d>\") + rowsXml + QStringLiteral(\"</d>\"));",
     "checked part", "the rows of the checked sheet part"),
]


def source_files(root):
    for folder, dirs, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not d.startswith("build")
                         and os.path.normpath(os.path.join(relative, d)) not in SKIPPED_DIRS)
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                path = os.path.normpath(os.path.join(relative, name))
                if path not in GUARD_FILES:
                    yield path


def definitions(lines):
    """For each line, the span (first, last) of the top-level definition
    around it: from the last line that opens one at the left margin to the
    next line that closes one there."""
    spans = [None] * len(lines)
    start = None
    for i, line in enumerate(lines):
        if line.rstrip() == "{" or re.match(r"^(struct|class)\b[^;]*\{\s*$", line):
            start = i
        elif line.startswith("}") and start is not None and not line.startswith("} // namespace"):
            for k in range(start, i + 1):
                spans[k] = (start, i)
            start = None
    return spans


def scan(root, allowed_list):
    """The failures of the tree below root with the given exceptions, and
    the number of readers looked at."""
    allowed = {(path, code): reason for path, code, kind, reason in allowed_list}
    used = set()
    failures = []
    sites = 0
    for path in source_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
        spans = definitions(lines)
        for number, line in enumerate(lines):
            code = line.strip()
            # Comments, includes, forward declarations and the lines of a
            # string literal (a script's text) hold no reader.
            if code.startswith(("//", "#include", '"')) or re.match(r"^(class|struct)\s+\w+\s*;$", code):
                continue
            for kind, reader in READERS.items():
                if not reader.search(code):
                    continue
                sites += 1
                if (path, code) in allowed:
                    used.add((path, code))
                    continue
                span = spans[number] or (number, number)
                body = "\n".join(lines[span[0]:span[1] + 1])
                if not GUARDS[kind].search(body):
                    failures.append(f"{path}:{number + 1}: {kind} reader without its guard: {code}")
    for path, code, kind, reason in allowed_list:
        if kind not in KINDS:
            failures.append(f"{path}: exception of no known kind ({kind}): {code}")
        elif kind == "literal" and not re.search(r'\(\s*(QStringLiteral\s*\()?"', code):
            failures.append(f"{path}: a literal exception reads no literal: {code}")
        elif (kind == "strings") != ("QDataStream" in code):
            failures.append(f"{path}: only a data stream's exception can be of kind strings: {code}")
        if (path, code) not in used:
            failures.append(f"{path}: allowed reader no longer found: {code}")
    return failures, sites


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    failures, sites = scan(root, ALLOWED)
    for failure in failures:
        print(failure)
    print(f"{sites} readers of XML, data streams and pictures looked at")
    print(f"{sites - len([f for f in failures if 'without' in f])} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
