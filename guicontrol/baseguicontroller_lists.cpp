// The project and database list files, project selection with import and
// export, the database choice and dialog, and the connection check.
#include "baseguicontroller.h"
#include "outsidexml.h"
#include "guicontrol_p.h"

#include "dbutils.h"
#include "filewriter.h"
#include "log.h"
#include "objecthelper.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"
#include "objectbasetemplate.h"
#include "systemutils.h"
#include "translator.h"
#include "xmltext.h"
#include "usershelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace zvguicontrol;

namespace {

// Loads and saves the XML lists of projects and databases, has the user pick an entry in a dialog
// and copies the pick into globalProjectSettings, the state that the rest of the code here works
// from. Reading resolves a file name, parses the document and lays each entry's elements over
// defaults taken from globalProjectSettings; writing builds a document, checks its characters and
// hands the text to writeListFile. Files are read from several places in order of preference but
// saved to the user's own directory. Dialogs are filled through property lists, send their
// requests as numbered roles to slots, and are read back once refreshWidget returns.
const char *const projectElements[] = {"projectName", "packageName", "productName", "hostName", "port", "driver",
                                       "databaseName", "userName", "password", "loginServerAddr", "loginServerTls",
                                       "loginServerCaFile", "appServerUrl",
                                       "kerberosServiceName", "modeAuthorization", "commonGroupName",
                                       "developGroupName", "platformGroupName", "lastUserName", "halcyonDataDir",
                                       "appDataDir", "postgresDir", "temporaryDir", "useDefaultTemporaryDir",
                                       "logLevels", "logLevel", "logFileName", "maxLogs", "maxLogSize"};
// Serves both directions: it gives the order in which a database entry is written and is the list
// of tags accepted when one is read. The name comes first because holdsOnlyXml takes the first
// child of an entry as its name in messages; the same holds for projectElements.
const char *const dbElements[] = {"dbName", "hostName", "port", "databaseName"};

// Callers pass true where the path will be a place to write to and false where they merely look
// for a file. The result is empty when there is no systemUtils, and writeListFile tests for that.
QString userDir(bool create)
{
    return systemUtils ? systemUtils->getUserAppLocalDataDirPath(create) : QString();
}

// Storage 0 is the directory a project names as halcyonDataDir and storage 1 the one it names as
// appDataDir, the same numbers that setConnectionSettings passes to setDataDir.
QString storagePath(int storage, const QString &fileName)
{
    return QStringLiteral("%1/%2").arg(systemUtils ? systemUtils->getDataDir(storage) : QString(), fileName);
}

// Writes through a temporary file that replaces the target only when the
// whole text was written; a failure is logged and shown with the system's
// reason. A file that holds a password, and every list in the user's own
// directory, is readable and writable by its owner only, whatever an older
// file of that name allowed.
bool writeListFile(const QString &fileName, const QString &text, bool ownerOnly = false)
{
    // The lists in the user's own directory are the program's files for
    // itself: readable by their owner only, as a list that holds a password.
    const QString own = userDir(false);
    // The slash added to the directory keeps a neighbour with a longer name from matching: with
    // "/home/u/app" as the own directory, "/home/u/app2/list.xml" does not count as inside it. An
    // empty own directory skips the test, leaving the decision to ownerOnly.
    const bool mine = ownerOnly
                      || (!own.isEmpty()
                          && QFileInfo(fileName).absoluteFilePath().startsWith(QDir(own).absolutePath() + QLatin1Char('/')));
    FileWriter file(fileName, FileWriter::MakePath | (mine ? FileWriter::Private : FileWriter::NoOption));
    // The chain stops at the first step that fails, so commit runs only after a complete write.
    // The bytes must be UTF-8 because newListDocument declares that encoding in the first line of
    // the document.
    if (file.open() && file.write(text.toUtf8()) && file.commit())
        return true;
    ZV_LOG(Log::ErrorMessages) << "BaseGuiController::Can't write file" << fileName << file.reason();
    if (systemUtils)
        systemUtils->showErrorMessage(codecText("Не удалось записать файл %1").arg(fileName), file.reason(),
                                      QString(), QString(), 0, 3);
    return false;
}

// The declaration and the root of a list file, version "0.1" and the name
// chosen last.
QDomElement newListDocument(QDomDocument &document, const char *rootName, const char *lastAttribute,
                            const QString &lastName)
{
    // The declaration has to be appended before the root, since XML allows it only at the very
    // start of a document.
    document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"),
                                                              QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    QDomElement root = document.createElement(QLatin1String(rootName));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("0.1"));
    // The attribute's spelling differs between the two lists, "lastprojectname" and "lastDbName".
    // The loaders read it back under the same literal, so a change here needs the same change
    // there, or the last choice is lost on loading.
    root.setAttribute(QLatin1String(lastAttribute), lastName);
    document.appendChild(root);
    // A QDomElement is a handle to a shared node, so what the caller appends to the returned root
    // lands in the document.
    return root;
}

