#include "clioutput.h"

#include <fcntl.h>
#include <unistd.h>

// A closed descriptor 0, 1 or 2 would be the next file opened, and text for
// stdout would land in it (an output, a manifest). Each is held by
// /dev/null opened read-only: reads end at once and writes fail with "Bad
// file descriptor", which the reports then say.
void HoldClosedStandardStreams()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1)
            continue;
        const int opened = ::open("/dev/null", O_RDONLY | O_NOCTTY);
        if (opened >= 0 && opened != descriptor) {
            ::dup2(opened, descriptor);
            ::close(opened);
        }
    }
}
