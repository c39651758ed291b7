#include "qv_main.h"

int main(int argc, char* argv[])
{
    return movarc_main(argc, argv);
}
