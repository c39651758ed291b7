/* The logging kit: initialisation with file, size and rotation, per-level
 * format selection, an output thread for buffered lines, and a port layer
 * (elog_port.cpp) that supplies time stamps, ids, the output lock and the
 * output itself. */
#ifndef ELOG_H
#define ELOG_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ELOG_LVL_ASSERT 0
#define ELOG_LVL_ERROR 1
#define ELOG_LVL_WARN 2
#define ELOG_LVL_INFO 3
#define ELOG_LVL_DEBUG 4
#define ELOG_LVL_VERBOSE 5
#define ELOG_LVL_TOTAL_NUM 6

/* Format flags selected per level with elog_set_fmt. */
typedef enum {
    ELOG_FMT_LVL = 1 << 0,
    ELOG_FMT_TAG = 1 << 1,
    ELOG_FMT_TIME = 1 << 2,
    ELOG_FMT_P_INFO = 1 << 3,
    ELOG_FMT_T_INFO = 1 << 4,
    ELOG_FMT_DIR = 1 << 5,
    ELOG_FMT_FUNC = 1 << 6,
    ELOG_FMT_LINE = 1 << 7,
} ElogFmtIndex;
#define ELOG_FMT_ALL 0xFF

typedef enum {
    ELOG_NO_ERR = 0,
    ELOG_FILE_ERR = 1, /* bad file arguments, or the file or its folder cannot be opened */
} ElogErrCode;

/* Longest line the kit formats; longer output is cut. */
#define ELOG_LINE_BUF_SIZE 1024

ElogErrCode elog_init(const char* file_name, uint32_t max_size, uint32_t max_rotate);
void elog_deinit(void);
void elog_start(void);
void elog_stop(void);
void elog_set_fmt(uint8_t level, size_t set);
size_t elog_get_fmt(uint8_t level);
void elog_output(uint8_t level, const char* tag, const char* file, const char* func,
                 const long line, const char* format, ...)
    __attribute__((format(printf, 6, 7)));
/* Blocks until the output thread has written every buffered line. */
void elog_flush(void);

/* File back end: appends to file_name and rotates it at max_size into
 * file_name.0 .. file_name.(max_rotate-2). */
ElogErrCode elog_file_init(const char* file_name, uint32_t max_size, uint32_t max_rotate);
void elog_file_write(const char* log, size_t size);
void elog_file_deinit(void);

/* Port layer. */
ElogErrCode elog_port_init(const char* file_name, uint32_t max_size, uint32_t max_rotate);
void elog_port_deinit(void);
void elog_port_output(const char* log, size_t size);
void elog_port_output_lock(void);
void elog_port_output_unlock(void);
const char* elog_port_get_time(void);
const char* elog_port_get_p_info(void);
const char* elog_port_get_t_info(void);

#ifdef __cplusplus
}
#endif

#endif /* ELOG_H */
