// The bare Qt program bench_startup measures the desktop program against: the
// same login window (title, user field with its list and button, password
// field, error line, "Войти" and "Отмена", 460 x 260) made by hand, filled
// with the users' logins read on a connection of its own; then the login:
// the user's row read by his login and his password checked as the program
// checks it (a stored "pbkdf2-sha256$rounds$salt$key" digest: the key derived
// by QPasswordDigestor with the digest's rounds, salt and length and compared
// in constant time; a digest of the old form: SHA-1 of salt and password), the
// project settings and the menu structure read, and a plain main window shown with the user's name and a
// menu per subsystem. It writes the same phase lines as the program under
// ZV_STARTUP_PHASES ("zv-phase <name> <monotonic us> <resident kB> <objects>") and
// takes the login from ZV_STARTUP_LOGIN / ZV_STARTUP_PASSWORD; it ends
// itself once the main window is shown and the event loop has turned
// (exit code 0), or with 1 when the login is refused or the database is
// not there.
//
//   bench_startup_bare HOST PORT DATABASE USER
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QMenuBar>
#include <QPasswordDigestor>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <link.h>

namespace {

long residentKb()
{
    FILE *file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return -1;
    long size = 0;
    long resident = 0;
    const int read = std::fscanf(file, "%ld %ld", &size, &resident);
    std::fclose(file);
    return read == 2 ? resident * 4 : -1;
}

int loadedObjects()
{
    int count = 0;
    dl_iterate_phdr([](dl_phdr_info *, size_t, void *data) {
        ++*static_cast<int *>(data);
        return 0;
    }, &count);
    return count;
}

void phase(const char *name)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "zv-phase %s %lld %ld %d\n", name,
                 static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000, residentKb(), loadedObjects());
    std::fflush(stderr);
}

QSqlDatabase connect(const QStringList &args, const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(args.value(1));
    db.setPort(args.value(2).toInt());
    db.setDatabaseName(args.value(3));
    db.setUserName(args.value(4));
    db.open();
    return db;
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

// The password against the stored digest, the work the program's login does
// for it: "pbkdf2-sha256$rounds$salt$key" (salt and key in Base64) derives one
// key of the digest's rounds and length; any other non-empty text is the old
// form, the hex SHA-1 of salt and password. Bounds as the program's: at most
// 1,000,000 rounds and a key of 64 bytes.
bool passwordMatches(const QString &salt, const QString &password, const QString &stored)
{
    if (stored.isEmpty())
        return false;
    if (stored.startsWith(QLatin1String("pbkdf2-sha256$"))) {
        const QStringList parts = stored.split(QLatin1Char('$'));
        if (parts.size() != 4)
            return false;
        bool ok = false;
        const int rounds = parts.at(1).toInt(&ok);
        const QByteArray digestSalt = QByteArray::fromBase64(parts.at(2).toLatin1());
        const QByteArray key = QByteArray::fromBase64(parts.at(3).toLatin1());
        if (!ok || rounds <= 0 || rounds > 1000000 || digestSalt.isEmpty() || key.isEmpty() || key.size() > 64)
            return false;
        return sameBytes(QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(),
                                                             digestSalt, rounds, quint64(key.size())),
                         key);
    }
    return sameBytes(QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha1).toHex(),
                     stored.toUtf8());
}

// A row of the window: a caption in a column 110 wide and the field.
QWidget *fieldRow(const QString &caption, QWidget *field, QWidget *extra = nullptr)
{
    auto *row = new QWidget();
    auto *layout = new QHBoxLayout(row);
    auto *label = new QLabel(caption);
    label->setFixedWidth(110);
    layout->addWidget(label);
    layout->addWidget(field, 1);
    if (extra)
        layout->addWidget(extra);
    return row;
}

} // namespace

