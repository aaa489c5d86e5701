// The password policy of the password field editor. The editor passes the
// typed password (text1) and the field's policy (minLength, checkUpper,
// checkLower, checkNumber, checkSpecial) as globals; the result is the
// message shown beside the entries: every unmet rule as a red line, or an
// empty text when the password meets the policy.
function checkPassword() {
    var text = String(text1);
    var failed = [];
    if (text.length < minLength)
        failed.push("Не менее " + minLength + " символов");
    if (checkUpper && !/[A-ZА-ЯЁ]/.test(text))
        failed.push("Нет заглавной буквы");
    if (checkLower && !/[a-zа-яё]/.test(text))
        failed.push("Нет строчной буквы");
    if (checkNumber && !/[0-9]/.test(text))
        failed.push("Нет цифры");
    if (checkSpecial && !/[^A-Za-zА-Яа-яЁё0-9]/.test(text))
        failed.push("Нет специального символа");
    if (failed.length === 0)
        return "";
    var message = "";
    for (var i = 0; i < failed.length; ++i)
        message += "<span style=\"color: red;\">&nbsp;&nbsp;&#10005; " + failed[i] + "<br></span>";
    return message;
}
