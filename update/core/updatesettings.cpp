/*
 * Turns the XML configuration of an update server into nested settings objects and back, and
 * converts versions between dotted text and four numbers. The loader walks the document from the
 * root downwards, with one method per kind of element, and picks fields by tag or attribute name,
 * so the order of elements does not matter and unknown ones are ignored. The saver builds the same
 * tree from the objects and checks its values before it touches the file. The names of tags and
 * attributes are literals on both sides, so renaming one in the saver alone makes the loader drop
 * that value silently.
 */
#include "updatesettings.h"

#include "xmltext.h"
#include "outsidexml.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

// ---- BuildVersion ------------------------------------------------------------

BuildVersion BuildVersion::fromString(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    qint32 values[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        // A part must be a decimal number as a whole, or it counts as 0 while the others are kept:
        // "1.2beta.3" gives 1.0.3.0.
        const int v = parts.at(i).toInt(&ok, 10);
        values[i] = ok ? v : 0;
    }
    BuildVersion v;
    v.major = values[0];
    v.minor = values[1];
    v.build = values[2];
    v.revision = values[3];
    return v;
}

QString BuildVersion::toString() const
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(quint32(major))
        .arg(quint32(minor))
        .arg(quint32(build))
        .arg(quint32(revision));
}

int BuildVersion::compare(const BuildVersion &a, const BuildVersion &b)
{
    // Unsigned, as in toString, so that the order agrees with the numbers shown.
    const quint32 left[4] = {quint32(a.major), quint32(a.minor), quint32(a.build), quint32(a.revision)};
    const quint32 right[4] = {quint32(b.major), quint32(b.minor), quint32(b.build), quint32(b.revision)};
    for (int i = 0; i < 4; ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

// ---- Loader ------------------------------------------------------------------

namespace {

// Text that is not a whole decimal number gives 0, the same result as a written "0". The interval
// in loadProductComponentUpdateServer relies on this to treat an unreadable value as switched off.
int decimal(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

// Calls f for the direct child elements in document order, skipping text and comments between
// them; deeper levels are left to f. A null node has no first child, so f is not called. The next
// sibling is looked up after f returns, so f must not remove the child from the tree.
template <typename F>
void forEachChildElement(const QDomNode &node, F f)
{
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            f(child.toElement());
    }
}

} // namespace

// Returns null when the file cannot be opened or its text is not read as a document. On success
// the new object is both returned and held in the member settings, through which the lambda below
// fills it.
UpdateServerSettings *UpdateServerSettingsLoader::loadSettings()
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // The bytes are decoded as UTF-8 before the XML is parsed, which matches the saver's toUtf8.
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    QDomDocument doc;
    if (!OutsideXml::readDocument(&doc, text, false))
        return nullptr;
    // Allocated only after the document has been read, so the failure returns above leave nothing
    // behind and do not change the member.
    settings = new UpdateServerSettings;
    // A section that is absent keeps what the new object started with. A section given twice is
    // not merged: the later one replaces the earlier.
    forEachChildElement(doc.documentElement(), [this](const QDomElement &e) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("general"))
            settings->general = loadGeneralSettings(e);
        else if (tag == QLatin1String("products"))
            settings->products = loadProducts(e);
        else if (tag == QLatin1String("updateservers"))
            settings->updateServers = loadUpdateServers(e);
    });
    return settings;
}

// Reads what productsToString writes, a document whose root is the products element itself. Any
// failure gives an empty result, which a caller cannot tell from a valid document without
// products.
UpdateServerProducts UpdateServerSettingsLoader::productsFromString(const QString &text)
{
    QDomDocument doc;
    if (!OutsideXml::readDocument(&doc, text, false) || doc.documentElement().tagName() != QLatin1String("products"))
        return UpdateServerProducts();
    return loadProducts(doc.documentElement());
}

