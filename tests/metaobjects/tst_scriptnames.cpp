// Scripts, form templates and connection files reach the platform's objects
// by signal and slot names only; a name the meta-object lacks is a TypeError
// in a user's script or a connection that silently fails. This test holds,
// per class, the names those callers rely on (scriptnames.txt) and checks
// them against the meta-objects of the built libraries and plug-ins. A name
// counts as present in any overload and in any base class, since a script
// call finds it there as well.
//
// The classes are found without linking: every shared object of the build is
// loaded and each class's static meta-object is looked up by its symbol. So
// the test needs a full build and no list of headers.

#include <QtTest>

#include <QDirIterator>
#include <QFile>
#include <QMetaMethod>
#include <QMetaObject>
#include <QSet>

#include <dlfcn.h>

namespace {

struct ClassNames
{
    QString className;
    QStringList names;
};

struct NamesFile
{
    QList<ClassNames> classes;
    QHash<QString, QSet<QString>> gaps; // class -> names; "*" for a class not built yet
    QStringList errors;
};

NamesFile readNamesFile(const QString &path)
{
    NamesFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        result.errors << QStringLiteral("cannot open %1").arg(path);
        return result;
    }
    QSet<QString> seen;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QString raw = QString::fromUtf8(file.readLine());
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // An indented line holds names of the class above it.
        if (raw.at(0).isSpace()) {
            if (result.classes.isEmpty())
                result.errors << QStringLiteral("line %1: names before any class").arg(lineNumber);
            else
                result.classes.last().names << words;
            continue;
        }
        if (words.first() == QLatin1String("gap")) {
            if (words.size() < 3) {
                result.errors << QStringLiteral("line %1: a gap needs a class and names").arg(lineNumber);
                continue;
            }
            const QString className = words.at(1);
            for (int i = 2; i < words.size(); ++i)
                result.gaps[className].insert(words.at(i));
            continue;
        }
        if (words.size() != 1) {
            result.errors << QStringLiteral("line %1: a class name alone expected").arg(lineNumber);
            continue;
        }
        if (seen.contains(words.first()))
            result.errors << QStringLiteral("line %1: %2 listed twice").arg(lineNumber).arg(words.first());
        seen.insert(words.first());
        result.classes << ClassNames{words.first(), QStringList()};
    }
    for (const ClassNames &entry : qAsConst(result.classes))
        if (entry.names.isEmpty())
            result.errors << QStringLiteral("%1 has no names").arg(entry.className);
    for (auto it = result.gaps.cbegin(); it != result.gaps.cend(); ++it)
        if (!seen.contains(it.key()))
            result.errors << QStringLiteral("gap of %1, a class with no names").arg(it.key());
    return result;
}

// The Itanium C++ ABI name of Class::staticMetaObject (namespaces allowed).
QByteArray metaObjectSymbol(const QString &className)
{
    QByteArray symbol = "_ZN";
    for (const QString &part : className.split(QStringLiteral("::"))) {
        const QByteArray latin = part.toLatin1();
        symbol += QByteArray::number(latin.size()) + latin;
    }
    return symbol + "16staticMetaObjectE";
}

} // namespace

class TstScriptNames : public QObject
{
    Q_OBJECT

private:
    NamesFile m_file;
    QStringList m_loadFailures;
    int m_loaded = 0;

private slots:
    void initTestCase()
    {
        m_file = readNamesFile(qEnvironmentVariable("ZV_SCRIPT_NAMES"));
        QVERIFY2(m_file.errors.isEmpty(), qPrintable(m_file.errors.join(QLatin1Char('\n'))));
        QVERIFY(!m_file.classes.isEmpty());

        const QString binaryDir = qEnvironmentVariable("ZV_BINARY_DIR");
        QVERIFY(!binaryDir.isEmpty());
        QSet<QString> canonical;
        QDirIterator it(binaryDir, {QStringLiteral("*.so")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QLatin1String("/CMakeFiles/")))
                continue;
            const QString real = QFileInfo(path).canonicalFilePath();
            if (canonical.contains(real))
                continue;
            canonical.insert(real);
            if (dlopen(QFile::encodeName(real).constData(), RTLD_NOW | RTLD_GLOBAL))
                ++m_loaded;
            else
                m_loadFailures << QString::fromLocal8Bit(dlerror());
        }
        QVERIFY2(m_loaded > 0, "no shared object of the build could be loaded");
        for (const QString &failure : qAsConst(m_loadFailures))
            qWarning("not loaded: %s", qPrintable(failure));
    }

    void namesArePresent_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QStringList>("names");
        for (const ClassNames &entry : qAsConst(m_file.classes))
            QTest::newRow(qPrintable(entry.className)) << entry.className << entry.names;
    }

    void namesArePresent()
    {
        QFETCH(QString, className);
        QFETCH(QStringList, names);
        const QSet<QString> gaps = m_file.gaps.value(className);
        const auto *metaObject
            = static_cast<const QMetaObject *>(dlsym(RTLD_DEFAULT, metaObjectSymbol(className).constData()));
        if (!metaObject) {
            QVERIFY2(gaps.contains(QStringLiteral("*")),
                     qPrintable(QStringLiteral("%1 has no meta-object in the build").arg(className)));
            return;
        }
        QVERIFY2(!gaps.contains(QStringLiteral("*")),
                 qPrintable(QStringLiteral("%1 is built now: drop its gap line").arg(className)));
        QCOMPARE(QString::fromLatin1(metaObject->className()), className);

        QSet<QString> present;
        for (int i = 0; i < metaObject->methodCount(); ++i)
            present.insert(QString::fromLatin1(metaObject->method(i).name()));
        QStringList missing;
        QStringList staleGaps;
        for (const QString &name : qAsConst(names)) {
            const bool isPresent = present.contains(name);
            if (!isPresent && !gaps.contains(name))
                missing << name;
            if (isPresent && gaps.contains(name))
                staleGaps << name;
        }
        for (const QString &gap : gaps)
            if (!names.contains(gap))
                staleGaps << gap + QStringLiteral(" (not among the class's names)");
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing: ") + missing.join(QStringLiteral(", "))));
        QVERIFY2(staleGaps.isEmpty(),
                 qPrintable(QStringLiteral("present now, drop from the gaps: ") + staleGaps.join(QStringLiteral(", "))));
    }

    void symbolNamesFollowTheAbi_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QByteArray>("symbol");
        QTest::newRow("plain") << "BaseTable" << QByteArray("_ZN9BaseTable16staticMetaObjectE");
        QTest::newRow("namespaced") << "KDGantt::View" << QByteArray("_ZN7KDGantt4View16staticMetaObjectE");
    }
    void symbolNamesFollowTheAbi()
    {
        QFETCH(QString, className);
        QFETCH(QByteArray, symbol);
        QCOMPARE(metaObjectSymbol(className), symbol);
        // The lookup itself finds a class of Qt's own, loaded with the test.
        QCOMPARE(dlsym(RTLD_DEFAULT, metaObjectSymbol(QStringLiteral("QObject")).constData()),
                 static_cast<const void *>(&QObject::staticMetaObject));
    }
};

int main(int argc, char **argv)
{
    // The web views of the plug-ins loaded here want the shared contexts
    // before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TstScriptNames test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_scriptnames.moc"
