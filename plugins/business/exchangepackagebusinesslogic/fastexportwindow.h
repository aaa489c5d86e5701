#pragma once

#include <QVariantMap>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

// The "+" and "-" buttons in the corner of the fast export's tabs.
class TabCornerWidgetPrivate : public QWidget
{
    Q_OBJECT

public:
    explicit TabCornerWidgetPrivate(QWidget *parent = nullptr);
    QToolButton *addButton = nullptr;
    QToolButton *removeButton = nullptr;

signals:
    void addClicked();
    void removeClicked();
};

// One object of the fast export: a dictionary and, optionally, the
// protocol it is exported by.
class ArbitraryUploadObjectWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ArbitraryUploadObjectWidget(QWidget *parent = nullptr);
    QString getObjectAlias() const;
    quint64 getProtocolId() const;
    void setObjectAlias(const QString &alias);

signals:
    void objectChanged(QString objectName);

private:
    QComboBox *cbObject = nullptr;
    QComboBox *cbProtocol = nullptr;
};

// The window "Быстрая выгрузка данных": one tab per dictionary, the file,
// "Выгрузить". One object goes to an ".xml" file (an existing one is
// replaced), several (or a ".zip" name) into one package with a manifest.
// The window stays when closed.
class ArbitraryUploadWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ArbitraryUploadWidget(QWidget *parent = nullptr);

    // The upload of the current tabs into the file; false with the reasons
    // in lastResult (also shown to the user).
    bool uploadTo(const QString &fileName);
    QString lastResult() const { return resultText; }
    QTabWidget *tabs() const { return tabWidget; }
    QLineEdit *fileEdit() const { return editNameFile; }

private slots:
    void SelectFile();
    void updateFileName(QString _fileName, QString _fileType);
    void checkButtons();
    void onTbAddTabClicked();
    void onTbRemoveTabClicked();
    void on_pbUpload_clicked();
    void onObjectChanged(QString _objectName);
    void on_pbHelp_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TabCornerWidgetPrivate *cornerWidget = nullptr;
    QLineEdit *editNameFile = nullptr;
    QToolButton *btnSelectFile = nullptr;
    QTabWidget *tabWidget = nullptr;
    QPushButton *pbHelp = nullptr;
    QPushButton *pbUpload = nullptr;
    QString resultText;
};
