// Fast DDS 2.9.1 deletes its statistics reader through a base class of another
// size; AddressSanitizer would stop every process at participant teardown for
// a fault that is the library's. The fault-injection build holds the facade
// twice (its own copy and the library's), by design.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0:detect_odr_violation=0";
}
