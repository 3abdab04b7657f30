// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Keeps the working objects of a picture (buffers with their capacity) for the next picture, on any
// thread, so that a miss does not hand its buffers back to the heap (which then trims itself) only
// to ask for them again. A pool rather than thread_local objects: MinGW runs the destructors of
// thread_local objects of a DLL after the thread's heap state is gone (seen under Wine: a crash in
// free() as host threads end). A thread gets back what it gave back where it can: those buffers are
// still in its processor's cache and were allocated from its own part of the heap, and the heap then
// need not lock another thread's part to grow or free them.
template <typename T> class ReusePool
{
public:
    // One object taken from the pool, given back when the lease ends.
    class Lease
    {
    public:
        explicit Lease(std::unique_ptr<T> object) : m_object(std::move(object)) { }
        Lease(Lease &&) = default;
        Lease &operator=(Lease &&) = default;
        ~Lease()
        {
            if (m_object)
                ReusePool::giveBack(std::move(m_object));
        }

        T &operator*() const { return *m_object; }
        T *operator->() const { return m_object.get(); }

    private:
        std::unique_ptr<T> m_object;
    };

    static Lease take()
    {
        State &pool = state();
        {
            const std::lock_guard<std::mutex> lock(pool.mutex);
            if (!pool.kept.empty()) {
                const std::thread::id self = std::this_thread::get_id();
                auto chosen = std::find_if(pool.kept.rbegin(), pool.kept.rend(),
                                           [self](const Kept &kept) { return kept.owner == self; });
                if (chosen == pool.kept.rend())
                    chosen = pool.kept.rbegin();
                std::unique_ptr<T> object = std::move(chosen->object);
                pool.kept.erase(std::next(chosen).base());
                return Lease(std::move(object));
            }
        }
        return Lease(std::make_unique<T>());
    }

private:
    // As many as pictures are drawn at once in a busy host; more are freed when given back.
    static constexpr size_t kMaxKept = 16;

    struct Kept
    {
        std::thread::id owner;  // the thread that gave it back
        std::unique_ptr<T> object;
    };

    struct State
    {
        std::mutex mutex;
        std::vector<Kept> kept;
    };

    // Never destroyed: pictures may still be drawn while the process ends.
    static State &state()
    {
        static State *const pool = new State;
        return *pool;
    }

    static void giveBack(std::unique_ptr<T> object)
    {
        State &pool = state();
        const std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.kept.size() < kMaxKept)
            pool.kept.push_back({std::this_thread::get_id(), std::move(object)});
    }
};
