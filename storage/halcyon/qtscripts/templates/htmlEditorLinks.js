// The link list of the HTML field editor's link dialog, for fields whose
// editor settings name this script ({"СкриптПолученияСсылок": "htmlEditorLinks"}):
// entries {title, value} as the page's editor takes them.
function getLinkList() {
    return [
        { title: "Справка платформы", value: "help/index.htm" },
        { title: "Главное окно", value: "help/demo_main.htm" }
    ];
}
