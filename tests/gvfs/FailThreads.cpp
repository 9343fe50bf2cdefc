// Preloaded into the program: thread creation succeeds
// CONDIVO_THREADS_ALLOWED times, then fails with EAGAIN, as when the user
// has reached the process limit.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
  static std::atomic<int> created{0};
  static const char* allowed = std::getenv("CONDIVO_THREADS_ALLOWED");
  if (allowed && created++ >= std::atoi(allowed)) return EAGAIN;
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  return real(thread, attributes, start, argument);
}
