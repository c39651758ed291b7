#include "qv_opt_handle.h"

// No option is acted on yet: start-up always goes on.
int qv_opt_handle(int argc, char* argv[])
{
    (void)argc;
    (void)argv;
    return 0;
}
