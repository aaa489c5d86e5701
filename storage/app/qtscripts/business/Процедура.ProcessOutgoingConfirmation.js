// A journal message was delivered: an event says so.
function businessLogic(operation, properties) {
    scriptHelper.getModule("businessLogicHelper").addMessageEvent(
        "Почта", "Сообщение доставлено: " + properties["УУИДСообщения"], {});
    return "SUCCESS";
}
