# Prints the first sheet of a workbook: one line a row "row|cell|cell|...",
# then "merged ..." and "comment <ref> <text>" lines.
import sys
import openpyxl

sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in sheet.iter_rows():
    cells = ["" if c.value is None else str(c.value) for c in row]
    while cells and cells[-1] == "":
        cells.pop()
    if cells:
        print("%d|%s" % (row[0].row, "|".join(cells)))
for merged in sheet.merged_cells.ranges:
    print("merged", merged.coord)
for row in sheet.iter_rows():
    for c in row:
        if c.comment:
            print("comment", c.coordinate, c.comment.text)
for name in openpyxl.load_workbook(sys.argv[1]).defined_names.definedName:
    print("name", name.name, name.attr_text)
