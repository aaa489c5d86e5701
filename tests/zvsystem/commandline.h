#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>
#include <QtTest>

#include <vector>

namespace zvtest {

// QCoreApplication keeps the argc/argv it was built with and reads them
// again on every call of arguments(). A test built with
// ZV_TEST_MAIN_WITH_COMMAND_LINE owns that array and rewrites it, so that
// code reading the command line can be tried with any options.
class CommandLine
{
public:
    static int &argc()
    {
        static int count = 0;
        return count;
    }
    static char **argv() { return pointers(); }

    static void init(const char *program) { set(QStringList(), program); }

    // The program path stays first; the options follow.
    static void set(const QStringList &options, const char *program = nullptr)
    {
        std::vector<QByteArray> &store = storage();
        if (program)
            programPath() = QByteArray(program);
        store.clear();
        store.push_back(programPath());
        for (const QString &option : options)
            store.push_back(option.toLocal8Bit());
        char **ptrs = pointers();
        for (size_t i = 0; i <= kMaxArguments; ++i)
            ptrs[i] = nullptr;
        const size_t count = qMin(store.size(), size_t(kMaxArguments));
        for (size_t i = 0; i < count; ++i)
            ptrs[i] = store[i].data();
        argc() = int(count);
    }

private:
    static constexpr size_t kMaxArguments = 64;
    static QByteArray &programPath()
    {
        static QByteArray path;
        return path;
    }
    static std::vector<QByteArray> &storage()
    {
        static std::vector<QByteArray> store;
        return store;
    }
    // One fixed array: the application object holds its address for good.
    static char **pointers()
    {
        static char *ptrs[kMaxArguments + 1] = {};
        return ptrs;
    }
};

} // namespace zvtest

#define ZV_TEST_MAIN_WITH_COMMAND_LINE(TestObject)                                         \
    int main(int argc, char **argv)                                                        \
    {                                                                                      \
        zvtest::CommandLine::init(argv[0]);                                                \
        QCoreApplication app(zvtest::CommandLine::argc(), zvtest::CommandLine::argv());   \
        TestObject tc;                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                         \
        return QTest::qExec(&tc, argc, argv);                                              \
    }
