// Cyclone DDS as an independent reader and writer of our bytes.
#ifndef MOVTOPIC_CYCLONE_ORACLE_H
#define MOVTOPIC_CYCLONE_ORACLE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Validates body (a CDR body without encapsulation header, in the given
// version 1 or 2 and byte order) as the type named type_name ("Arm::DH"),
// reads it into Cyclone's C type and writes it again in the same version and
// byte order. XCDR1 goes through the final twin of the type (final_idl.py),
// XCDR2 through the appendable type itself. Returns 0 and a malloc'd copy in *out, or a negative code:
// -1 unknown type, -2 Cyclone rejects the bytes, -3 bytes left over.
int cyclone_reencode(const char* type_name, const uint8_t* body, uint32_t size, int xcdr_version, int big_endian,
                     uint8_t** out, uint32_t* out_size);

#ifdef __cplusplus
}
#endif

#endif
