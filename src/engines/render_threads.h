// How many threads the compute engines may use (1: the scan computes everything itself), and the
// pool of threads they run on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velomi {

// 0 or less means one thread per CPU the process may use (AvailableCpus).
void SetRenderThreads(int threads);
int RenderThreads();

// The CPUs the process may run on: its affinity mask, lowered to a CPU quota of its cgroup (v2
// cpu.max, rounded up to whole CPUs) where one is set; at least 1.
int AvailableCpus();
// The whole CPUs a cgroup v2 cpu.max text ("QUOTA PERIOD", or "max PERIOD") allows, rounded up; 0
// when it sets no limit or cannot be read.
int CpuQuotaLimit(const std::string& cpuMax);

// Threads kept for the program's life, parked while there is no work, so that a picture does not
// pay for starting threads. One task at a time: Start hands it to some threads, Wait returns once
// every one of them has finished it, and none touches it afterwards. The pool's threads end when
// it is destroyed (at program end for the shared pool).
class RenderPool {
 public:
  using Task = void (*)(void* context);

  RenderPool() = default;
  ~RenderPool();
  RenderPool(const RenderPool&) = delete;
  RenderPool& operator=(const RenderPool&) = delete;

  // The pool of the engines.
  static RenderPool& Shared();

  // Lets `threads` threads run task(context), starting more threads when the pool has fewer. A task
  // still running is waited for first.
  void Start(int threads, Task task, void* context);
  // Returns when the threads of the last task have finished it; threads not yet started on it do
  // not start any more.
  void Wait();

  // Threads the pool holds (for tests).
  int Size();
  // Tasks run to their end by a thread, over the pool's life (for tests).
  std::uint64_t Runs();

 private:
  void ThreadMain();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::vector<std::thread> threads_;
  Task task_ = nullptr;
  void* context_ = nullptr;
  std::uint64_t epoch_ = 0;  // the number of the current task
  int wanted_ = 0;           // threads the current task may still take
  int busy_ = 0;             // threads running it
  std::uint64_t runs_ = 0;
  bool shutdown_ = false;
};

}  // namespace velomi
