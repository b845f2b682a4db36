#include "clioutput.h"

// Windows hands a closed standard stream's handle to no later file.
void HoldClosedStandardStreams() {}
