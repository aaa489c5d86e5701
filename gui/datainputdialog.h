#pragma once

#include "zvgui_global.h"

#include "dbserial.h"

#include <QDialog>

class ChangesChecker;
class QToolButton;

// The dialog a form is shown in when it edits the data of one purpose. It
// reports its life events to the form as signals (a close request that
// listeners may veto, key presses, clicks), tracks changes through its own
// changes checker and asks whether to save them.
class ZVGUI_EXPORT DataInputDialog : public QDialog
{
    Q_OBJECT

public:
    // The answer of the save question.
    enum execAcceptDialogReturnState {
        NothingOrSaved = 0,
        ChangesDiscarded = 1,
        Cancelled = 2
    };

    DataInputDialog(const QString &purpose, bool modal, QWidget *parent = nullptr);
    ~DataInputDialog() override;

    QString getPurpose() const { return purpose; }
    ChangesChecker *getChecker() const { return checker; }
    void setParams(QToolButton *saveButton);
    void setId(DBSerial id);
    execAcceptDialogReturnState execAcceptDialog(bool withCancel);
    bool checkAndSave();
    void refreshAndRaise();
    void showAndRaise();
    void activateWindowAndRaise();

    virtual bool check(DBSerial id, DBSerial parentId);
    virtual void refresh();
    virtual void updateCaptions();
    virtual bool save();

signals:
    void closed(bool *canClose);
    void closeCompleted();
    void closeIgnored();
    void resized();
    void keyPressed(int key, int modifiers);
    void clicked();

protected slots:
    virtual void saveButton_clicked();
    virtual void saveAndCloseButton_clicked();
    virtual void changed(bool haveChanges);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString purpose;
    QString titleSuffix;
    QToolButton *saveButton = nullptr;
    bool modal = false;
    ChangesChecker *checker = nullptr;
};
