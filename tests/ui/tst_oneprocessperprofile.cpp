// One app process per profile, with the real app under this test's X server: a second start on a
// profile in use tells the user and ends without opening anything of it; a relaunch ends the old
// process's event loops even behind a modal dialog, and the new process takes the profile only
// once the old one has let go of it.
#include "app/relaunch.h"
#include "core/profilelock.h"

#include <QDialog>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <dlfcn.h>
#include <unistd.h>

using namespace tivra;

namespace {

constexpr int timeout = 30000;

/// The process id written in the lock file at `path`; 0 when there is none.
qint64 lockHolder(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine().trimmed().toLongLong();
}

/// The core file size limits ("soft hard") of process `pid`.
QByteArray coreLimit(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Max core file size"))
            return line.mid(int(qstrlen("Max core file size"))).simplified();
    return {};
}

/// The files of `directory` process `pid` has open.
QStringList openFilesIn(qint64 pid, const QString& directory) {
    QStringList found;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget();
        if (target.startsWith(directory))
            found << target;
    }
    return found;
}

/// True while process `pid` runs (a zombie has ended).
bool isRunning(qint64 pid) {
    if (::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || line.mid(end + 2, 1) != "Z";
}

/// Presses and releases Return on this test's X server, as the user's keyboard would (XTest).
bool pressReturn() {
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW);
    void* xtest = ::dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtest)
        return false;
    using OpenDisplay = void* (*)(const char*);
    using KeysymToKeycode = unsigned char (*)(void*, unsigned long);
    using FakeKeyEvent = int (*)(void*, unsigned int, int, unsigned long);
    using Flush = int (*)(void*);
    auto open = reinterpret_cast<OpenDisplay>(::dlsym(x11, "XOpenDisplay"));
    auto keycode = reinterpret_cast<KeysymToKeycode>(::dlsym(x11, "XKeysymToKeycode"));
    auto flush = reinterpret_cast<Flush>(::dlsym(x11, "XFlush"));
    auto close = reinterpret_cast<Flush>(::dlsym(x11, "XCloseDisplay"));
    auto fake = reinterpret_cast<FakeKeyEvent>(::dlsym(xtest, "XTestFakeKeyEvent"));
    if (!open || !keycode || !flush || !close || !fake)
        return false;
    void* display = open(nullptr);
    if (!display)
        return false;
    const unsigned int returnKey = keycode(display, 0xff0d); // XK_Return
    const bool sent = returnKey != 0 && fake(display, returnKey, 1, 0) && fake(display, returnKey, 0, 0);
    flush(display);
    close(display);
    return sent;
}

/// A dialog that stays open whatever the user does, like a Cloud Sync dialog during an account call.
class BusyDialog final : public QDialog {
public:
    void reject() override {}
};

} // namespace

class TestOneProcessPerProfile : public QObject {
    Q_OBJECT
private slots:
    void secondStartLeavesTheProfileAlone();
    // Last: the relaunch ends this process's event loops for good.
    void relaunchHandsTheProfileOver();

private:
    /// Starts the app on `profile`.
    void startApp(QProcess& process, const QString& profile);
};

void TestOneProcessPerProfile::startApp(QProcess& process, const QString& profile) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TIVRA_NOTE_HOME", profile);
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    environment.remove(QString::fromLatin1(app::relaunchVariable));
    process.setProcessEnvironment(environment);
    process.start(TIVRA_NOTE_APP, {});
}

void TestOneProcessPerProfile::secondStartLeavesTheProfileAlone() {
    QTemporaryDir profile;
    const QString lock = profile.filePath(QString::fromLatin1(core::ProfileLock::fileName));
    QProcess first;
    startApp(first, profile.path());
    QVERIFY(first.waitForStarted());
    auto stopFirst = qScopeGuard([&] {
        first.terminate();
        if (!first.waitForFinished(15000))
            first.kill();
        first.waitForFinished();
    });
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(lock), first.processId(), timeout);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(profile.filePath("tivra_notes_cd.sqlite")), timeout);
    QCOMPARE(coreLimit(first.processId()), QByteArray("0 0 bytes"));

    QProcess second;
    startApp(second, profile.path());
    QVERIFY(second.waitForStarted());
    auto stopSecond = qScopeGuard([&] {
        second.kill();
        second.waitForFinished();
    });
    QByteArray said;
    const QByteArray expected =
        "tivra-note: the profile " + QFile::encodeName(QDir(profile.path()).absolutePath()) +
        " is in use by another Tivra Note (process " + QByteArray::number(first.processId()) + ")";
    QTRY_VERIFY_WITH_TIMEOUT((said += second.readAllStandardError()).contains(expected), timeout);
    // Its message is on the screen, and it holds nothing of the profile open.
    QTest::qWait(1500);
    QCOMPARE(second.state(), QProcess::Running);
    QCOMPARE(openFilesIn(second.processId(), QDir(profile.path()).absolutePath()), QStringList());

    // The user reads it and presses Return: it ends, and the first goes on with the profile.
    QVERIFY2(pressReturn(), "no XTest on this X server");
    QVERIFY(second.waitForFinished(timeout));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(lockHolder(lock), first.processId());
    // Only the first ever opened the store (each opening is logged once).
    QFile log(profile.filePath("tivra-note.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count("LSManager Initialized"), 1);
}

void TestOneProcessPerProfile::relaunchHandsTheProfileOver() {
    // This process plays the old app: it holds the profile, and a dialog that refuses to close
    // is open when the relaunch comes.
    QTemporaryDir profile;
    qputenv("TIVRA_NOTE_HOME", QFile::encodeName(profile.path()));
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const QString lockPath = profile.filePath(QString::fromLatin1(core::ProfileLock::fileName));
    core::ProfileLock lock(lockPath);
    QVERIFY(lock.take(std::chrono::milliseconds(0)));
    app::setRelaunchProgram(TIVRA_NOTE_APP);

    BusyDialog dialog;
    bool forced = false;
    QTimer::singleShot(0, &dialog, [] { app::relaunchApplication(); });
    QTimer::singleShot(timeout, &dialog, [&] {
        forced = true;
        dialog.done(QDialog::Rejected);
    });
    dialog.exec();
    QVERIFY2(!forced, "the relaunch left the dialog's event loop running");

    // The new instance waits while the old one holds the profile: it opens nothing.
    QTest::qWait(3000);
    QCOMPARE(lockHolder(lockPath), QCoreApplication::applicationPid());
    QVERIFY(!QFileInfo::exists(profile.filePath("tivra_notes_cd.sqlite")));

    // The old one ends: the new one takes the profile and opens it.
    lock.release();
    QTRY_VERIFY_WITH_TIMEOUT(lockHolder(lockPath) != 0, timeout);
    const qint64 newcomer = lockHolder(lockPath);
    QVERIFY(newcomer != QCoreApplication::applicationPid());
    auto stop = qScopeGuard([newcomer] {
        ::kill(pid_t(newcomer), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!isRunning(newcomer), timeout);
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(profile.filePath("tivra_notes_cd.sqlite")), timeout);
    QVERIFY(isRunning(newcomer));
    QCOMPARE(coreLimit(newcomer), QByteArray("0 0 bytes"));
}

QTEST_MAIN(TestOneProcessPerProfile)
#include "tst_oneprocessperprofile.moc"
