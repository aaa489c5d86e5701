#pragma once

#include "fieldeditplugin.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVariant>

class AdvancedLineEdit;

// The editor of "file" fields: the value is the id of a record of the
// uploads dictionary "ЗагрузкиСистемный". A status icon, the chosen path or
// the stored file's name, and four buttons: choose, open, download, delete.
//
// Choosing records a local path only. prepare() (before the form collects
// its values) stores the content as a large object and inserts the uploads
// record in one transaction, so a failed insert leaves no content behind;
// its id becomes the value. Deleting marks the stored record; clean() (after
// the save) deletes the record and its content, again in one transaction.
// Files above the size limit (field setting "МаксимальныйРазмер" in MB,
// default 100) are refused with a message: the content travels to the
// server in one piece.
//
// Field settings, the JSON object of the format text "ve": "Подпись" (file
// dialog caption), "Фильтр" (its name filter), "НастройкаВидимостиОбъектов"
// (the letters of the buttons that may be shown: В/S choose, О/O open, С/L
// download, У/D delete; a format text that is no JSON object is taken as
// these letters), "МаксимальныйРазмер".
class AttachmentFieldEdit : public FieldEdit
{
    Q_OBJECT

public:
    AttachmentFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parentWidget);
    ~AttachmentFieldEdit() override;

    QWidget *widget() const override;
    QList<QWidget *> widgets() const override;
    void setField(FieldInfo _fieldInfo) override;
    void setFieldInfo(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    void prepare() override;
    bool holdsWorkForTheSave() const override;
    QString getView() const override;
    QVariant getValueForShow() const override;

    // The size limit of the field in bytes, and the default one.
    qint64 getSizeLimit() const { return sizeLimit; }
    static qint64 defaultSizeLimit();
    // Whether the button of the given Latin letter (S, O, L, D) may be shown
    // under the given button letters.
    static bool buttonAllowed(const QString &letters, QChar latin);

    quint64 getUploadId() const { return uploadId; }
    quint64 getPendingDeletionId() const { return pendingDeletionId; }
    quint32 getContentId() const { return contentId; }
    QString getFileName() const { return fileName; }
    QString getDialogCaption() const { return dialogCaption; }
    QString getDialogFilter() const { return dialogFilter; }
    AdvancedLineEdit *getPathLineEdit() const;
    QLabel *getStatusLabel() const { return statusLabel.data(); }
    QString getStatusImage() const { return statusImage; }
    QToolButton *getSelectButton() const { return selectButton.data(); }
    QToolButton *getOpenButton() const { return openButton.data(); }
    QToolButton *getLoadButton() const { return loadButton.data(); }
    QToolButton *getDeleteButton() const { return deleteButton.data(); }

public slots:
    QVariant getProperty(QString name);
    void clean() override;
    void clearFileLineEdit();
    void setReadOnly(bool _isReadOnly) override;
    bool isFieldValid() const override;

private slots:
    void updateUploadFields();
    void updateFileStatus(QString filePath = QString());
    void selectFileButtonSlot();
    void openFileButtonSlot();
    void loadFileButtonSlot();
    void deleteFileButtonSlot();

private:
    QVariant pathProperty(const QString &name) const;
    // True when the file fits the limit; otherwise the user is told so.
    bool checkSize(const QString &path, bool tell) const;
    bool storeChosenFile();
    void readSettings();
    void forgetRolledBackUpload();

    QPointer<QFrame> container;
    QHBoxLayout *layout = nullptr;
    QPointer<QLabel> statusLabel;
    QPointer<AdvancedLineEdit> pathLineEdit;
    QPointer<QToolButton> selectButton;
    QPointer<QToolButton> openButton;
    QPointer<QToolButton> loadButton;
    QPointer<QToolButton> deleteButton;
    quint64 uploadId = 0;
    quint64 pendingDeletionId = 0;
    // The path of a file stored inside the caller's transaction, until the
    // save is through (clean): a rollback takes the upload back.
    QString uploadedInCallerTransaction;
    QString fileName;
    quint32 contentId = 0;
    QString dialogCaption;
    QString dialogFilter;
    QString buttonLetters;
    QString statusImage;
    qint64 sizeLimit = 0;
};

class AttachmentFieldEditCreator : public FieldEditPluginCreator<AttachmentFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.AttachmentFieldEditCreator" FILE "attachmentfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return QStringLiteral("file"); }
};
