// Appended to numeral.js when the build places it into the resources: the
// Russian locale (the default locale of the platform) and the "months"
// format that writes a number of months as years and months in words.

numeral.register('locale', 'ru', {
    delimiters: {
        thousands: ' ',
        decimal: '.'
    },
    abbreviations: {
        thousand: 'тыс.',
        million: 'млн.',
        billion: 'млрд.',
        trillion: 'трлн.'
    },
    ordinal: function (number) {
        return '.';
    },
    currency: {
        symbol: 'руб.'
    }
});

numeral.locale('ru');

// Qt Script reports typeof of a RegExp as "function", so numeral.js calls a
// format's unformat pattern instead of matching the text with it, and the
// call then runs on whatever text the engine matched last: "50%" read back as
// 50, and a fresh engine failed with "No input to /(BPS)/.". Every pattern is
// handed over as a function that returns it, which numeral.js accepts.
(function () {
    var kind, regexps;
    function returning(pattern) {
        return function () {
            return pattern;
        };
    }
    for (kind in numeral.formats) {
        regexps = numeral.formats[kind].regexps;
        if (regexps && regexps.unformat && typeof regexps.unformat.source === 'string') {
            regexps.unformat = returning(regexps.unformat);
        }
    }
}());

(function () {
    var yearWords = ['год', 'года', 'лет'],
        monthWords = ['месяц', 'месяца', 'месяцев'],
        monthsText = /\d+\s?(год|года|лет|месяц|месяца|месяцев)/;

    // Russian plural form of a count: 1, 21, 31 ... take the first word,
    // 2-4, 22-24 ... the second, everything else (including 11-19) the third.
    function declined(count, words) {
        var t = Math.abs(count) % 100;
        if (t > 19) {
            t = t % 10;
        }
        if (t === 1) {
            return words[0];
        }
        if (t >= 2 && t <= 4) {
            return words[1];
        }
        return words[2];
    }

    function part(count, words, space) {
        if (count === 0) {
            return '';
        }
        return count + space + declined(count, words);
    }

    // The number written right before the first of the given words, 0 when
    // none of them occurs or no number precedes it.
    function countBefore(string, words) {
        var match = string.match(new RegExp('(\\d+)\\s?(' + words.join('|') + ')'));
        return match ? Number(match[1]) : 0;
    }

    numeral.register('format', 'months', {
        regexps: {
            format: /(mm)/,
            // Given as a function: Qt Script reports typeof of a RegExp as
            // "function", and numeral.js then calls it instead of matching.
            unformat: function () {
                return monthsText;
            }
        },
        format: function (value, format, roundingFunction) {
            var total = roundingFunction(value || 0),
                space = numeral._.includes(format, ' mm') ? ' ' : '',
                years = total < 0 ? Math.ceil(total / 12) : Math.floor(total / 12),
                months = total % 12,
                parts = [];

            var yearText = part(years, yearWords, space),
                monthText = part(months, monthWords, space);
            if (yearText) {
                parts.push(yearText);
            }
            if (monthText) {
                parts.push(monthText);
            }
            return parts.length ? parts.join(' ') : '0';
        },
        unformat: function (string) {
            // Longer word forms first, so that "месяцев" is not read as "месяц".
            return 12 * countBefore(string, ['года', 'год', 'лет'])
                + countBefore(string, ['месяцев', 'месяца', 'месяц']);
        }
    });
})();

// A number whose text has an exponent (below 1e-6 in size, from 1e21) is
// formatted from its plain decimal text: numeral.js rounds by appending
// "e+<decimals>" to the number's text, which gave NaN for "1e-7e+2", and
// the script's own toFixed answers in exponent form from 1e21.
(function () {
    var toFixed = numeral._.toFixed;

    function zeros(count) {
        return count > 0 ? new Array(count + 1).join('0') : '';
    }

    function plain(value) {
        var text = String(value),
            match = /^(-?)(\d+)(?:\.(\d+))?e([+-]\d+)$/i.exec(text),
            digits,
            point;
        if (!match) {
            return text;
        }
        digits = match[2] + (match[3] || '');
        point = match[2].length + Number(match[4]);
        if (point <= 0) {
            return match[1] + '0.' + zeros(-point) + digits;
        }
        if (point >= digits.length) {
            return match[1] + digits + zeros(point - digits.length);
        }
        return match[1] + digits.slice(0, point) + '.' + digits.slice(point);
    }

    numeral._.toFixed = function (value, maxDecimals, roundingFunction, optionals) {
        if (!/e/i.test(String(value))) {
            return toFixed(value, maxDecimals, roundingFunction, optionals);
        }
        if (Math.abs(value) >= 1) {
            // A whole number at this size: its digits, and the decimals the
            // format asks for.
            var decimals = maxDecimals - (optionals || 0);
            return plain(value) + (decimals > 0 ? '.' + zeros(decimals) : '');
        }
        return toFixed(plain(value), maxDecimals, roundingFunction, optionals);
    };
}());

// A negative number that the currency format rounds to zero is formatted as
// zero: numeral.js placed the symbol for the minus it expected and wrote
// "0руб..00" for -0.001 (or for -5.55e-17 left by a sum) in "$0,0.00".
(function () {
    var currency = numeral.formats.currency,
        format = currency.format;

    currency.format = function (value, numberFormat, roundingFunction) {
        if (value < 0) {
            var digits = numeral._.numberToFormat(value, numberFormat.replace(/\s?\$\s?/, ''), roundingFunction);
            if (digits.indexOf('-') < 0 && digits.indexOf('(') < 0) {
                value = 0;
            }
        }
        return format.call(this, value, numberFormat, roundingFunction);
    };
}());
