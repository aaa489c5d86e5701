#!/usr/bin/env python3
"""Writes the binary seeds of the fuzzers into <dir>/<target>/: small zip
archives, FoxPro tables with memo files and workbooks, so that no binary
file is kept in the source tree. Text seeds live in bench/fuzz-seeds."""
import io
import os
import struct
import sys
import zipfile

root = sys.argv[1]
targets = ["fuzz_metaquery_parser", "fuzz_zip_reader", "fuzz_dbf_reader", "fuzz_xlsx_reader",
           "fuzz_command_parser", "fuzz_template_reader", "fuzz_exchange_xml", "fuzz_package_manifest",
           "fuzz_parameter_file", "fuzz_template_xml", "fuzz_csv_roundtrip", "fuzz_module_metadata"]
for t in targets:
    os.makedirs(os.path.join(root, t), exist_ok=True)


def put(target, name, data):
    with open(os.path.join(root, target, name), "wb") as f:
        f.write(data)


def zipped(entries, method=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        for name, data in entries:
            z.writestr(name, data)
    return buf.getvalue()


# Archives: stored and deflated entries, folders, a climbing name.
put("fuzz_zip_reader", "deflated.zip", zipped([("a.txt", b"alpha " * 20), ("b/c.txt", b"gamma")]))
put("fuzz_zip_reader", "stored.zip", zipped([("s.bin", bytes(range(256)))], zipfile.ZIP_STORED))
put("fuzz_zip_reader", "folders.zip", zipped([("d/", b""), ("d/e/f.txt", b"x")]))
put("fuzz_zip_reader", "climbing.zip", zipped([("../up.txt", b"up")]))
put("fuzz_zip_reader", "zeros.zip", zipped([("z", b"\0" * 100000)]))

# Workbooks: shared strings, inline strings, numbers, a merge, a second sheet.
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"


def workbook(sheets, strings):
    parts = [
        ("[Content_Types].xml",
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/></Types>'),
        ("_rels/.rels", f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" Type="{REL}/officeDocument" '
                        'Target="xl/workbook.xml"/></Relationships>'),
    ]
    names = "".join(f'<sheet name="S{i}" sheetId="{i + 1}" r:id="rId{i + 1}"/>' for i in range(len(sheets)))
    parts.append(("xl/workbook.xml", f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>{names}</sheets></workbook>'))
    rels = "".join(f'<Relationship Id="rId{i + 1}" Type="{REL}/worksheet" Target="worksheets/sheet{i + 1}.xml"/>'
                   for i in range(len(sheets)))
    rels += f'<Relationship Id="rId99" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>'
    parts.append(("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="{PKG}">{rels}</Relationships>'))
    for i, sheet in enumerate(sheets):
        parts.append((f"xl/worksheets/sheet{i + 1}.xml",
                      f'<worksheet xmlns="{MAIN}"><sheetData>{sheet}</sheetData></worksheet>'))
    sst = "".join(f"<si><t>{s}</t></si>" for s in strings)
    parts.append(("xl/sharedStrings.xml", f'<sst xmlns="{MAIN}">{sst}</sst>'))
    return zipped(parts)


put("fuzz_xlsx_reader", "cells.xlsx", workbook(
    ['<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>2.5</v></c><c r="C1" t="inlineStr"><is><t>i</t></is></c>'
     '</row><row r="3"><c r="B3" t="b"><v>1</v></c></row>',
     '<row r="2"><c r="XFD2" t="s"><v>1</v></c></row>'], ["zero", "one"]))

# FoxPro tables with a memo field, and their memo files, in one input: the
# target reads the first half as the table and the second as the memo file.
def dbf(records):
    fields = [(b"NAME", b"C", 10), (b"MEMO", b"M", 4), (b"SUM", b"N", 8)]
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    head = struct.pack("<B3BIHH20x", 0xF5, 126, 1, 2, len(records), header_length, record_length)
    desc = b""
    offset = 1
    for name, kind, length in fields:
        desc += struct.pack("<11sc I BB 14x", name, kind, offset, length, 0)
        offset += length
    body = b"".join(b" " + r for r in records)
    return head + desc + b"\r" + body + b"\x1a"


def fpt(block_size, memos):
    data = struct.pack(">IHH", 8, 0, block_size) + b"\0" * (512 - 8)
    for memo in memos:
        chunk = struct.pack(">II", 1, len(memo)) + memo
        chunk += b"\0" * (-len(chunk) % block_size)
        data += chunk
    return data


table = dbf([b"first     " + struct.pack("<I", 8) + b"    12.5", b"second    " + struct.pack("<I", 9) + b"      -1"])
memo = fpt(64, [b"a memo", b"another memo"])
pad = max(len(table), len(memo))
put("fuzz_dbf_reader", "table.bin", table.ljust(pad, b"\0") + memo.ljust(pad, b"\0"))
put("fuzz_dbf_reader", "small-blocks.bin", table.ljust(pad, b"\0") + fpt(1, [b"m"]).ljust(pad, b"\0"))


# Exchange parameter files: records of (name, value as a variant, text) as
# QDataStream 5.10 writes them; texts in UTF-16 with their byte length.
def qstring(text):
    data = text.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def variant(type_id, body):
    return struct.pack(">IB", type_id, 0) + body


def record(name, value, text):
    return qstring(name) + value + qstring(text)


put("fuzz_parameter_file", "texts.par",
    record("client", variant(10, qstring("O'Brien «Ромашка»")), "O'Brien") + record("empty", variant(10, qstring("")), ""))
put("fuzz_parameter_file", "ids.par",
    record("ids", variant(9, struct.pack(">I", 2) + variant(4, struct.pack(">q", 7)) + variant(4, struct.pack(">q", 9))),
           "7, 9")
    + record("flag", variant(1, b"\x01"), "true"))
put("fuzz_parameter_file", "map.par",
    record("m", variant(8, struct.pack(">I", 1) + qstring("a") + variant(11, struct.pack(">I", 1) + qstring("b"))), "m")
    + record("d", variant(14, struct.pack(">I", 2461394)), "2026-12-19"))

# The template filler's parts: the first byte picks the part (its value
# modulo 7: 0 shared strings, 1 sheet, 2 workbook relationships, 3 sheet
# relationships, 4 comments, 5 Word document, 6 Word comments).
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
template_parts = [
    (0, "strings", f'<sst xmlns="{MAIN}"><si><t>#{{g.name}}#</t></si><si><r><t>@</t></r><r><t>Склад</t></r>'
                   '<rPh><t>x</t></rPh></si></sst>'),
    (1, "sheet", f'<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c r="A1" t="s"><v>1</v></c></row>'
                 '<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2"><f>SUM(A1:A2)</f></c></row>'
                 '<row r="5"><c r="XFD5" t="inlineStr"><is><t>#{g.sum$}#</t></is></c></row></sheetData>'
                 '<mergeCells count="1"><mergeCell ref="A5:B6"/></mergeCells></worksheet>'),
    (2, "workbook-rels", f'<Relationships xmlns="{PKG_REL}"><Relationship Id="rId1" Type="{REL}/worksheet" '
                         f'Target="/xl/worksheets/sheet1.xml"/><Relationship Id="rId2" Type="{REL}/sharedStrings" '
                         'Target="./sharedStrings.xml"/></Relationships>'),
    (3, "sheet-rels", f'<Relationships xmlns="{PKG_REL}"><Relationship Id="rId1" Type="{REL}/comments" '
                      f'Target="../comments1.xml"/><Relationship Id="rId2" Type="{REL}/vmlDrawing" '
                      'Target="../drawings/vmlDrawing1.vml"/></Relationships>'),
    (4, "comments", f'<comments xmlns="{MAIN}"><authors><author>a</author></authors><commentList>'
                    '<comment ref="A1" authorId="0"><text><t>Начало блока(g)</t></text></comment>'
                    '<comment ref="A2" authorId="0"><text><r><t>Конец блока(g)</t></r></text></comment>'
                    '</commentList></comments>'),
    (5, "document", f'<w:document {W}><w:body><w:p><w:r><w:t>#{{g.name}}# @Склад</w:t></w:r></w:p>'
                    '<w:p><w:commentRangeStart w:id="2"/><w:r><w:t xml:space="preserve">#{&amp;}# #{g.sum$}#</w:t>'
                    '</w:r><w:commentRangeEnd w:id="2"/><w:r><w:commentReference w:id="2"/></w:r></w:p>'
                    '</w:body></w:document>'),
    (6, "word-comments", f'<w:comments {W}><w:comment w:id="1"><w:p><w:r><w:t>Начало блока#(g)</w:t></w:r></w:p>'
                         '</w:comment><w:comment w:id="2"><w:p><w:r><w:t>Начало блока(g)</w:t></w:r></w:p>'
                         '</w:comment></w:comments>'),
]
for choice, name, xml in template_parts:
    put("fuzz_template_xml", name + ".bin", bytes([choice]) + xml.encode("utf-8"))
