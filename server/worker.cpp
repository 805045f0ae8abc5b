/*
 * Runs queued jobs one at a time, in the order they were posted, on its own thread. post appends
 * under the mutex and wakes loop. The destructor sets m_stop and then joins, and loop returns only
 * once the queue is empty, so every queued job runs first.
 */
#include "server/worker.h"

namespace mx::srv {

Worker::Worker() : m_thread([this] { loop(); }) {}

Worker::~Worker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void Worker::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void Worker::loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            // The predicate guards against spurious wakeups and against a notify that arrived
            // before the wait.
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty())
                return; // stopping, nothing left
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

} // namespace mx::srv
