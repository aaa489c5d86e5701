// A journal message was not delivered in time: a warning event says so.
function businessLogic(operation, properties) {
    scriptHelper.getModule("businessLogicHelper").addWarningEvent(
        "Почта", "Сообщение не доставлено: " + properties["УУИДСообщения"], {});
    return "SUCCESS";
}