// A value that no XML document can hold (a control character pasted into a
// field, U+FFFE, half of a surrogate pair) made a list that the program's
// own reader refuses, so that the whole list was gone at the next start
// after a save told as done. Such a list is not written: the user is told
// which entry and field hold the character, and the file stays as it was.
bool holdsOnlyXml(const QDomElement &root, const char *lastAttribute, const QString &fileName)
{
    // These three describe the first bad value found. An empty field means that nothing was found,
    // which both the loop condition and the final test rely on.
    QString entry;
    QString field;
    QString value = root.attribute(QLatin1String(lastAttribute));
    if (XmlText::firstNonXml(value) >= 0)
        field = QLatin1String(lastAttribute);
    // The break below leaves just the inner loop; the test of field in this condition ends the
    // outer one, and also skips the entries when the root attribute was already bad.
    for (QDomElement item = root.firstChildElement(); field.isEmpty() && !item.isNull();
         item = item.nextSiblingElement()) {
        for (QDomElement child = item.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (XmlText::firstNonXml(child.text()) >= 0) {
                // The first child holds the projectName or dbName, because both element arrays
                // start with it.
                entry = item.firstChildElement().text();
                field = child.tagName();
                value = child.text();
                break;
            }
        }
    }
    if (field.isEmpty())
        return true;
    // The index is valid here because field and value were set together after a successful search.
    // The number is padded to four hexadecimal digits and put in capitals: a vertical tab, 0x0B,
    // gives "U+000B", and a lone surrogate half gives its own unit, such as "U+D800".
    const QString code =
        QStringLiteral("U+%1").arg(value.at(XmlText::firstNonXml(value)).unicode(), 4, 16, QLatin1Char('0')).toUpper();
    // The message gives the field, the entry and the character's code but not the value, which can
    // be a password. The entry name is stripped first, as it may itself be the text with the bad
    // character. Passing all three texts in one arg call keeps a "%1" inside a name from being
    // replaced.
    const QString reason = codecText("Поле \"%1\" записи \"%2\" содержит символ %3, который файл XML не может хранить")
                               .arg(field, XmlText::withoutNonXml(entry), code);
    ZV_LOG(Log::ErrorMessages) << "BaseGuiController::Can't write file" << fileName << reason;
    if (systemUtils)
        systemUtils->showErrorMessage(codecText("Не удалось записать файл %1").arg(fileName), reason, QString(),
                                      QString(), 0, 3);
    return false;
}

// The file must already be open for reading, and closing it is left to the caller. On false the
// error has been logged, and callers do not take entries from the document.
bool parseFile(QFile &file, QDomDocument &document)
{
    OutsideXml::Error error;
    if (OutsideXml::readDocument(&document, file.readAll(), false, &error))
        return true;
    ZV_LOG(Log::ErrorMessages) << "BaseGuiController::Can't parse file" << file.fileName() << "error" << error.message
                               << "at" << error.line << "column" << error.column;
    return false;
}

QString fieldText(const QVariantMap &map, const char *name)
{
    // A name that the map lacks gives an invalid QVariant and so an empty text; the element is
    // then still written, but empty.
    const QVariant value = map.value(QLatin1String(name));
    if (value.type() == QVariant::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

} // namespace

// ---- project list files --------------------------------------------------------------------

ProjectSettings BaseGuiController::getDefaultProjectSettings()
{
    // The defaults come from the settings now in force. Since setConnectionSettings overwrites
    // those, what an incomplete entry inherits depends on the project applied last. The project
    // name is not filled in here.
    const ProjectSettings &loaded = globalProjectSettings;
    ProjectSettings settings;
    settings.packageName = objectHelper ? objectHelper->getCurrentPackage() : QString();
    settings.hostName = loaded.getDbHostName();
    // A port of 0 counts as not set and becomes 5432, the usual PostgreSQL port.
    settings.port = loaded.getDbPort() ? loaded.getDbPort() : 5432;
    settings.driver = loaded.getDbDriver();
    settings.databaseName = loaded.getDbDatabaseName();
    settings.userName = loaded.getDbUserName();
    settings.password = loaded.getDbPassword();
    settings.loginServerAddr = loaded.getLoginServerAddr();
    settings.loginServerTls = loaded.getLoginServerTls();
    settings.loginServerCaFile = loaded.getLoginServerCaFile();
    settings.modeAuthorization = loaded.getModeAuthorization();
    // The three group names fall back to fixed names one by one, so a project that sets just one
    // of them still gets the other two.
    settings.commonGroupName =
        loaded.getDbCommonGroupName().isEmpty() ? QStringLiteral("common_group") : loaded.getDbCommonGroupName();
    settings.developGroupName =
        loaded.getDbDevelopGroupName().isEmpty() ? QStringLiteral("develop_group") : loaded.getDbDevelopGroupName();
    settings.platformGroupName = loaded.getDbPlatformGroupName().isEmpty() ? QStringLiteral("platform_group")
                                                                           : loaded.getDbPlatformGroupName();
    settings.halcyonDataDir = systemUtils ? systemUtils->getDataDir(0) : QString();
    settings.appDataDir = systemUtils ? systemUtils->getDataDir(1) : QString();
    settings.postgresDir = loaded.getPostgresDir();
    const QString temporary = systemUtils ? systemUtils->getTemporaryDir() : QString();
    // When systemUtils is absent or gives no directory, Qt's temporary path is used, so the field
    // is filled either way.
    settings.temporaryDir = temporary.isEmpty() ? QDir::tempPath() : temporary;
    settings.useDefaultTemporaryDir = true;
    // The number and its text form describe the same level and have to be changed together:
    // setConnectionSettings prefers the text form whenever it is not empty.
    settings.logLevel = 0xF0000;
    settings.logLevels = Log::logLevelsFromLogLevel(0xF0000);
    return settings;
}

ProjectSettings BaseGuiController::getProjectSettingsFromXml(const QDomElement &element)
{
    // Starts from the full set of defaults and lets each child element replace the value of its
    // name. An entry with just projectName and hostName therefore keeps the port, driver and the
    // rest from the defaults. An element that is present but empty also replaces its default,
    // unlike in getDbSettingsFromXml, and of a repeated element the last one counts.
    QVariantMap map = getDefaultProjectSettings().toMap();
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        map.insert(child.tagName(), child.text());
    ProjectSettings settings(map);
    // A password in the file wins over the stored one, which is how an exported project brings its
    // own. A saved list has an empty password element; that clears the password inherited from the
    // loaded project, and so the lookup by project name takes place. Without a project name there
    // is no key to look up.
    if (settings.password.isEmpty() && !settings.projectName.isEmpty())
        settings.password = readStoredPassword(settings.projectName);
    return settings;
}

void BaseGuiController::fillProjectsSettingsFromXml(QDomDocument &document, QList<ProjectSettings> &list)
{
    // Entries are appended to what the list already holds, so a caller that wants a fresh list
    // clears it first. The name of the root is not checked; children with a tag other than
    // "Project" are skipped.
    const QDomElement root = document.documentElement();
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("Project"))
            list.append(getProjectSettingsFromXml(child));
    }
}

