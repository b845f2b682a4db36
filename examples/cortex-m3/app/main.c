/* The application: says which version it is, through semihosting. */
#include <stdio.h>

#ifndef APP_VERSION
#error "APP_VERSION is the version the build stamps into the header"
#endif

int main(void)
{
    printf("application: version %u is running\n", (unsigned)APP_VERSION);
    return 0;
}
