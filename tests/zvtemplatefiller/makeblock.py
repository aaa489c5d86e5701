# Writes a template of one one-row block "r" with the formulas a copy
# touches: a product and a sum of the row's own cells, a total above and
# one below the block, a reference to the total, a merged pair of cells in
# the block, a merged range below it and two defined names.
import sys
import openpyxl
from openpyxl.comments import Comment
from openpyxl.workbook.defined_name import DefinedName

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Лист1"
sheet["D2"] = "=SUM(D5:D5)"
sheet["E2"] = "=D7"
sheet["A5"] = "#{r.Наименование}#"
sheet["A5"].comment = Comment("Начало блока(r) Конец блока(r)", "author")
sheet["B5"] = "#{r.Код}#"
sheet["C5"] = "#{r.Количество}#"
sheet["D5"] = "=B5*C5"
sheet["G5"] = "=D5+$D$2+Лист1!C5+'Лист1'!B$5"
sheet["H5"] = "=SUM(B5:D5)"
sheet.merge_cells("E5:F5")
sheet["A7"] = "Итого"
sheet["D7"] = "=SUM(D5:D5)"
sheet.merge_cells("A7:C8")
book.defined_names.append(DefinedName("Итог", attr_text="'Лист1'!$D$7"))
book.defined_names.append(DefinedName("Блок", attr_text="Лист1!$A$5:$H$5"))
book.save(sys.argv[1])