QDomElement BaseGuiController::getProjectSettingsSection(const ProjectSettings &settings, QDomDocument &document,
                                                         bool withPassword)
{
    QDomElement section = document.createElement(QStringLiteral("Project"));
    QVariantMap map = settings.toMap();
    // The log level is written as the record holds it.
    map.insert(QStringLiteral("logLevel"), settings.logLevel);
    // Stored as a boolean so that fieldText writes it as "true" or "false".
    map.insert(QStringLiteral("useDefaultTemporaryDir"), settings.useDefaultTemporaryDir);
    // Each name gets an element even when its value is empty. Reading depends on that: an element
    // left out would take the value of the loaded project instead of staying empty.
    for (const char *name : projectElements) {
        QDomElement child = document.createElement(QLatin1String(name));
        QString text = fieldText(map, name);
        // The element stays and just its text is dropped, because getProjectSettingsFromXml needs
        // the empty element to reach the credential store.
        if (QLatin1String(name) == QLatin1String("password") && !withPassword)
            text.clear();
        child.appendChild(document.createTextNode(text));
        section.appendChild(child);
    }
    return section;
}

bool BaseGuiController::createNewProjectsFile(const QList<ProjectSettings> &list, const QString &fileName,
                                              const QString &lastProjectName, bool exportFile)
{
    // Builds the whole document in memory, checks it, stores the passwords and writes the file
    // last. The result tells whether the file was written; a password that could not be stored is
    // merely logged.
    QDomDocument document;
    QDomElement root = newListDocument(document, "Projects", "lastprojectname", lastProjectName);
    for (const ProjectSettings &settings : list)
        root.appendChild(getProjectSettingsSection(settings, document, exportFile));
    // The check comes before the passwords are stored, so a list refused for a bad character
    // leaves the credential store as it was.
    if (!holdsOnlyXml(root, "lastprojectname", fileName))
        return false;
    for (const ProjectSettings &settings : list) {
        // The order of the conditions matters. storePassword is called for each named project,
        // also with an empty password, and the test for an empty one comes after it merely to keep
        // the log quiet when there was nothing to lose. An export skips the store, as its file
        // carries the password.
        if (!exportFile && !settings.projectName.isEmpty() && !storePassword(settings.projectName, settings.password)
            && !settings.password.isEmpty()) {
            ZV_LOG(Log::ErrorMessages) << "BaseGuiController::No credential store, the password of the project"
                                       << settings.projectName << "is not kept";
        }
    }
    ZV_LOG(Log::Messages) << "BaseGuiController::Write projects to" << fileName;
    // An exported project carries its password.
    return writeListFile(fileName, document.toString(1), exportFile);
}

void BaseGuiController::fillProjectsSettingsFileNames(QString &fileName, QString &userFileName)
{
    // The two results differ in use: fileName is the list to read, userFileName the one to save
    // to. A list read from a shared storage is thus saved as the user's own copy, which is
    // preferred on the next ordinary start.
    userFileName = QStringLiteral("%1/%2").arg(userDir(true), QStringLiteral("zvprojects.user.xml"));
    // Either spelling of the switch makes the user lists be passed over for reading; userFileName
    // is filled all the same.
    const bool noRegistry = systemUtils && systemUtils->haveCmdArg(QStringLiteral("--no-registry"),
                                                                   QStringLiteral("--nr"));
    if (!noRegistry) {
        fileName = getUserProjectsSettingsFileName();
        // getUserProjectsSettingsFileName returns a path even when it finds no file, so existence
        // has to be tested again here.
        if (QFileInfo::exists(fileName))
            return;
    }
    // Storage 1 is tried before storage 0. If neither has the file, fileName keeps the path in
    // storage 0, and the caller finds out when opening it fails.
    for (int storage = 1; storage >= 0; --storage) {
        fileName = storagePath(storage, QStringLiteral("zvprojects.xml"));
        if (QFileInfo::exists(fileName))
            return;
    }
}

QString BaseGuiController::getUserProjectsSettingsFileName()
{
    const QString name = QStringLiteral("zvprojects.user.xml");
    // The order is the preference: the user's own directory, then storage 1, then storage 0. The
    // last one doubles as the answer when no file exists.
    const QStringList candidates{QStringLiteral("%1/%2").arg(userDir(false), name), storagePath(1, name),
                                 storagePath(0, name)};
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return candidates.last();
}

// ---- project selection ---------------------------------------------------------------------