GeneralSettings UpdateServerSettingsLoader::loadGeneralSettings(const QDomNode &node)
{
    GeneralSettings g;
    // A setting whose element is absent keeps its initial value, while an element that is present
    // but empty overwrites it, so an empty port element gives 0. The publisher key digest is
    // trimmed and lower-cased, so surrounding blanks or capital hex digits make no difference to
    // the stored value.
    forEachChildElement(node, [&g](const QDomElement &e) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("servername"))
            g.serverName = e.text();
        else if (tag == QLatin1String("port"))
            g.port = decimal(e.text());
        else if (tag == QLatin1String("networkmode"))
            g.networkMode = e.text();
        else if (tag == QLatin1String("certificatefile"))
            g.certificateFile = e.text();
        else if (tag == QLatin1String("privatekeyfile"))
            g.privateKeyFile = e.text();
        else if (tag == QLatin1String("datadir"))
            g.dataDir = e.text();
        else if (tag == QLatin1String("listenaddress"))
            g.listenAddress = e.text();
        else if (tag == QLatin1String("publisherkey"))
            g.publisherKeyDigest = e.text().trimmed().toLower();
    });
    return g;
}

QList<UpdateServer> UpdateServerSettingsLoader::loadUpdateServers(const QDomNode &node)
{
    QList<UpdateServer> list;
    // The list keeps the order of the document, and the saver writes it back in that order.
    forEachChildElement(node, [&](const QDomElement &e) {
        if (e.tagName() == QLatin1String("updateserver"))
            list.append(loadUpdateServer(e));
    });
    return list;
}

UpdateServer UpdateServerSettingsLoader::loadUpdateServer(const QDomNode &node)
{
    UpdateServer s;
    // Text is taken as it stands, without trimming; only the port is converted, and "80a" gives 0.
    forEachChildElement(node, [&s](const QDomElement &e) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("name"))
            s.name = e.text();
        else if (tag == QLatin1String("host"))
            s.host = e.text();
        else if (tag == QLatin1String("port"))
            s.port = decimal(e.text());
        else if (tag == QLatin1String("mode"))
            s.mode = e.text();
    });
    return s;
}

// Serves both the full configuration and productsFromString. It looks only at the children, so
// checking the tag of the node itself is up to the caller.
UpdateServerProducts UpdateServerSettingsLoader::loadProducts(const QDomNode &node)
{
    UpdateServerProducts p;
    forEachChildElement(node, [&](const QDomElement &e) {
        if (e.tagName() == QLatin1String("product"))
            p.products.append(loadProduct(e));
    });
    return p;
}

Product UpdateServerSettingsLoader::loadProduct(const QDomNode &node)
{
    Product p;
    if (node.isNull())
        return p;
    // The name is an attribute of the product, whereas the description and the components are
    // child elements.
    p.name = node.toElement().attribute(QStringLiteral("name"));
    // A second components element would replace the list of the first one, not extend it.
    forEachChildElement(node, [&](const QDomElement &e) {
        if (e.tagName() == QLatin1String("description"))
            p.description = e.text();
        else if (e.tagName() == QLatin1String("components"))
            p.components = loadComponents(e);
    });
    return p;
}

QList<ProductComponent> UpdateServerSettingsLoader::loadComponents(const QDomNode &node)
{
    QList<ProductComponent> list;
    forEachChildElement(node, [&](const QDomElement &e) {
        if (e.tagName() == QLatin1String("component"))
            list.append(loadComponent(e));
    });
    return list;
}

ProductComponent UpdateServerSettingsLoader::loadComponent(const QDomNode &node)
{
    ProductComponent c;
    if (node.isNull())
        return c;
    c.name = node.toElement().attribute(QStringLiteral("name"));
    // The version elements stand directly under the component, with no wrapper element, so they
    // are appended one by one; updates and description are single values where the last one wins.
    forEachChildElement(node, [&](const QDomElement &e) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("updates"))
            c.updates = loadProductComponentUpdateServer(e);
        else if (tag == QLatin1String("description"))
            c.description = e.text();
        else if (tag == QLatin1String("version"))
            c.versions.append(loadComponentVersion(e));
    });
    return c;
}

