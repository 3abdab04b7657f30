// SPDX-License-Identifier: MIT
// The pool that keeps a picture's working buffers for the next picture: an object given back is taken
// again, by preference by the thread that gave it back.
#include "ReusePool.h"

#include <QtTest>

#include <chrono>
#include <future>
#include <thread>

namespace {

struct Buffers
{
    int unused = 0;
};

using Pool = ReusePool<Buffers>;

const auto kBound = std::chrono::seconds(30);

}

class ReusePoolTest : public QObject
{
    Q_OBJECT

private slots:
    void threadTakesBackWhatItGaveBack();
};

// Two threads each give one object back, the other thread's last; each then gets its own again.
void ReusePoolTest::threadTakesBackWhatItGaveBack()
{
    std::promise<const Buffers *> otherGaveBack;
    std::promise<void> thisGaveBack;
    std::promise<const Buffers *> otherTookAgain;
    std::future<const Buffers *> otherGave = otherGaveBack.get_future();
    std::future<void> thisGave = thisGaveBack.get_future();
    std::future<const Buffers *> otherTook = otherTookAgain.get_future();

    auto lease = std::make_unique<Pool::Lease>(Pool::take());
    const Buffers *mine = &**lease;
    std::thread other([&] {
        const Buffers *given = nullptr;
        {
            const Pool::Lease own = Pool::take();
            given = &*own;
        }
        otherGaveBack.set_value(given);
        if (thisGave.wait_for(kBound) != std::future_status::ready)
            return otherTookAgain.set_value(nullptr);
        const Pool::Lease again = Pool::take();
        otherTookAgain.set_value(&*again);
    });
    QVERIFY(otherGave.wait_for(kBound) == std::future_status::ready);
    const Buffers *othersOwn = otherGave.get();
    QVERIFY(othersOwn != mine);
    lease.reset();
    thisGaveBack.set_value();
    QVERIFY(otherTook.wait_for(kBound) == std::future_status::ready);
    const Buffers *othersAgain = otherTook.get();
    other.join();

    QCOMPARE(othersAgain, othersOwn);
    const Pool::Lease again = Pool::take();
    QCOMPARE(&*again, mine);
}

QTEST_GUILESS_MAIN(ReusePoolTest)
#include "tst_reusepool.moc"
