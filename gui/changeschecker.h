#pragma once

#include "zvgui_global.h"

#include <QMap>
#include <QObject>
#include <QString>

class QTimer;
class QLineEdit;
class QComboBox;
class QCheckBox;
class QTextEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QDoubleSpinBox;

// Tells a form, a dialog or a field editor whether the user changed
// anything. Typing is debounced per widget; clicks and choices are reported
// at once. A widget whose "instantChange" property is true has its next
// text change reported without the waiting interval (code that changes a
// text on purpose sets it).
class ZVGUI_EXPORT ChangesChecker : public QObject
{
    Q_OBJECT

public:
    ChangesChecker();
    ~ChangesChecker() override;

    bool isCheckingEnabled() const { return checkingEnabled; }
    void setCheckingEnabled(bool enabled) { checkingEnabled = enabled; }
    void setActive(bool _active) { active = _active; }
    void setObjectChangeTimerInterval(int interval) { objectChangeTimerInterval = interval; }
    // Reports at once every change still waiting for its timer (before a
    // save or a close, so that nothing typed is left behind).
    void reportPendingChanges();

signals:
    void changed(bool haveChanges);
    void changed(bool haveChanges, QString tableMetaAlias, QString fieldMetaAlias);
    void changedActual();

public slots:
    void setChanged(bool _haveChanges);
    void setChanged(bool _haveChanges, QString tableMetaAlias, QString fieldMetaAlias);
    void setHaveChanged(bool _haveChanges);
    bool haveChanged();
    void clear();
    void removeObject(QObject *object);
    void setObjectProperties(QObject *object, QString tableMetaAlias, QString fieldMetaAlias);
    void addLineEdit(QLineEdit *lineEdit, QString tableMetaAlias, QString fieldMetaAlias);
    void addComboBox(QComboBox *comboBox, QString tableMetaAlias, QString fieldMetaAlias);
    void addCheckBox(QCheckBox *checkBox, QString tableMetaAlias, QString fieldMetaAlias);
    void addDateTimeEdit(QLineEdit *lineEdit, QString tableMetaAlias, QString fieldMetaAlias);
    void addTextEdit(QTextEdit *textEdit, QString tableMetaAlias, QString fieldMetaAlias);
    void addPlainTextEdit(QPlainTextEdit *textEdit, QString tableMetaAlias, QString fieldMetaAlias);
    void addRadioButton(QRadioButton *radioButton, QString tableMetaAlias, QString fieldMetaAlias);
    void addSpinBox(QSpinBox *spinBox, QString tableMetaAlias, QString fieldMetaAlias);
    void addDoubleSpinBox(QDoubleSpinBox *spinBox, QString tableMetaAlias, QString fieldMetaAlias);
    void handleObjectChangeTimerTimeout(QObject *object);
    void restartObjectChangeTimer(QObject *object);
    void stopObjectChangeTimerTimeout(QObject *object);

private slots:
    void lineEdit_textChanged(QString text);
    void comboBox_currentIndexChanged(int i);
    void checkBox_stateChanged(int state);
    void textEdit_textChanged();
    void radioButton_clicked();
    void spinBox_valueChanged(int i);
    void spinBox_valueChanged(double d);
    void on_objectChangeTimer_timeout();

private:
    void reportChange(QObject *object);

    bool active = true;
    bool checkingEnabled = true;
    bool haveChanges = false;
    QMap<QObject *, QTimer *> objectChangeTimers;
    int objectChangeTimerInterval = 0;
};
