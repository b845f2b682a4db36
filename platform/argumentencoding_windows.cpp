#include "argumentencoding.h"

// Windows hands arguments over as wide text, which always survives.
Failure UndecodableArgument(int, const char *const *)
{
    return Failure();
}
