// A journal message was stored in the inbox: the answer names the files
// that came with it and their SHA-1, so that the sender's journal shows what
// arrived.
function businessLogic(operation, properties) {
    var message = properties["Атрибуты"] || {};
    var files = message["Файлы"] || [];
    var received = [];
    for (var i = 0; i < files.length; ++i) {
        received.push({"Имя": String(files[i]["Имя"]),
                       "SHA1": String(scriptHelper.calculateFileHash(String(files[i]["Путь"])))});
    }
    var answer = {"Принято": String(properties["НаименованиеСообщения"])};
    if (received.length > 0)
        answer["Файлы"] = received;
    return {"ДополнительныеАтрибуты": answer};
}