ComponentVersion UpdateServerSettingsLoader::loadComponentVersion(const QDomNode &node)
{
    ComponentVersion v;
    if (node.isNull())
        return v;
    const QDomElement el = node.toElement();
    v.platform = el.attribute(QStringLiteral("platform"));
    v.architecture = el.attribute(QStringLiteral("architecture"));
    // A missing attribute reads as version 0.0.0.0.
    v.current = BuildVersion::fromString(el.attribute(QStringLiteral("current")));
    // Only the exact text "true" switches this on; a missing attribute, "True" or "1" means off.
    // The enabled attribute of the updates element has the opposite default.
    v.throwdown = el.attribute(QStringLiteral("throwdown")) == QLatin1String("true");
    forEachChildElement(node, [&](const QDomElement &e) {
        if (e.tagName() == QLatin1String("location"))
            v.locations.append(loadBuildLocation(e));
    });
    return v;
}

BuildLocation UpdateServerSettingsLoader::loadBuildLocation(const QDomNode &node)
{
    BuildLocation l;
    if (node.isNull())
        return l;
    const QDomElement el = node.toElement();
    // The version and the digest are attributes, and the path is the element's text. Without a
    // sha256 attribute the digest stays empty, and the saver then leaves the attribute out again.
    l.version = BuildVersion::fromString(el.attribute(QStringLiteral("version")));
    l.digest = el.attribute(QStringLiteral("sha256"));
    l.path = el.text();
    return l;
}

ProductComponentUpdateServer UpdateServerSettingsLoader::loadProductComponentUpdateServer(const QDomNode &node)
{
    ProductComponentUpdateServer u;
    if (node.isNull())
        return u;
    const QDomElement el = node.toElement();
    // Present without the attribute means on.
    u.enabled = !el.hasAttribute(QStringLiteral("enabled")) ||
                el.attribute(QStringLiteral("enabled")) == QLatin1String("true");
    // The children are read after the enabled attribute because an interval can overrule it:
    // enabled="true" with an interval of 0 must end up off.
    forEachChildElement(node, [&u](const QDomElement &e) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("servername")) {
            u.serverName = e.text();
        } else if (tag == QLatin1String("time")) {
            // Text that does not fit the format gives an invalid time, which createUpdates writes
            // back as an empty element.
            u.time = QTime::fromString(e.text(), QStringLiteral("hh:mm"));
        } else if (tag == QLatin1String("interval")) {
            const int minutes = decimal(e.text());
            // Zero, negative and unreadable intervals are all stored as 0 and turn the updates
            // off: "-5" and "abc" both end here, "30" does not. Without an interval element this
            // test does not run and enabled stays as the attribute set it.
            if (minutes <= 0) {
                u.interval = 0;
                u.enabled = false;
            } else {
                u.interval = minutes;
            }
        }
    });
    return u;
}

// ---- Saver -------------------------------------------------------------------

namespace {

// True when every attribute and text under the element is one XML holds.
bool holdsOnlyXml(const QDomElement &element)
{
    // The element's own attributes come first, then its children, down through the whole tree. A
    // result of 0 or more from firstNonXml is a position and counts as a find. Tag names are not
    // examined; in this saver they are fixed literals.
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        if (XmlText::firstNonXml(attributes.item(i).nodeValue()) >= 0)
            return false;
    }
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        // Child elements are checked by recursion, since their text sits in nodes of their own;
        // for other nodes the value itself is checked.
        if (child.isElement() ? !holdsOnlyXml(child.toElement()) : XmlText::firstNonXml(child.nodeValue()) >= 0)
            return false;
    }
    return true;
}

} // namespace

