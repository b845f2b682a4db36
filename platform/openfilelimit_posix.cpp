/*
 * Raises the soft open-file limit to the hard limit. A failure leaves the old limit in place,
 * silently.
 */
#include "openfilelimit.h"

#include <sys/resource.h>

void AllowManyOpenFiles()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}
