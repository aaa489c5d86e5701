/*
 * Builds error values and turns their codes into user messages. The constructors take the position
 * from the caller, from a token or from the first token of a list. message() uses the code as an
 * index into one table, which is built once and shared by all callers, so the order of its entries
 * is part of the meaning of every code.
 */
#include "errorcode.h"

#include <limits>

ErrorCode::ErrorCode(qint32 code, const QString &text, quint64 position)
    : code(code), text(text), position(position)
{
}

// An empty list has no first token to read, so the position becomes the largest quint64 value.
// That keeps it distinct from 0, which a real first token could have.
ErrorCode::ErrorCode(qint32 code, const TokenList &tokens)
    : code(code),
      position(tokens.isEmpty() ? std::numeric_limits<quint64>::max() : tokens.first().position)
{
}

ErrorCode::ErrorCode(qint32 code, const Token &token) : code(code), position(token.position) {}

ErrorCode::ErrorCode(const ErrorCode &other) = default;
ErrorCode &ErrorCode::operator=(const ErrorCode &other) = default;
ErrorCode::~ErrorCode() = default;

QString ErrorCode::message() const
{
    // With 42 entries, codes 1 to 41 have a message. Code 42 gives an empty string here although
    // failed() is true for it.
    if (code <= 0 || code >= errorMessages().size())
        return QString();
    // Code 9 with the detail "x" gives "Не найдено поле x"; without a detail the message still
    // ends in the blank.
    return errorMessages().at(code) + QLatin1Char(' ') + text;
}

namespace {

QVector<QString> buildMessages()
{
    // An entry's place is its code, so inserting or removing one in the middle shifts the messages
    // of all later codes. The empty first entry keeps index 0 for success.
    return {
        QString(),
        QStringLiteral("Запрос пустой"),
        QStringLiteral("Синтаксическая ошибка метазапроса "),
        QStringLiteral("Неверная структура запроса!"),
        QStringLiteral("Внутреняя ошибка транслятора"),
        QStringLiteral("Ошибка вложенности скобок."),
        QStringLiteral("Неизвестная таблица "),
        QStringLiteral("Алиас уже существует"),
        QStringLiteral("Неопределенность по алиасу"),
        QStringLiteral("Не найдено поле"),
        QStringLiteral("Ошибка в формуле вычисляемого поля"),
        QStringLiteral("Ошибка в формуле представления поля"),
        QStringLiteral("Нет полей в конструкции INTO"),
        QStringLiteral("INSERT выполняется только для одной таблицы"),
        QStringLiteral("Ошибка в полях конструкции INTO"),
        QStringLiteral("Различное количество полей и значений"),
        QStringLiteral("В конструкции Update необходимо указывать только одну таблицу"),
        QStringLiteral("Ошибка конструкции SET"),
        QStringLiteral("Многочисленные присвоения одной колонке"),
        QStringLiteral("Не согласованный тип выражения"),
        QStringLiteral("Неизвестная функция"),
        QStringLiteral("В конструкции DELETE необходимо указывать только одну таблицу"),
        QStringLiteral("Ошибка в конструкции ВИЕРАРХИИ"),
        QStringLiteral("Ошибка в конструкции ВОБРАТНОЙИЕРАРХИИ"),
        QStringLiteral("Конструкцию <ВИерархии> можно использовать только для иерархических объектов"),
        QStringLiteral("Неправильное количество аргументов в функции"),
        QStringLiteral("Неправильный тип аргументов в функции"),
        QStringLiteral("Неправильный тип поля"),
        QStringLiteral("Не найден тип для преобразования"),
        QStringLiteral("Не задан алиас обобщенного табличного выражения"),
        QStringLiteral("Ошибка проверки прав"),
        QStringLiteral("У Вас НЕТ прав для работы с объектом"),
        QStringLiteral("Ошибка в конструкции Group by. Превышен диапазон колонки."),
        QStringLiteral("Неизвестный идентификатор"),
        QStringLiteral("Не нашли поле нужного типа ни у одного узла комплексного поля"),
        QStringLiteral("Ошибка в конструкции Group by"),
        QStringLiteral("Ошибка в полях конструкции CONFLICT."),
        QStringLiteral("Ошибка в конструкции Order by."),
        QStringLiteral("Ошибка в конструкции Order by. Превышен диапазон колонки."),
        QStringLiteral("Не заданы поля - объекты конфликта. Ошибка в конструкции CONFLICT."),
        QStringLiteral("Ошибка в конструкции M_ARRAY"),
        QStringLiteral("Объект запроса нельзя получить для конструкции NATIV."),
    };
}

} // namespace

const QVector<QString> &errorMessages()
{
    // A local static is built on the first call, even if that comes from another unit's
    // initialiser, and the returned reference stays usable until static destruction at exit.
    static const QVector<QString> messages = buildMessages();
    return messages;
}

namespace {
// Binding this reference calls errorMessages() during static initialisation, so the table is
// normally built before the first error needs it.
const QVector<QString> &loadTimeMessages = errorMessages();
}
