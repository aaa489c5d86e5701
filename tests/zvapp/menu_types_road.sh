#!/usr/bin/env bash
# The menu types of the project ("ТипМеню" of the project settings, the
# column menu_type of t_project_settings) on a real X screen: the demo set
# to each type in the database before the administrator logs in, the
# program starts with the main window of that type, and its menu opens the
# list "Склады":
#   subsystems_tree  the left tree: "Справочники" opens in place, "Склады"
#                    below it;
#   subsystems_menu  the left menu: "Справочники" opens the drop-down panel
#                    beside it, "Склады" there;
#   entities         the menu bar's "Данные" → "Справочники" → "Склады";
#                    the storekeeper's "Данные" only what he may view;
# and the storekeeper's tree without "Администрирование".
# Each time no error box, a screenshot of the window, and the exit. Runs
# itself under a private Xvfb when no X display is there.
set -uo pipefail
src="${ZV_SOURCE_DIR:?}"
bin="${ZV_BINARY_DIR:?}"
# shellcheck source=road_lib.sh
source "$src/tests/zvapp/road_lib.sh"
road_prologue menu-types-road "$@"
fail() { road_fail menutypes "$@"; }

menuType=""
setMenuType() {
  sql "UPDATE s_content_meta.t_project_settings SET menu_type = '$menuType';
       UPDATE s_meta.t_project_settings SET menu_type = '$menuType'" >/dev/null
}
beforeLogin=setMenuType

openStores() {  # how the list was opened, for the messages
  ui wait-window "^Склады$" -t 30 >/dev/null || fail "$menuType: $1 did not open the list Склады"
  shot "menutypes-$menuType-stores"
  closeWindow "^Склады$" || fail "$menuType: the list Склады did not close"
}

for menuType in subsystems_tree subsystems_menu entities; do
  boxes0="$(boxCount)"
  startAndLogin admin || fail "$menuType: no login or main window"
  [ "$(sql "SELECT menu_type FROM s_content_meta.t_project_settings")" = "$menuType" ] \
    || fail "$menuType: the project's menu type is not set"
  grep -q "Can't create main window" "$tmp/app.log" && fail "$menuType: the program made no main window"
  case "$menuType" in
    subsystems_tree)
      # The tree lists the sections; the first label of a name is the
      # tree's (the tiles come after it).
      ui find -w "$mainTitle" -r "push button" "Свернуть меню" -t 20 >/dev/null || fail "tree: no minimise button"
      ui find -w "$mainTitle" -r label -i 0 "Справочники" -t 20 >/dev/null || fail "tree: no section Справочники"
      shot "menutypes-$menuType"
      ui press -w "$mainTitle" -r label -i 0 "Справочники" || fail "tree: the section could not be pressed"
      ui find -w "$mainTitle" -r label -i 0 "Склады" -t 20 >/dev/null || fail "tree: Справочники did not open in place"
      shot "menutypes-$menuType-open"
      ui press -w "$mainTitle" -r label -i 0 "Склады" || fail "tree: Склады could not be pressed"
      openStores "the tree's element Склады"
      ;;
    subsystems_menu)
      ui find -w "$mainTitle" -r label -i 0 "Справочники" -t 20 >/dev/null || fail "menu: no section Справочники"
      ui gone -w "$mainTitle" -r label "Склады" -t 5 >/dev/null || fail "menu: the drop-down panel shows before a choice"
      shot "menutypes-$menuType"
      ui press -w "$mainTitle" -r label -i 0 "Справочники" || fail "menu: the section could not be pressed"
      ui find -w "$mainTitle" -r label "Склады" -t 20 >/dev/null || fail "menu: no drop-down panel with Склады"
      shot "menutypes-$menuType-open"
      ui press -w "$mainTitle" -r label "Склады" || fail "menu: Склады could not be pressed"
      openStores "the drop-down panel's Склады"
      ui gone -w "$mainTitle" -r label "Склады" -t 10 >/dev/null || fail "menu: the drop-down panel stayed after the choice"
      ;;
    entities)
      grep -q $'^bar\tДанные$' "$tmp/menu.log" || fail "entities: no menu Данные: $(grep '^bar' "$tmp/menu.log" | tr '\n' ' ')"
      grep $'^item\tДанные\t' "$tmp/menu.log" | sort > "$tmp/data-admin.txt"
      grep -q $'^item\tДанные\tСправочники\tСклады$' "$tmp/menu.log" \
        || fail "entities: Данные has no Справочники → Склады: $(grep -c '^item' "$tmp/menu.log") items"
      shot "menutypes-$menuType"
      menu "Данные" "Справочники" "Склады" || fail "entities: the menu Данные → Справочники → Склады could not be opened"
      openStores "Данные → Справочники → Склады"
      ;;
  esac
  noErrorBoxesSince "$boxes0" "$menuType: error boxes"
  stopProgram
  [ "$exitStatus" = 0 ] || fail "$menuType: the program ended with $exitStatus"
done
# The storekeeper's data menu: only what he may view, Склады among it.
menuType=entities
startAndLogin storekeeper || fail "entities: no login or main window for the storekeeper"
grep $'^item\tДанные\t' "$tmp/menu.log" | sort > "$tmp/data-storekeeper.txt"
grep -q $'^item\tДанные\tСправочники\tСклады$' "$tmp/data-storekeeper.txt" || fail "entities: the storekeeper's Данные has no Склады"
[ -z "$(comm -13 "$tmp/data-admin.txt" "$tmp/data-storekeeper.txt")" ] \
  || fail "entities: the storekeeper's Данные has entries the administrator's has not: $(comm -13 "$tmp/data-admin.txt" "$tmp/data-storekeeper.txt" | head -3)"
[ "$(wc -l < "$tmp/data-storekeeper.txt")" -lt "$(wc -l < "$tmp/data-admin.txt")" ] \
  || fail "entities: the storekeeper's Данные is as long as the administrator's"
shot "menutypes-entities-storekeeper"
menu "Данные" "Справочники" "Склады" || fail "entities: the storekeeper's Данные → Справочники → Склады could not be opened"
openStores "the storekeeper's Данные → Справочники → Склады"
stopProgram
[ "$exitStatus" = 0 ] || fail "entities: the storekeeper's program ended with $exitStatus"
# The storekeeper's tree: the sections he may view, "Администрирование" not.
menuType=subsystems_tree
startAndLogin storekeeper || fail "tree: no login or main window for the storekeeper"
ui find -w "$mainTitle" -r label -i 0 "Справочники" -t 20 >/dev/null || fail "tree: the storekeeper has no section Справочники"
ui gone -w "$mainTitle" -r label "Администрирование" -t 5 >/dev/null || fail "tree: the storekeeper sees Администрирование"
shot "menutypes-subsystems_tree-storekeeper"
ui press -w "$mainTitle" -r label -i 0 "Справочники" || fail "tree: the storekeeper's section could not be pressed"
ui press -w "$mainTitle" -r label -i 0 "Склады" -t 20 || fail "tree: the storekeeper's Склады could not be pressed"
openStores "the storekeeper's tree element Склады"
stopProgram
[ "$exitStatus" = 0 ] || fail "tree: the storekeeper's program ended with $exitStatus"
echo "PASS: the menu types subsystems_tree, subsystems_menu and entities start their main windows and open Склады; the storekeeper's data menu and tree hold only what he may view"
