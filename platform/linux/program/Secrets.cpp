#include "Platform/Secrets.h"

#include <sys/prctl.h>

#include "Wipe.h"

namespace Platform {

// Not dumpable also makes /proc/PID/mem, environ and fd readable to root
// alone; a failure leaves the process as it was, with nothing to report.
void KeepMemoryPrivate() { prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

void Wipe(std::u16string& text) { WipeString(text); }

}  // namespace Platform
