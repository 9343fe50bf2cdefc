// A failed GIO or D-Bus call's GError, without its message: gvfsd
// translates messages, so only the domain and the code are ever looked at.
// As std::error_code reads: true when there is an error, false (the
// default) when the call succeeded.
#pragma once

#include <glib.h>

namespace LinuxNet {

struct GioError {
  GQuark domain = 0;  // 0: no error
  int code = 0;

  explicit operator bool() const { return domain != 0; }
};

inline GioError ErrorOf(const GError* error) { return {error->domain, error->code}; }

}  // namespace LinuxNet
