// Clang's thread-safety annotations (checked with -Wthread-safety in the clang tree); empty
// under other compilers. As LevelDB's port/thread_annotations.h.
#pragma once

#include <mutex>

#if defined(__clang__)
#define FW_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define FW_THREAD_ANNOTATION(x)
#endif

#define GUARDED_BY(x) FW_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) FW_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) FW_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) FW_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define CAPABILITY(x) FW_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY FW_THREAD_ANNOTATION(scoped_lockable)
#define ACQUIRE(...) FW_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) FW_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS FW_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace feltwise::desktop {

// A std::mutex the analysis knows as a capability, and its scoped lock.
class CAPABILITY("mutex") Mutex {
 public:
  void lock() ACQUIRE() { mu_.lock(); }
  void unlock() RELEASE() { mu_.unlock(); }
  std::mutex& native() { return mu_; }

 private:
  std::mutex mu_;
};

class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mu) ACQUIRE(mu) : mu_(mu) { mu_.lock(); }
  ~MutexLock() RELEASE() { mu_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mu_;
};

}  // namespace feltwise::desktop
