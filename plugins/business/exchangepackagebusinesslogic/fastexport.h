#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The fast export: each chosen object (a dictionary, with or without a
// protocol, all its records or the chosen ids) into an exchange file of its
// own in a work directory; a single file is copied to the target (an
// existing file replaced), several (or a ".zip" target) are packed with a
// manifest into one package.
//
// An object description: "objectAlias", "protocolId" (0 or absent: rules
// generated from the metabase), "protocolParameters" (map), "objectIds"
// (list of record ids). Upload options: "temporaryDir" (the work
// directory), "compressOutput" (pack).
class ArbitraryUploader
{
public:
    bool upload(const QString &fileName, QVariantList &objects, const QVariantMap &options);
    bool uploadObject(const QString &fileName, const QVariantMap &object, const QVariantMap &options);

    // The reasons of a failure by object alias (the empty alias for the
    // upload as a whole), in the order they came.
    QList<QPair<QString, QString>> errors;
    QString errorText() const;

private:
    void addError(const QString &alias, const QString &text) { errors.append({alias, text}); }
};

namespace ArbitraryUploadManifest {
// "manifest" with "packageInfo" ("Объекты", "Дата") and one "file" per
// object ("protocolUuid" when it has a protocol, "fileType", "file",
// "objectAlias").
QByteArray document(const QVariantList &objects);
bool write(const QVariantList &objects, const QString &path, QString *error = nullptr);
} // namespace ArbitraryUploadManifest
