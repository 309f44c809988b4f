/*
 * Gives a test program a temporary home directory and a main function that uses it. The generated
 * main points HOME and the XDG variables into that directory before it creates the
 * QCoreApplication and the test object, so code run by either already sees the new paths. One
 * directory object is shared by the helpers, which is why showFolder() names a path under the data
 * root that setUpTestHome() exports.
 */
#pragma once

// Every suite gets a home of its own, set before anything reads the preference
// store or the standard paths, so suites can run side by side and never touch a real show.

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

inline QTemporaryDir &testHome()
{
    // Created on the first call and removed with its contents when statics are destroyed at exit,
    // so paths taken from it hold for the whole run.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orvella-test-XXXXXX"));
    return dir;
}

inline void setUpTestHome()
{
    const QString home = testHome().path();
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/runtime")).toUtf8());
    // Only the runtime directory is created here; config, data and cache are just named. Qt
    // expects XDG_RUNTIME_DIR to be open to its owner alone, hence the permissions set next.
    QDir().mkpath(home + QStringLiteral("/runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

inline QString showFolder()
{
    return testHome().path() + QStringLiteral("/data/KALOMIR Orvella");
}

#define ORVELLA_SHOW_TEST_MAIN(TestObject)                                                                             \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        setUpTestHome();                                                                                               \
        QCoreApplication app(argc, argv);                                                                              \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
