#pragma once

// Names and numbers the parts of the task daemon share.

#include <QString>

namespace zvtask {

const QString taskSettingsChanged = QStringLiteral("TaskSettingsChanged");
const QString historyChanged = QStringLiteral("HistoryChanged");

const QString statusModel = QStringLiteral("СтатусыЗадач");
const QString statusRunning = QStringLiteral("Выполняется");
const QString statusDone = QStringLiteral("Выполнена");
const QString statusError = QStringLiteral("Ошибка");
const QString newStatusCode = QStringLiteral("Н");

const QString methodPeriodic = QStringLiteral("П");
const QString methodOnce = QStringLiteral("Р");
const QString methodScript = QStringLiteral("С");
const QString methodOnChange = QStringLiteral("И");
const QString executionAutomatic = QStringLiteral("А");

const QString hashFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");
const QString dayHashFormat = QStringLiteral("dd.MM.yyyy");

constexpr int createTasksInterval = 60000;
constexpr int executeTasksInterval = 60000;
constexpr int dayInterval = 86400000;
constexpr int hourInterval = 3600000;
constexpr int minuteInterval = 20000;

} // namespace zvtask
