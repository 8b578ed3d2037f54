// Cooperative threads. Each LThread runs on an OS thread of its own, but a
// baton lets exactly one of them, or the main thread, run at a time: a thread
// gives the baton away only when it yields, sleeps, suspends itself or
// finishes. The main thread is any thread that is not an LThread (the one
// that runs the event loop); it never suspends.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace zolt {

class LThread {
 public:
  // The thread states that callers read.
  enum State { kRunning = 0, kReady = 1, kSuspended = 2, kSleeping = 3, kFinished = 4 };

  // Not started: the thread counts as suspended until it is first resumed.
  LThread();
  LThread(const LThread&) = delete;
  LThread& operator=(const LThread&) = delete;
  // Waits for the OS thread to finish (the thread must have finished, or
  // never been resumed: an OS thread that waits for its first turn ends
  // without running).
  virtual ~LThread();

  // The thread body. An exception that leaves it ends the thread quietly:
  // exceptions never cross threads.
  virtual void Run() = 0;

  State GetState() const;
  // Whether it has been resumed, and so has run (or runs).
  bool Started() const { return resumed_; }
  // Gives the thread its OS thread, which waits for the first Resume: 0, or
  // the system's error number when there is none to be had (EAGAIN: no
  // room for another thread). A thread that cannot start counts as
  // finished, never having run, and is not tried again. Resume starts a
  // thread that has not been started.
  int Start();
  // Makes a suspended thread ready and yields at once. Returns false and
  // changes nothing when the thread is not suspended, or cannot start.
  bool Resume();

  // The thread that calls: null on the main thread.
  static LThread* Current();
  // Gives the other ready threads (the main thread included) a turn. On the
  // main thread: returns when the ready threads have had their turn.
  static void Yield();
  // Suspends the calling thread until another resumes it. Task threads only.
  static void Suspend();
  // Sleeps the calling thread; a task thread gives the baton away meanwhile.
  static void Sleep(int milliseconds);
  // Main thread: waits at most `milliseconds` while the other threads run
  // on their own, without the baton (those ready first): it returns,
  // holding the baton again, when one of them suspends or ends with none
  // other ready (it has work for the main thread, or is done), when
  // WakeMain is called, or when the time is up. True when it was handed the
  // baton so.
  static bool WaitForReady(int milliseconds);
  // Ends the main thread's WaitForReady (from any thread or a signal
  // handler: async-signal-safe).
  static void WakeMain() noexcept;
  // The main thread's own event loop, which holds the baton while it sleeps
  // for events: woken (from whichever thread) when a thread becomes ready
  // meanwhile, so that the thread gets its turn at once rather than when
  // the sleep is over. Null: no such loop.
  static void SetMainWaker(void (*waker)() noexcept);

  // A stretch in which a thread waits in a system call (the link's reads
  // and writes): the baton goes to the other threads meanwhile and is taken
  // back at the end, so that a task or the main thread waiting for its peer
  // holds up nobody. A thread that is neither holds no baton.
  class Blocking {
   public:
    Blocking();
    ~Blocking();
    Blocking(const Blocking&) = delete;
    Blocking& operator=(const Blocking&) = delete;

   private:
    LThread* self_;
    bool active_ = false;
  };

 private:
  void Body();

  // Called with the baton's lock held.
  int StartLocked();
  static void Notify(LThread* t);
  static void WaitForBaton(std::unique_lock<std::mutex>& lk, LThread* self);
  static void HandOn(bool wake_main);
  static void MakeReady(LThread* t);

  State state_ = kSuspended;
  bool started_ = false;
  bool resumed_ = false;    // has had its first Resume
  bool abandoned_ = false;  // ended before its first Resume
  int start_error_ = 0;     // why it could not start
  std::thread os_;
  // Its wait for the baton.
  std::condition_variable cv_;
};

}  // namespace zolt