bool BaseGuiController::selectProject(QString _projectName)
{
    // True tells the caller to go on, which includes starting without a project; false means that
    // the user declined or that the dialog could not be created. The old list and name are cleared
    // first, so an early return does not leave entries of an earlier load behind.
    currentProjectSettingsName.clear();
    projectsSettings.clear();
    QString fileName;
    QString userFileName;
    fillProjectsSettingsFileNames(fileName, userFileName);
    ZV_LOG(Log::Messages) << "BaseGuiController::Loading projects from" << fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ZV_LOG(Log::ErrorMessages) << "BaseGuiController::Can't open file" << fileName;
        // A list that cannot be opened is no reason to stop: the caller goes on with the settings
        // it already has.
        return true;
    }
    QDomDocument document;
    if (!parseFile(file, document)) {
        file.close();
        // Without systemUtils nobody can be asked, and the answer 0 stops the selection. Any other
        // answer goes on with an empty project list.
        const int answer = systemUtils ? systemUtils->showQuestionMessage(
                                             codecText("Файл настроек проектов поврежден. Продолжить?"), QString(),
                                             QString(), QString(), QStringList(), 0, 4, true)
                                       : 0;
        return answer != 0;
    }
    file.close();
    fillProjectsSettingsFromXml(document, projectsSettings);
    currentProjectSettingsName = document.documentElement().attribute(QStringLiteral("lastprojectname"));
    if (projectsSettings.isEmpty())
        return true;
    // A name passed in selects its project without a dialog, the first match counting. An unknown
    // name leads to the dialog even when the list has a single entry, because the shortcut for one
    // entry applies only when no name was given.
    if (!_projectName.isEmpty()) {
        for (const ProjectSettings &settings : qAsConst(projectsSettings)) {
            if (settings.projectName == _projectName) {
                currentProjectSettingsName = _projectName;
                setConnectionSettings(settings);
                return true;
            }
        }
    } else if (projectsSettings.size() == 1) {
        currentProjectSettingsName = projectsSettings.first().projectName;
        setConnectionSettings(projectsSettings.first());
        return true;
    }

    // The records go to the dialog twice: as they are under projectsSettings, which is read back
    // after editing, and as tree rows for display.
    QVariantList maps;
    for (const ProjectSettings &settings : qAsConst(projectsSettings))
        maps.append(settings.toMap());
    ObjectPropertyList properties;
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("projectsSettings"), maps, false)));
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("currentProjectSettingsName"),
                                                                       currentProjectSettingsName, false)));
    const QVariantList existing = getExistingProjectsSettings();
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("existingProjectsSettings"),
                                                                       existing, false)));
    // The list shows in the dialog's tree "ДеревоПроектов": the entries of
    // the list file, then those the platform storage offers, in a group.
    appendProjectTreeProperties(properties, maps, existing, currentProjectSettingsName);
    ObjectWidget *dialog = createDialog(QStringLiteral("ChooseProjectDialog"), codecText("ДиалогВыбораПроекта"),
                                        properties);
    if (!dialog)
        return false;
    // Each of the three slots receives each signal and returns at once unless the role is its own:
    // 1 checks a connection, 2 imports and 3 exports. A new slot on this signal needs a number of
    // its own. The connections must be in place before refreshWidget, as the dialog's result is
    // read right after it.
    connect(dialog, SIGNAL(userSignal(int,QVariant)), this, SLOT(checkUserDatabaseConnect(int,QVariant)));
    connect(dialog, SIGNAL(userSignal(int,QVariant)), this, SLOT(setImportProjectSettingsFromFileToDialog(int,QVariant)));
    connect(dialog, SIGNAL(userSignal(int,QVariant)), this, SLOT(exportProjectSettingsToFile(int,QVariant)));
    dialog->refreshWidget();

    const ObjectPropertyList result = dialog->getAllProperties();
    const bool selected = valueOf(result, QStringLiteral("areProjectSettingsSelected")).toBool();
    const QString previousName = currentProjectSettingsName;
    bool haveName = false;
    const QVariant chosen = valueOf(result, QStringLiteral("currentProjectSettingsName"), QString(), &haveName);
    // Both conditions are needed: a canceled dialog may still report a name, and a missing
    // property would turn into an empty one. In either case the previous name stays.
    if (selected && haveName)
        currentProjectSettingsName = chosen.toString();
    const bool changed = valueOf(result, QStringLiteral("dataChanged")).toBool();
    // Starts as the loaded list and is replaced when the dialog reports edits. The search for the
    // chosen project below goes through this list, so an entry edited in the dialog is applied
    // with its new values.
    QList<ProjectSettings> toSave = projectsSettings;
    if (changed) {
        toSave.clear();
        const QVariantList edited =
            valueOf(result, QStringLiteral("projectsSettings"), dialog->getObjectName()).toList();
        for (const QVariant &entry : edited)
            toSave.append(ProjectSettings(entry.toMap()));
    }
    // Edits are saved even when no project was selected. A different choice alone also causes a
    // save, because the file remembers the last name. For example, going from "A" to "B" without
    // edits rewrites the same entries with "B" as lastprojectname. A failed save does not stop the
    // chosen project from being applied.
    if (changed || currentProjectSettingsName != previousName)
        createNewProjectsFile(toSave, userFileName, currentProjectSettingsName);
    if (selected && !currentProjectSettingsName.isEmpty()) {
        for (const ProjectSettings &settings : qAsConst(toSave)) {
            if (settings.projectName == currentProjectSettingsName) {
                setConnectionSettings(settings);
                break;
            }
        }
        return true;
    }
    ZV_LOG(Log::Messages) << "BaseGuiController::Project dialog canceled";
    return false;
}

void BaseGuiController::setConnectionSettings(const ProjectSettings &settings)
{
    // Copies one record into the shared settings without connecting to anything; the values are
    // there for whatever connects next.
    if (objectHelper)
        objectHelper->setCurrentPackage(settings.packageName);
    globalProjectSettings.setDbHostName(settings.hostName);
    globalProjectSettings.setDbPort(settings.port);
    globalProjectSettings.setDbDriver(settings.driver);
    globalProjectSettings.setDbDatabaseName(settings.databaseName);
    globalProjectSettings.setDbUserName(settings.userName);
    globalProjectSettings.setDbPassword(settings.password);
    globalProjectSettings.setLoginServerAddr(settings.loginServerAddr);
    // The login server of the project and how it is reached (its trusted
    // certificates a path, never the certificate itself).
    globalProjectSettings.setLoginServerTls(settings.loginServerTls);
    globalProjectSettings.setLoginServerCaFile(settings.loginServerCaFile);
    globalProjectSettings.setAppServerExist(settings.appServerUrl, settings.kerberosServiceName);
    globalProjectSettings.setModeAuthorization(settings.modeAuthorization);
    globalProjectSettings.setDbCommonGroupName(settings.commonGroupName);
    globalProjectSettings.setDbDevelopGroupName(settings.developGroupName);
    globalProjectSettings.setDbPlatformGroupName(settings.platformGroupName);
    // Removes one trailing slash, so "/srv/data/" becomes "/srv/data". File names are joined to a
    // directory with a slash of their own, as in storagePath.
    const auto withoutSlash = [](QString path) {
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return path;
    };
    // An empty directory in the record leaves the one already in force, here and for storage 1
    // below. The PostgreSQL and temporary directories are passed on without such a test.
    if (!settings.halcyonDataDir.isEmpty())
        globalProjectSettings.setDataDir(0, withoutSlash(settings.halcyonDataDir));
    if (!settings.appDataDir.isEmpty())
        globalProjectSettings.setDataDir(1, withoutSlash(settings.appDataDir));
    globalProjectSettings.setPostgresDir(settings.postgresDir);
    globalProjectSettings.setTemporaryDir(settings.temporaryDir, settings.useDefaultTemporaryDir);
    // The text form of the levels has precedence; the number is used when that text is empty.
    Log::setLogLevel(settings.logLevels.isEmpty() ? settings.logLevel
                                                  : Log::logLevelFromLogLevels(settings.logLevels));
    // The log file is changed only when the name and both limits are given. The size is kept in
    // units of 1048576 bytes, so a maxLogSize of 5 passes 5242880.
    if (!settings.logFileName.isEmpty() && settings.maxLogs > 0 && settings.maxLogSize > 0)
        Log::setLogFileName(settings.logFileName, settings.maxLogs, settings.maxLogSize * 1048576);
}

