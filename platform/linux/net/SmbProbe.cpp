/*
 * Reads libsmbclient's verdict on a share directly, to classify failures that GVfs reports without
 * a telling code. The library is opened with dlopen on first use, and a fixed set of its entry
 * points is resolved into one Library kept for the life of the process. ProbeErrno builds a
 * context and passes the caller's credentials to Authenticate through the context's user data. It
 * switches off every sign-in path but those credentials, then opens the address as a directory and
 * reports errno. ProbeWhileListening runs that probe on its own thread while it turns the
 * session's main loop, and SmbWorkgroup reads the workgroup from an initialised context.
 */
#include "SmbProbe.h"

#include <dlfcn.h>
#include <libsmbclient.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>

#include "Bounds.h"
#include "ModuleLoader.h"
#include "NetOutcomes.h"

namespace LinuxNet {
namespace {

// Entry points resolved from the loaded library; either every one is found or the library is not
// used at all.
struct Library {
  decltype(&smbc_new_context) newContext;
  decltype(&smbc_free_context) freeContext;
  decltype(&smbc_init_context) initContext;
  decltype(&smbc_setFunctionAuthDataWithContext) setAuth;
  decltype(&smbc_setOptionUserData) setUserData;
  decltype(&smbc_getOptionUserData) getUserData;
  decltype(&smbc_setOptionUseKerberos) setUseKerberos;
  decltype(&smbc_setOptionFallbackAfterKerberos) setFallbackAfterKerberos;
  decltype(&smbc_setOptionNoAutoAnonymousLogin) setNoAutoAnonymous;
  decltype(&smbc_setOptionUseCCache) setUseCCache;
  decltype(&smbc_setTimeout) setTimeout;
  decltype(&smbc_getFunctionOpendir) getOpendir;
  decltype(&smbc_getFunctionClosedir) getClosedir;
  decltype(&smbc_getWorkgroup) getWorkgroup;
};

template <typename F>
bool Find(void* handle, const char* name, F& function) {
  // The symbol is looked up with the function's own type; a null pointer means the name was not
  // found.
  function = Platform::FindSymbol<std::remove_pointer_t<F>>(handle, name);
  return function != nullptr;
}

std::optional<Library> Open() {
  // The handle is never closed, because the resolved pointers point into it; RTLD_LOCAL keeps the
  // library's symbols out of the global namespace.
  void* handle = dlopen("libsmbclient.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return std::nullopt;
  Library library;
  // && stops at the first missing symbol, and any missing one refuses the whole library.
  bool found = Find(handle, "smbc_new_context", library.newContext) &&
               Find(handle, "smbc_free_context", library.freeContext) &&
               Find(handle, "smbc_init_context", library.initContext) &&
               Find(handle, "smbc_setFunctionAuthDataWithContext", library.setAuth) &&
               Find(handle, "smbc_setOptionUserData", library.setUserData) &&
               Find(handle, "smbc_getOptionUserData", library.getUserData) &&
               Find(handle, "smbc_setOptionUseKerberos", library.setUseKerberos) &&
               Find(handle, "smbc_setOptionFallbackAfterKerberos", library.setFallbackAfterKerberos) &&
               Find(handle, "smbc_setOptionNoAutoAnonymousLogin", library.setNoAutoAnonymous) &&
               Find(handle, "smbc_setOptionUseCCache", library.setUseCCache) &&
               Find(handle, "smbc_setTimeout", library.setTimeout) &&
               Find(handle, "smbc_getFunctionOpendir", library.getOpendir) &&
               Find(handle, "smbc_getFunctionClosedir", library.getClosedir) &&
               Find(handle, "smbc_getWorkgroup", library.getWorkgroup);
  if (!found) return std::nullopt;
  return library;
}

// Loaded once, on the failure path only; never changed after.
const Library* Load() {
  // A function-local static is initialised once, even across threads, so a failed load is
  // remembered and not tried again.
  static const std::optional<Library> library = Open();
  return library ? &*library : nullptr;
}

// Points at the caller's identity and password rather than copying them, so there is no second
// clear password; it is valid only while ProbeErrno runs.
struct Credentials {
  const Identity* identity;
  const std::string* password;
};

// Truncates to size - 1 bytes and always terminates, so with size 4, "alice" becomes "ali"; a size
// of 0 or less writes nothing.
void Copy(char* out, int size, const std::string& text) {
  if (size <= 0) return;
  std::strncpy(out, text.c_str(), static_cast<std::size_t>(size) - 1);
  out[size - 1] = '\0';
}

// libsmbclient calls this for each login; the server and share arguments go unused. A domain is
// written only when the identity has one, so an empty one keeps what the library filled in. An
// anonymous identity sends an empty user and password.
void Authenticate(SMBCCTX* context, const char*, const char*, char* domain, int domainSize, char* user, int userSize,
                  char* password, int passwordSize) {
  const Library* library = Load();
  auto* credentials = static_cast<Credentials*>(library->getUserData(context));
  const Identity& identity = *credentials->identity;
  if (!identity.domain.empty()) Copy(domain, domainSize, identity.domain);
  Copy(user, userSize, identity.anonymous ? std::string() : identity.user);
  Copy(password, passwordSize, identity.anonymous ? std::string() : *credentials->password);
}

// A libsmbclient context, freed with the library's own call.
class Context {
 public:
  explicit Context(const Library& library) : library_(library), context_(library.newContext()) {}
  ~Context() {
    // The 1 asks the library to shut down whatever is still open in the context as it is freed.
    if (context_) library_.freeContext(context_, 1);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  SMBCCTX* get() const { return context_; }

 private:
  const Library& library_;
  SMBCCTX* context_;
};

// A directory open in a context, closed with the context's own call.
class OpenDirectory {
 public:
  OpenDirectory(SMBCCTX* context, SMBCFILE* directory, smbc_closedir_fn close)
      : context_(context), directory_(directory), close_(close) {}
  ~OpenDirectory() {
    if (directory_) close_(context_, directory_);
  }
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;
  explicit operator bool() const { return directory_ != nullptr; }

 private:
  SMBCCTX* context_;
  SMBCFILE* directory_;
  smbc_closedir_fn close_;
};

}  // namespace

std::optional<int> ProbeErrno(const std::string& uri, const Identity& identity, const std::string& password) {
  const Library* library = Load();
  if (!library) return std::nullopt;
  Context context(*library);
  if (!context.get()) return std::nullopt;
  Credentials credentials{&identity, &password};
  library->setUserData(context.get(), &credentials);
  library->setAuth(context.get(), Authenticate);
  // The same road as the credentials given, and no other: no Kerberos
  // ticket, no silent fallback to a guest session.
  library->setUseKerberos(context.get(), 0);
  library->setFallbackAfterKerberos(context.get(), 0);
  library->setUseCCache(context.get(), 0);
  // For a named user, a refused login stays refused instead of becoming a guest session.
  library->setNoAutoAnonymous(context.get(), identity.anonymous ? 0 : 1);
  library->setTimeout(context.get(), static_cast<int>(Bounds::SmbProbe.count()));
  if (!library->initContext(context.get())) return std::nullopt;
  // Cleared so that the errno read afterwards comes from the open call.
  errno = 0;
  OpenDirectory directory(context.get(), library->getOpendir(context.get())(context.get(), uri.c_str()),
                          library->getClosedir(context.get()));
  // The directory is declared after the context, so it is closed before the context is freed.
  return directory ? 0 : errno;
}

ProbeAnswer ProbeWhileListening(Session& session, const std::string& uri, const Identity& identity,
                                const std::string& password) {
  // Shared ownership keeps uri and the main context alive for a thread that is detached; identity
  // and password are only pointed at.
  struct Run {
    std::string uri;
    const Identity* identity;
    const std::string* password;
    Owned<GMainContext, g_main_context_unref> context;
    std::optional<int> error;
    std::atomic<bool> done{false};
  };
  auto run = std::make_shared<Run>();
  run->uri = uri;
  run->identity = &identity;
  run->password = &password;
  run->context.reset(g_main_context_ref(session.Context()));
  std::thread probe([run] {
    run->error = ProbeErrno(run->uri, *run->identity, *run->password);
    // done is set before the wakeup, so the woken loop sees it.
    run->done = true;
    g_main_context_wakeup(run->context.get());
  });
  while (!run->done && !session.StopsWaiting()) g_main_context_iteration(session.Context(), TRUE);
  // If the session stopped waiting first, the thread is left running and the answer carries no
  // error.
  if (!run->done) {
    probe.detach();
    return {.interrupted = true, .error = std::nullopt};
  }
  probe.join();
  // An errno that means no descriptors or memory is left is raised as this process's own failure
  // instead of being classified.
  if (run->error) ThrowIfShortage(*run->error);
  return {.interrupted = false, .error = run->error};
}

std::optional<std::string> SmbWorkgroup() {
  const Library* library = Load();
  if (!library) return std::nullopt;
  Context context(*library);
  // The context must be initialised before it reports a workgroup; a null workgroup comes back as
  // "".
  if (!context.get() || !library->initContext(context.get())) return std::nullopt;
  const char* workgroup = library->getWorkgroup(context.get());
  return workgroup ? workgroup : "";
}

}  // namespace LinuxNet
