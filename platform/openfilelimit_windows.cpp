#include "openfilelimit.h"

// Lock files are kept by the system's own handles, of which there is no
// such shortage.
void AllowManyOpenFiles() {}
