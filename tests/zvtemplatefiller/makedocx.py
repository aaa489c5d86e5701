# Writes the test's Word template as the parts of a docx: a paragraph whose
# placeholder Word split over two runs, a table row block (3 rows), a text
# block of a request without rows that is deleted, a text block with row
# letters, a check-box form field and a parameter mark.
import sys

from wordsample import cell, comment, commented, run, write_docx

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
write_docx(sys.argv[1], body, [comment(1, 'Начало блока#(строки)'), comment(2, 'Начало блока-(пусто)'),
                              comment(3, 'Начало блока(пункты)')])
