// Business logic of the suppliers dictionary: every operation is left to
// the platform's record flow.
function businessLogic(operation, properties) {
    return "IGNORE";
}
