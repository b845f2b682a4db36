#include "argumentencoding.h"

// Windows hands arguments over as wide text, which always survives.
std::optional<QString> UndecodableArgument(int, const char *const *)
{
    return std::nullopt;
}
