# Prints what python-docx reads of a document: "p <text>" per paragraph of
# the body, "row <cell>|<cell>..." per table row, then the comments and
# checked boxes left in the XML.
import re
import sys
import zipfile

import docx
import docx.table

document = docx.Document(sys.argv[1])
body = document.element.body
for child in body.iterchildren():
    tag = child.tag.split('}')[1]
    if tag == 'p':
        text = ''.join(t.text or '' for t in child.iter('{http://schemas.openxmlformats.org/wordprocessingml/2006/main}t'))
        print('p', text)
    elif tag == 'tbl':
        for row in docx.table.Table(child, document).rows:
            print('row', '|'.join(c.text for c in row.cells))
with zipfile.ZipFile(sys.argv[1]) as z:
    xml = z.read('word/document.xml').decode('utf-8')
    comments = z.read('word/comments.xml').decode('utf-8') if 'word/comments.xml' in z.namelist() else ''
print('comment marks', len(re.findall('commentRangeStart|commentReference', xml)))
print('comments', len(re.findall('<w:comment ', comments)))
print('checked', len(re.findall('<w:checked/>', xml)))
