#!/usr/bin/python3
"""Makes the office templates of the demo project.

The template executor ("Печать" on a store record) fills an xlsx workbook
and a docx document kept as uploads of the database; "Печать" on an order
fills the bill of the order, whose total is written in words as well. The
report "Справка об остатках" has an uploaded workbook of its own that the
report executor fills. The workbook is made
here with openpyxl, the document as its XML parts; both are stored as base64 text in the block between the two marker lines of
storage/app/scripts/demo_project.sql. Run from the repository root after
changing the template:

    /usr/bin/python3 scripts/generate-demo-templates.py

The output is deterministic (fixed document dates and zip entry times).
"""

import base64
import datetime
import hashlib
import io
import os
import zipfile

import openpyxl
from openpyxl.comments import Comment
from openpyxl.styles import Font

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEMO = os.path.join(ROOT, "storage", "app", "scripts", "demo_project.sql")
BEGIN = "-- Office templates (made by scripts/generate-demo-templates.py; do not edit by hand)"
END = "-- End of office templates"
FIXED = datetime.datetime(2026, 1, 1, 0, 0, 0)


def stock_template():
    """The stock of one store under a title the user enters ("Заголовок"):
    a row per goods ("товары", the store's stock
    rows) followed by the orders of those goods ("заказы", a child request
    keyed by the goods' code, their quantities in a column of their own), a
    delete-marked row and the total of the stock below."""
    book = openpyxl.Workbook()
    book.properties.created = FIXED
    book.properties.modified = FIXED
    book.properties.creator = "demo"
    sheet = book.active
    sheet.title = "Остатки"
    sheet["A1"] = "@Заголовок: #{склад.Наименование}#"
    sheet["A1"].font = Font(bold=True, size=14)
    sheet.merge_cells("A1:D1")
    # The stock in B, the ordered quantities in D: the total sums the stock.
    for column, caption in zip("ABCD", ("Товар", "Количество", "Заказ", "В заказе")):
        sheet[column + "2"] = caption
        sheet[column + "2"].font = Font(bold=True)
    sheet["A3"] = "#{товары.Товар}#"
    sheet["A3"].comment = Comment("Начало блока(товары)", "demo")
    sheet["B3"] = "#{товары.Количество}#"
    sheet["A4"] = "    заказ"
    sheet["A4"].comment = Comment("Начало блока(заказы) Конец блока(заказы) Конец блока(товары)", "demo")
    sheet["C4"] = "#{заказы.Заказ}#"
    sheet["D4"] = "#{заказы.Количество}#"
    sheet["A5"] = "#{УДАЛ}#"
    sheet["B5"] = "строка шаблона, которой нет в отчете"
    sheet["A6"] = "Итого"
    sheet["A6"].font = Font(bold=True)
    sheet["B6"] = "=SUM(B3:B4)"
    sheet.column_dimensions["A"].width = 28
    sheet.column_dimensions["B"].width = 14
    sheet.column_dimensions["C"].width = 14
    sheet.column_dimensions["D"].width = 14
    return saved_workbook(book)


def docx_template():
    """The card of one store as a Word document: its name, and a table row
    per goods of its stock ("товары", a row block of the comment
    "Начало блока#(товары)") with the row letter, the goods and the
    quantity. Written as the document's XML parts."""

    def run(text, bold=False):
        text = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        props = "<w:rPr><w:b/></w:rPr>" if bold else ""
        return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (props, text)

    def cell(inner):
        return '<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr><w:p>%s</w:p></w:tc>' % inner

    borders = ''.join('<w:%s w:val="single" w:sz="4" w:space="0" w:color="000000"/>' % side
                      for side in ("top", "left", "bottom", "right", "insideH", "insideV"))
    body = ''.join([
        '<w:p>%s</w:p>' % run("Карточка склада: #{склад.Наименование}#", bold=True),
        '<w:tbl><w:tblPr><w:tblBorders>%s</w:tblBorders></w:tblPr>'
        '<w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>' % borders,
        '<w:tr>%s%s%s</w:tr>' % (cell(run("№", True)), cell(run("Товар", True)), cell(run("Количество", True))),
        '<w:tr>%s%s%s</w:tr></w:tbl>' % (
            cell('<w:commentRangeStart w:id="1"/>%s<w:commentRangeEnd w:id="1"/>'
                 '<w:r><w:commentReference w:id="1"/></w:r>' % run("#{&}#")),
            cell(run("#{товары.Товар}#")), cell(run("#{товары.Количество}#"))),
        '<w:p>%s</w:p>' % run("Составлено программой."),
    ])
    return pack(word_parts(body, [(1, "Начало блока#(товары)")]))