QVariantList BaseGuiController::getExistingProjectsSettings()
{
    // A project list in storage 1 takes the place of the one in storage 0, so nothing extra is
    // offered when it exists. Each failure below also gives an empty list, and
    // appendProjectTreeProperties then leaves out the group.
    if (QFileInfo::exists(storagePath(1, QStringLiteral("zvprojects.xml"))))
        return QVariantList();
    const QString path = storagePath(0, QStringLiteral("zvprojects.xml"));
    ZV_LOG(Log::Messages) << "BaseGuiController::Loading projects from data storage"
                          << (systemUtils ? systemUtils->getDataStorageName(0) : QString()) << "from path" << path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ZV_LOG(Log::ErrorMessages) << "BaseGuiController::Can't open file" << path;
        return QVariantList();
    }
    QDomDocument document;
    if (!parseFile(file, document))
        return QVariantList();
    QList<ProjectSettings> list;
    fillProjectsSettingsFromXml(document, list);
    QVariantList maps;
    for (const ProjectSettings &settings : list)
        maps.append(settings.toMap());
    return maps;
}

void BaseGuiController::exportProjectSettingsToFile(int role, QVariant data)
{
    // Role 3 is the export. The data is a map with the record under projectSettings and the target
    // under fileName.
    if (role != 3)
        return;
    const QVariantMap map = data.toMap();
    const ProjectSettings settings(map.value(QStringLiteral("projectSettings")).toMap());
    // Reuses the list writer with a list of one entry, which makes the exported file readable by
    // the same code as a project list. The last argument keeps the password in the file and leaves
    // the credential store untouched.
    createNewProjectsFile(QList<ProjectSettings>{settings}, map.value(QStringLiteral("fileName")).toString(),
                          settings.projectName, true);
}

void BaseGuiController::setImportProjectSettingsFromFileToDialog(int role, QVariant data)
{
    // Role 2 is the import. The data carries the file name and the import dialog itself, and the
    // outcome is handed over by setting a property of that dialog.
    if (role != 2)
        return;
    const QString title = codecText("Ошибка установки настроек импортируемого проекта");
    const QVariantMap map = data.toMap();
    // The cast gives null both when the key is missing and when the object is of another class, so
    // one test covers the two cases.
    auto *dialog = qobject_cast<ObjectWidget *>(map.value(QStringLiteral("importProjectSettingsDialog")).value<QObject *>());
    if (!dialog) {
        systemUtils->showErrorMessage(codecText("Отсутствует объект диалога импорта проекта"), QString(), QString(),
                                      title, 0, 3);
        return;
    }
    // Emptied before anything can fail, so that after an error the dialog does not show the
    // project of an earlier import.
    dialog->setObjectProperty(QStringLiteral("projectSettings"), QVariant());
    const QString fileName = map.value(QStringLiteral("fileName")).toString();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ZV_LOG(Log::ErrorMessages) << "BaseGuiController::Can't open file" << fileName;
        systemUtils->showErrorMessage(codecText("Ошибка открытия файла с настройками импортируемого проекта"),
                                      QString(), QString(), title, 0, 3);
        return;
    }
    QDomDocument document;
    if (!parseFile(file, document)) {
        systemUtils->showErrorMessage(codecText("Ошибка разбора файла с настройками импортируемого проекта"),
                                      QString(), QString(), title, 0, 3);
        return;
    }
    QList<ProjectSettings> list;
    fillProjectsSettingsFromXml(document, list);
    // Of a file with several projects just the first is imported. Elements that it lacks were
    // filled from the defaults, that is, from the loaded project.
    if (list.isEmpty())
        systemUtils->showInformationMessage(codecText("В файле отсутствуют данные об импортируемом проекте"),
                                            QString(), QString(), title, 0);
    else
        dialog->setObjectProperty(QStringLiteral("projectSettings"), list.first().toMap());
}

// ---- database list files -------------------------------------------------------------------

DbSettings BaseGuiController::getDefaultDbSettings()
{
    // Leaves dbName empty, since a name belongs to a list entry and has no sensible default.
    DbSettings settings;
    settings.hostName = globalProjectSettings.getDbHostName();
    settings.port = globalProjectSettings.getDbPort() ? globalProjectSettings.getDbPort() : 5432;
    settings.databaseName = globalProjectSettings.getDbDatabaseName();
    return settings;
}

DbSettings BaseGuiController::getDbSettingsFromXml(const QDomElement &element)
{
    QVariantMap map = getDefaultDbSettings().toMap();
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString text = child.text();
        // An empty element keeps the default, so an entry can leave host, port or database blank
        // and follow the loaded project. For example, an entry with an empty port and no port set
        // in the project gets 5432.
        if (text.isEmpty())
            continue;
        // Only the four known tags enter the map; other children are ignored, whereas a project
        // entry takes over each tag it finds.
        for (const char *name : dbElements) {
            if (child.tagName() == QLatin1String(name))
                map.insert(child.tagName(), text);
        }
    }
    return DbSettings::fromMap(map);
}

