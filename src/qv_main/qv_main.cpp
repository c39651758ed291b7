#include "qv_main.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "elog.h"
#include "qvBase.h"
#include "qv_fastdds.h"
#include "qv_fdcan_thread.h"
#include "qv_gpio.h"
#include "qv_joint_otg_thread.h"
#include "qv_log.h"
#include "qv_motion_thread.h"
#include "qv_opt_handle.h"
#include "qv_sys_init.h"

static const char* const DATA_DIR = "../../../data/movarc/";
static const char* const LOG_DIR = "../../../log/movarc/";
static const char* const LOG_FILE = "../../../log/movarc/movarc.log";

// Creates the folder and its parents directly (no shell involved).
static int make_dirs(const std::string& path)
{
    std::string partial;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        partial = path.substr(0, next);
        pos = next + 1;
        if (partial.empty() || partial == "." || partial == "..")
            continue;
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return -1;
        struct stat st;
        if (stat(partial.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return -1;
    }
    return 0;
}

int createDirIfNotExists(const char* dirPath)
{
    if (dirPath == nullptr || dirPath[0] == '\0')
        return -1;
    struct stat st;
    if (stat(dirPath, &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : -1;
    return make_dirs(dirPath);
}

void log_init()
{
    elog_init(LOG_FILE, 0x200000, 2);
    for (uint8_t level = ELOG_LVL_ASSERT; level <= ELOG_LVL_VERBOSE; ++level)
        elog_set_fmt(level, ELOG_FMT_LVL | ELOG_FMT_TIME | ELOG_FMT_DIR | ELOG_FMT_LINE);
    elog_start();
}

int checkMotionEnable()
{
    const EmergencyStopInfo& e = QvBaseData::emergency_stop;
    return (e.io_soft_stop || e.button_soft_stop || e.io_hard_stop) ? 0 : 1;
}

int movarc_main(int argc, char* argv[])
{
    createDirIfNotExists(DATA_DIR);
    createDirIfNotExists(LOG_DIR);
    log_init();
    qv_gpio_init();
    qv_opt_handle(argc, argv);
    QV_LOG(ELOG_LVL_INFO, "start movarc");
    qv_power_init();

    std::thread dds(pthread_fastdds);
    std::thread motion(pthread_motion_management);
    std::thread fdcan2(pthread_motion_fdcan2);
    std::thread fdcan(pthread_fdcan_handle);

    qv_sys_init();

    dds.join();
    motion.join();
    fdcan.join();
    fdcan2.join();
    return 0;
}
