// The one owner of the mount a connect asks GVfs for. From the request on,
// every way out of the run passes its destructor: unless the run kept the
// mount (it is connected) and no signal came, what the run made is taken
// down. A mount cancelled by a signal leaves gvfsd-smb making it on its
// own, which it completes once the server answers (measured): that one is
// waited for, within Bounds::InterruptedMount, and taken down too. One past
// its own bound has had its time: what is there is taken down, at one
// look. The server was free and the server's lock is the run's, so every
// mount of the share is the run's own.
#pragma once

#include "GioError.h"
#include "Interruptions.h"
#include "MemoryReserve.h"
#include "Session.h"
#include "SmbAddress.h"

namespace LinuxNet {

class MadeMount {
 public:
  // Made after the server's lock (RequestTurn), so the mount goes before it.
  MadeMount(Session& session, Interruptions& interruptions, const UncPath& path);
  // A failure while taking down is the run's failure, unless another one
  // is already on its way out.
  ~MadeMount() noexcept(false);
  MadeMount(const MadeMount&) = delete;
  MadeMount& operator=(const MadeMount&) = delete;

  // The mount is about to be asked for: from here on it may exist, until
  // GVfs answers. What the teardown needs is set aside now: address space
  // it gets back first, and the teardown a fatal GLib error runs.
  void Asking();
  // What GVfs answered the mount with.
  void Asked(const GioError& answer);
  // The run is connected: the mount stays, unless a signal came.
  void Keep() { kept_ = true; }

 private:
  void TakeDown();
  static void TakeDownBeforeTheEnd(void* mount);

  Session& session_;
  Interruptions& interruptions_;
  const UncPath& path_;
  bool asked_ = false;
  bool underWay_ = false;  // cancelled: gvfsd-smb may still complete it
  bool failed_ = false;    // GVfs's own "it failed": nothing was made
  bool kept_ = false;
  MemoryReserve reserve_;
};

}  // namespace LinuxNet