int main(int argc, char **argv)
{
    phase("main");
    QApplication app(argc, argv);
    phase("application");
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: bench_startup_bare HOST PORT DATABASE USER\n");
        return 2;
    }

    QWidget window;
    window.setWindowTitle(QString::fromUtf8("Вход в комплекс"));
    window.resize(460, 260);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QString::fromUtf8("Вход в комплекс")));
    auto *database = new QComboBox();
    QWidget *databaseRow = fieldRow(QString::fromUtf8("База данных:"), database);
    databaseRow->setVisible(false);
    layout->addWidget(databaseRow);
    auto *login = new QComboBox();
    login->setEditable(true);
    auto *users = new QToolButton();
    users->setText(QStringLiteral("..."));
    layout->addWidget(fieldRow(QString::fromUtf8("Пользователь:"), login, users));
    auto *password = new QLineEdit();
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(fieldRow(QString::fromUtf8("Пароль:"), password));
    auto *error = new QLabel();
    layout->addWidget(error);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *enter = new QPushButton(QString::fromUtf8("Войти"));
    auto *cancel = new QPushButton(QString::fromUtf8("Отмена"));
    buttons->addWidget(enter);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    window.show();
    phase("login window shown");

    {
        QSqlDatabase db = connect(args, QStringLiteral("users"));
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!db.isOpen() || !query.exec(QStringLiteral("SELECT login FROM s_content.dict_users ORDER BY login"))) {
            std::fprintf(stderr, "bench_startup_bare: no users read\n");
            return 1;
        }
        while (query.next())
            login->addItem(query.value(0).toString());
    }
    phase("login window ready");

    QMainWindow *main = nullptr;
    int code = 1;
    QObject::connect(cancel, &QPushButton::clicked, &app, [] { QCoreApplication::exit(1); });
    QObject::connect(enter, &QPushButton::clicked, &app, [&] {
        QSqlDatabase db = connect(args, QStringLiteral("session"));
        QSqlQuery user(db);
        user.setForwardOnly(true);
        user.prepare(QStringLiteral("SELECT * FROM s_content.dict_users WHERE login = :login"));
        user.bindValue(QStringLiteral(":login"), login->currentText());
        if (!user.exec() || !user.next()) {
            error->setText(QString::fromUtf8("Вход не выполнен"));
            QCoreApplication::exit(1);
            return;
        }
        const QSqlRecord record = user.record();
        for (int c = 0; c < record.count(); ++c)
            user.value(c);
        if (!passwordMatches(user.value(QStringLiteral("salt")).toString(), password->text(),
                             user.value(QStringLiteral("password_hash")).toString())) {
            error->setText(QString::fromUtf8("Вход не выполнен"));
            QCoreApplication::exit(1);
            return;
        }
        const QString name = user.value(QStringLiteral("name")).toString();
        phase("user checked");
        QMap<QString, QStringList> menus;  // subsystem to its entries
        for (const char *sql : {"SELECT * FROM s_content_meta.t_project_settings",
                                "SELECT s.*, c.* FROM s_content_meta.t_subsystem_structure s "
                                "LEFT JOIN s_content_meta.t_subsystem c ON c.id = s.childsubsystem_id "
                                "WHERE s.subsystem_id = (SELECT menu_subsystem_id FROM s_content_meta.t_project_settings "
                                "LIMIT 1) OR s.subsystem_id IN (SELECT childsubsystem_id FROM "
                                "s_content_meta.t_subsystem_structure) ORDER BY s.subsystem_id, s.view_order"}) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.exec(QString::fromUtf8(sql));
            const QSqlRecord columns = query.record();
            const int subsystemColumn = columns.indexOf(QStringLiteral("subsystem_id"));
            const int captionColumn = columns.indexOf(QStringLiteral("caption"));
            const int nameColumn = columns.indexOf(QStringLiteral("name_full"));
            while (query.next()) {
                for (int c = 0; c < columns.count(); ++c)
                    query.value(c);
                if (subsystemColumn >= 0) {
                    const QString caption = query.value(captionColumn).toString();
                    menus[query.value(subsystemColumn).toString()]
                        << (caption.isEmpty() ? query.value(nameColumn).toString() : caption);
                }
            }
        }
        window.hide();
        main = new QMainWindow();
        main->setWindowTitle(QString::fromUtf8("Проект, пользователь - ") + login->currentText());
        main->setCentralWidget(new QLabel(name));
        main->resize(1024, 768);
        for (auto it = menus.cbegin(); it != menus.cend(); ++it) {
            QMenu *menu = main->menuBar()->addMenu(it.key());
            for (const QString &entry : it.value())
                menu->addAction(entry);
        }
        main->show();
        phase("main window shown");
        phase("main window ready");
        QTimer::singleShot(0, &app, [&code] {
            phase("event loop");
            code = 0;
            QCoreApplication::exit(0);
        });
    });
    const QString given = qEnvironmentVariable("ZV_STARTUP_LOGIN");
    if (!given.isEmpty()) {
        login->setEditText(given);
        password->setText(qEnvironmentVariable("ZV_STARTUP_PASSWORD"));
        QTimer::singleShot(0, enter, [enter] {
            phase("login pressed");
            enter->click();
        });
    }
    const int result = app.exec();
    delete main;
    return result == 0 ? code : result;
}
