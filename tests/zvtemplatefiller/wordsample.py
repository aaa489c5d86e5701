# The parts of a Word document the template tests and the fill bench write
# their templates from: runs of text, commented ranges (the block marks),
# table cells, the comments, and the package around a body.
import zipfile

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


def run(text):
    text = text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
    return '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % text


def start(cid):
    return '<w:commentRangeStart w:id="%d"/>' % cid


def end(cid):
    return '<w:commentRangeEnd w:id="%d"/><w:r><w:commentReference w:id="%d"/></w:r>' % (cid, cid)


def commented(cid, inner):
    return start(cid) + inner + end(cid)


def cell(text):
    return '<w:tc><w:p>%s</w:p></w:tc>' % run(text)


def comment(cid, text):
    return '<w:comment w:id="%d" w:author="t"><w:p>%s</w:p></w:comment>' % (cid, run(text))


def write_docx(path, body, comments):
    """A docx at path: the body's paragraphs and tables, the comments (a
    list of comment() parts), with the content types and relationships a
    reader of the format looks for."""
    head = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    types = (head + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
             '<Override PartName="/word/comments.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"/>'
             '</Types>')
    rels = (head + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
            '</Relationships>')
    document_rels = (head + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                     '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="comments.xml"/>'
                     '</Relationships>')
    document = head + '<w:document %s><w:body>%s<w:sectPr/></w:body></w:document>' % (W, body)
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', types)
        z.writestr('_rels/.rels', rels)
        z.writestr('word/document.xml', document)
        z.writestr('word/_rels/document.xml.rels', document_rels)
        z.writestr('word/comments.xml', head + '<w:comments %s>%s</w:comments>' % (W, ''.join(comments)))
