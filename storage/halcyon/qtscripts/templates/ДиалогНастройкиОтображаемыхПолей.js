// The answer of the displayed-fields procedure to a save request: the
// dialog that sent the request closes once its choice was saved; the other
// open dialogs of the procedure hear the answer too and stay as they are.
function afterSave(data) {
    if (!objectOwner.getObjectProperty("awaitingSave"))
        return;
    if (data && data["needCloseDialog"] && data["saved"])
        findObject("ДиалогОтображаемыхПолей").accept();
}
