/*
 * Passes a serialized body through Cyclone DDS and back, to compare its reading and writing with
 * ours. The type name selects a descriptor, whose ops drive validation, reading, writing and
 * freeing alike. Validation must come first, because it also brings the bytes into host order for
 * the reader. On failure *out and *out_size stay unset.
 */
#include "cyclone_oracle.h"

#include <stdlib.h>
#include <string.h>

#include "dds/dds.h"
#include "dds/ddsi/ddsi_cdrstream.h"

#include "Arm.h"
#include "Frame.h"
#include "Joint.h"
#include "MoveConfig.h"
#include "ParameterConfig.h"
#include "SystemConfig.h"
#include "FinalArm.h"
#include "FinalFrame.h"
#include "FinalJoint.h"
#include "FinalMoveConfig.h"
#include "FinalParameterConfig.h"
#include "FinalSystemConfig.h"
#include "TopicList.h"

struct oracle_entry
{
  const char* name;
  const dds_topic_descriptor_t* appendable;  // for XCDR2
  const dds_topic_descriptor_t* final;       // for XCDR1
};

#define MOVTOPIC_ORACLE_ENTRY(m, s) {#m "::" #s, &m##_##s##_desc, &Final##m##_##s##_desc},
static const struct oracle_entry entries[] = {MOVTOPIC_FOR_EACH_STRUCT(MOVTOPIC_ORACLE_ENTRY)};

int cyclone_reencode(const char* type_name, const uint8_t* body, uint32_t size, int xcdr_version, int big_endian,
                     uint8_t** out, uint32_t* out_size)
{
  const dds_topic_descriptor_t* desc = NULL;
  for (size_t i = 0; i < sizeof(entries) / sizeof(entries[0]); i++)
    if (strcmp(entries[i].name, type_name) == 0)
      desc = xcdr_version == 2 ? entries[i].appendable : entries[i].final;
  if (desc == NULL)
    return -1;

  const uint32_t version = xcdr_version == 2 ? CDR_ENC_VERSION_2 : CDR_ENC_VERSION_1;
  const int host_big = DDSRT_ENDIAN == DDSRT_BIG_ENDIAN;
  // Normalizing swaps bytes in place, so it works on a copy and the caller's buffer stays intact.
  // Size 0 still allocates one byte, as malloc(0) may return NULL.
  char* copy = malloc(size ? size : 1);
  memcpy(copy, body, size);
  uint32_t off = 0;
  if (dds_stream_normalize_data(copy, &off, size, (big_endian != 0) != host_big, version, desc->m_ops) == NULL)
  {
    free(copy);
    return -2;
  }
  if (off != size)
  {
    free(copy);
    return -3;
  }

  // Zeroed memory, so the reader finds null pointers and allocates strings and sequences itself.
  void* sample = calloc(1, desc->m_size);
  dds_istream_t is;
  dds_istream_init(&is, size, copy, version);
  dds_stream_read(&is, sample, desc->m_ops);
  dds_istream_fini(&is);

  dds_ostream_t os;
  dds_ostream_init(&os, 0, version);
  dds_stream_write_with_byte_order(&os, sample, desc->m_ops, big_endian ? DDSRT_BOSEL_BE : DDSRT_BOSEL_LE);
  *out = malloc(os.m_index ? os.m_index : 1);
  // Copied before the stream releases its buffer; the caller frees the copy.
  memcpy(*out, os.m_buffer, os.m_index);
  *out_size = os.m_index;
  dds_ostream_fini(&os);

  // Releases what the members own, so it must precede freeing the struct.
  dds_stream_free_sample(sample, desc->m_ops);
  free(sample);
  free(copy);
  return 0;
}
