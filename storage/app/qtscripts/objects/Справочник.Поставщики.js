// Data events of the suppliers dictionary. Each function answers "SUCCESS"
// to let the write go on.
function ПередСохранением(event, properties) {
    return "SUCCESS";
}

function ПослеУдаления(event, properties) {
    return "SUCCESS";
}
