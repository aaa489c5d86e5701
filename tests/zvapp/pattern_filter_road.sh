#!/usr/bin/env bash
# A "содержит" condition whose text holds "%" or "_" in the desktop program
# on a real X screen, as the administrator: "Справочники → Организации" →
# "Настроить фильтр", a condition on Наименование switched to "содержит"
# with the text "5%" and applied; the list shows only the organisation whose
# name holds "5%" (not "Скидка 50"), as many rows as SQL counts with
# LIKE '%5\%%'. Closed and opened again (the filter rebuilt from the stored
# setting) it shows the same row. Then the same with "д_7" ("Код_7", not
# "Код-7"). Screenshots go to <build>/test-screenshots. Runs itself under
# xvfb-run when no X display is there.
set -euo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue patternfilter "$@"
fail() { road_fail patternfilter "$@"; }
orgs="Организации"
filterOrgs="^Редактор фильтров: Организации\$"
rowCount() { ui row-count -w "^$orgs\$" ТаблицаСправочника -t 10 2>/dev/null; }
names() { ui cells -w "^$orgs\$" ТаблицаСправочника -t 10 2>/dev/null | cut -f1 | tr '\n' ','; }
openList() {
  menu Справочники Организации || fail "no menu element Справочники → Организации"
  ui wait-window "^$orgs\$" -t 30 >/dev/null || fail "no list $orgs: $(windows)"
  waitWindow "^$orgs\$" 10 || fail "no list window $orgs"
  xdotool windowsize "$wid" 1270 600
  ui state -w "^$orgs\$" -r "push button" "Настроить фильтр" showing -t 20 >/dev/null \
    || fail "the list shows no command Настроить фильтр"
  ui find -w "^$orgs\$" ТаблицаСправочника -t 20 >/dev/null || fail "the list has no table"
}
openFilter() {
  ui press -w "^$orgs\$" "Настроить фильтр" || fail "no command Настроить фильтр"
  ui wait-window "$filterOrgs" -t 30 >/dev/null || fail "no filter dialog: $(windows)"
}
apply() {
  ui press -w "$filterOrgs" Применить || fail "no button Применить"
  ui wait-gone "$filterOrgs" -t 20 || fail "the filter dialog stays open after Применить"
}
# The index of the last element of a role in the dialog (the condition
# added last), nothing when there is none.
lastIndex() {  # role
  local n=0
  while ui find -w "$filterOrgs" -r "$1" - -i "$n" -p 1 >/dev/null 2>&1; do n=$((n + 1)); done
  [ "$n" -gt 0 ] && echo $((n - 1))
}
operatorText() { ui text -w "$filterOrgs" -r "combo box" - -i "$(lastIndex "combo box")" -t 5; }
valueText() { ui text -w "$filterOrgs" -r text - -i "$(lastIndex text)" -t 5; }
# The list shows the one organisation SQL finds with the pattern, named $1.
checkList() {  # expected name, SQL pattern, step
  local expected
  expected="$(sql "SELECT count(*) FROM s_content.dict_organizations WHERE name LIKE '$2'")"
  [ "$expected" = 1 ] || fail "SQL counts $expected organisations LIKE '$2'"
  waitFor "$expected" 20 rowCount || fail "$3: the list shows $(rowCount) rows ($(names)), SQL counts $expected"
  [ "$(names)" = "$1," ] || fail "$3: the list shows $(names), not $1"
}

# Two organisations whose names differ where the pattern's "%" or "_" stands.
addOrganisations() {
  sql "INSERT INTO s_content.dict_organizations (name, inn) VALUES
         ('Скидка 5%', '7701000005'), ('Скидка 50', '7701000050'),
         ('Код_7', '7701000007'), ('Код-7', '7701000070')" >/dev/null
}
beforeLogin=addOrganisations
startAndLogin admin || fail "no main window for admin"
openList
waitFor 6 30 rowCount || fail "the list does not show its six rows: $(names)"
shot "patternfilter-list"
admin="$(sql "SELECT id FROM s_content.dict_users WHERE login = 'admin'")"

# ---- "5%": a condition on Наименование, "содержит" ----------------------------
openFilter
r="$(ui cells -w "$filterOrgs" ДеревоОсновногоСправочника -t 20 | cut -f1 | grep -nxF Наименование | head -n1 | cut -d: -f1)"
[ -n "$r" ] || fail "the field tree has no Наименование"
ui click-cell -w "$filterOrgs" "$((r - 1))" 0 ДеревоОсновногоСправочника --double || fail "Наименование could not be clicked"
ui find -w "$filterOrgs" -r label Наименование -t 10 >/dev/null || fail "no condition of Наименование after the double click"
# The operator is the field before the value: Shift+Tab from the value,
# Down takes the next operator, "содержит".
ui focus -w "$filterOrgs" -r text - -i "$(lastIndex text)" || fail "the condition's value field takes no focus"
xdotool key shift+Tab Down
waitFor содержит 10 operatorText || fail "the operator is not содержит: $(operatorText)"
ui focus -w "$filterOrgs" -r text - -i "$(lastIndex text)" || fail "the condition's value field takes no focus"
xdotool type --delay 40 "5%"
waitFor "5%" 10 valueText || fail "the value field does not hold 5%: $(valueText)"
shot "patternfilter-percent-condition"
apply
waitSql "SELECT count(*) FROM s_content.reg_table_settings WHERE user_id = $admin AND column_filters LIKE '%5\\%%'" 1 20 \
  || fail "the filter with 5% is not stored for the administrator"
checkList "Скидка 5%" '%5\%%' "5% applied"
shot "patternfilter-percent-applied"
echo "5%: the list shows Скидка 5% alone, as SQL counts"
ui close "^$orgs\$" -t 15 || fail "the list did not close"
openList
checkList "Скидка 5%" '%5\%%' "5% after reopening"
shot "patternfilter-percent-reopened"
echo "5%: opened again, the stored filter still shows Скидка 5% alone"

# ---- "д_7": the stored condition's text replaced -----------------------------
openFilter
waitFor содержит 10 operatorText || fail "the stored condition's operator came back as: $(operatorText)"
waitFor "5%" 10 valueText || fail "the stored condition's text came back as: $(valueText)"
shot "patternfilter-percent-dialog-again"
ui focus -w "$filterOrgs" -r text - -i "$(lastIndex text)" || fail "the condition's value field takes no focus"
xdotool key ctrl+a BackSpace
xdotool type --delay 40 "д_7"
waitFor "д_7" 10 valueText || fail "the value field does not hold д_7: $(valueText)"
shot "patternfilter-underscore-condition"
apply
waitSql "SELECT count(*) FROM s_content.reg_table_settings WHERE user_id = $admin AND column_filters LIKE '%д\\_7%'" 1 20 \
  || fail "the filter with д_7 is not stored for the administrator"
checkList "Код_7" '%д\_7%' "д_7 applied"
shot "patternfilter-underscore-applied"
echo "д_7: the list shows Код_7 alone, as SQL counts"
ui close "^$orgs\$" -t 15 || fail "the list did not close"
openList
checkList "Код_7" '%д\_7%' "д_7 after reopening"
shot "patternfilter-underscore-reopened"
noErrorBox "the pattern filter road"
echo "д_7: opened again, the stored filter still shows Код_7 alone"
stopProgram
echo "pattern filter road: all checks passed"
