#pragma once

#include "zvgui_global.h"

#include <QMainWindow>

class QFrame;

// The window a form is shown in as a separate window: a main window whose
// central frame the form fills, reporting its life events as signals.
class ZVGUI_EXPORT DataWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit DataWindow(QWidget *parent = nullptr);

    QFrame *getCentralFrame() const { return centralFrame; }
    void showAndRaise();
    void activateWindowAndRaise();

signals:
    void closed();
    void closed(bool *canClose);
    void closeCompleted();
    void closeIgnored();
    void resized();
    void keyPressed(int key, int modifiers);
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QFrame *centralFrame = nullptr;
};
