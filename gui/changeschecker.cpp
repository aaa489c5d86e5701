/*
 * Each registered widget carries its two aliases as dynamic properties, and its edit signal is
 * connected to a private slot that finds the widget through sender(). Line and text edits go
 * through restartObjectChangeTimer(), which keeps one timer per widget in objectChangeTimers; the
 * other widgets go straight to reportChange(). Both paths end there: it sets haveChanges and emits
 * both forms of changed(). changedActual() is separate and comes from the widget slots at the edit
 * itself. checkingEnabled stops all the widget slots, while active stops just the timer path.
 */
#include "changeschecker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>

#include <cmath>

ChangesChecker::ChangesChecker() : QObject(nullptr)
{
}

ChangesChecker::~ChangesChecker()
{
    clear();
    active = false;
}

void ChangesChecker::setChanged(bool _haveChanges)
{
    haveChanges = _haveChanges;
    emit changed(haveChanges);
}

void ChangesChecker::setChanged(bool _haveChanges, QString tableMetaAlias, QString fieldMetaAlias)
{
    haveChanges = _haveChanges;
    emit changed(haveChanges, tableMetaAlias, fieldMetaAlias);
    emit changed(haveChanges);
}

// Sets the flag without emitting changed(), unlike setChanged(). Passing false also drops the
// waiting timers, so an edit made before the reset can't turn the flag on again.
void ChangesChecker::setHaveChanged(bool _haveChanges)
{
    haveChanges = _haveChanges;
    if (!haveChanges)
        clear();
}

bool ChangesChecker::haveChanged()
{
    return haveChanges;
}

// Changes still waiting are dropped unreported. The widgets stay connected, so the next edit makes
// a new timer.
void ChangesChecker::clear()
{
    qDeleteAll(objectChangeTimers);
    objectChangeTimers.clear();
}

// Uses the pointer just as a map key, so it can run from destroyed(), when the widget is already
// partly torn down.
void ChangesChecker::removeObject(QObject *object)
{
    if (QTimer *timer = objectChangeTimers.take(object))
        delete timer;
}

void ChangesChecker::setObjectProperties(QObject *object, QString tableMetaAlias, QString fieldMetaAlias)
{
    if (!object)
        return;
    object->setProperty("ChangesCheckerTableMetaAlias", tableMetaAlias);
    object->setProperty("ChangesCheckerFieldMetaAlias", fieldMetaAlias);
}

void ChangesChecker::addLineEdit(QLineEdit *lineEdit, QString tableMetaAlias, QString fieldMetaAlias)
{
    setObjectProperties(lineEdit, tableMetaAlias, fieldMetaAlias);
    // The signature strings are matched at run time: a renamed slot still compiles but no longer
    // connects. Adding the same widget twice connects it twice and doubles its reports.
    connect(lineEdit, SIGNAL(textChanged(QString)), this, SLOT(lineEdit_textChanged(QString)));
}

void ChangesChecker::addComboBox(QComboBox *comboBox, QString tableMetaAlias, QString fieldMetaAlias)
{
    setObjectProperties(comboBox, tableMetaAlias, fieldMetaAlias);
    connect(comboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(comboBox_currentIndexChanged(int)));
}

void ChangesChecker::addCheckBox(QCheckBox *checkBox, QString tableMetaAlias, QString fieldMetaAlias)
{
    setObjectProperties(checkBox, tableMetaAlias, fieldMetaAlias);
    connect(checkBox, SIGNAL(stateChanged(int)), this, SLOT(checkBox_stateChanged(int)));
}

void ChangesChecker::addDateTimeEdit(QLineEdit *lineEdit, QString tableMetaAlias, QString fieldMetaAlias)
{
    addLineEdit(lineEdit, tableMetaAlias, fieldMetaAlias);
}

void ChangesChecker::addTextEdit(QTextEdit *textEdit, QString tableMetaAlias, QString fieldMetaAlias)
{
    setObjectProperties(textEdit, tableMetaAlias, fieldMetaAlias);
    connect(textEdit, SIGNAL(textChanged()), this, SLOT(textEdit_textChanged()));
}

void ChangesChecker::addPlainTextEdit(QPlainTextEdit *textEdit, QString tableMetaAlias, QString fieldMetaAlias)
{
    setObjectProperties(textEdit, tableMetaAlias, fieldMetaAlias);
    connect(textEdit, SIGNAL(textChanged()), this, SLOT(textEdit_textChanged()));
}

void ChangesChecker::addRadioButton(QRadioButton *radioButton, QString tableMetaAlias, QString fieldMetaAlias)
{
    setObjectProperties(radioButton, tableMetaAlias, fieldMetaAlias);
    connect(radioButton, SIGNAL(clicked()), this, SLOT(radioButton_clicked()));
}

void ChangesChecker::addSpinBox(QSpinBox *spinBox, QString tableMetaAlias, QString fieldMetaAlias)
{
    setObjectProperties(spinBox, tableMetaAlias, fieldMetaAlias);
    connect(spinBox, SIGNAL(valueChanged(int)), this, SLOT(spinBox_valueChanged(int)));
}

void ChangesChecker::addDoubleSpinBox(QDoubleSpinBox *spinBox, QString tableMetaAlias, QString fieldMetaAlias)
{
    setObjectProperties(spinBox, tableMetaAlias, fieldMetaAlias);
    connect(spinBox, SIGNAL(valueChanged(double)), this, SLOT(spinBox_valueChanged(double)));
}

