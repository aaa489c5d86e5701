#pragma once

#include "zvgui_global.h"

#include <QPair>
#include <QString>
#include <QValidator>

// Decimal numbers with limits kept as decimal strings, so that limits and
// input of any length compare exactly. Format: "pattern;minimum;maximum",
// where the pattern's parts before and after "." give the largest numbers
// of integer and fraction digits.
class ZVGUI_EXPORT FloatValidator : public QValidator
{
    Q_OBJECT

public:
    explicit FloatValidator(const QString &format = QString(), QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

    static int compareStringNumbers(const QString &a, const QString &b);
    static QString fixupFormat(const QString &format);

    QPair<int, int> getPartsMaxLength() const { return qMakePair(integerPartLength, fractionPartLength); }
    QPair<QString, QString> getRange() const { return qMakePair(minimum, maximum); }
    void setNeedFixup(bool _needFixup) { needFixup = _needFixup; }

private:
    void setRange(const QString &min, const QString &max);
    bool isNumber(const QString &text) const;

    bool needFixup = true;
    int integerPartLength = 9;
    int fractionPartLength = 6;
    QString minimum;
    QString maximum;
};

// Integers with limits kept as decimal strings. Format: "pattern;min;max";
// a pattern starting with "+" makes the validator non-negative and the
// pattern's length before "." is the number of digits.
class ZVGUI_EXPORT IntValidator : public QValidator
{
    Q_OBJECT

public:
    explicit IntValidator(const QString &format = QString(), QObject *parent = nullptr);

    void setFormat(const QString &format);
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

    static int compareStringNumbers(const QString &a, const QString &b);

    QPair<QString, QString> getRange() const { return qMakePair(minimum, maximum); }
    int getDigitCount() const { return digitCount; }
    void setNeedFixup(bool _needFixup) { needFixup = _needFixup; }

private:
    void setRange(const QString &min, const QString &max);
    QString getStringNumberByDigits(int count, bool positive) const;
    bool isNumber(const QString &text) const;

    int digitCount = 10;
    QString minimum;
    QString maximum;
    bool needFixup = true;
};

// Text that follows a character rule ("nospaces", "letters_and_digits",
// "english_letters_and_digits", "digits", "letters_begin_and_digits",
// "any_symbols") or a custom mask (kind "custom"), from which both the
// line edit's input mask and the validating regular expression are made.
class ZVGUI_EXPORT TextValidator : public QValidator
{
    Q_OBJECT

public:
    explicit TextValidator(const QString &kind = QString(), const QString &mask = QString(),
                           QObject *parent = nullptr);

    static QString getInputMaskForFormat(const QString &mask);
    // The regular expression that a custom mask validates with.
    static QString getValidationPattern(const QString &mask);

    QString getKind() const { return kind; }
    QString getMask() const { return mask; }

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    QString kind;
    QString mask;
};
