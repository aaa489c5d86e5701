# Writes the test's xlsx template with openpyxl: a head request "groups"
# repeated per row in rows 3-4, its child "items" repeated per row of the
# group in row 4, a delete-marked row, a sum below the blocks, a merged
# title and the parameter marks.
import sys
import openpyxl
from openpyxl.comments import Comment

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Лист1"
sheet["A1"] = "Склад: @Склад, #{Склад}#, первая группа #{groups.Наименование}#"
sheet.merge_cells("A1:C1")
sheet["A3"] = "#{groups.Наименование}#"
sheet["A3"].comment = Comment("Начало блока(groups)", "author")
sheet["B3"] = "код #{groups.Код}#"
sheet["A4"] = "-"
sheet["A4"].comment = Comment("Начало блока(items) Конец блока(items) Конец блока(groups)", "author")
sheet["B4"] = "#{items.Наименование}#"
sheet["C4"] = "#{items.Количество}#"
sheet["D4"] = "=C4*2"
sheet["A5"] = "#{УДАЛ}#"
sheet["A6"] = "Итого"
sheet["C6"] = "=SUM(C3:C4)"
sheet["E6"] = "#{groups.Стоимость$}#"
sheet["A7"] = "Заметка"
sheet["A7"].comment = Comment("своя заметка", "author")
book.save(sys.argv[1])
