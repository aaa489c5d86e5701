#!/usr/bin/env bash
# A report wider than its page in the desktop program on a real X screen, as
# the administrator and as the storekeeper: "Склад → Номенклатура
# (широкий)" shows the goods report's page; "PDF" writes its printout, which
# goes on over a page to the right (the page asked the report object for
# the print run's page edges). pdfinfo counts the pages, pdftotext finds the
# first columns' header on the first page and the last columns' on the
# second, under the title "Номенклатура (продолжение, лист 2)" there, each
# page holding a price column's header with its values, and pdftoppm
# renders both pages (report-wide-<user>-pdf-1.png, -2.png, beside the
# page's screenshot report-wide-<user>-page). Writes nothing to the
# database. Screenshots go to <build>/test-screenshots.
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue report-wide "$@"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
fail() { road_fail report-wide "$@"; }
road_web_pages
E="^Исполнитель отчетов$"

pdfViewerStub

printedAs() {  # user
  local user="$1" pdf="$tmp/wide-$1.pdf" pages first second
  startAndLogin "$user" || fail "no main window for $user"
  noErrorBox "$user: login"
  menu "Склад" "Номенклатура (широкий)" || fail "$user: no menu element Склад → Номенклатура (широкий)"
  ui wait-window "$E" -t 30 >/dev/null || fail "$user: no report executor window: $(windows)"
  ui find -w "$E" -r "document web" - -t 30 >/dev/null || fail "$user: the executor shows no page"
  waitPage UserReportsFR "document.readyState == 'complete' && document.body.innerText.indexOf('Наименование (повтор)') >= 0" \
    "$user: the wide report's page shows no header of its last columns"
  ui state -w "$E" PDF enabled -t 30 || fail "$user: the executor's PDF is not enabled"
  shot "report-wide-$user-page"

  reportPdf "$E" "$pdf" "$user"
  closeBoxesNo
  pages="$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')"
  echo "$user: the PDF has $pages pages"
  [ "${pages:-0}" -ge 2 ] || fail "$user: the wide report's PDF has no page to the right ($pages pages)"
  pdftoppm -png -r 60 -f 1 -l 2 "$pdf" "$shots/report-wide-$user-pdf" || fail "$user: pdftoppm did not render the PDF"
  first="$(pdftotext -layout -f 1 -l 1 "$pdf" - | tr -s ' ')"
  second="$(pdftotext -layout -f 2 -l 2 "$pdf" - | tr -s ' ')"
  grep -q "Номенклатура" <<< "$first" || fail "$user: the first page has no title: $first"
  grep -q "продолжение" <<< "$first" && fail "$user: the first page shows the continuation title: $first"
  grep -q "Код" <<< "$first" || fail "$user: the first page has not the first column: $first"
  grep -q "Номенклатура (продолжение, лист 2)" <<< "$second" \
    || fail "$user: the page to the right has no continuation title: $second"
  grep -q "повтор" <<< "$second" || fail "$user: the page to the right has not the last columns: $second"
  grep -q "Код" <<< "$second" && fail "$user: the page to the right repeats the first column: $second"
  echo "$user: page 2 begins: $(head -n 3 <<< "$second" | tr '\n' '|')"
  # A column prints whole on one page, its header with its values: each
  # page holds as many prices of «Чай чёрный» (120.5) and «Кофе молотый»
  # (450) as price headers ("Цена", "Цена (повтор)"). Cut at the edge, the
  # repeated price kept its header on page 1 and its values on page 2.
  local page text headers value count
  for page in $(seq 1 "$pages"); do
    text="$(pdftotext -layout -f "$page" -l "$page" "$pdf" -)"
    headers="$( (grep -o "Цена" <<< "$text" || true) | wc -l)"
    for value in 120.5 450; do
      count="$( (grep -oE "(^|[^0-9.])$value([^0-9]|$)" <<< "$text" || true) | wc -l)"
      [ "$count" -eq "$headers" ] \
        || fail "$user: page $page holds $headers price headers and $count prices $value: $text"
    done
  done

  noErrorBox "$user: pdf"
  ui focus -w "$E" Сформировать || fail "$user: the executor takes no keys"
  xdotool key Escape
  ui wait-gone "$E" -t 15 || fail "$user: the executor window did not close on Escape"
  stopProgram
}

printedAs admin
printedAs storekeeper
echo "report wide road passed"