// Reports a waiting change ahead of its time; without a running timer there is nothing to report.
void ChangesChecker::handleObjectChangeTimerTimeout(QObject *object)
{
    QTimer *timer = objectChangeTimers.value(object);
    if (!timer || !timer->isActive())
        return;
    timer->stop();
    reportChange(object);
}

void ChangesChecker::restartObjectChangeTimer(QObject *object)
{
    if (!active || !object)
        return;
    // The flag serves one edit and is reset here. While active is false the method has already
    // returned, so the flag stays set for a later edit.
    const bool instant = object->property("instantChange").toBool();
    if (instant)
        object->setProperty("instantChange", false);
    QTimer *timer = objectChangeTimers.value(object);
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &ChangesChecker::on_objectChangeTimer_timeout);
        objectChangeTimers.insert(object, timer);
        // A widget deleted with its change pending (its owner did not take
        // it out) takes the change with it: reported later, it was read
        // from freed memory.
        connect(object, &QObject::destroyed, timer, [this, object]() { removeObject(object); });
    }
    // The first change since a reset waits 0 ms, so listeners hear of it on the next turn of the
    // event loop. With an interval of 300, later edits each restart a 300 ms wait, and a burst of
    // typing gives one report after the last key.
    timer->start((!haveChanges || instant) ? 0 : objectChangeTimerInterval);
}

void ChangesChecker::reportPendingChanges()
{
    // Works on a copy of the keys and looks each timer up again, because a listener of changed()
    // may call clear() or removeObject() and alter the map during the loop.
    const QList<QObject *> objects = objectChangeTimers.keys();
    for (QObject *object : objects) {
        QTimer *timer = objectChangeTimers.value(object);
        if (timer && timer->isActive()) {
            timer->stop();
            reportChange(object);
        }
    }
}

// Cancels the wait without a report; haveChanges keeps its value.
void ChangesChecker::stopObjectChangeTimerTimeout(QObject *object)
{
    QTimer *timer = objectChangeTimers.value(object);
    if (timer && timer->isActive())
        timer->stop();
}

void ChangesChecker::reportChange(QObject *object)
{
    // Set before the signals, so a listener that calls haveChanged() already gets true.
    haveChanges = true;
    emit changed(true, object->property("ChangesCheckerTableMetaAlias").toString(),
                 object->property("ChangesCheckerFieldMetaAlias").toString());
    emit changed(true);
}

void ChangesChecker::lineEdit_textChanged(QString text)
{
    QObject *widget = sender();
    if (!widget || !checkingEnabled)
        return;
    // A first text "" reads the same as no text seen at all; it is
    // remembered all the same, so the next edit is told as an actual one.
    const QVariant current = widget->property("currentValue");
    // An invalid QVariant also converts to "", hence the separate isValid() test. With nothing
    // stored, "a" is just remembered; a following "ab" differs from it and emits changedActual().
    if (current.toString() != text || !current.isValid()) {
        if (current.isValid())
            emit changedActual();
        widget->setProperty("currentValue", text);
    }
    restartObjectChangeTimer(widget);
}

void ChangesChecker::comboBox_currentIndexChanged(int i)
{
    QObject *widget = sender();
    if (!widget || !checkingEnabled)
        return;
    reportChange(widget);
    const QVariant current = widget->property("currentValue");
    // An unset value converts to 0, the same as index 0, so isValid() tells them apart. The first
    // index seen is stored without changedActual(); going from 0 to 2 then emits it.
    if (current.toInt() != i || !current.isValid()) {
        if (current.isValid())
            emit changedActual();
        widget->setProperty("currentValue", i);
    }
}

void ChangesChecker::checkBox_stateChanged(int)
{
    QObject *widget = sender();
    if (!widget || !checkingEnabled)
        return;
    reportChange(widget);
    emit changedActual();
}

void ChangesChecker::textEdit_textChanged()
{
    QObject *widget = sender();
    if (!widget || !checkingEnabled)
        return;
    emit changedActual();
    restartObjectChangeTimer(widget);
}

void ChangesChecker::radioButton_clicked()
{
    QObject *widget = sender();
    if (!widget || !checkingEnabled)
        return;
    reportChange(widget);
    emit changedActual();
}

void ChangesChecker::spinBox_valueChanged(int i)
{
    // A plain call keeps sender() intact, so the spin box is still found as the source.
    comboBox_currentIndexChanged(i);
}

void ChangesChecker::spinBox_valueChanged(double d)
{
    QObject *widget = sender();
    if (!widget || !checkingEnabled)
        return;
    reportChange(widget);
    const QVariant current = widget->property("currentValue");
    const double stored = current.toDouble();
    // The comparison is exact, with no tolerance, and NaN on either side counts as a change.
    if (!current.isValid() || stored != d || std::isnan(stored) || std::isnan(d)) {
        if (current.isValid())
            emit changedActual();
        widget->setProperty("currentValue", d);
    }
}

void ChangesChecker::on_objectChangeTimer_timeout()
{
    auto *timer = qobject_cast<QTimer *>(sender());
    if (!timer)
        return;
    // The timer is a repeating one; without the stop it would report the same edit again at each
    // interval.
    timer->stop();
    for (auto it = objectChangeTimers.constBegin(); it != objectChangeTimers.constEnd(); ++it) {
        if (it.value() == timer) {
            reportChange(it.key());
            // Leaves the loop at once, since a listener may have changed the map and made the
            // iterator invalid.
            return;
        }
    }
}
