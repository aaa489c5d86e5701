#!/usr/bin/env bash
# The printout of a report is its page as shown, in the desktop program on a
# real X screen, as the administrator and as the storekeeper: "Склад →
# Отчет" shows the stock report's page (screenshot report-print-<user>-page),
# "PDF" writes the printout into a file, which pdftoppm renders
# (report-print-<user>-pdf-1.png beside the page's screenshot). What the page
# shows the PDF has: the title above the table, the header row, the numbers
# at the right of their column (the text at the left), and every line of the
# table's frame, the right edge of the last column and the bottom edge of
# the last row too (pdftotext's word boxes against the lines of the rendered
# page). The PDF's question is answered "Открыть файл": shellreveal hands it
# to a stub program of the road's own XDG data home. Writes nothing to the
# database. Screenshots go to <build>/test-screenshots.
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue report-print "$@"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
fail() { road_fail report-print "$@"; }
road_web_pages
E="^Исполнитель отчетов$"

pdfViewerStub

printedAs() {  # user
  local user="$1" pdf="$tmp/stock-$1.pdf"
  startAndLogin "$user" || fail "no main window for $user"
  noErrorBox "$user: login"
  menu "Склад" "Отчет" || fail "$user: no menu element Склад → Отчет"
  ui wait-window "$E" -t 30 >/dev/null || fail "$user: no report executor window: $(windows)"
  ui find -w "$E" -r "document web" - -t 30 >/dev/null || fail "$user: the executor shows no page"
  waitPage UserReportsFR "document.readyState == 'complete' && document.body.innerText.indexOf('Чай чёрный') >= 0" \
    "$user: the stock report's page shows no stock row"
  ui state -w "$E" PDF enabled -t 30 || fail "$user: the executor's PDF is not enabled"
  # What the page shows: the title, then the table's rows.
  local shown
  shown="$(pageEval UserReportsFR "document.getElementById('title').textContent + '|' + Array.from(document.querySelectorAll('table.report tr')).map(function (r) { return Array.from(r.children).map(function (c) { return c.textContent + '@' + getComputedStyle(c).textAlign; }).join(';'); }).join('|')")"
  echo "$user: the page shows $shown"
  shot "report-print-$user-page"

  reportPdf "$E" "$pdf" "$user"
  closeBoxesNo
  pdftoppm -png -r 60 -f 1 -l 1 "$pdf" "$shots/report-print-$user-pdf" || true
  pdftoppm -gray -r 100 -f 1 -l 1 "$pdf" "$tmp/page-$user" || fail "$user: pdftoppm did not render the PDF"
  pdftotext -bbox "$pdf" "$tmp/words-$user.html" || fail "$user: pdftotext read no words"
  /usr/bin/python3 - "$tmp/words-$user.html" "$(ls "$tmp"/page-"$user"*.pgm | head -n1)" "$shown" <<'PY' \
    || fail "$user: the printout is not the page as shown"
import re, sys
words_file, pgm_file, shown = sys.argv[1:4]
dpi = 100.0
words = []
for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                     open(words_file, encoding="utf-8").read()):
    x0, y0, x1, y1 = (float(v) * dpi / 72 for v in m.groups()[:4])
    words.append((m.group(5), x0, y0, x1, y1))
def word(text, nth=0):
    found = [w for w in words if w[0] == text]
    assert len(found) > nth, "no word %r in the PDF: %s" % (text, [w[0] for w in words])
    return found[nth]
# The page as shown: its title and its rows.
title, *rows = shown.split("|")
assert title == "Остатки товаров", shown
header = [c.split("@")[0] for c in rows[0].split(";")]
assert header == ["Склад", "Товар", "Количество"], header

data = open(pgm_file, "rb").read()
parts = data.split(maxsplit=4)
assert parts[0] == b"P5", parts[0]
width, height = int(parts[1]), int(parts[2])
pixels = parts[4]
dark = lambda x, y: pixels[y * width + x] < 110

# The title above the header, the header above the rows.
t = word("Остатки")
h = word("Склад")
assert t[4] <= h[2], ("the title is not above the table", t, h)
# The table's frame: the lines of dark pixels spanning most of its height
# (vertical) or width (horizontal).
top = int(h[2]) - 25
cols = []
for x in range(width):
    run = sum(1 for y in range(top, min(height, top + 400)) if dark(x, y))
    cols.append(run)
vertical = [x for x in range(width) if cols[x] >= 0.8 * max(cols)]
left_edge, right_edge = min(vertical), max(vertical)
rows_dark = [sum(1 for x in range(left_edge, right_edge + 1) if dark(x, y)) for y in range(height)]
horizontal = [y for y in range(height) if rows_dark[y] >= 0.9 * (right_edge - left_edge)]
assert horizontal, "no line spans the table"
bottom_edge = max(horizontal)
# Every word of the table inside the frame: the right line right of the
# last column's numbers, the bottom line below the last row.
table_words = [w for w in words if w[2] >= h[2] - 1]
assert all(w[3] <= right_edge + 1 for w in table_words), ("a word right of the frame", right_edge, table_words)
assert all(w[4] <= bottom_edge + 1 for w in table_words), ("a word below the frame", bottom_edge, table_words)
last = max(w[4] for w in table_words)
assert bottom_edge > last, ("no bottom line under the last row", bottom_edge, last)
# The column lines: the numbers' column ends at the right line; its numbers
# end near it (the right of the column), its text columns start near
# their left line.
lines = sorted(set(x for x in vertical if x - 1 not in vertical))
assert len(lines) >= 4, ("not the four lines of three columns", lines)
qty_left, qty_right = lines[-2], right_edge
numbers = sorted(set(r.split(";")[-1].split("@")[0] for r in rows[1:]))
assert numbers, shown
for text in numbers:
    n = word(text)
    assert qty_left < n[1] and qty_right - n[3] < 12, ("the number %s is not at the right of its column" % text, n, qty_left, qty_right)
    assert n[1] - qty_left > 30, ("the number %s starts at the left of its column" % text, n, qty_left)
tea = word("Чай")
assert 0 < tea[1] - lines[1] < 12, ("the goods' text is not at the left of its column", tea, lines)
q = word("Количество")
middle = (qty_left + qty_right) / 2
assert abs((q[1] + q[3]) / 2 - middle) < 8, ("the header is not centred as on the page", q, middle)
print("frame", left_edge, right_edge, "bottom", bottom_edge, "columns", lines)
PY
  noErrorBox "$user: pdf"
  ui focus -w "$E" Сформировать || fail "$user: the executor takes no keys"
  xdotool key Escape
  ui wait-gone "$E" -t 15 || fail "$user: the executor window did not close on Escape"
  stopProgram
}

printedAs admin
printedAs storekeeper
echo "report print road passed"
