/*
 * Works out how many threads to use and runs a task on parked threads. Without a positive setting,
 * the count comes from CPU affinity, lowered by cgroup quotas. One mutex guards the pool's state:
 * Start publishes a task with a new epoch and a number of open places, and each thread that takes
 * a place runs the task unlocked. The last to finish signals the waiters.
 */
#include "engines/render_threads.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "core/arith.h"

namespace velomi {

namespace {
int gThreads = 0;

// The CPUs the process may run on, by its affinity mask (0 when it cannot be read).
int AffinityCpus() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
#else
  return 0;
#endif
}

// The cgroup (v2) the process belongs to, from /proc/self/cgroup ("0::/path").
std::string OwnCgroup() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("0::", 0) == 0) return line.substr(3);
  }
  return {};
}

}  // namespace

int CpuQuotaLimit(const std::string& cpuMax) {
  std::istringstream in(cpuMax);
  std::string quota;
  long long period = 0;
  if (!(in >> quota >> period) || quota == "max" || period <= 0) return 0;
  long long q = 0;
  try {
    std::size_t used = 0;
    q = std::stoll(quota, &used);
    // stoll stops at the first character it cannot use, so "50000x" would otherwise count as
    // 50000.
    if (used != quota.size()) return 0;
  } catch (...) {
    return 0;
  }
  if (q <= 0) return 0;
  // A quota of 1.5 CPUs keeps two threads busy part of the time: round up.
  const long long cpus = (q + period - 1) / period;
  return static_cast<int>(std::clamp<long long>(cpus, 1, 1 << 16));
}

int AvailableCpus() {
  int n = AffinityCpus();
  if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
  // The tightest quota on the way from the process's cgroup up to the root.
  std::string group = OwnCgroup();
  if (!group.empty() && group.front() == '/') {
    for (;;) {
      std::ifstream in("/sys/fs/cgroup" + group + "/cpu.max");
      std::string text;
      if (in && std::getline(in, text)) {
        const int limit = CpuQuotaLimit(text);
        // With no CPU count known yet, the first quota found becomes the count.
        if (limit > 0 && (n <= 0 || limit < n)) n = limit;
      }
      if (group == "/" || group.empty()) break;
      const std::size_t slash = group.find_last_of('/');
      // "/a/b" becomes "/a", then "/", which is read too before the loop ends.
      group = slash == 0 ? "/" : group.substr(0, slash);
    }
  }
  return n <= 0 ? 1 : n;
}

void SetRenderThreads(int threads) { gThreads = threads; }

int RenderThreads() {
  if (gThreads > 0) return gThreads;
  // Measured once, so a later quota change goes unnoticed.
  static const int available = AvailableCpus();
  return available;
}

RenderPool::~RenderPool() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    wanted_ = 0;
    idle_.wait(lock, [this] { return busy_ == 0; });
    // Set under the mutex, so no thread can miss the wake-up between testing it and going to
    // sleep.
    shutdown_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

RenderPool& RenderPool::Shared() {
  static RenderPool pool;
  return pool;
}

void RenderPool::Start(int threads, Task task, void* context) {
  if (threads <= 0) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Closed before waiting: the wait releases the mutex, and a parked thread could otherwise
    // still join the old task.
    wanted_ = 0;
    idle_.wait(lock, [this] { return busy_ == 0; });
    while (static_cast<int>(threads_.size()) < threads) threads_.emplace_back([this] { ThreadMain(); });
    task_ = task;
    context_ = context;
    wanted_ = threads;
    ++epoch_;
  }
  wake_.notify_all();
}

void RenderPool::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  // A thread that wakes late finds no place left, so the task may have run on fewer threads than
  // asked, even none.
  wanted_ = 0;
  idle_.wait(lock, [this] { return busy_ == 0; });
}

int RenderPool::Size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(threads_.size());
}

std::uint64_t RenderPool::Runs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return runs_;
}

void RenderPool::ThreadMain() {
  SetFullExtPrecision();
  // Epochs start at 1, so a thread just created still takes the task it was started for.
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return shutdown_ || (epoch_ != seen && wanted_ > 0); });
    if (shutdown_) return;
    // Keeps a quick thread from taking a second place in the same task.
    seen = epoch_;
    --wanted_;
    ++busy_;
    const Task task = task_;
    void* const context = context_;
    lock.unlock();
    task(context);
    lock.lock();
    ++runs_;
    if (--busy_ == 0) idle_.notify_all();
  }
}

}  // namespace velomi