void BaseGuiController::fillDbsSettingsFromXml(QDomDocument &document, QList<DbSettings> &list)
{
    // Like its counterpart for projects, this appends without clearing and skips children with
    // another tag.
    const QDomElement root = document.documentElement();
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("Db"))
            list.append(getDbSettingsFromXml(child));
    }
}

QDomElement BaseGuiController::getDbSettingsSection(const DbSettings &settings, QDomDocument &document)
{
    QDomElement section = document.createElement(QStringLiteral("Db"));
    const QVariantMap map = settings.toMap();
    // Each element is written even when empty; reading one back then gives the default of that
    // time.
    for (const char *name : dbElements) {
        QDomElement child = document.createElement(QLatin1String(name));
        child.appendChild(document.createTextNode(map.value(QLatin1String(name)).toString()));
        section.appendChild(child);
    }
    return section;
}

bool BaseGuiController::createNewDbsFile(const QList<DbSettings> &list, const QString &fileName,
                                         const QString &lastName)
{
    QDomDocument document;
    QDomElement root = newListDocument(document, "Dbs", "lastDbName", lastName);
    for (const DbSettings &settings : list)
        root.appendChild(getDbSettingsSection(settings, document));
    if (!holdsOnlyXml(root, "lastDbName", fileName))
        return false;
    ZV_LOG(Log::Messages) << "BaseGuiController::Write dbs to" << fileName;
    // These records have no password field, so owner-only access is not asked for; writeListFile
    // still applies it to a file in the user's own directory.
    return writeListFile(fileName, document.toString(1));
}

void BaseGuiController::setDbsFileNameAndDataStorage(QString &fileName, QString &userFileName)
{
    const QString userName = QStringLiteral("zvdbs.user.xml");
    const QString own = QStringLiteral("%1/%2").arg(userDir(false), userName);
    // The user's own list, once it exists, is both read and written, whatever the storages hold.
    if (QFileInfo::exists(own)) {
        fileName = own;
        userFileName = own;
        return;
    }
    // User lists are preferred over the plain ones, and within each kind storage 1 over storage 0.
    // A user list in storage 0 therefore comes before a plain list in storage 1.
    const QStringList candidates{storagePath(1, userName), storagePath(0, userName),
                                 storagePath(1, QStringLiteral("zvdbs.xml")), storagePath(0, QStringLiteral("zvdbs.xml"))};
    // Set before the search so that there is a path to open, and to name in the log, when none of
    // the candidates exists.
    fileName = candidates.last();
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            fileName = candidate;
            break;
        }
    }
    // The directory is requested with creation only here: when the own list exists, so does its
    // directory. Saving goes to this path even if the list came from a storage.
    userFileName = QStringLiteral("%1/%2").arg(userDir(true), userName);
}

bool BaseGuiController::fillDbsList()
{
    // Clearing currentDbName also makes the next setDb with a name count as a change, since it
    // compares against this field.
    lastDbName.clear();
    currentDbName.clear();
    dbsSettings.clear();
    QString fileName;
    QString userFileName;
    setDbsFileNameAndDataStorage(fileName, userFileName);
    ZV_LOG(Log::Messages) << "BaseGuiController::Loading dbs from" << fileName;
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        QDomDocument document;
        // A file that does not parse is logged and then treated like an empty list, so the
        // fallback entry below covers both cases.
        const bool parsed = parseFile(file, document);
        file.close();
        if (parsed)
            fillDbsSettingsFromXml(document, dbsSettings);
        if (dbsSettings.isEmpty()) {
            // An empty list gets one entry made from the loaded project, so that the field has
            // something to choose. It is filled here by hand because getDefaultDbSettings leaves
            // dbName empty, and the name is needed for the item in the field.
            DbSettings loaded;
            loaded.dbName = globalProjectSettings.getDbDatabaseName();
            loaded.hostName = globalProjectSettings.getDbHostName();
            loaded.port = globalProjectSettings.getDbPort();
            loaded.databaseName = globalProjectSettings.getDbDatabaseName();
            dbsSettings.append(loaded);
        }
        if (parsed)
            lastDbName = document.documentElement().attribute(QStringLiteral("lastDbName"));
        // Without a remembered name the first entry is preselected.
        if (lastDbName.isEmpty() && !dbsSettings.isEmpty())
            lastDbName = dbsSettings.first().dbName;
    } else {
        // In this branch the list stays empty: no fallback entry is made, showDbsList returns at
        // once and the result is false.
        ZV_LOG(Log::ErrorMessages) << "BaseGuiController::Can't open file" << fileName;
    }
    showDbsList(lastDbName);
    return !dbsSettings.isEmpty();
}

// ---- database choice --------------------------------------------------------------------------

void BaseGuiController::showDbsList(const QString &name)
{
    // Returns quietly when there is no login window, no entries or, further down, no field, so
    // callers need not check for these.
    if (!loginWindow || dbsSettings.isEmpty())
        return;
    ObjectWidget *field = findChildWidget(loginWindow, QStringLiteral("baseFieldEditFrame"), codecText("ПолеВводаБД"));
    if (!field)
        return;
    QStringList items;
    for (const DbSettings &settings : qAsConst(dbsSettings)) {
        // The field takes its items as one text, with "#" between the two halves of an item and
        // ";" between items. Databases "main" and "test" give "main#main;test#test". Each name is
        // therefore passed through isSafeItem first, and one that it rejects does not appear in
        // the field.
        if (isSafeItem(settings.dbName))
            items.append(QStringLiteral("%1#%2").arg(settings.dbName, settings.dbName));
    }
    // The value is emptied before the items are exchanged and set afterwards, so that the field
    // does not hold a choice from the old list while it gets the new one.
    setFieldValue(field, QString());
    field->setValue(QStringLiteral("fieldEditItems"), QString(), items.join(QLatin1Char(';')));
    setFieldValue(field, name);
}

