// Before a supplier is saved: a name that starts with "!" is refused with a
// warning; anything else passes.
function checkSupplier(event, properties) {
    var item = properties.objectItem || {};
    var fields = item.dfmap || {};
    var name = fields["Наименование"] ? String(fields["Наименование"].vl) : "";
    if (name.charAt(0) === "!")
        return ["Наименование поставщика не может начинаться с «!»", name, "MessageTypeWarning"];
    return "SUCCESS";
}
