#pragma once

#include "zvupdate_global.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTime>

// A four-part version number; its text form is the four parts joined by dots.
struct ZVUPDATE_EXPORT BuildVersion
{
    qint32 major = 0;
    qint32 minor = 0;
    qint32 build = 0;
    qint32 revision = 0;

    static BuildVersion fromString(const QString &text);
    QString toString() const;
    // Compares the four parts as unsigned numbers, most significant first:
    // negative, zero or positive.
    static int compare(const BuildVersion &a, const BuildVersion &b);
    bool operator==(const BuildVersion &o) const
    {
        return major == o.major && minor == o.minor && build == o.build && revision == o.revision;
    }
    bool operator!=(const BuildVersion &o) const { return !(*this == o); }
};

struct ZVUPDATE_EXPORT GeneralSettings
{
    QString serverName;
    int port = 24024;
    QString networkMode;
    QString certificateFile;
    QString privateKeyFile;
    QString dataDir;
    // The address the server listens on; empty listens on every address.
    // Written only when set, so files without it stay as they were.
    QString listenAddress;
    // The SHA-256 (hex) of the publishers' key ("publisherkey"): uploads and
    // changes of the current version must carry the key; without it set no
    // peer may publish. Only the digest is kept, never the key.
    QString publisherKeyDigest;
};

struct ZVUPDATE_EXPORT UpdateServer
{
    QString name;
    QString host;
    int port = 0;
    QString mode;
};

struct ZVUPDATE_EXPORT BuildLocation
{
    BuildVersion version;
    QString path;
    // The SHA-256 (hex) of the build the publisher announced and the server
    // checked on receipt ("sha256"); clients check downloads against it.
    QString digest;
};

struct ZVUPDATE_EXPORT ComponentVersion
{
    QString platform;
    QString architecture;
    BuildVersion current;
    bool throwdown = false;
    QList<BuildLocation> locations;
};

struct ZVUPDATE_EXPORT ProductComponentUpdateServer
{
    bool enabled = false;
    QString serverName;
    QTime time;
    int interval = 60;
};

struct ZVUPDATE_EXPORT ProductComponent
{
    QString name;
    QString description;
    QList<ComponentVersion> versions;
    ProductComponentUpdateServer updates;
};

struct ZVUPDATE_EXPORT Product
{
    QString name;
    QString description;
    QList<ProductComponent> components;
};

struct ZVUPDATE_EXPORT UpdateServerProducts
{
    QList<Product> products;
};

struct ZVUPDATE_EXPORT UpdateServerSettings
{
    GeneralSettings general;
    UpdateServerProducts products;
    QList<UpdateServer> updateServers;
};

Q_DECLARE_METATYPE(UpdateServerProducts)

// Reads the configuration file "config.xml" and the products text.
class ZVUPDATE_EXPORT UpdateServerSettingsLoader
{
public:
    UpdateServerSettingsLoader() = default;
    explicit UpdateServerSettingsLoader(const QString &path) : filePath(path) {}
    UpdateServerSettingsLoader(const UpdateServerSettingsLoader &) = default;
    UpdateServerSettingsLoader(UpdateServerSettingsLoader &&) = default;
    UpdateServerSettingsLoader &operator=(const UpdateServerSettingsLoader &) = default;
    UpdateServerSettingsLoader &operator=(UpdateServerSettingsLoader &&) = default;

    // A new settings object owned by the caller, or null when the file is
    // missing, unreadable or not well-formed XML.
    UpdateServerSettings *loadSettings();
    UpdateServerProducts productsFromString(const QString &text);

private:
    GeneralSettings loadGeneralSettings(const QDomNode &node);
    QList<UpdateServer> loadUpdateServers(const QDomNode &node);
    UpdateServer loadUpdateServer(const QDomNode &node);
    UpdateServerProducts loadProducts(const QDomNode &node);
    Product loadProduct(const QDomNode &node);
    QList<ProductComponent> loadComponents(const QDomNode &node);
    ProductComponent loadComponent(const QDomNode &node);
    ComponentVersion loadComponentVersion(const QDomNode &node);
    BuildLocation loadBuildLocation(const QDomNode &node);
    ProductComponentUpdateServer loadProductComponentUpdateServer(const QDomNode &node);

    QString filePath;
    UpdateServerSettings *settings = nullptr;
};

// Writes the configuration file and the products text.
class ZVUPDATE_EXPORT UpdateServerSettingsSaver
{
public:
    // True when the whole file was written; the file is replaced only by a
    // complete new one, so a failed save leaves the earlier file intact.
    bool saveSettings(const QString &path, const UpdateServerSettings *settings);
    QString productsToString(const UpdateServerProducts &products);

protected:
    QDomElement createGeneral(QDomDocument &doc, const GeneralSettings &general);
    QDomElement createUpdateservers(QDomDocument &doc, const QList<UpdateServer> &servers);
    QDomElement createUpdateserver(QDomDocument &doc, const UpdateServer &server);
    QDomElement createProducts(QDomDocument &doc, const UpdateServerProducts &products);
    QDomElement createProduct(QDomDocument &doc, const Product &product);
    QDomElement createComponent(QDomDocument &doc, const ProductComponent &component);
    QDomElement createComponentVersion(QDomDocument &doc, const ComponentVersion &version);
    QDomElement createLocation(QDomDocument &doc, const BuildLocation &location);
    QDomElement createUpdates(QDomDocument &doc, const ProductComponentUpdateServer &updates);
    QDomElement createDomElement(QDomDocument &doc, const QString &name, const QString &text);
};
