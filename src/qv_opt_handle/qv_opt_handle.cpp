/*
 * Acts on the first command-line option only: help and a coprocessor update end the process with
 * exit, while no option or an unknown one returns to the caller.
 */
#include "qv_opt_handle.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "qv_log.h"
#include "qv_mcu_isp_update.h"

void show_help(const char* program)
{
    printf("Usage: %s [-h] [-u <filename>]\n", program != nullptr ? program : "movarc");
    printf("Options:\n");
    printf("  -h          Show this help message and exit.\n");
    printf("  -u   /tmp/update/update/coprocessor.bin\n");
    fflush(stdout);
}

int qv_opt_handle(int argc, char* argv[])
{
    if (argc < 1 || argv == nullptr)
        return 0;
    // getopt keeps its position in optind, so the reset makes a repeated call start at the first
    // argument again.
    optind = 1;
    int opt = getopt(argc, argv, "hu:");
    switch (opt) {
    case -1:
        return 0;
    case 'h':
        show_help(argv[0]);
        exit(0);
    case 'u': {
        QV_LOG(ELOG_LVL_INFO, "start update mcu file: %s", optarg);
        // The caller learns whether the coprocessor took the image.
        int result = mcu_update(optarg);
        exit(result == 0 ? 0 : 1);
    }
    default:
        show_help(argv[0]);
        return 1;
    }
}