def pack(parts):
    """A zip of the parts (name to bytes or text) with fixed entry times, so
    that a template made again is the same file."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for name, data in parts.items():
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            target.writestr(info, data.encode("utf-8") if isinstance(data, str) else data)
    return out.getvalue()


def saved_workbook(book):
    """The workbook as openpyxl saves it, packed again with fixed entry times."""
    raw = io.BytesIO()
    book.save(raw)
    with zipfile.ZipFile(io.BytesIO(raw.getvalue())) as source:
        return pack({info.filename: source.read(info.filename) for info in source.infolist()})


def word_parts(body, comments):
    """The parts of a Word document: the body XML and the comments (id to
    text) that mark its blocks."""
    w = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
    comment_xml = "".join('<w:comment w:id="%d" w:author="demo"><w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r>'
                          '</w:p></w:comment>' % (cid, text) for cid, text in comments)
    return {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
            'wordprocessingml.document.main+xml"/>'
            '<Override PartName="/word/comments.xml" ContentType="application/vnd.openxmlformats-officedocument.'
            'wordprocessingml.comments+xml"/></Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'officeDocument" Target="word/document.xml"/></Relationships>',
        "word/document.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document %s><w:body>%s'
            '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>' % (w, body),
        "word/_rels/document.xml.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'comments" Target="comments.xml"/></Relationships>',
        "word/comments.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:comments %s>%s</w:comments>'
            % (w, comment_xml),
    }


def bill_template():
    """The bill of an order: its number and date, a table row per order line
    ("строки", a row block) with the row letter, goods, quantity, price and
    cost, and the total ("итого.Стоимость") in figures and in words
    ("#{итого.Стоимость$}#": the executor spells columns whose name holds
    "Стоимость"). The block's mark ends in "-": an order without lines
    keeps no row of placeholders."""
    def run(text, bold=False):
        text = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        props = "<w:rPr><w:b/></w:rPr>" if bold else ""
        return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (props, text)

    def cell(inner, width=1800):
        return '<w:tc><w:tcPr><w:tcW w:w="%d" w:type="dxa"/></w:tcPr><w:p>%s</w:p></w:tc>' % (width, inner)

    borders = ''.join('<w:%s w:val="single" w:sz="4" w:space="0" w:color="000000"/>' % side
                      for side in ("top", "left", "bottom", "right", "insideH", "insideV"))
    heads = ("№", "Товар", "Количество", "Цена", "Стоимость")
    body = ''.join([
        '<w:p>%s</w:p>' % run("Счет по заказу #{заказ.Номер}# от #{заказ.Дата}#", bold=True),
        '<w:p>%s</w:p>' % run("Покупатель: #{заказ.Организация}#"),
        '<w:tbl><w:tblPr><w:tblBorders>%s</w:tblBorders></w:tblPr><w:tblGrid>%s</w:tblGrid>'
        % (borders, '<w:gridCol w:w="1800"/>' * len(heads)),
        '<w:tr>%s</w:tr>' % ''.join(cell(run(h, True)) for h in heads),
        '<w:tr>%s%s%s%s%s</w:tr></w:tbl>' % (
            cell('<w:commentRangeStart w:id="1"/>%s<w:commentRangeEnd w:id="1"/>'
                 '<w:r><w:commentReference w:id="1"/></w:r>' % run("#{&}#")),
            cell(run("#{строки.Товар}#")), cell(run("#{строки.Количество}#")), cell(run("#{строки.Цена}#")),
            cell(run("#{строки.Стоимость}#"))),
        '<w:p>%s</w:p>' % run("Итого: #{итого.Стоимость}#", bold=True),
        '<w:p>%s</w:p>' % run("Сумма прописью: #{итого.Стоимость$}#"),
    ])
    return pack(word_parts(body, [(1, "Начало блока#-(строки)")]))


def certificate_template():
    """The workbook of the report "Справка об остатках": the report executor
    puts the first row of each of its queries in place of "#<query>.<field>"
    (the store "Склад" and its total "Итого")."""
    book = openpyxl.Workbook()
    book.properties.created = FIXED
    book.properties.modified = FIXED
    book.properties.creator = "demo"
    sheet = book.active
    sheet.title = "Справка"
    sheet["A1"] = "Справка об остатках"
    sheet["A1"].font = Font(bold=True, size=14)
    sheet["A2"] = "Склад"
    sheet["B2"] = "#Склад.Наименование"
    sheet["A3"] = "Позиций"
    sheet["B3"] = "#Итого.Позиций"
    sheet["A4"] = "Количество"
    sheet["B4"] = "#Итого.Количество"
    sheet.column_dimensions["A"].width = 20
    sheet.column_dimensions["B"].width = 30
    return saved_workbook(book)


def upload_sql(upload_id, name, suffix, data):
    text = base64.b64encode(data).decode("ascii")
    checksum = hashlib.sha1(data).hexdigest()
    return (
        "DO $upload$\n"
        "DECLARE o oid;\n"
        "BEGIN\n"
        "    o := lo_from_bytea(0, decode('%s', 'base64'));\n"
        "    -- Every user of the program reads the template.\n"
        "    EXECUTE format('GRANT SELECT ON LARGE OBJECT %%s TO PUBLIC', o);\n"
        "    INSERT INTO s_content.dict_uploads (id, name, file_oid, file_size, file_type, file_sum, upload_time)\n"
        "    VALUES (%d, '%s', o, %d, '%s', '%s', TIMESTAMP '2026-01-01 00:00:00');\n"
        "END\n"
        "$upload$;\n" % (text, upload_id, name, len(data), suffix, checksum))


def main():
    block = [BEGIN,
             upload_sql(6701, "Остатки склада.xlsx", "xlsx", stock_template()).rstrip("\n"),
             upload_sql(6702, "Карточка склада.docx", "docx", docx_template()).rstrip("\n"),
             upload_sql(8801, "Счет по заказу.docx", "docx", bill_template()).rstrip("\n"),
             upload_sql(8802, "Справка об остатках.xlsx", "xlsx", certificate_template()).rstrip("\n"),
             END]
    with open(DEMO, encoding="utf-8") as f:
        content = f.read()
    start = content.index(BEGIN)
    end = content.index(END) + len(END)
    content = content[:start] + "\n".join(block) + content[end:]
    with open(DEMO, "w", encoding="utf-8") as f:
        f.write(content)


if __name__ == "__main__":
    main()
