#include "core/coredumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace tivra::core {

bool CoreDumps::turnOff() {
    const rlimit none{0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    // A core handler piped to by the kernel (systemd-coredump, apport) may not honour the limit:
    // a process that is not dumpable is never dumped at all.
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && undumpable;
}

} // namespace tivra::core
