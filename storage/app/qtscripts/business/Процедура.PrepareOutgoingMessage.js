// The mail daemon asks before it sends a journal message: which files go
// with it and which attributes it adds. The message's attribute "Вложение"
// names a file of the outgoing mail directory of the application storage
// (mail/outgoing); a name with a path in it is ignored, so a journal row can
// never send any other file of the machine.
function businessLogic(operation, properties) {
    var fields = properties["Атрибуты"] || {};
    var attributes = {};
    try {
        attributes = JSON.parse(String(fields["Атрибуты"] || "{}")) || {};
    } catch (e) {
        attributes = {};
    }
    var answer = {"ДополнительныеАтрибуты": {"Подготовлено": true}};
    var name = attributes["Вложение"] ? String(attributes["Вложение"]) : "";
    if (name !== "" && name.indexOf("/") < 0 && name.indexOf("\\") < 0 && name !== "." && name !== "..") {
        var path = scriptHelper.getDataDir(1) + "/mail/outgoing/" + name;
        if (scriptHelper.isFileExists(path))
            answer["Файлы"] = [{"Имя": name, "Путь": path}];
    }
    return answer;
}