// Null settings count as success and leave the file untouched. Otherwise true means that the
// complete text was accepted for writing.
bool UpdateServerSettingsSaver::saveSettings(const QString &path, const UpdateServerSettings *settings)
{
    if (!settings)
        return true;
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("configuration"));
    doc.appendChild(root);
    root.appendChild(createGeneral(doc, settings->general));
    root.appendChild(createUpdateservers(doc, settings->updateServers));
    root.appendChild(createProducts(doc, settings->products));

    // A save goes to a temporary file that replaces the configuration only
    // once it has been written completely: a full disk or a crash never
    // leaves a truncated file that the next start would take as missing.
    // Unbuffered, so that a short write shows in the count written (a
    // buffered flush loses it).
    // A value that no XML document can hold (a control character, U+FFFE,
    // half of a surrogate pair) would make a file the loader refuses, and
    // the server would not start again: such a configuration is not
    // written and the earlier file stays.
    if (!holdsOnlyXml(root))
        return false;
    // Converted once, before any file is opened, so that both ways of writing below use the same
    // bytes and compare their count with the same size.
    const QByteArray bytes = doc.toString(1).toUtf8();
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered)) {
        // After a short write the temporary file is given up and the configuration at path stays
        // as it was.
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            return false;
        }
        // Only the commit puts the new file in place of the old one; its result is the result of
        // the save.
        return file.commit();
    }
    // No new file can be made beside it (an administrator's folder holding
    // a file the service may write): the file itself is written. Any other
    // failure (no space for even an empty file) leaves the file alone.
    if (QFileInfo(QFileInfo(path).absolutePath()).isWritable())
        return false;
    // Writing in place needs permission on the file only, not on its folder, which is why it works
    // where the temporary file could not be created.
    QFile plain(path);
    if (!plain.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text | QIODevice::Unbuffered))
        return false;
    return plain.write(bytes) == bytes.size();
}

// Makes the products element the root of a document of its own, the form productsFromString
// insists on.
QString UpdateServerSettingsSaver::productsToString(const UpdateServerProducts &products)
{
    QDomDocument doc;
    doc.appendChild(createProducts(doc, products));
    return doc.toString(1);
}

// The element belongs to doc, so it must be appended within the same document. Characters such as
// "<" and "&" in the text need no preparation, as they are escaped when the document is turned
// into a string.
QDomElement UpdateServerSettingsSaver::createDomElement(QDomDocument &doc, const QString &name, const QString &text)
{
    QDomElement e = doc.createElement(name);
    // Empty text adds no text node; the loader reads such an element as an empty string.
    if (!text.isEmpty())
        e.appendChild(doc.createTextNode(text));
    return e;
}

QDomElement UpdateServerSettingsSaver::createGeneral(QDomDocument &doc, const GeneralSettings &g)
{
    QDomElement e = doc.createElement(QStringLiteral("general"));
    e.appendChild(createDomElement(doc, QStringLiteral("servername"), g.serverName));
    e.appendChild(createDomElement(doc, QStringLiteral("port"), QString::number(g.port)));
    e.appendChild(createDomElement(doc, QStringLiteral("networkmode"), g.networkMode));
    e.appendChild(createDomElement(doc, QStringLiteral("certificatefile"), g.certificateFile));
    e.appendChild(createDomElement(doc, QStringLiteral("privatekeyfile"), g.privateKeyFile));
    e.appendChild(createDomElement(doc, QStringLiteral("datadir"), g.dataDir));
    // The listen address and the publisher key are optional: when empty, the element is left out
    // altogether, and the loader then keeps its initial value. The elements above are written even
    // when empty.
    if (!g.listenAddress.isEmpty())
        e.appendChild(createDomElement(doc, QStringLiteral("listenaddress"), g.listenAddress));
    if (!g.publisherKeyDigest.isEmpty())
        e.appendChild(createDomElement(doc, QStringLiteral("publisherkey"), g.publisherKeyDigest));
    return e;
}

QDomElement UpdateServerSettingsSaver::createUpdateservers(QDomDocument &doc, const QList<UpdateServer> &servers)
{
    // An empty list still gives the enclosing element, which loads as an empty list.
    QDomElement e = doc.createElement(QStringLiteral("updateservers"));
    for (const UpdateServer &s : servers)
        e.appendChild(createUpdateserver(doc, s));
    return e;
}

QDomElement UpdateServerSettingsSaver::createUpdateserver(QDomDocument &doc, const UpdateServer &s)
{
    QDomElement e = doc.createElement(QStringLiteral("updateserver"));
    e.appendChild(createDomElement(doc, QStringLiteral("name"), s.name));
    e.appendChild(createDomElement(doc, QStringLiteral("host"), s.host));
    e.appendChild(createDomElement(doc, QStringLiteral("port"), QString::number(s.port)));
    e.appendChild(createDomElement(doc, QStringLiteral("mode"), s.mode));
    return e;
}

