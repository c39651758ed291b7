#include "qv_main.h"

int main(int argc, char* argv[])
{
    return movarc_main(argc, argv);
}

// Fast DDS 2.9.1 deletes its statistics writer through a base class of
// another size; a sanitizer build would stop at the participants' deletion
// in the orderly stop.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
