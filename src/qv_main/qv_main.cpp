#include "qv_main.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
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
#include "qv_thread_run.h"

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

namespace {

// How long the modes get to bring the arm to rest, how long the status goes
// on after that (several of its 3 ms periods, so that the peers' last status
// shows the arm at rest), and the whole stop.
constexpr auto kRestBudget = std::chrono::milliseconds(1500);
constexpr auto kRestShown = std::chrono::milliseconds(20);
constexpr int kStopBudgetS = 5;

// The threads main starts, in order; the stop ends them in reverse.
std::mutex g_threads_mtx;
std::thread g_threads[QV_THREAD_COUNT];
bool g_controller_started = false;
// False while a job of the command line (the coprocessor update) may run.
std::atomic<bool> g_command_line_done{false};

sigset_t stop_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// The network STOP command ends the running mode through its own stop; the
// modes step only while the motion thread runs them.
void bring_motion_to_rest()
{
    qvStateMachine& machine = QvBaseData::qvMotionHandle;
    if (machine.funCurrentMode() == 0)
        return;
    MoveConfig::ConfigData stop;
    stop.m_command = MoveConfig::MOVE_STOP_ENUM;
    func_move_config(stop);
    bool stepping = QvBaseData::work_mode == CTRL_MODE_MOTION || QvBaseData::current_mode == WORK_MODE_SIMULATION;
    auto end = std::chrono::steady_clock::now() + kRestBudget;
    while (stepping && machine.funCurrentMode() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    int left = machine.funCurrentMode();
    if (left != 0)
        QV_LOG(ELOG_LVL_WARN, "motion mode %d still running at stop", left);
    else
        std::this_thread::sleep_for(kRestShown);
}

// Never returns: the process ends here, without the static destructors that
// the threads still blocked in the bring-up or the DDS library might race.
[[noreturn]] void orderly_stop(int sig)
{
    std::lock_guard<std::mutex> lock(g_threads_mtx);
    if (g_controller_started)
        bring_motion_to_rest();
    for (int t = QV_THREAD_COUNT - 1; t >= 0; t--) {
        qv_thread_stop((QvThread)t);
        if (g_threads[t].joinable())
            g_threads[t].join();
    }
    motionPubSub.DeletePubSub();
    QV_LOG(ELOG_LVL_INFO, "stop movarc on signal %d", sig);
    elog_deinit();
    fflush(nullptr);
    // A job of the command line did not finish.
    _exit(g_command_line_done ? 0 : 1);
}

// The only thread that takes SIGTERM and SIGINT; every other thread starts
// with them blocked. The first starts the orderly stop, a second one or a
// stop that hangs ends the process at once.
void signal_thread()
{
    sigset_t set = stop_signals();
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    std::thread(orderly_stop, sig).detach();
    timespec budget = {kStopBudgetS, 0};
    int again;
    while ((again = sigtimedwait(&set, nullptr, &budget)) < 0 && errno == EINTR) {
    }
    if (again > 0) {
        fprintf(stderr, "movarc: signal %d during the stop, exiting at once\n", again);
        _exit(128 + again);
    }
    QV_LOG(ELOG_LVL_ERROR, "stop did not finish within %d s", kStopBudgetS);
    elog_flush();
    fflush(nullptr);
    _exit(1);
}

} // namespace

int movarc_main(int argc, char* argv[])
{
    sigset_t set = stop_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(signal_thread).detach();

    createDirIfNotExists(DATA_DIR);
    createDirIfNotExists(LOG_DIR);
    log_init();
    qv_gpio_init();
    // A malformed command line must not power the arm.
    if (qv_opt_handle(argc, argv) != 0) {
        elog_deinit();
        return 1;
    }
    g_command_line_done = true;
    QV_LOG(ELOG_LVL_INFO, "start movarc");
    qv_power_init();

    {
        std::lock_guard<std::mutex> lock(g_threads_mtx);
        g_threads[QV_THREAD_DDS] = std::thread(pthread_fastdds);
        g_threads[QV_THREAD_MOTION] = std::thread(pthread_motion_management);
        g_threads[QV_THREAD_FDCAN2] = std::thread(pthread_motion_fdcan2);
        g_threads[QV_THREAD_FDCAN] = std::thread(pthread_fdcan_handle);
        g_controller_started = true;
    }

    qv_sys_init();

    // The threads run until a stop signal; the stop ends the process.
    for (;;)
        pause();
}
