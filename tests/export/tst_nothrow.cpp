// SPDX-License-Identifier: MIT
// No exception leaves the C interface: every allocation a call makes on the host's thread is made
// to fail in turn (one at a time, as a 32-bit host short of memory meets it), and the call still
// returns its defined answer: InitialIconLibDll an instance or NULL, GetImagePath the model's
// picture or the default one (of a miss: a hit allocates nothing). Afterwards the library serves as
// before. The entry points are
// compiled into this test, whose operator new fails on request.
#include "AppFolder.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "LogCapture.h"
#include "RefusedFeed.h"
#include "TalServerIconLib.h"

#include <QFileInfo>
#include <QtTest>

#include <cstdlib>
#include <new>

#ifndef Q_OS_WIN
#  include <dlfcn.h>
#endif

namespace {
// Counts down the allocations of the thread that armed it; the one that reaches zero fails, once.
thread_local long t_allocationsBeforeFailure = -1;
thread_local bool t_failed = false;

void arm(long allocations)
{
    t_failed = false;
    t_allocationsBeforeFailure = allocations;
}

// On Windows the Qt DLLs allocate through the C++ run-time's DLL, never through this operator new.
bool madeByThisProgram(void *caller)
{
#ifdef Q_OS_WIN
    Q_UNUSED(caller);
    return true;
#else
    Dl_info program;
    Dl_info allocating;
    return dladdr(reinterpret_cast<void *>(&madeByThisProgram), &program) && dladdr(caller, &allocating)
            && program.dli_fbase == allocating.dli_fbase;
#endif
}

// True when the armed allocation failed.
bool disarm()
{
    t_allocationsBeforeFailure = -1;
    return t_failed;
}
}

void *operator new(std::size_t size)
{
    if (t_allocationsBeforeFailure >= 0 && !madeByThisProgram(__builtin_return_address(0))) {
        if (void *memory = std::malloc(size ? size : 1))
            return memory;
        throw std::bad_alloc();
    }
    if (t_allocationsBeforeFailure == 0) {
        t_allocationsBeforeFailure = -1;
        t_failed = true;
        throw std::bad_alloc();
    }
    if (t_allocationsBeforeFailure > 0)
        --t_allocationsBeforeFailure;
    if (void *memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

class NoThrowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initialAnswersAnInstanceOrNull();
    void getImagePathAnswersAPicture();

private:
    TalIconLibHandle initial() const;
    // The library still makes instances that draw the model's own picture.
    void checkServesAsBefore();

    AppFolder m_folder;
    // Made before any allocation is armed to fail.
    QByteArray m_appDir;
    QByteArray m_downloadDir;
};

void NoThrowTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder.dataHome()));
    QVERIFY(FixtureDb::write(m_folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    m_appDir = QFile::encodeName(m_folder.appDir());
    m_downloadDir = QFile::encodeName(m_folder.downloadDir());
}

TalIconLibHandle NoThrowTest::initial() const
{
    return InitialIconLibDll(m_appDir.constData(), m_downloadDir.constData(), 1, kRefusedFeed, 0);
}

void NoThrowTest::checkServesAsBefore()
{
    TalIconLibHandle handle = initial();
    QVERIFY(handle);
    char answer[4096] = {};
    GetImagePath(handle, "ab-12", 17, 17, answer);
    UninitialIconLibDll(handle);
    QCOMPARE(QFileInfo(QString::fromUtf8(answer)).fileName(), QStringLiteral("ab-12_17x17.png"));
    QVERIFY(QFile::remove(QString::fromUtf8(answer)));
}

void NoThrowTest::initialAnswersAnInstanceOrNull()
{
    LogCapture log(LogCapture::AllThreads);
    int nulls = 0;
    for (long allocation = 0;; ++allocation) {
        arm(allocation);
        TalIconLibHandle handle = initial();
        const bool failed = disarm();
        if (handle)
            UninitialIconLibDll(handle);
        else
            ++nulls;
        QVERIFY2(handle || failed, "NULL without a failure");
        if (!failed) {
            qInfo("InitialIconLibDll makes %ld allocations on the host's thread", allocation);
            break;
        }
    }
    QVERIFY(nulls > 0);
    QCOMPARE(log.warnings().filter(QStringLiteral("InitialIconLibDll failed (out of memory)")).size(), nulls);
    checkServesAsBefore();
}

void NoThrowTest::getImagePathAnswersAPicture()
{
    TalIconLibHandle handle = initial();
    QVERIFY(handle);
    const QString own = QStringLiteral("ab-12_20x20.png");
    int defaults = 0;
    LogCapture log(LogCapture::AllThreads);
    for (long allocation = 0;; ++allocation) {
        char answer[4096] = "not written";
        arm(allocation);
        GetImagePath(handle, "ab-12", 20, 20, answer);
        const bool failed = disarm();
        const QString name = QFileInfo(QString::fromUtf8(answer)).fileName();
        QVERIFY2(name == own || name == FixtureNames::defaultPicture(20, 20), answer);
        defaults += name != own;
        if (name == own)
            QVERIFY(QFile::remove(QString::fromUtf8(answer)));
        if (!failed) {
            qInfo("a miss makes %ld allocations on the host's thread", allocation);
            break;
        }
    }
    // A failure may also end in a picture that is not drawn, which answers the default without one.
    const int warned = log.warnings().filter(QStringLiteral("GetImagePath failed (out of memory)")).size();
    QVERIFY2(warned > 0 && warned <= defaults, qPrintable(QStringLiteral("%1 %2").arg(warned).arg(defaults)));
    char answer[4096] = {};
    GetImagePath(handle, "ab-12", 20, 20, answer);
    QCOMPARE(QFileInfo(QString::fromUtf8(answer)).fileName(), own);
    UninitialIconLibDll(handle);
    checkServesAsBefore();
}

QTEST_GUILESS_MAIN(NoThrowTest)
#include "tst_nothrow.moc"
