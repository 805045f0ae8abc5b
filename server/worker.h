#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace mx::srv {

// A thread of its own that runs jobs one after another. A QtSql connection may only be
// used on the thread that opened it, while the HTTP library answers on a pool of threads:
// each session's connection is opened, used and closed by jobs of the session's worker, so
// its requests also run in the order they came.
class Worker {
public:
    Worker();
    // Runs what is queued, then ends the thread.
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Runs `f` on the worker and gives its result (or throws what it threw).
    template <typename F>
    auto run(F &&f) -> decltype(f())
    {
        std::packaged_task<decltype(f())()> task(std::forward<F>(f));
        auto result = task.get_future();
        post([&task] { task(); });
        return result.get();
    }

private:
    void post(std::function<void()> job);
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace mx::srv
