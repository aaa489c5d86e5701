# Writes the test's Word template as the parts of a docx: a paragraph whose
# placeholder Word split over two runs, a table row block (3 rows), a text
# block of a request without rows that is deleted, a text block with row
# letters, a check-box form field and a parameter mark.
import sys
import zipfile

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


def run(text):
    text = text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
    return '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % text


def commented(cid, inner):
    return ('<w:commentRangeStart w:id="%d"/>%s<w:commentRangeEnd w:id="%d"/>'
            '<w:r><w:commentReference w:id="%d"/></w:r>' % (cid, inner, cid, cid))


def cell(text):
    return '<w:tc><w:p>%s</w:p></w:tc>' % run(text)


body = ''.join([
    '<w:p>%s%s%s</w:p>' % (run('Организация: #{орг.'), run('Наименование}#, сумма '), run('#{орг.Стоимость$}#')),
    '<w:p>%s</w:p>' % run('Склад: @Склад'),
    '<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid><w:tr>%s%s%s</w:tr>' % (cell('№'), cell('Товар'), cell('Количество')),
    '<w:tr><w:tc><w:p>%s</w:p></w:tc>%s%s</w:tr></w:tbl>'
    % (commented(1, run('#{&}#')), cell('#{строки.Товар}#'), cell('#{строки.Количество}#')),
    '<w:p>%s</w:p>' % commented(2, run('Пустой блок #{пусто.Текст}#')),
    '<w:p>%s</w:p>' % commented(3, run('#{&}#) #{пункты.Текст}#')),
    '<w:p><w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:name w:val="орг_Флаг"/><w:enabled/>'
    '<w:checkBox><w:sizeAuto/><w:default w:val="0"/></w:checkBox></w:ffData></w:fldChar></w:r>'
    '<w:r><w:instrText xml:space="preserve"> FORMCHECKBOX </w:instrText></w:r>'
    '<w:r><w:fldChar w:fldCharType="end"/></w:r>%s</w:p>' % run(' отмечено'),
    '<w:p>%s</w:p>' % run('Конец'),
])
document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document %s><w:body>%s'
            '<w:sectPr/></w:body></w:document>' % (W, body))
comments = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:comments %s>'
            '<w:comment w:id="1" w:author="t"><w:p>%s</w:p></w:comment>'
            '<w:comment w:id="2" w:author="t"><w:p>%s</w:p></w:comment>'
            '<w:comment w:id="3" w:author="t"><w:p>%s</w:p></w:comment>'
            '</w:comments>' % (W, run('Начало блока#(строки)'), run('Начало блока-(пусто)'), run('Начало блока(пункты)')))
types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
         '<Override PartName="/word/comments.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"/>'
         '</Types>')
rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
        '</Relationships>')
document_rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                 '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                 '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="comments.xml"/>'
                 '</Relationships>')
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', types)
    z.writestr('_rels/.rels', rels)
    z.writestr('word/document.xml', document)
    z.writestr('word/_rels/document.xml.rels', document_rels)
    z.writestr('word/comments.xml', comments)
