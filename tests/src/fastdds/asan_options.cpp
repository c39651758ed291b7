// Fast DDS 2.9.1 deletes its statistics reader through a base class of
// another size; a sanitizer build would stop at every participant teardown.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
