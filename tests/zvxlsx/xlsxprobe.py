"""Makes workbooks and reads them back with openpyxl, as a reader that
shares no code with the library under test.

    xlsxprobe.py make PATH   writes the fixture workbook
    xlsxprobe.py dump PATH   prints what openpyxl sees, as JSON
"""
import datetime
import json
import sys

import openpyxl
from openpyxl.comments import Comment
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation


def make(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Данные"
    ws["A1"] = "Заголовок"
    ws["A1"].font = Font(name="Arial", size=14, bold=True, color="FFFF0000")
    ws["A1"].fill = PatternFill(fill_type="solid", fgColor="FF00FF00")
    ws["A1"].alignment = Alignment(horizontal="center", vertical="top", wrap_text=True)
    ws["A1"].border = Border(left=Side(style="thin"), bottom=Side(style="double", color="FF0000FF"))
    ws["B2"] = 42.5
    ws["B2"].number_format = "0.00"
    ws["C3"] = datetime.date(2015, 3, 1)
    ws["C3"].number_format = "dd.mm.yyyy"
    ws["C4"] = datetime.datetime(2020, 2, 29, 12, 30, 0)
    ws["C5"] = True
    ws["C6"] = "=B2*2"
    ws.merge_cells("A7:C8")
    ws.column_dimensions["B"].width = 20
    ws.row_dimensions[2].height = 30
    ws["A1"].comment = Comment("примечание", "автор")
    dv = DataValidation(type="list", formula1='"да,нет"', allow_blank=True)
    ws.add_data_validation(dv)
    dv.add("D1:D5")
    ws.freeze_panes = "B2"
    other = wb.create_sheet("Second")
    other["A1"] = "second"
    wb.defined_names.append(DefinedName("Block", attr_text="'Данные'!$A$1:$C$6"))
    wb.save(path)


def colour(c):
    if c is None or c.type != "rgb":
        return None
    return c.rgb


def dump(path):
    wb = openpyxl.load_workbook(path)
    out = {"sheets": wb.sheetnames, "active": wb.active.title, "cells": {}, "merged": {},
           "names": {}, "widths": {}, "heights": {}, "comments": {}, "validations": {},
           "freeze": {}}
    for dn in wb.defined_names.definedName:
        out["names"][dn.name] = [dn.attr_text, dn.localSheetId]
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                v = c.value
                if isinstance(v, (datetime.date, datetime.datetime, datetime.time)):
                    v = v.isoformat()
                cells[c.coordinate] = {
                    "v": v, "bold": c.font.b, "italic": c.font.i, "size": c.font.sz,
                    "font": c.font.name, "color": colour(c.font.color),
                    "fill": c.fill.fill_type, "fg": colour(c.fill.fgColor),
                    "left": c.border.left.style, "bottom": c.border.bottom.style,
                    "bottomColor": colour(c.border.bottom.color),
                    "h": c.alignment.horizontal, "v_align": c.alignment.vertical,
                    "wrap": c.alignment.wrap_text, "numfmt": c.number_format,
                }
                if c.comment is not None:
                    out["comments"][ws.title + "!" + c.coordinate] = c.comment.text
        out["cells"][ws.title] = cells
        out["merged"][ws.title] = sorted(str(r) for r in ws.merged_cells.ranges)
        out["widths"][ws.title] = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
        out["heights"][ws.title] = {str(k): d.height for k, d in ws.row_dimensions.items() if d.height}
        out["validations"][ws.title] = [str(dv.sqref) for dv in ws.data_validations.dataValidation]
        out["freeze"][ws.title] = ws.freeze_panes
    print(json.dumps(out, ensure_ascii=False, sort_keys=True))


if __name__ == "__main__":
    {"make": make, "dump": dump}[sys.argv[1]](sys.argv[2])
