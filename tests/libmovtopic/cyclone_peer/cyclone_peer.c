/* A second DDS implementation as a peer of the facade: Cyclone DDS with the
 * types that Cyclone's idlc makes of our IDL. Every endpoint is best effort
 * and volatile, like the facade's.
 *
 *   cyclone_peer list COUNT TIMEOUT_S
 *       prints "writer TOPIC TYPE" for every remote writer it discovers; exits
 *       0 once COUNT distinct writers are known, 3 at the timeout.
 *   cyclone_peer write TIMEOUT_S TOPIC TYPE [TOPIC TYPE ...]
 *       waits until every writer has matched a reader, then writes each
 *       topic's filled sample a few times; exits 0, or 3 when a match is missing.
 *   cyclone_peer read TIMEOUT_S TOPIC TYPE [TOPIC TYPE ...]
 *       takes samples until each topic has delivered one and prints "equal
 *       TOPIC" or "differs TOPIC PATH"; exits 0 when all are equal, 2 when one
 *       differs, 3 at the timeout. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dds/dds.h"

#include "cyclone_samples.h"

enum
{
  PEER_OK = 0,
  PEER_USAGE = 1,
  PEER_DIFFERENT = 2,
  PEER_TIMEOUT = 3,
  PEER_SETUP = 4,
};

#define MAX_TOPICS 64

static dds_qos_t* endpoint_qos(void)
{
  dds_qos_t* qos = dds_create_qos();
  dds_qset_reliability(qos, DDS_RELIABILITY_BEST_EFFORT, 0);
  dds_qset_durability(qos, DDS_DURABILITY_VOLATILE);
  dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 16);
  /* Fast DDS 2.9 matches XCDR1 only. Cyclone allows XCDR1 for final types,
   * so this program holds the final twins of our appendable types under the
   * same type names: without 8-byte members their XCDR1 bytes are the same. */
  dds_data_representation_id_t reps[] = {DDS_DATA_REPRESENTATION_XCDR1};
  dds_qset_data_representation(qos, 1, reps);
  return qos;
}

static int list_writers(int count, int timeout_s)
{
  dds_entity_t pp = dds_create_participant(DDS_DOMAIN_DEFAULT, NULL, NULL);
  if (pp < 0)
    return PEER_SETUP;
  dds_entity_t rd = dds_create_reader(pp, DDS_BUILTIN_TOPIC_DCPSPUBLICATION, NULL, NULL);
  if (rd < 0)
    return PEER_SETUP;
  dds_guid_t seen[256];
  int nseen = 0;
  const dds_time_t deadline = dds_time() + DDS_SECS(timeout_s);
  while (nseen < count && dds_time() < deadline)
  {
    void* samples[16] = {NULL};
    dds_sample_info_t infos[16];
    int n = dds_take(rd, samples, infos, 16, 16);
    for (int i = 0; i < n; i++)
    {
      const dds_builtintopic_endpoint_t* ep = samples[i];
      if (!infos[i].valid_data || infos[i].instance_state != DDS_IST_ALIVE)
        continue;
      int known = 0;
      for (int k = 0; k < nseen; k++)
        known |= memcmp(&seen[k], &ep->key, sizeof(ep->key)) == 0;
      if (!known && nseen < 256)
      {
        seen[nseen++] = ep->key;
        printf("writer %s %s\n", ep->topic_name, ep->type_name);
      }
    }
    if (n > 0)
      dds_return_loan(rd, samples, n);
    else
      dds_sleepfor(DDS_MSECS(20));
  }
  fflush(stdout);
  dds_delete(pp);
  return nseen >= count ? PEER_OK : PEER_TIMEOUT;
}

struct endpoint
{
  const char* topic;
  const struct cyclone_type* type;
  dds_entity_t entity;
  void* sample;
  int done;
};

static int open_endpoints(dds_entity_t pp, int writers, struct endpoint* eps, int n, char** argv)
{
  dds_qos_t* qos = endpoint_qos();
  for (int i = 0; i < n; i++)
  {
    eps[i].topic = argv[2 * i];
    eps[i].type = cyclone_type_named(argv[2 * i + 1]);
    eps[i].done = 0;
    if (eps[i].type == NULL)
    {
      fprintf(stderr, "cyclone_peer: unknown type %s\n", argv[2 * i + 1]);
      dds_delete_qos(qos);
      return -1;
    }
    dds_entity_t tp = dds_create_topic(pp, eps[i].type->desc, eps[i].topic, NULL, NULL);
    eps[i].entity = tp < 0 ? tp : writers ? dds_create_writer(pp, tp, qos, NULL) : dds_create_reader(pp, tp, qos, NULL);
    if (eps[i].entity < 0)
    {
      fprintf(stderr, "cyclone_peer: %s on %s: %s\n", writers ? "writer" : "reader", eps[i].topic,
              dds_strretcode(eps[i].entity));
      dds_delete_qos(qos);
      return -1;
    }
    eps[i].sample = dds_alloc(eps[i].type->desc->m_size);
    uint32_t counter = 1;
    eps[i].type->fill(eps[i].sample, &counter);
  }
  dds_delete_qos(qos);
  return 0;
}