void BaseGuiController::setDb(QString newDbName)
{
    if (newDbName.isEmpty())
        return;
    // A change is either another name or, tested in the loop, the same name whose record now
    // differs from the settings in force. The second case matters after an entry was edited in the
    // dialog while its database was selected.
    bool changed = newDbName != currentDbName;
    for (const DbSettings &settings : qAsConst(dbsSettings)) {
        if (settings.dbName != newDbName)
            continue;
        // The comparison has to come before the three setters below; after them the values would
        // be equal. For instance, an entry whose port went from 5432 to 5433 is recognized here
        // although its name is the same.
        if (!changed)
            changed = settings.hostName != globalProjectSettings.getDbHostName()
                || settings.port != globalProjectSettings.getDbPort()
                || settings.databaseName != globalProjectSettings.getDbDatabaseName();
        globalProjectSettings.setDbHostName(settings.hostName);
        globalProjectSettings.setDbPort(settings.port);
        globalProjectSettings.setDbDatabaseName(settings.databaseName);
    }
    if (!changed)
        return;
    // Reached also by a name that is not in the list; the connection settings then stay as they
    // were.
    currentDbName = newDbName;
    // A reconnect at this point is done only for the mode "app" without a login server. In the
    // other cases the new settings are stored and nothing else happens here.
    if (globalProjectSettings.getModeAuthorization() != QLatin1String("app")
        || !globalProjectSettings.getLoginServerAddr().isEmpty())
        return;
    // The order matters: the translator and the list of users are refreshed after the connection
    // has moved to the new database.
    const bool connected = reconnectToDB();
    if (objectTranslator)
        objectTranslator->init();
    QStringList users;
    QVariantMap params;
    // Without a connection the list stays empty and is still passed on, so users of the previous
    // database do not remain on offer, and the login is disabled.
    if (connected && usersHelper)
        usersHelper->getUsers(QString(), users, params);
    setAppUsers(users, params);
    setLoginEnabled(connected);
}

void BaseGuiController::hideDbsFieldEdit()
{
    ObjectWidget *box = findChildWidget(loginWindow, QStringLiteral("baseBoxLayout"), codecText("КомпоновщикВводаБД"));
    if (!box)
        return;
    box->addProperty(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("visible"), false, true)));
    box->setVisible(false);
}

void BaseGuiController::appendProjectTreeProperties(ObjectPropertyList &properties, const QVariantList &entries,
                                                     const QVariantList &existing, const QString &currentName)
{
    // The tree properties are addressed to this widget by name, so it must match the name of the
    // tree in the dialog.
    const QString treeName = codecText("ДеревоПроектов");
    const QString groupName = QStringLiteral("existingProjects");
    // Builds one tree row. The whole record travels in "data", while the single column shows the
    // name. The "group" key is set only for a row inside a group; without it the row carries no
    // link to one.
    const auto row = [](const QVariantMap &entry, const QString &group) {
        const QString name = entry.value(QStringLiteral("projectName")).toString();
        QVariantMap row{{QStringLiteral("name"), name},
                        {QStringLiteral("data"), entry},
                        {QStringLiteral("isGroup"), false},
                        {QStringLiteral("columns"),
                         QVariantList{QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("caption"), name}}}}};
        if (!group.isEmpty())
            row.insert(QStringLiteral("group"), group);
        return row;
    };
    QVariantList rows;
    for (const QVariant &entry : entries)
        rows.append(row(entry.toMap(), QString()));
    // The group row is added before the rows that refer to it by name, and only when there are
    // entries for it, so no empty group is shown.
    if (!existing.isEmpty()) {
        rows.append(QVariantMap{{QStringLiteral("name"), groupName},
                                {QStringLiteral("isGroup"), true},
                                {QStringLiteral("columns"),
                                 QVariantList{QVariantMap{{QStringLiteral("caption"), codecText("Проекты платформы")}}}}});
        for (const QVariant &entry : existing)
            rows.append(row(entry.toMap(), groupName));
    }
    const QVariantList columns{
        QVariantMap{{QStringLiteral("name"), QStringLiteral("ProjectsTree")}, {QStringLiteral("caption"), codecText("Проект")}}};
    // Pairs each property name with its list so that one loop can convert and address all three.
    // The current row is given by its text: a current project "Demo" yields a list with one map,
    // text "Demo".
    const struct
    {
        const char *name;
        QVariantList list;
    } tree[] = {{"baseTreeWidgetColumns", columns},
                {"baseTreeWidgetRows", rows},
                {"baseTreeWidgetCurrentRow", QVariantList{QVariantMap{{QStringLiteral("text"), currentName}}}}};
    for (const auto &entry : tree) {
        auto property = ObjectPropertyPointer(new ObjectQVariantProperty(
            QLatin1String(entry.name), systemUtils->variantListToJson(entry.list, true), false));
        // Without this target the property would not be tied to the tree; the properties that
        // selectProject adds itself are left without one.
        property->targetNames.append(treeName);
        properties.append(property);
    }
}

QVariantList BaseGuiController::getDbsRowList(const QList<DbSettings> &list, QVariantList &maps)
{
    // Produces two lists in one pass, so entry n of maps belongs to row n. The rows are for
    // display and the maps are what the dialog edits and returns. maps is appended to, not
    // cleared.
    QVariantList rows;
    for (const DbSettings &settings : list) {
        const QVariantMap map = settings.toMap();
        maps.append(map);
        QVariantMap column;
        column.insert(QStringLiteral("name"), settings.dbName);
        column.insert(QStringLiteral("caption"), settings.dbName);
        QVariantMap row;
        row.insert(QStringLiteral("name"), settings.dbName);
        row.insert(QStringLiteral("data"), map);
        row.insert(QStringLiteral("isGroup"), false);
        row.insert(QStringLiteral("columns"), QVariantList{column});
        rows.append(row);
    }
    return rows;
}