QDomElement UpdateServerSettingsSaver::createProducts(QDomDocument &doc, const UpdateServerProducts &products)
{
    // Used for the full configuration and by productsToString, so a change of this layout affects
    // both forms.
    QDomElement e = doc.createElement(QStringLiteral("products"));
    for (const Product &p : products.products)
        e.appendChild(createProduct(doc, p));
    return e;
}

QDomElement UpdateServerSettingsSaver::createProduct(QDomDocument &doc, const Product &p)
{
    QDomElement e = doc.createElement(QStringLiteral("product"));
    e.setAttribute(QStringLiteral("name"), p.name);
    e.appendChild(createDomElement(doc, QStringLiteral("description"), p.description));
    // The components get an enclosing element even when there are none, matching the level at
    // which loadProduct looks for them.
    QDomElement components = doc.createElement(QStringLiteral("components"));
    for (const ProductComponent &c : p.components)
        components.appendChild(createComponent(doc, c));
    e.appendChild(components);
    return e;
}

QDomElement UpdateServerSettingsSaver::createComponent(QDomDocument &doc, const ProductComponent &c)
{
    QDomElement e = doc.createElement(QStringLiteral("component"));
    e.setAttribute(QStringLiteral("name"), c.name);
    // Without an update server createUpdates returns a null element, which must not be appended.
    const QDomElement updates = createUpdates(doc, c.updates);
    if (!updates.isNull())
        e.appendChild(updates);
    e.appendChild(createDomElement(doc, QStringLiteral("description"), c.description));
    for (const ComponentVersion &v : c.versions)
        e.appendChild(createComponentVersion(doc, v));
    return e;
}

QDomElement UpdateServerSettingsSaver::createComponentVersion(QDomDocument &doc, const ComponentVersion &v)
{
    QDomElement e = doc.createElement(QStringLiteral("version"));
    e.setAttribute(QStringLiteral("platform"), v.platform);
    e.setAttribute(QStringLiteral("architecture"), v.architecture);
    e.setAttribute(QStringLiteral("current"), v.current.toString());
    // Written only when set, since the loader takes a missing attribute as false.
    if (v.throwdown)
        e.setAttribute(QStringLiteral("throwdown"), QStringLiteral("true"));
    for (const BuildLocation &l : v.locations)
        e.appendChild(createLocation(doc, l));
    return e;
}

QDomElement UpdateServerSettingsSaver::createLocation(QDomDocument &doc, const BuildLocation &l)
{
    QDomElement e = createDomElement(doc, QStringLiteral("location"), l.path);
    e.setAttribute(QStringLiteral("version"), l.version.toString());
    if (!l.digest.isEmpty())
        e.setAttribute(QStringLiteral("sha256"), l.digest);
    return e;
}

QDomElement UpdateServerSettingsSaver::createUpdates(QDomDocument &doc, const ProductComponentUpdateServer &u)
{
    // The server name decides whether the block exists at all: without it the time, the interval
    // and the enabled flag are not saved either.
    if (u.serverName.isEmpty())
        return QDomElement();
    QDomElement e = doc.createElement(QStringLiteral("updates"));
    // Written out in both cases, because the loader takes a missing attribute as on; leaving it
    // out for "false" would switch the updates on at the next load.
    e.setAttribute(QStringLiteral("enabled"), u.enabled ? QStringLiteral("true") : QStringLiteral("false"));
    e.appendChild(createDomElement(doc, QStringLiteral("servername"), u.serverName));
    e.appendChild(createDomElement(doc, QStringLiteral("time"),
                                   u.time.isValid() ? u.time.toString(QStringLiteral("hh:mm")) : QString()));
    // An interval of 0 is read back as off, even when enabled was written as "true".
    e.appendChild(createDomElement(doc, QStringLiteral("interval"), QString::number(u.interval)));
    return e;
}
