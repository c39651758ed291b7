/*
 * Runs the firmware job named in updateManage to its end on the calling thread, reports how it
 * went, and supplies the image loading, block padding and acknowledgement polling the jobs build
 * on. qv_update_enter saves the current work mode before UPGRADE; qv_update_dispatch later runs
 * the job and restores that mode. The flag en_able marks a request whose closing report is still
 * owed, and whoever sends that report clears the flag first.
 */
#include "qv_mcu_update.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "qvBase.h"
#include "qv_fdcan_data.h"
#include "qv_joint_regsiters.h"
#include "qv_fastdds_pub.h"
#include "qv_log.h"
#include "qv_mcu_end_update.h"
#include "qv_mcu_isp_update.h"
#include "qv_mcu_joint_update.h"

// The caller owns the returned buffer. After a failure past the argument check, *len is 0.
uint8_t* read_file(const char* file, int* len)
{
    if (file == nullptr || len == nullptr) {
        QV_LOG(ELOG_LVL_ERROR, "read_file no file");
        return nullptr;
    }
    *len = 0;
    // A directory, a device or a pipe would open too; only a plain image is flashed.
    struct stat st;
    // Checked before fopen, because opening a pipe that has no writer would block here.
    if (stat(file, &st) != 0) {
        int err = errno; // perror may change it
        perror(file);
        QV_LOG(ELOG_LVL_ERROR, "read_file %s: %s", file, strerror(err));
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        QV_LOG(ELOG_LVL_ERROR, "read_file %s is not a regular file", file);
        return nullptr;
    }
    FILE* f = fopen(file, "rb");
    if (f == nullptr) {
        int err = errno; // perror may change it
        perror(file);
        QV_LOG(ELOG_LVL_ERROR, "read_file %s: %s", file, strerror(err));
        return nullptr;
    }
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        size = ftell(f);
    // A failed seek or ftell leaves size at -1, so this one test covers that, an empty file and an
    // oversized one.
    if (size <= 0 || size > QV_UPDATE_MAX_IMAGE || fseek(f, 0, SEEK_SET) != 0) {
        QV_LOG(ELOG_LVL_ERROR, "read_file %s size %ld is not 1 to %ld bytes", file, size,
               QV_UPDATE_MAX_IMAGE);
        fclose(f);
        return nullptr;
    }
    uint8_t* buf = static_cast<uint8_t*>(malloc((size_t)size));
    if (buf == nullptr) {
        QV_LOG(ELOG_LVL_ERROR, "malloc error");
        fclose(f);
        return nullptr;
    }
    size_t got = fread(buf, 1, (size_t)size, f);
    fclose(f);
    if (got != (size_t)size) {
        QV_LOG(ELOG_LVL_ERROR, "read error");
        free(buf);
        return nullptr;
    }
    *len = (int)size;
    return buf;
}

int update_ack_of(uint8_t answer)
{
    switch (answer) {
    case BOOT_ACK_READY: return UPDATE_ACK_READY;
    case BOOT_ACK_STARTED: return UPDATE_ACK_STARTED;
    case BOOT_ACK_BLOCK: return UPDATE_ACK_BLOCK;
    default: return UPDATE_ACK_NONE;
    }
}

// The pause comes before each exchange, so 3000 polls of 1 ms take at least 3 s. done() reads the
// state that parse updates; if it already holds, the wait ends after one poll, so stale
// acknowledgements must be cleared beforehand.
bool update_wait_ack(uint8_t* rx, int polls, std::chrono::microseconds pause,
                     int (*parse)(const uint8_t*, int), const std::function<bool()>& done)
{
    for (int i = 0; i < polls; ++i) {
        std::this_thread::sleep_for(pause);
        send_fdcan_direct(0, nullptr, 0, rx);
        parse(rx, FDCAN_EXCHANGE_SIZE);
        if (done())
            return true;
    }
    return false;
}

// Needs 0 <= off < len. With len 150, offsets 0 and 64 return 64, and offset 128 returns 22 with
// 42 bytes of padding.
int update_block(const uint8_t* image, int len, int off, uint8_t* block)
{
    int n = len - off < UPDATE_BLOCK_SIZE ? len - off : UPDATE_BLOCK_SIZE;
    std::memset(block, 0xFF, UPDATE_BLOCK_SIZE);
    std::memcpy(block, image + off, (size_t)n);
    return n;
}

void qv_update_progress(uint8_t rate)
{
    QvBaseData::updateManage.rate = rate;
    pub_update_state();
}

// With en_able cleared here, qv_update_dispatch does not publish a second closing report.
void qv_update_refused()
{
    QvBaseData::updateManage.en_able = 0;
    pub_update_state();
}

bool qv_update_name_known(const std::string& name)
{
    // The length test rejects "joint10" and makes name[5] valid; "joint8" fails the digit range.
    if (name.size() == 6 && name.compare(0, 5, "joint") == 0)
        return name[5] >= '1' && name[5] <= '7';
    return name == "tool" || name == "coprocessor";
}

namespace {

// The work mode before UPGRADE; written by the command handler, read by the
// motion thread once the job has ended.
std::atomic<int> g_resume_mode{CTRL_MODE_IDL};

} // namespace

void qv_update_enter()
{
    const CtrlWorkMode mode = QvBaseData::work_mode;
    // A repeated call while already in UPGRADE must not save UPGRADE itself, or the dispatcher
    // would return to it.
    if (mode != CTRL_MODE_UPGRADE)
        g_resume_mode = mode;
    QvBaseData::work_mode = CTRL_MODE_UPGRADE;
}

void qv_update_dispatch()
{
    UPDATE_MANAGE& u = QvBaseData::updateManage;
    // Without a request the work mode stays as it is.
    if (!u.en_able)
        return;
    // Copies, so a later change of updateManage does not reach the running job.
    const std::string name = u.name;
    const std::string path = u.file_path;
    u.rate = 0;
    int rc = -1;
    if (!qv_update_name_known(name))
        QV_LOG(ELOG_LVL_ERROR, "update name %s unknown", name.c_str());
    else if (name.compare(0, 5, "joint") == 0)
        rc = joint_update(name[5] - '0', path.c_str());
    else if (name == "tool")
        rc = end_update(path.c_str());
    else if (name == "coprocessor")
        rc = mcu_update(path.c_str());
    // Every ending reaches the peer once: done at 100, or failed at the rate
    // reached (a job refused before its device was touched has said so).
    if (u.en_able) {
        u.en_able = 0;
        if (rc == 0)
            u.rate = 100;
        pub_update_state();
    }
    QvBaseData::work_mode = static_cast<CtrlWorkMode>(g_resume_mode.load());
    QV_LOG(ELOG_LVL_INFO, "update %s ended %d, work mode %d", name.c_str(), rc, (int)QvBaseData::work_mode);
}
