#include "engines/render_threads.h"

#include "core/arith.h"

namespace velomi {

namespace {
int gThreads = 0;
}

void SetRenderThreads(int threads) { gThreads = threads; }

int RenderThreads() {
  if (gThreads > 0) return gThreads;
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

RenderPool::~RenderPool() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    wanted_ = 0;
    idle_.wait(lock, [this] { return busy_ == 0; });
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
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return shutdown_ || (epoch_ != seen && wanted_ > 0); });
    if (shutdown_) return;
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
