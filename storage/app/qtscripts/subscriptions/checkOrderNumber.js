// Before an order is saved: its number must not be empty. A row of the
// orders edited in place sends only its edited cells, so a stored order whose
// number is not among the sent fields keeps its stored number and passes; a
// number sent empty, and a new order without one, are refused.
function checkOrderNumber(event, properties) {
    var item = properties.objectItem || {};
    var fields = item.dfmap || {};
    var info = properties.objectInfo || {};
    var id = properties.objectId;
    if (id === undefined || id === null || String(id) === "" || String(id) === "0")
        id = info.objectId;
    if (id === undefined || id === null || String(id) === "" || String(id) === "0")
        id = item.id;
    var isNew = id === undefined || id === null || String(id) === "" || String(id) === "0" || Number(item.s) === 0;
    var sent = Object.prototype.hasOwnProperty.call(fields, "Номер");
    if (!sent && !isNew)
        return "SUCCESS";
    var value = sent && fields["Номер"] ? fields["Номер"].vl : undefined;
    var number = value === undefined || value === null ? "" : String(value).trim();
    if (number === "")
        return ["Не задан номер заказа", "", "MessageTypeWarning"];
    return "SUCCESS";
}