static void free_samples(struct endpoint* eps, int n)
{
  for (int i = 0; i < n; i++)
    dds_sample_free(eps[i].sample, eps[i].type->desc, DDS_FREE_ALL);
}

static int write_samples(int timeout_s, int n, char** argv)
{
  struct endpoint eps[MAX_TOPICS];
  dds_entity_t pp = dds_create_participant(DDS_DOMAIN_DEFAULT, NULL, NULL);
  if (pp < 0 || open_endpoints(pp, 1, eps, n, argv) != 0)
    return PEER_SETUP;
  const dds_time_t deadline = dds_time() + DDS_SECS(timeout_s);
  int matched = 0;
  while (matched < n && dds_time() < deadline)
  {
    matched = 0;
    for (int i = 0; i < n; i++)
    {
      dds_publication_matched_status_t st;
      if (dds_get_publication_matched_status(eps[i].entity, &st) == 0 && st.current_count > 0)
        matched++;
    }
    if (matched < n)
      dds_sleepfor(DDS_MSECS(10));
  }
  /* Best effort: give the remote readers time to match this writer too. */
  dds_sleepfor(DDS_MSECS(300));
  for (int round = 0; round < 5; round++)
  {
    for (int i = 0; i < n; i++)
      dds_write(eps[i].entity, eps[i].sample);
    dds_sleepfor(DDS_MSECS(50));
  }
  printf("matched %d of %d\n", matched, n);
  fflush(stdout);
  dds_sleepfor(DDS_MSECS(200));
  free_samples(eps, n);
  dds_delete(pp);
  return matched == n ? PEER_OK : PEER_TIMEOUT;
}

static int read_samples(int timeout_s, int n, char** argv)
{
  struct endpoint eps[MAX_TOPICS];
  dds_entity_t pp = dds_create_participant(DDS_DOMAIN_DEFAULT, NULL, NULL);
  if (pp < 0 || open_endpoints(pp, 0, eps, n, argv) != 0)
    return PEER_SETUP;
  const dds_time_t deadline = dds_time() + DDS_SECS(timeout_s);
  int done = 0, differs = 0;
  while (done < n && dds_time() < deadline)
  {
    int got = 0;
    for (int i = 0; i < n; i++)
    {
      if (eps[i].done)
        continue;
      void* samples[1] = {NULL};
      dds_sample_info_t info;
      if (dds_take(eps[i].entity, samples, &info, 1, 1) > 0)
      {
        if (info.valid_data)
        {
          char at[256] = "";
          if (eps[i].type->diff(samples[0], eps[i].sample, at, sizeof(at)) == 0)
            printf("equal %s\n", eps[i].topic);
          else
          {
            printf("differs %s %s\n", eps[i].topic, at);
            differs = 1;
          }
          eps[i].done = 1;
          done++;
          got = 1;
        }
        dds_return_loan(eps[i].entity, samples, 1);
      }
    }
    if (!got)
      dds_sleepfor(DDS_MSECS(5));
  }
  fflush(stdout);
  free_samples(eps, n);
  dds_delete(pp);
  return differs ? PEER_DIFFERENT : done == n ? PEER_OK : PEER_TIMEOUT;
}

int main(int argc, char** argv)
{
  if (argc == 4 && strcmp(argv[1], "list") == 0)
    return list_writers(atoi(argv[2]), atoi(argv[3]));
  if (argc >= 5 && argc % 2 == 1 && (argc - 3) / 2 <= MAX_TOPICS)
  {
    if (strcmp(argv[1], "write") == 0)
      return write_samples(atoi(argv[2]), (argc - 3) / 2, argv + 3);
    if (strcmp(argv[1], "read") == 0)
      return read_samples(atoi(argv[2]), (argc - 3) / 2, argv + 3);
  }
  fprintf(stderr, "usage: cyclone_peer list COUNT TIMEOUT_S\n"
                  "       cyclone_peer write|read TIMEOUT_S TOPIC TYPE [TOPIC TYPE ...]\n");
  return PEER_USAGE;
}
