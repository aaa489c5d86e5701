// Run in every engine made with the simple syntax, before any user script.
// Small helpers that the scripts of forms and operations may use.

function isDefined(value)
{
    return typeof value !== "undefined" && value !== null;
}

function valueOr(value, defaultValue)
{
    return isDefined(value) ? value : defaultValue;
}