QVariantList BaseGuiController::getDbsColumnList()
{
    // One column, to match the single column map that getDbsRowList puts in each row.
    QVariantMap column;
    column.insert(QStringLiteral("name"), QStringLiteral("DbsTree"));
    column.insert(QStringLiteral("caption"), codecText("БД"));
    return QVariantList{column};
}

void BaseGuiController::setupDbs()
{
    // Runs the database dialog and then brings the list, the file and the login field in line with
    // its result. Nothing is written when the user neither chose nor changed anything.
    QVariantList maps;
    const QVariantList rows = getDbsRowList(dbsSettings, maps);
    const QString treeName = codecText("ДеревоБД");
    ObjectPropertyList properties;
    auto rowsProperty = ObjectPropertyPointer(new ObjectQVariantProperty(
        QStringLiteral("baseTreeWidgetRows"), systemUtils->variantListToJson(rows, true), false));
    rowsProperty->targetNames.append(treeName);
    auto columnsProperty = ObjectPropertyPointer(new ObjectQVariantProperty(
        QStringLiteral("baseTreeWidgetColumns"), systemUtils->variantListToJson(getDbsColumnList(), true), false));
    columnsProperty->targetNames.append(treeName);
    // Unlike the two tree properties, these have no target name. The dialog returns two of them,
    // the current name and the list, under the same property names.
    properties << rowsProperty << columnsProperty
               << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("currentDbNamePropertyName"),
                                                                   currentDbName, false))
               << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("dbsSettingsPropertyName"), maps,
                                                                   false));
    // What the dialog's connection check needs beside an entry: the driver,
    // the platform storage of the driver plug-ins and the project's database
    // user (the password is typed in the dialog, never handed to it).
    properties << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("dbDriverPropertyName"),
                                                                   globalProjectSettings.getDbDriver(), false))
               << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("halcyonDataDirPropertyName"),
                                                                   globalProjectSettings.getDataDir(0), false))
               << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("dbUserNamePropertyName"),
                                                                   globalProjectSettings.getDbUserName(), false));
    ObjectWidget *dialog = createDialog(QStringLiteral("ChooseDbDialog"), codecText("ДиалогВыбораБД"), properties);
    if (!dialog)
        return;
    // Just the connection check is wired up here; the import and export slots belong to the
    // project dialog.
    connect(dialog, SIGNAL(userSignal(int,QVariant)), this, SLOT(checkUserDatabaseConnect(int,QVariant)));
    dialog->refreshWidget();
    const ObjectPropertyList result = dialog->getAllProperties();
    const QString target = dialog->getObjectName();
    QString chosen;
    bool haveName = false;
    const QVariant name = valueOf(result, QStringLiteral("currentDbNamePropertyName"), target, &haveName);
    // A name counts only when the dialog was confirmed and actually reported one; otherwise chosen
    // stays empty, which the code below reads as no choice.
    if (valueOf(result, QStringLiteral("okButtonClickedPropertyName"), target).toBool() && haveName)
        chosen = name.toString();
    // An edited list is taken over even when the dialog was not confirmed with a choice, just as
    // in selectProject.
    if (valueOf(result, QStringLiteral("haveDbsSettingsChangesPropertyName"), target).toBool()) {
        dbsSettings.clear();
        for (const QVariant &entry : valueOf(result, QStringLiteral("dbsSettingsPropertyName"), target).toList())
            dbsSettings.append(DbSettings::fromMap(entry.toMap()));
    } else if (chosen.isEmpty()) {
        return;
    }
    // An explicit choice clears currentDbName, so that setDb treats it as a change even when the
    // same database was picked again. After mere edits the current name is put back into the
    // field, and setDb then decides by comparing host, port and database.
    if (!chosen.isEmpty())
        currentDbName.clear();
    else
        chosen = currentDbName;
    QString fileName;
    QString userFileName;
    // Both names are filled, but only the place to save to is used here.
    setDbsFileNameAndDataStorage(fileName, userFileName);
    createNewDbsFile(dbsSettings, userFileName, lastDbName);
    // Comes last, since it builds the items of the field from the list as it now stands.
    showDbsList(chosen);
}

// ---- connection check --------------------------------------------------------------------------

void BaseGuiController::checkUserDatabaseConnect(int role, QVariant data)
{
    // Role 1 is the check, sent by both the project and the database dialog. The data must use the
    // key names read below, whichever dialog it comes from.
    if (role != 1)
        return;
    const QVariantMap map = data.toMap();
    if (map.isEmpty()) {
        systemUtils->showErrorMessage(codecText("Отсутствуют настройки проекта"), QString(), QString(),
                                      codecText("Ошибка проверки подключения к базе данных"), 0, 3);
        return;
    }
    // The plug-ins have to be loaded before checkDB can use the driver. Their directory is taken
    // from the data, not from the settings in force, because the entry being checked may not have
    // been applied yet.
    dbUtils->loadPlugins(QStringLiteral("CHECK"), map.value(QStringLiteral("halcyonDataDir")).toString());
    // All values come from the dialog's data and nothing here copies them into
    // globalProjectSettings, so a check does not select the entry. A missing or unreadable port
    // becomes 0.
    const QString error = dbUtils->checkDB(map.value(QStringLiteral("driver")).toString(),
                                           map.value(QStringLiteral("hostName")).toString(),
                                           map.value(QStringLiteral("port")).toInt(),
                                           map.value(QStringLiteral("databaseName")).toString(),
                                           map.value(QStringLiteral("userName")).toString(),
                                           map.value(QStringLiteral("password")).toString());
    // checkDB reports through its text: an empty one means success, anything else is shown with
    // the message.
    if (!error.isEmpty())
        systemUtils->showErrorMessage(
            codecText("Проверка не завершена, проверьте параметры подключения к базе данных!"), QString(), error,
            QString(), 0, 3);
    else
        systemUtils->showInformationMessage(codecText("Подключение к базе данных успешно выполнено"), QString(),
                                            QString(), codecText("Проверка подключения"), 0);
}
