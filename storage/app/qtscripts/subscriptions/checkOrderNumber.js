// Before an order is saved: the number must not be empty.
function checkOrderNumber(event, properties) {
    var item = properties.objectItem || {};
    var fields = item.dfmap || {};
    var number = fields["Номер"] ? String(fields["Номер"].vl) : "";
    if (number === "" || number === "undefined")
        return ["Не задан номер заказа", "", "MessageTypeWarning"];
    return "SUCCESS";
}
