// A notification addressed to the logged-in user: the desktop program hands
// over its name, text, type, event attributes and record id; it is shown as
// a notification window whose close button marks the record read.
function businessLogic(operation, properties) {
    scriptHelper.getModule("objectGuiHelper").showNotify({"name": String(properties["name"] || ""),
                                                         "text": String(properties["text"] || ""),
                                                         "id": properties["id"]});
    return "SUCCESS";
}
