# Writes the sample templates whose filled parts the test compares with
# the parts kept in filled/: a workbook of nested, empty and one-row blocks
# with formulas, merges, comments and defined names above, inside and below
# them, and two Word documents (nested paragraph and row blocks, a block
# deleted when empty, other comments, forty blocks in a row).
#   makesamples.py <directory>
import os
import sys

import openpyxl
from openpyxl.comments import Comment
from openpyxl.workbook.defined_name import DefinedName

from wordsample import cell, comment, end, run, start, write_docx

out = sys.argv[1]

# ---- the workbook ----
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Лист1"
sheet["A1"] = "Остатки: @Склад, #{g.Наименование}#"
sheet.merge_cells("A1:F1")
sheet["D2"] = "=SUM(D5:D5)"
sheet["E2"] = "=D20"
sheet["F2"] = "=SUM(D5:D30)"
sheet["G2"] = "=Хвост"
sheet["A5"] = "#{g.Наименование}#"
sheet["A5"].comment = Comment("Начало блока(g)", "t")
sheet["B5"] = "#{g.Код}#"
sheet["A6"].comment = Comment("Начало блока(i) Конец блока(i)", "t")
sheet["B6"] = "#{i.Наименование}#"
sheet["C6"] = "#{i.Количество}#"
sheet["D6"] = "=C6*2"
sheet["E6"] = "=SUM(C6:D6)+D$5"
sheet.merge_cells("G6:H6")
sheet["A7"] = "итог группы #{g.Код}#"
sheet["A7"].comment = Comment("Конец блока(g)", "t")
sheet["D7"] = "=SUM(D6:D6)"
sheet["A9"] = "#{УДАЛ}#"
sheet["B9"] = "=D7"
sheet["A10"] = "#{e.Текст}#"
sheet["A10"].comment = Comment("Начало блока(e) Конец блока(e)", "t")
sheet["B10"] = "=A10"
sheet["A12"] = "#{r.Наименование}#"
sheet["A12"].comment = Comment("Начало блока(r) Конец блока(r)", "t")
sheet["B12"] = "#{r.Цена}#"
sheet["C12"] = "=B12*2"
sheet["D12"] = "=C12+$B$12+B11+D40"
for n in range(14, 41):
    sheet["A%d" % n] = n
    sheet["B%d" % n] = "=SUM($B$12:B12)+%d" % n
    sheet["C%d" % n] = "=C%d*2" % (n - 1)
    sheet["D%d" % n] = "=D12+E%d+Лист1!A%d" % (n, n + 1)
    sheet["E%d" % n] = "=B$2+'Лист1'!$A$14"
sheet.merge_cells("A20:B21")
sheet.merge_cells("F22:F22")
sheet["A25"].comment = Comment("заметка", "t")
sheet["A30"] = "#{УДАЛ}#"
sheet["A42"] = "Итого"
sheet["C42"] = "=SUM(C12:C12)"
sheet["D42"] = "=SUM(C14:C40)"
sheet["E42"] = "=Итог+A1000"
book.defined_names.append(DefinedName("Итог", attr_text="'Лист1'!$C$42"))
book.defined_names.append(DefinedName("Блок", attr_text="Лист1!$A$12:$D$12"))
book.defined_names.append(DefinedName("Хвост", attr_text="Лист1!$A$14:$E$40"))
book.save(os.path.join(out, "sheet.xlsx"))

# ---- the Word documents ----
body = ''.join([
    '<w:p>%s%s</w:p>' % (run('Организация: #{орг.'), run('Наименование}#, склад @Склад')),
    # An outer text block over a heading, a table whose row block is a
    # child request, and a closing paragraph.
    '<w:p>%s%s</w:p>' % (start(10), run('Группа #{&}#: #{g.Наименование}# #{g.Сумма$}#')),
    '<w:tbl><w:tr>%s%s</w:tr>' % (cell('Товар'), cell('Кол.')),
    '<w:tr><w:tc><w:p>%s%s%s</w:p></w:tc>%s</w:tr></w:tbl>'
    % (start(11), run('#{&}# #{i.Товар}#'), end(11), cell('#{i.Количество}#')),
    '<w:p>%s%s</w:p>' % (run('конец группы #{g.Код}#'), end(10)),
    # Another comment, no block.
    '<w:p>%s%s%s</w:p>' % (start(12), run('примечание #{орг.Наименование}#'), end(12)),
    # Deleted when empty; kept (emptied) when not asked to.
    '<w:p>%s%s%s</w:p>' % (start(13), run('пусто #{e.Текст}#'), end(13)),
    '<w:p>%s%s%s</w:p>' % (start(14), run('остается #{e.Текст}#'), end(14)),
    # A block of two paragraphs, between paragraphs.
    '%s<w:p>%s</w:p><w:p>%s</w:p>%s' % (start(15), run('#{&}#. #{п.Текст}#'), run('@Склад / #{п.Текст}#'), end(15)),
    '<w:p>%s</w:p>' % run('Итог: #{орг.Наименование}# #{g.Наименование}# #{нет.Поле}#'),
])
write_docx(os.path.join(out, 'mix.docx'), body, [
    comment(10, 'Начало блока(g)'), comment(11, 'Начало блока#(i)'), comment(12, 'просто заметка'),
    comment(13, 'Начало блока-(e)'), comment(14, 'Начало блока(e)'), comment(15, 'Начало блока(п)')])

body = ''.join('<w:p>%s%s%s</w:p>' % (start(k), run('%d: #{&}# #{k.Текст}# @Склад' % k), end(k)) for k in range(40))
body += '<w:p>%s</w:p>' % run('конец')
write_docx(os.path.join(out, 'many.docx'), body, [comment(k, 'Начало блока(k)') for k in range(40)])
