#pragma once
// Work over many files on a pool of threads with results handed over in file
// order: `work(i, result)` runs on any thread for file i and must touch only
// its arguments and what it owns; `done(i, result)` runs on the calling
// thread for i = 0, 1, ... in order and returns false to stop (files not yet
// handed over are dropped; running workers finish their current file, so the
// caller should also clear any keep-running flag the work polls). With one
// worker everything runs on the calling thread. Results therefore equal those
// of a sequential run whatever the number of workers.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace stridula {

// Workers for n files: `jobs` (0 = one per core), at most one per file.
inline unsigned fileWorkerCount(unsigned jobs, std::size_t files) {
  const unsigned n = jobs ? jobs : std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>(n, std::max<std::size_t>(files, 1)));
}

template <typename Result, typename Work, typename Done>
void runFilesInOrder(unsigned workers, std::size_t files, Work work, Done done) {
  std::vector<std::optional<Result>> results(files);
  std::mutex m;
  std::condition_variable ready;
  std::size_t nextTask = 0;
  bool cancelled = false;

  auto worker = [&] {
    for (;;) {
      std::size_t i;
      {
        std::lock_guard<std::mutex> lock(m);
        if (cancelled || nextTask >= files) return;
        i = nextTask++;
      }
      Result r;
      work(i, r);
      {
        std::lock_guard<std::mutex> lock(m);
        results[i] = std::move(r);
      }
      ready.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned w = 1; w < workers; ++w) pool.emplace_back(worker);

  for (std::size_t i = 0; i < files; ++i) {
    std::optional<Result> r;
    if (workers <= 1) {
      r.emplace();
      work(i, *r);
    } else {
      std::unique_lock<std::mutex> lock(m);
      ready.wait(lock, [&] { return results[i].has_value(); });
      r = std::move(results[i]);
      results[i].reset();
    }
    if (!done(i, *r)) {
      {
        std::lock_guard<std::mutex> lock(m);
        cancelled = true;
      }
      break;
    }
  }
  for (auto& t : pool) t.join();
}

}  // namespace stridula
