// movctl: talks to the controller over DDS through the same facade it uses.
//
// Generic commands, on any topic:
//   movctl [--port N] list
//   movctl [--port N] wait TOPIC [TIMEOUT_S]
//   movctl [--port N] publish TOPIC [PATH=VALUE ...]
//   movctl [--port N] record TOPIC SECONDS
// wait prints the first sample of TOPIC, one "path = value" line per member;
// publish waits for a reader of TOPIC, then writes one sample whose members
// are zero except those given (paths as wait prints them, for example
// m_joint[2]=45 or m_pose_info.m_x=0.3); record keeps every sample of TOPIC
// for SECONDS and then prints each as a line "@ MICROSECONDS" (its arrival
// after the subscription) followed by its members.
//
// Driving the arm (see kUsageText for the options):
//   answer       accept the controller's configuration request
//   set_robot    select the arm model, sensor type and joint count
//   param        any parameter command, with typed values
//   movej/movel  queue a joint or linear move; --connect keeps the motion
//                collecting moves until a move without it or "go"
//   enable       enable the arm's joints and wait until the status shows it
//   jog, step    jog a joint or a Cartesian axis, or take one step
//   stop, slowstop, estop, pause, continue, jogstop
//   status       print the arm status once, every MS, or one line per sample
//   reach        wait for the motion to finish, printing the reach reports;
//                a failure that comes at once for a move just sent is the
//                controller refusing it, printed as "refused"
//   run FILE|-   run such commands line by line in one DDS session
// Poses are metres and radians, joints degrees, as the status shows them.
// Outside a private network namespace, start it with
// FASTRTPS_DEFAULT_PROFILES_FILE=config/fastdds-localhost.xml.
// Exit codes: 0 done, 1 usage or bad value, 2 motion failed, 3 timeout,
// 4 DDS set-up failed.
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FastDDSPubSub.h"
#include "RecordText.h"

namespace {

using Clock = std::chrono::steady_clock;

// The command functions return these values as int and main hands the result to the shell, so the
// numbers are an interface to whatever calls the program. run_script goes on after kDone alone; a
// different value ends the script and becomes its exit code.
enum Exit
{
    kDone = 0,
    kUsage = 1,
    kFailed = 2,
    kTimeout = 3,
    kSetupFailed = 4,
};

// Reach codes of MoveConfig::MoveReachData::m_connect.
constexpr uint32_t kReachPoint = 1;
constexpr uint32_t kReachFinished = 0;
// m_connect is cast to uint32_t before it is compared with these codes: read as a signed 32-bit
// number, the same bits give -16777215.
constexpr uint32_t kReachFailed = 0xFF000001u;

// Running motion kinds of the status (m_work_mode) that are no motion.
constexpr int32_t kArmIdle = 0;

// Nothing ties this text to the code: a new command or option also needs its branch in execute and
// its entry in kValued or kFlags.
const char kUsageText[] =
    "usage: movctl [--port N] COMMAND ...\n"
    "  list | wait TOPIC [TIMEOUT_S] | publish TOPIC [PATH=VALUE ...] | record TOPIC SECONDS\n"
    "  answer [TIMEOUT_S]                       accept the configuration request\n"
    "  set_robot MODEL SENSOR DOF               e.g. set_robot VO65 B 6\n"
    "  param COMMAND [i:INT|f:FLOAT|s:TEXT ...] a parameter command; i:N*K, f:X*K repeat K times\n"
    "  movej J1 .. Jn [MOVE OPTIONS]            joints in degrees\n"
    "  movel X Y Z RX RY RZ [MOVE OPTIONS]      metres, radians\n"
    "      MOVE OPTIONS: --v SPEED_RATIO (0.3) --r BLEND_RATIO (0) --connect --id N --source N\n"
    "  go                                       start the moves queued with --connect\n"
    "  jog joint N +|- SPEED | jog x|y|z|rx|ry|rz +|- SPEED [--coord C]\n"
    "  step joint N STEP_DEG SPEED | step x|y|z|rx|ry|rz STEP SPEED [--coord C]\n"
    "  stop | slowstop | estop | pause | continue | jogstop\n"
    "  status [--full] [--every MS SECONDS] | status --trace SECONDS\n"
    "  reach [--every MS] [--count N] [--expect N] [--stopped] [TIMEOUT_S]\n"
    "  enable [TIMEOUT_S]                       enable every joint of the arm\n"
    "  idle [TIMEOUT_S]                         wait until no motion runs\n"
    "  sleep MS\n"
    "  run FILE|-                               one command a line, '#' comments\n";

// Measured on the steady clock, so setting the machine's time during a session does not shift the
// printed times.
double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The first record that a callback hands over, for the main thread to take.
template<class Record>
class Mailbox
{
public:
    // Called from the subscription's callback. Once a record is held, later ones are dropped, so
    // the main thread gets the first sample even if several arrive before it wakes.
    void put(const Record& r)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!full_)
        {
            record_ = r;
            full_ = true;
            changed_.notify_all();
        }
    }
    // The predicate makes the order of put and take irrelevant: a record stored before the wait
    // began is returned at once. full_ stays set afterwards, so a second take would return the
    // same record; one mailbox serves for one record.
    bool take(Record& r, int timeout_s)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(timeout_s), [this] { return full_; }))
        {
            return false;
        }
        r = record_;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Record record_{};
    bool full_ = false;
};

// Set by SIGINT and SIGTERM: a running trace or wait ends cleanly.
std::atomic<bool> g_interrupted{false};

// Only sets a flag, because a signal can arrive in the middle of printf or while a mutex is held.
// The flag is never cleared, so the later waits of a script that look at it end early as well.
void on_signal(int)
{
    g_interrupted.store(true);
}

// Sleeps in short slices so that an interrupt ends the wait; false then.
bool nap(int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end)
    {
        if (g_interrupted.load())
        {
            return false;
        }
        // A slice is at most 20 ms, which bounds how late an interrupt is noticed: nap(50) sleeps
        // about 20, 20 and 11 ms. The extra millisecond makes up for duration_cast cutting off
        // fractions; without it a remainder of 0.4 ms would become a sleep of 0 and the loop would
        // spin.
        std::this_thread::sleep_for(std::min(std::chrono::milliseconds(20),
                                             std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 end - Clock::now()) + std::chrono::milliseconds(1)));
    }
    // Read once more, since the signal may have come during the last slice. nap(0) therefore gives
    // true unless an interrupt is already pending.
    return !g_interrupted.load();
}

// sub is a pointer to one of the facade's subscribe methods, so this one body serves the topics
// that run dispatches to it; the record type follows from the method. The callback stores into a
// mailbox on this function's stack, which sets the order of the steps below.
template<class Record>
int wait_topic(QVFastddsPubSub& facade, uint8_t (QVFastddsPubSub::*sub)(const std::function<void(Record)>&),
               const std::string& topic, int timeout_s)
{
    Mailbox<Record> box;
    const uint8_t rc = (facade.*sub)([&box](Record r) { box.put(r); });
    if (rc != 0)
    {
        std::fprintf(stderr, "movctl: cannot subscribe %s (result %u)\n", topic.c_str(), static_cast<unsigned>(rc));
        return kSetupFailed;
    }
    Record r{};
    const bool got = box.take(r, timeout_s);
    // The reader's callback uses the box: stop the deliveries before it goes.
    facade.DeletePubSub();
    if (!got)
    {
        std::fprintf(stderr, "movctl: nothing on %s within %d s\n", topic.c_str(), timeout_s);
        return kTimeout;
    }
    std::ostringstream text;
    record_text::print(text, r, "");
    std::cout << topic << "\n" << text.str() << std::flush;
    return kDone;
}

// Samples are kept in memory and printed after the time is up, so that writing to a slow terminal
// or pipe does not disturb their arrival times. Memory use grows with the topic's rate and the
// seconds asked for.
template<class Record>
int record_topic(QVFastddsPubSub& facade, uint8_t (QVFastddsPubSub::*sub)(const std::function<void(Record)>&),
                 const std::string& topic, int seconds)
{
    std::mutex mutex;
    std::vector<std::pair<long long, Record>> samples;
    const auto start = Clock::now();
    const uint8_t rc = (facade.*sub)([&](Record r) {
        // The time is taken before the lock, so waiting for the mutex does not count as arrival
        // time. A sample that comes a quarter of a second after the start is printed as "@
        // 250000".
        const long long us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        std::lock_guard<std::mutex> lock(mutex);
        samples.emplace_back(us, r);
    });
    if (rc != 0)
    {
        std::fprintf(stderr, "movctl: cannot subscribe %s (result %u)\n", topic.c_str(), static_cast<unsigned>(rc));
        return kSetupFailed;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    // Stop the deliveries before the list is read.
    facade.DeletePubSub();
    // With the deliveries stopped, samples is no longer written to and is read here without the
    // mutex.
    std::ostringstream text;
    text << topic << "\n";
    for (const auto& s : samples)
    {
        text << "@ " << s.first << "\n";
        record_text::print(text, s.second, "");
    }
    std::cout << text.str() << std::flush;
    return kDone;
}

// Best effort: a sample written before the reader has matched is lost.
bool wait_for_reader(const std::atomic<bool>& connected, int timeout_s)
{
    // The writer's listener sets connected from its own side, so it is polled every 10 ms here.
    // False means that the time ran out or an interrupt came; the callers report both as no reader
    // and exit with the timeout code.
    const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
    while (!connected.load())
    {
        if (Clock::now() > deadline || g_interrupted.load())
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Give the reader's side time to match this writer as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    return true;
}

// The record is filled in completely before the wait for a reader, so a mistyped path is reported
// at once and nothing is published. Members without an assignment keep the value that Record r{}
// gives them.
template<class Record>
int publish_topic(QVFastddsPubSub& facade, uint8_t (QVFastddsPubSub::*publish)(Record),
                  const std::atomic<bool>& connected, const std::string& topic,
                  const std::vector<std::string>& assignments, int timeout_s)
{
    Record r{};
    for (const std::string& a : assignments)
    {
        // Split at the first '=', so the value may hold further ones: "m_command=a=b" assigns
        // "a=b" to m_command.
        const size_t eq = a.find('=');
        if (eq == std::string::npos || !record_text::assign(r, a.substr(0, eq), a.substr(eq + 1)))
        {
            std::fprintf(stderr, "movctl: %s has no member or value %s\n", topic.c_str(), a.c_str());
            return kUsage;
        }
    }
    if (!wait_for_reader(connected, timeout_s))
    {
        std::fprintf(stderr, "movctl: no reader of %s within %d s\n", topic.c_str(), timeout_s);
        return kTimeout;
    }
    const uint8_t rc = (facade.*publish)(r);
    std::printf("published %s (result %u)\n", topic.c_str(), static_cast<unsigned>(rc));
    // Results 0 and 1 both count as published, the same limit as in Session::send; keep the two in
    // step.
    return rc <= 1 ? kDone : kSetupFailed;
}

// ------------------------------------------------------------ arguments

bool parse_int(const std::string& text, long low, long high, long& v)
{
    // strtol reports overflow through errno alone and does not reset it, hence the zero before the
    // call. *end must be the terminator, so "12x" is refused, and the test for empty text is
    // needed because strtol leaves end at the terminator there too. v is overwritten even when the
    // result is false.
    char* end = nullptr;
    errno = 0;
    v = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && errno == 0 && *end == '\0' && v >= low && v <= high;
}

// strtof accepts "inf" and "nan", which must not reach a motion command, so the value has to be
// finite. A number outside the range of float sets errno and is refused as well. Like parse_int,
// this writes v before it judges it.
bool parse_float(const std::string& text, float& v)
{
    char* end = nullptr;
    errno = 0;
    v = std::strtof(text.c_str(), &end);
    return !text.empty() && errno == 0 && *end == '\0' && std::isfinite(v);
}

// From one second to one day. On failure seconds is left alone, so a caller's default is changed
// by valid text only; "0" is refused.
bool parse_seconds(const std::string& text, int& seconds)
{
    long v = 0;
    if (!parse_int(text, 1, 86400, v))
    {
        return false;
    }
    seconds = static_cast<int>(v);
    return true;
}

// Positional words and "--name [value]" options of one command.
struct Args
{
    // words keeps the order of the command line without the command itself. An option given twice
    // keeps its last value, and a flag is stored with an empty value, so ask has() before reading
    // an option with at(), which throws when the name is absent.
    std::vector<std::string> words;
    std::map<std::string, std::string> options;

    bool has(const std::string& name) const { return options.count(name) != 0; }
};

// Options that take a value; the others are flags.
const std::set<std::string> kValued = {"--v", "--r", "--id", "--source", "--coord", "--every", "--count", "--expect"};
// These two sets hold for the whole program: split_args accepts a known option whatever the
// command is. Commands such as cmd_go, cmd_jog and move_options then refuse the ones they do not
// take.
const std::set<std::string> kFlags = {"--connect", "--full", "--trace", "--stopped"};

// Splits without knowing the command. On false, error says why and out may be partly filled.
bool split_args(const std::vector<std::string>& in, Args& out, std::string& error)
{
    for (size_t i = 0; i < in.size(); i++)
    {
        const std::string& a = in[i];
        // Two dashes and at least one more character make an option. A single dash does not, so
        // "-45" stays a joint value and "-" stays the direction of a jog.
        if (a.size() > 2 && a.compare(0, 2, "--") == 0)
        {
            if (kValued.count(a) != 0)
            {
                if (i + 1 >= in.size())
                {
                    error = a + " needs a value";
                    return false;
                }
                // The next word is taken as the value whatever it looks like, and the index moves
                // past it so that it is not read again as a positional word.
                out.options[a] = in[++i];
            }
            else if (kFlags.count(a) != 0)
            {
                out.options[a] = "";
            }
            else
            {
                error = "unknown option " + a;
                return false;
            }
        }
        else
        {
            out.words.push_back(a);
        }
    }
    return true;
}

// ------------------------------------------------------------ the session

// One DDS participant pair for any number of commands. The status and the
// reach reports are kept from their subscription on, so that a report that
// comes between two commands is not lost.
class Session
{
public:
    // The clock starts before the DDS set-up, so the times in brackets on the output lines include
    // it. Set-up problems do not throw here; the caller must ask ok() before it executes a
    // command.
    explicit Session(unsigned port) : start_(Clock::now()) { facade_.publish_init(port); }
    // The callbacks use the members below the facade: stop them first.
    ~Session() { facade_.DeletePubSub(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The facade keeps two set-up results, and both must be 0.
    bool ok() const { return facade_.pub_init_status == 0 && facade_.move_init_status == 0; }
    QVFastddsPubSub& facade() { return facade_; }
    double now() const { return since(start_); }

    // Runs one command and returns its exit code. line must hold at least the command word; run
    // and run_script both make sure of that before they call.
    int execute(const std::vector<std::string>& line, bool in_script);

private:
    // -- subscriptions
    bool follow_status();
    // Subscribing is done on first use and then kept for the session. Commands that cause motion
    // call this before they publish, because a report that comes before the subscription would be
    // missed.
    bool follow_reach();
    bool latest_status(Arm::ArmStatusData& s, int timeout_ms);

    // Publishes once the topic's writer has seen the controller's reader.
    // move: the source and id of a move or step, whose sending is noted.
    template<class Record>
    int send(uint8_t (QVFastddsPubSub::*publish)(Record), const std::atomic<bool>& connected, const char* topic,
             const Record& r, const std::pair<int32_t, int32_t>* move = nullptr);

    int cmd_answer(const Args& a);
    int cmd_set_robot(const Args& a);
    int cmd_param(const std::vector<std::string>& line);
    int cmd_movej(const Args& a);
    int cmd_movel(const Args& a);
    int cmd_go(const Args& a);
    int cmd_jog(const Args& a, bool step);
    int cmd_config(const std::string& name);
    int cmd_status(const Args& a);
    int cmd_trace(int seconds);
    int cmd_reach(const Args& a);
    int cmd_idle(const Args& a);
    int cmd_enable(const Args& a);

    bool move_options(const Args& a, float& v, float& r, int32_t& connect, int32_t& id, int32_t& source);
    void print_status_line(const Arm::ArmStatusData& s);
    void print_reach_line(const MoveConfig::MoveReachData& r, bool refused);
    // A move, step or stop sent now (for telling refusals from failures).
    void sent_move(int32_t source, int32_t id);
    void sent_stop();
    bool refused_at_once(const MoveConfig::MoveReachData& r);

    QVFastddsPubSub facade_;
    const Clock::time_point start_;
    // Taken last: the reach callback already holds reach_mutex_ and the end of cmd_trace holds
    // status_mutex_ when they lock it. Code that holds it must lock neither of them, or two
    // threads could block each other.
    std::mutex out_mutex_;  // one line at a time on stdout

    // Guards the latest status, its flag and count, and the trace pointer with the text it points
    // to. status_followed_ is outside it, being used by the commands and not by the callback.
    std::mutex status_mutex_;
    std::condition_variable status_changed_;
    bool status_followed_ = false;
    bool has_status_ = false;
    Arm::ArmStatusData status_{};
    // Counts received samples, so that cmd_idle can tell a new status from a wait that merely ran
    // out.
    long long status_count_ = 0;
    // While a trace runs: one text line per received status.
    std::string* trace_ = nullptr;
    Clock::time_point trace_start_;

    // Guards the queue of reports, sent_ and last_stop_, which the commands write and the reach
    // callback reads to judge a refusal.
    std::mutex reach_mutex_;
    std::condition_variable reach_changed_;
    bool reach_followed_ = false;
    // Each report, and whether it refused a move at once.
    std::deque<std::pair<MoveConfig::MoveReachData, bool>> reaches_;
    // When a move or step was published, by source and id. Sending the same pair again replaces
    // the time, and the first report for the pair removes it.
    std::map<std::pair<int32_t, int32_t>, Clock::time_point> sent_;
    // Starts at the clock's epoch, which lies before the sending times, so a session without a
    // stop does not rule out a refusal.
    Clock::time_point last_stop_{};

    std::set<std::string> matched_;  // topics whose writer matched a reader
    // Default id of the next move. An explicit --id moves it too: after --id 7 the next move
    // without the option gets 8.
    int32_t next_move_id_ = 1;
};

bool Session::follow_status()
{
    if (status_followed_)
    {
        return true;
    }
    // The callback holds status_mutex_ for its whole body, so status_, the count and the trace
    // line change together. It formats but does not print, which keeps the delivery from waiting
    // for stdout.
    const uint8_t rc = facade_.arm_status_sub([this](Arm::ArmStatusData s) {
        std::lock_guard<std::mutex> lock(status_mutex_);
        status_ = s;
        has_status_ = true;
        status_count_++;
        if (trace_ != nullptr)
        {
            char text[512];
            int n = std::snprintf(text, sizeof(text), "@ %lld %d %d",
                                  static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                             Clock::now() - trace_start_)
                                                             .count()),
                                  s.m_work_mode, s.m_error_code);
            // snprintf returns the length the text would have had, so n can pass the buffer's
            // size. The test on n must come before each further write: otherwise text + n would
            // point outside and sizeof(text) - n would wrap to a huge size.
            for (int j = 0; j < 7 && n > 0 && n < static_cast<int>(sizeof(text)); j++)
            {
                n += std::snprintf(text + n, sizeof(text) - n, " %.4f", s.m_joints[j].m_current_angle);
            }
            const Arm::PoseData& p = s.m_pose_data;
            if (n > 0 && n < static_cast<int>(sizeof(text)))
            {
                std::snprintf(text + n, sizeof(text) - n, " %.6f %.6f %.6f %.5f %.5f %.5f\n", p.m_position.m_x,
                              p.m_position.m_y, p.m_position.m_z, p.m_euler_angles.m_rx, p.m_euler_angles.m_ry,
                              p.m_euler_angles.m_rz);
            }
            trace_->append(text);
        }
        status_changed_.notify_all();
    });
    if (rc != 0)
    {
        std::fprintf(stderr, "movctl: cannot subscribe armstatustopic (result %u)\n", static_cast<unsigned>(rc));
        return false;
    }
    // Set after success only, so a later command tries again when the subscription failed.
    status_followed_ = true;
    return true;
}

bool Session::follow_reach()
{
    if (reach_followed_)
    {
        return true;
    }
    // The report is printed as it arrives, even while no reach command runs, and then queued for
    // cmd_reach. Whether it is a refusal is decided here because that depends on its age; by the
    // time a later command reads the queue the 250 ms would be long over.
    const uint8_t rc = facade_.move_reach_sub([this](MoveConfig::MoveReachData r) {
        std::lock_guard<std::mutex> lock(reach_mutex_);
        const bool refused = refused_at_once(r);
        print_reach_line(r, refused);
        reaches_.emplace_back(r, refused);
        reach_changed_.notify_all();
    });
    if (rc != 0)
    {
        std::fprintf(stderr, "movctl: cannot subscribe movereachtopic (result %u)\n", static_cast<unsigned>(rc));
        return false;
    }
    reach_followed_ = true;
    return true;
}

// Returns the newest status held, which is at once when one has arrived before; timeout_ms limits
// the wait for the very first. It does not wait for a new sample, so a caller that needs change
// has to let time pass itself, as cmd_enable does with nap.
bool Session::latest_status(Arm::ArmStatusData& s, int timeout_ms)
{
    if (!follow_status())
    {
        return false;
    }
    std::unique_lock<std::mutex> lock(status_mutex_);
    if (!status_changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return has_status_; }))
    {
        return false;
    }
    s = status_;
    return true;
}

// Common path of the Session commands that publish. The wait for the reader, at least 600 ms, is
// paid once per topic: "param" after "set_robot" goes out without it, since both use
// paramsetvaluetopic. When the wait fails the topic is not remembered, so the next command waits
// again.
template<class Record>
int Session::send(uint8_t (QVFastddsPubSub::*publish)(Record), const std::atomic<bool>& connected, const char* topic,
                  const Record& r, const std::pair<int32_t, int32_t>* move)
{
    if (matched_.count(topic) == 0)
    {
        if (!wait_for_reader(connected, 30))
        {
            std::fprintf(stderr, "movctl: no reader of %s within 30 s\n", topic);
            return kTimeout;
        }
        matched_.insert(topic);
    }
    // Noted after the wait for the reader and before publishing. Earlier, the wait would use up
    // the refusal window; later, a quick report could arrive before the move is known and would
    // not be recognised as a refusal.
    if (move != nullptr)
    {
        sent_move(move->first, move->second);
    }
    const uint8_t rc = (facade_.*publish)(r);
    if (rc > 1)
    {
        std::fprintf(stderr, "movctl: publishing on %s failed (result %u)\n", topic, static_cast<unsigned>(rc));
        return kSetupFailed;
    }
    return kDone;
}

// The line is put together before the lock is taken, so out_mutex_ is held just for the output.
// The flush makes the line visible at once when stdout is a pipe.
void Session::print_status_line(const Arm::ArmStatusData& s)
{
    std::ostringstream line;
    char buf[160];
    std::snprintf(buf, sizeof(buf), "[%7.3f] status mode %d error %d joints", now(), s.m_work_mode, s.m_error_code);
    line << buf;
    for (int j = 0; j < 7; j++)
    {
        const Arm::JointInfoData& q = s.m_joints[j];
        // Seven joints are printed at most. For an arm of six the last entry is empty, with angle
        // 0 and id 0, and is left out; on an arm of seven its id is 6, so it is printed even at
        // angle 0.
        if (j >= 6 && q.m_current_angle == 0.0f && q.m_id == 0)
        {
            break;
        }
        std::snprintf(buf, sizeof(buf), " %8.3f", q.m_current_angle);
        line << buf;
    }
    const Arm::PoseData& p = s.m_pose_data;
    std::snprintf(buf, sizeof(buf), " | xyz %.4f %.4f %.4f m rpy %.4f %.4f %.4f rad", p.m_position.m_x,
                  p.m_position.m_y, p.m_position.m_z, p.m_euler_angles.m_rx, p.m_euler_angles.m_ry,
                  p.m_euler_angles.m_rz);
    line << buf << "\n";
    std::lock_guard<std::mutex> lock(out_mutex_);
    std::fputs(line.str().c_str(), stdout);
    std::fflush(stdout);
}

// The controller reports a refused move with the code of a failed motion;
// a failure that comes at once for a move this session just sent, with no
// stop sent since, is the controller refusing it (its log says why).
constexpr auto kRefusalWindow = std::chrono::milliseconds(250);

// Locks reach_mutex_ itself, so it must not be called with that mutex held.
void Session::sent_move(int32_t source, int32_t id)
{
    std::lock_guard<std::mutex> lock(reach_mutex_);
    sent_[{source, id}] = Clock::now();
}

// Called before the stop is published, so that the failure report it provokes already finds the
// newer stop time.
void Session::sent_stop()
{
    std::lock_guard<std::mutex> lock(reach_mutex_);
    last_stop_ = Clock::now();
}

// The caller must hold reach_mutex_; the reach callback does. It also changes state, by forgetting
// the move, so ask once per report. A report whose source and id were not sent by this session is
// not a refusal.
bool Session::refused_at_once(const MoveConfig::MoveReachData& r)
{
    const auto it = sent_.find({r.m_source_id, r.m_move_id});
    if (it == sent_.end())
    {
        return false;
    }
    const Clock::time_point at = it->second;
    // Any report settles the move: later ones belong to its motion.
    sent_.erase(it);
    // The conditions need the failure code, no stop since the sending, and an age under 250 ms. A
    // move sent at 10.000 s that fails at 10.100 s was refused; with a stop at 10.050 s, or a
    // failure at 10.400 s, it counts as a motion that ended.
    return static_cast<uint32_t>(r.m_connect) == kReachFailed && last_stop_ < at &&
           Clock::now() - at < kRefusalWindow;
}

void Session::print_reach_line(const MoveConfig::MoveReachData& r, bool refused)
{
    const uint32_t code = static_cast<uint32_t>(r.m_connect);
    // The order matters: a refusal carries the code kReachFailed too, so refused has to be asked
    // first.
    const char* what = code == kReachPoint      ? "point reached"
                       : code == kReachFinished ? "motion finished"
                       : refused                ? "refused: the move never started, the controller's log says why"
                       : code == kReachFailed   ? "motion ended by a failure or stop"
                                                : "unknown code";
    std::lock_guard<std::mutex> lock(out_mutex_);
    std::printf("[%7.3f] reach source %d id %d code 0x%X (%s)\n", now(), r.m_source_id, r.m_move_id, code, what);
    std::fflush(stdout);
}

// The controller asks once a second; the answer target 2, status 2 accepts.
int Session::cmd_answer(const Args& a)
{
    int timeout_s = 30;
    if (a.words.size() > 1 || (a.words.size() == 1 && !parse_seconds(a.words[0], timeout_s)))
    {
        return kUsage;
    }
    // Both this mailbox and the reply depend on the order here: the answer is sent after a request
    // has been seen, so without a controller that asks, nothing is published.
    Mailbox<Arm::RequestConfigData> box;
    if (facade_.request_config_sub([&box](Arm::RequestConfigData r) { box.put(r); }) != 0)
    {
        return kSetupFailed;
    }
    Arm::RequestConfigData request{};
    const bool got = box.take(request, timeout_s);
    // Later requests are of no interest; the mailbox dies with this call.
    facade_.request_config_sub([](Arm::RequestConfigData) {});
    if (!got)
    {
        std::fprintf(stderr, "movctl: no configuration request within %d s\n", timeout_s);
        return kTimeout;
    }
    std::printf("request source %d target %d end_hard_version %d arm_voltage %d\n", request.m_source,
                request.m_target, request.m_end_hard_version, request.m_arm_voltage);
    Arm::AskConfigData reply{};
    reply.m_source = 1;
    reply.m_target = 2;
    reply.m_status = 2;
    const int rc = send(&QVFastddsPubSub::ask_config_publish, facade_.askconfig_pub_listener.first_connected,
                        "askconfigtopic", reply);
    if (rc == kDone)
    {
        std::printf("answered\n");
    }
    return rc;
}

int Session::cmd_set_robot(const Args& a)
{
    long dof = 0;
    // The joint count is checked here, from 1 to 10. The model and the sensor type are passed on
    // as typed, so a wrong name is not noticed by this program.
    if (a.words.size() != 3 || !parse_int(a.words[2], 1, 10, dof))
    {
        return kUsage;
    }
    ParameterConfig::ParamSetValueData p;
    p.m_command = "set_robot";
    // The three values are told apart by position: model, sensor type, joint count. m_type says
    // which member of the entry carries the value, so the two must be set together.
    p.m_value.resize(3);
    p.m_value[0].m_type = ParameterConfig::TYPE_STRING_ENUM;
    p.m_value[0].m_string_value = a.words[0];
    p.m_value[1].m_type = ParameterConfig::TYPE_STRING_ENUM;
    p.m_value[1].m_string_value = a.words[1];
    p.m_value[2].m_type = ParameterConfig::TYPE_INT_ENUM;
    p.m_value[2].m_int_value = static_cast<int32_t>(dof);
    const int rc = send(&QVFastddsPubSub::param_set_value_publish, facade_.paramsetvalue_pub_listener.first_connected,
                        "paramsetvaluetopic", p);
    if (rc == kDone)
    {
        std::printf("set_robot %s %s %ld sent\n", a.words[0].c_str(), a.words[1].c_str(), dof);
    }
    return rc;
}

// "i:3", "f:0.5", "s:text"; "i:3*4" and "f:0.5*4" stand for four values.
bool parse_param_value(const std::string& word, std::vector<ParameterConfig::SetValueData>& out)
{
    if (word.size() < 2 || word[1] != ':')
    {
        return false;
    }
    ParameterConfig::SetValueData v{};
    std::string text = word.substr(2);
    // Text is handled before the search for '*', so a star in it is kept: "s:a*3" is one value
    // "a*3". "s:" alone gives an empty text.
    if (word[0] == 's')
    {
        v.m_type = ParameterConfig::TYPE_STRING_ENUM;
        v.m_string_value = text;
        out.push_back(v);
        return true;
    }
    long repeat = 1;
    // The part after the star is the repeat count, from 1 to 1000, and the part before it the
    // value. "f:0.5*4" becomes text "0.5" and repeat 4, and the insert below appends four equal
    // entries.
    const size_t star = text.find('*');
    if (star != std::string::npos)
    {
        if (!parse_int(text.substr(star + 1), 1, 1000, repeat))
        {
            return false;
        }
        text = text.substr(0, star);
    }
    if (word[0] == 'i')
    {
        long n = 0;
        if (!parse_int(text, INT32_MIN, INT32_MAX, n))
        {
            return false;
        }
        v.m_type = ParameterConfig::TYPE_INT_ENUM;
        v.m_int_value = static_cast<int32_t>(n);
    }
    else if (word[0] == 'f')
    {
        if (!parse_float(text, v.m_float_value))
        {
            return false;
        }
        v.m_type = ParameterConfig::TYPE_FLOAT_ENUM;
    }
    else
    {
        return false;
    }
    out.insert(out.end(), static_cast<size_t>(repeat), v);
    return true;
}

// Works on the raw line, where line[0] is "param", line[1] the controller's command and the values
// start at line[2]. The values are parsed before anything is sent, so one bad word stops the whole
// command; a command without values is allowed.
int Session::cmd_param(const std::vector<std::string>& line)
{
    if (line.size() < 2)
    {
        return kUsage;
    }
    ParameterConfig::ParamSetValueData p;
    p.m_command = line[1];
    for (size_t k = 2; k < line.size(); k++)
    {
        if (!parse_param_value(line[k], p.m_value))
        {
            std::fprintf(stderr, "movctl: %s is no i:, f: or s: value\n", line[k].c_str());
            return kUsage;
        }
    }
    const int rc = send(&QVFastddsPubSub::param_set_value_publish, facade_.paramsetvalue_pub_listener.first_connected,
                        "paramsetvaluetopic", p);
    if (rc == kDone)
    {
        std::lock_guard<std::mutex> lock(out_mutex_);
        std::printf("[%7.3f] %s with %zu values sent\n", now(), p.m_command.c_str(), p.m_value.size());
        std::fflush(stdout);
    }
    return rc;
}

// Fills in the options that movej and movel share, with defaults for those not given. The outputs
// may be partly set when it returns false, so the caller must then drop the record.
bool Session::move_options(const Args& a, float& v, float& r, int32_t& connect, int32_t& id, int32_t& source)
{
    v = 0.3f;
    r = 0.0f;
    connect = a.has("--connect") ? 1 : 0;
    id = next_move_id_;
    source = 100;
    long n = 0;
    // Both range tests rely on parse_float having refused NaN, for which each comparison would be
    // false and which would so pass.
    if (a.has("--v") && (!parse_float(a.options.at("--v"), v) || v <= 0 || v > 1))
    {
        std::fprintf(stderr, "movctl: --v is a speed ratio above 0 and at most 1\n");
        return false;
    }
    if (a.has("--r") && (!parse_float(a.options.at("--r"), r) || r < 0 || r > 1))
    {
        std::fprintf(stderr, "movctl: --r is a blend ratio from 0 to 1\n");
        return false;
    }
    if (a.has("--id"))
    {
        if (!parse_int(a.options.at("--id"), 0, INT32_MAX, n))
        {
            return false;
        }
        id = static_cast<int32_t>(n);
    }
    if (a.has("--source"))
    {
        if (!parse_int(a.options.at("--source"), 0, INT32_MAX, n))
        {
            return false;
        }
        source = static_cast<int32_t>(n);
    }
    // split_args lets through options of other commands; --every or --coord on a move is refused
    // here and not silently ignored.
    for (const auto& o : a.options)
    {
        if (o.first != "--v" && o.first != "--r" && o.first != "--connect" && o.first != "--id" &&
            o.first != "--source")
        {
            std::fprintf(stderr, "movctl: a move takes no %s\n", o.first.c_str());
            return false;
        }
    }
    // Moved on only after the options were accepted, so a mistyped move does not use up an id.
    next_move_id_ = id + 1;
    return true;
}

int Session::cmd_movej(const Args& a)
{
    MoveConfig::MoveJData m{};
    // Fewer values than the record has joints are accepted, and the others keep the value from the
    // record's initialisation. The bound is the record's size and not the arm's joint count, which
    // this command does not know.
    if (a.words.empty() || a.words.size() > m.m_joint.size())
    {
        return kUsage;
    }
    for (size_t j = 0; j < a.words.size(); j++)
    {
        if (!parse_float(a.words[j], m.m_joint[j]))
        {
            std::fprintf(stderr, "movctl: joint %zu is no number: %s\n", j + 1, a.words[j].c_str());
            return kUsage;
        }
    }
    if (!move_options(a, m.m_v, m.m_r, m.m_trajectory_connect, m.m_id, m.m_source_id))
    {
        return kUsage;
    }
    // Reports of this move must not be missed.
    if (!follow_reach())
    {
        return kSetupFailed;
    }
    // The pair must be the one the controller returns in its reports, since refused_at_once looks
    // the move up by it.
    const std::pair<int32_t, int32_t> key(m.m_source_id, m.m_id);
    const int rc =
        send(&QVFastddsPubSub::movej_publish, facade_.movej_pub_listener.first_connected, "movejtopic", m, &key);
    if (rc == kDone)
    {
        std::lock_guard<std::mutex> lock(out_mutex_);
        std::printf("[%7.3f] movej id %d v %g r %g%s\n", now(), m.m_id, m.m_v, m.m_r,
                    m.m_trajectory_connect ? " (connect)" : "");
        std::fflush(stdout);
    }
    return rc;
}

int Session::cmd_movel(const Args& a)
{
    MoveConfig::MoveLData m{};
    float p[6];
    if (a.words.size() != 6)
    {
        return kUsage;
    }
    for (size_t k = 0; k < 6; k++)
    {
        if (!parse_float(a.words[k], p[k]))
        {
            std::fprintf(stderr, "movctl: pose value %zu is no number: %s\n", k + 1, a.words[k].c_str());
            return kUsage;
        }
    }
    // The order is that of the command line: x, y, z in metres, then rx, ry, rz in radians.
    m.m_pose_info = {p[0], p[1], p[2], p[3], p[4], p[5]};
    if (!move_options(a, m.m_v, m.m_r, m.m_trajectory_connect, m.m_id, m.m_source_id))
    {
        return kUsage;
    }
    // The joints the line starts near: the arm's present ones.
    Arm::ArmStatusData s{};
    if (!latest_status(s, 3000))
    {
        std::fprintf(stderr, "movctl: no arm status within 3 s (answer first)\n");
        return kTimeout;
    }
    for (size_t j = 0; j < m.m_joint.size(); j++)
    {
        // Taken from the latest status held when the command runs. For a move queued behind others
        // these are still the arm's joints now, not those at the end of the preceding move.
        m.m_joint[j] = s.m_joints[j].m_current_angle;
    }
    if (!follow_reach())
    {
        return kSetupFailed;
    }
    const std::pair<int32_t, int32_t> key(m.m_source_id, m.m_id);
    const int rc =
        send(&QVFastddsPubSub::movel_publish, facade_.movel_pub_listener.first_connected, "moveltopic", m, &key);
    if (rc == kDone)
    {
        std::lock_guard<std::mutex> lock(out_mutex_);
        std::printf("[%7.3f] movel id %d v %g r %g%s\n", now(), m.m_id, m.m_v, m.m_r,
                    m.m_trajectory_connect ? " (connect)" : "");
        std::fflush(stdout);
    }
    return rc;
}

int Session::cmd_go(const Args& a)
{
    if (!a.words.empty() || !a.options.empty())
    {
        return kUsage;
    }
    MoveConfig::MoveTrajecttoryConnectData c{};
    c.m_star_plan = 1;
    // Subscribed before the start is published, since the queued moves may report at once. No move
    // is noted with this sending: a report is judged by the time its own movej or movel was sent.
    if (!follow_reach())
    {
        return kSetupFailed;
    }
    const int rc = send(&QVFastddsPubSub::move_trajecttory_connect_publish,
                        facade_.movetrajecttoryconnect_pub_listener.first_connected, "movetrajecttoryconnecttopic", c);
    if (rc == kDone)
    {
        std::lock_guard<std::mutex> lock(out_mutex_);
        std::printf("[%7.3f] go\n", now());
        std::fflush(stdout);
    }
    return rc;
}

// jog/step joint N ...; jog/step x|y|z (position), rx|ry|rz (orientation).
int Session::cmd_jog(const Args& a, bool step)
{
    static const char* const kAxes[] = {"x", "y", "z", "rx", "ry", "rz"};
    for (const auto& o : a.options)
    {
        if (o.first != "--coord")
        {
            return kUsage;
        }
    }
    long coord = 0;
    if (a.has("--coord") && !parse_int(a.options.at("--coord"), 0, 10, coord))
    {
        return kUsage;
    }
    const bool joint = !a.words.empty() && a.words[0] == "joint";
    // With "joint" there is one word more, the joint number. In both forms the last word is the
    // speed and the one before it the direction or step, which is why they are read at need - 1
    // and need - 2 below.
    const size_t need = joint ? 4 : 3;
    if (a.words.size() != need)
    {
        return kUsage;
    }
    // Type 1 is a joint, 2 a position axis, 3 an orientation axis; number is the joint or axis
    // within that type. Joints are passed on as typed, from 1, whereas axes count from 0.
    int32_t type = 1, number = 0;
    if (joint)
    {
        long n = 0;
        if (!parse_int(a.words[1], 1, 10, n))
        {
            return kUsage;
        }
        number = static_cast<int32_t>(n);
    }
    else
    {
        int axis = -1;
        for (int k = 0; k < 6; k++)
        {
            if (a.words[0] == kAxes[k])
            {
                axis = k;
            }
        }
        if (axis < 0)
        {
            return kUsage;
        }
        // The six axis names fall into two groups of three: "y" has index 1 and gives type 2,
        // number 1; "rz" has index 5 and gives type 3, number 2.
        type = axis < 3 ? 2 : 3;
        number = axis % 3;
    }
    const std::string& third = a.words[need - 2];
    float speed = 0;
    // Speed is a positive amount for jog and step alike; the way to go comes from the direction
    // word or from the sign of the step.
    if (!parse_float(a.words[need - 1], speed) || speed <= 0)
    {
        return kUsage;
    }
    if (!step)
    {
        if (third != "+" && third != "-")
        {
            return kUsage;
        }
        // One of the three numbers is filled in according to type and the others stay 0. A jog is
        // published without following the reach reports and without a key, unlike a step.
        MoveConfig::TeachNormalData t{};
        t.m_source_id = 100;
        t.m_type = type;
        t.m_joint = type == 1 ? number : 0;
        t.m_pos = type == 2 ? number : 0;
        t.m_euler = type == 3 ? number : 0;
        t.m_direction = third == "+" ? 1 : 2;
        t.m_speed = speed;
        t.m_coord_type = static_cast<int32_t>(coord);
        return send(&QVFastddsPubSub::move_teach_normal_publish,
                    facade_.moveteachnormal_pub_listener.first_connected, "moveteachnormaltopic", t);
    }
    MoveConfig::TeachStepData t{};
    if (!parse_float(third, t.m_step) || t.m_step == 0)
    {
        return kUsage;
    }
    t.m_source_id = 100;
    t.m_type = type;
    t.m_joint = type == 1 ? number : 0;
    t.m_pos = type == 2 ? number : 0;
    t.m_euler = type == 3 ? number : 0;
    // The step keeps its sign and the direction repeats it: -0.5 is sent as step -0.5 with
    // direction 2. A step of 0 has no direction and was refused above.
    t.m_direction = t.m_step > 0 ? 1 : 2;
    t.m_speed = speed;
    t.m_coord_type = static_cast<int32_t>(coord);
    if (!follow_reach())
    {
        return kSetupFailed;
    }
    // A step is published without an id of its own, so it is noted under id 0. A second step sent
    // before the first has reported replaces the first one's time.
    const std::pair<int32_t, int32_t> key(t.m_source_id, 0);
    return send(&QVFastddsPubSub::move_teach_step_publish, facade_.moveteachstep_pub_listener.first_connected,
                "moveteachsteptopic", t, &key);
}

int Session::cmd_config(const std::string& name)
{
    static const std::map<std::string, MoveConfig::move_ctl_data> kCommands = {
        {"jogstop", MoveConfig::TEACH_STOP_ENUM},   {"stop", MoveConfig::MOVE_STOP_ENUM},
        {"slowstop", MoveConfig::MOVE_SLOW_STOP_ENUM}, {"pause", MoveConfig::MOVE_PAUSE_ENUM},
        {"continue", MoveConfig::MOVE_CONTINUE_ENUM}, {"estop", MoveConfig::MOVE_EMERGENCY_STOP_ENUM},
    };
    MoveConfig::ConfigData c{};
    c.m_source_id = 100;
    // at() throws for a name outside the table, so the names that execute lets through to this
    // method must match the table's keys.
    c.m_command = kCommands.at(name);
    // pause and continue are left out because they do not end a motion: a failure right after them
    // may still be a refusal.
    if (name == "stop" || name == "slowstop" || name == "estop" || name == "jogstop")
    {
        sent_stop();
    }
    const int rc = send(&QVFastddsPubSub::move_config_publish, facade_.moveconfig_pub_listener.first_connected,
                        "moveconfigtopic", c);
    if (rc == kDone)
    {
        std::lock_guard<std::mutex> lock(out_mutex_);
        std::printf("[%7.3f] %s\n", now(), name.c_str());
        std::fflush(stdout);
    }
    return rc;
}

int Session::cmd_status(const Args& a)
{
    if (a.has("--trace"))
    {
        int seconds = 0;
        if (a.words.size() != 1 || !parse_seconds(a.words[0], seconds))
        {
            return kUsage;
        }
        // A trace prints samples as they were received, unlike --every, which looks at the latest
        // one at fixed intervals.
        return cmd_trace(seconds);
    }
    int every_ms = 0, seconds = 0;
    if (a.has("--every"))
    {
        long ms = 0;
        if (!parse_int(a.options.at("--every"), 1, 60000, ms) || a.words.size() != 1 ||
            !parse_seconds(a.words[0], seconds))
        {
            return kUsage;
        }
        every_ms = static_cast<int>(ms);
    }
    else if (!a.words.empty())
    {
        return kUsage;
    }
    Arm::ArmStatusData s{};
    // The first command of a session that needs the status also waits here for the subscription to
    // deliver, hence the longer limit.
    if (!latest_status(s, 5000))
    {
        std::fprintf(stderr, "movctl: no arm status within 5 s\n");
        return kTimeout;
    }
    if (a.has("--full"))
    {
        std::ostringstream text;
        record_text::print(text, s, "");
        std::lock_guard<std::mutex> lock(out_mutex_);
        std::cout << "armstatustopic\n" << text.str() << std::flush;
        return kDone;
    }
    print_status_line(s);
    if (every_ms == 0)
    {
        return kDone;
    }
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    // The first line was printed above and nap comes before each further one, so "status --every
    // 500 2" prints about five lines, at 0, 0.5, 1, 1.5 and 2 s. An interrupt ends the loop and
    // still counts as done.
    while (Clock::now() < end && nap(every_ms))
    {
        latest_status(s, 1000);
        print_status_line(s);
    }
    return kDone;
}

// One line per received status: "@ US MODE ERROR J1..J7 X Y Z RX RY RZ".
int Session::cmd_trace(int seconds)
{
    std::string lines;
    {
        // The trace is switched on before the subscription, so that the first sample is not lost.
        // The inner block gives the mutex back first, because the callback needs it as soon as
        // deliveries begin.
        std::lock_guard<std::mutex> lock(status_mutex_);
        trace_start_ = Clock::now();
        trace_ = &lines;
    }
    if (!follow_status())
    {
        return kSetupFailed;
    }
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end && nap(50))
    {
        std::string chunk;
        {
            std::lock_guard<std::mutex> lock(status_mutex_);
            // Swapping takes the text out in constant time, and the printing happens after
            // status_mutex_ is released. The callback can go on appending to the emptied string
            // while stdout is slow.
            chunk.swap(lines);
        }
        std::lock_guard<std::mutex> lock(out_mutex_);
        std::fputs(chunk.c_str(), stdout);
        std::fflush(stdout);
    }
    // Held until the function returns. lines is local, so trace_ must be cleared under the mutex
    // before it goes; what the callback appended since the last swap is printed here.
    std::lock_guard<std::mutex> lock(status_mutex_);
    trace_ = nullptr;
    std::lock_guard<std::mutex> out(out_mutex_);
    std::fputs(lines.c_str(), stdout);
    std::fflush(stdout);
    return kDone;
}

// Waits for the motion-finished report. Point reports are printed as they
// come (by the subscription); --every adds a status line every MS.
int Session::cmd_reach(const Args& a)
{
    int timeout_s = 60;
    long every_ms = 0, count = 0, expect = -1;
    // --count and --expect start at values that mean "not given", 0 and -1. --expect 0 is a real
    // request: the motion must end without a point report.
    if (a.words.size() > 1 || (a.words.size() == 1 && !parse_seconds(a.words[0], timeout_s)) ||
        (a.has("--every") && !parse_int(a.options.at("--every"), 1, 60000, every_ms)) ||
        (a.has("--count") && !parse_int(a.options.at("--count"), 1, 100000, count)) ||
        (a.has("--expect") && !parse_int(a.options.at("--expect"), 0, 100000, expect)))
    {
        return kUsage;
    }
    // Reports that were queued by earlier commands are still there and are taken first, so a
    // motion that finished before this command began is found at once.
    if (!follow_reach() || (every_ms > 0 && !follow_status()))
    {
        return kSetupFailed;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
    auto next_status = Clock::now() + std::chrono::milliseconds(every_ms);
    long points = 0, seen = 0;
    while (true)
    {
        MoveConfig::MoveReachData r{};
        // A report code of 0 means finished, so an empty pass must be told from a report by got
        // and not by the record.
        bool got = false, refused = false;
        {
            std::unique_lock<std::mutex> lock(reach_mutex_);
            const auto until = every_ms > 0 ? std::min(deadline, next_status) : deadline;
            // Wakes after 50 ms at the latest, so that an interrupt is noticed although the signal
            // handler cannot notify the condition variable. The report is copied out and the mutex
            // released before anything is judged or printed, so the callback is not held up.
            reach_changed_.wait_until(lock, std::min(until, Clock::now() + std::chrono::milliseconds(50)),
                                      [this] { return !reaches_.empty(); });
            if (!reaches_.empty())
            {
                r = reaches_.front().first;
                refused = reaches_.front().second;
                reaches_.pop_front();
                got = true;
            }
        }
        if (got)
        {
            // A finished motion ends the wait even below the count. With --count 3, the reports
            // point, refused, point end it at the third, with two points reached; without --count
            // the refusal alone would end it.
            seen++;
            const uint32_t code = static_cast<uint32_t>(r.m_connect);
            if (code == kReachPoint)
            {
                points++;
            }
            // Counting, a refused extra move does not end the motion.
            const bool end = code == kReachFinished || (code == kReachFailed && !(refused && count > 0));
            if (end || (count > 0 && seen >= count))
            {
                // --stopped makes a failure an expected end, for a script that has just sent a
                // stop. The number of points is still compared with --expect in that case.
                if (code == kReachFailed && !a.has("--stopped"))
                {
                    std::fprintf(stderr, refused ? "movctl: the move was refused (the controller's log says why)\n"
                                                 : "movctl: the motion ended by a failure\n");
                    return kFailed;
                }
                if (expect >= 0 && points != expect)
                {
                    std::fprintf(stderr, "movctl: %ld points reached, %ld expected\n", points, expect);
                    return kFailed;
                }
                return kDone;
            }
            // Goes back for the next queued report before looking at the clock, so reports that
            // are already here are used even when the time has just run out.
            continue;
        }
        if (g_interrupted.load())
        {
            return kTimeout;
        }
        if (Clock::now() >= deadline)
        {
            std::fprintf(stderr, "movctl: the motion did not finish within %d s\n", timeout_s);
            return kTimeout;
        }
        if (every_ms > 0 && Clock::now() >= next_status)
        {
            Arm::ArmStatusData s{};
            if (latest_status(s, 100))
            {
                print_status_line(s);
            }
            // Advanced from the planned time and not from now, so delays in printing do not add up
            // and the lines keep their rhythm.
            next_status += std::chrono::milliseconds(every_ms);
        }
    }
}

int Session::cmd_idle(const Args& a)
{
    int timeout_s = 30;
    if (a.words.size() > 1 || (a.words.size() == 1 && !parse_seconds(a.words[0], timeout_s)))
    {
        return kUsage;
    }
    if (!follow_status())
    {
        return kSetupFailed;
    }
    // Idle for a few status periods in a row, not a single sample.
    const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
    long long idle_since = -1;
    while (Clock::now() < deadline && !g_interrupted.load())
    {
        {
            std::unique_lock<std::mutex> lock(status_mutex_);
            // The count is remembered under the same lock that the wait gives up and takes back,
            // so a sample cannot slip in between. The 100 ms limit lets the loop look at the
            // deadline and the interrupt.
            const long long seen = status_count_;
            status_changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return status_count_ != seen; });
            if (has_status_ && status_.m_work_mode == kArmIdle)
            {
                if (idle_since < 0)
                {
                    idle_since = status_count_;
                }
                else if (status_count_ - idle_since >= 20)
                {
                    return kDone;
                }
            }
            else
            {
                idle_since = -1;
            }
        }
    }
    std::fprintf(stderr, "movctl: the arm is still moving after %d s\n", timeout_s);
    return kTimeout;
}

// The status lists the arm's joints with their index as id.
int joint_count(const Arm::ArmStatusData& s)
{
    // Starts at 1 because the first joint's id is 0, which an empty entry shows as well. From
    // there the last entry whose id equals its index decides: ids 0 to 5 followed by zeros give 6.
    int n = 1;
    for (int j = 1; j < 9; j++)
    {
        if (s.m_joints[j].m_id == j)
        {
            n = j + 1;
        }
    }
    return n;
}

// The controller enables up to three joints of one request at once and
// queues larger batches (one joint every 2 s): ask for three at a time.
int Session::cmd_enable(const Args& a)
{
    int timeout_s = 30;
    if (a.words.size() > 1 || !a.options.empty() || (a.words.size() == 1 && !parse_seconds(a.words[0], timeout_s)))
    {
        return kUsage;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
    Arm::ArmStatusData s{};
    while (Clock::now() < deadline && !g_interrupted.load())
    {
        // The loop asks for joints, lets the status catch up and compares again, until no joint is
        // off. A joint that did not come on is thus asked for once more in the next round.
        if (!latest_status(s, 3000))
        {
            std::fprintf(stderr, "movctl: no arm status within 3 s (answer first)\n");
            return kTimeout;
        }
        const int n = joint_count(s);
        Joint::ConfigData c{};
        c.m_cmd = 14;  // every joint from m_data
        int asked = 0;
        for (int j = 0; j < n; j++)
        {
            // The request carries a wanted state for each joint, so the ones already enabled are
            // repeated as 1. With six joints off, the first request is 1 1 1 0 0 0; once those
            // show as enabled, the next is six times 1.
            const bool on = s.m_joints[j].m_en_flag == 1;
            if (!on && asked < 3)
            {
                asked++;
                c.m_data[j] = 1;
            }
            else
            {
                c.m_data[j] = on ? 1 : 0;
            }
        }
        // Success is read from the status and not from the sending, so an arm that is already
        // enabled gets no request at all.
        if (asked == 0)
        {
            std::lock_guard<std::mutex> lock(out_mutex_);
            std::printf("[%7.3f] %d joints enabled\n", now(), n);
            std::fflush(stdout);
            return kDone;
        }
        const int rc = send(&QVFastddsPubSub::joint_config_publish, facade_.jointconfig_pub_listener.first_connected,
                            "jointconfigtopic", c);
        if (rc != kDone)
        {
            return rc;
        }
        // Let the drives answer and the status show it before asking again.
        if (!nap(400))
        {
            break;
        }
    }
    std::fprintf(stderr, "movctl: the joints are not enabled after %d s\n", timeout_s);
    return kTimeout;
}

int Session::execute(const std::vector<std::string>& line, bool in_script)
{
    const std::string& command = line[0];
    Args a;
    std::string error;
    // Options are split off before the command is looked at, so an unknown one stops param and
    // publish too, although both read their words from line and not from a.
    if (!split_args(std::vector<std::string>(line.begin() + 1, line.end()), a, error))
    {
        std::fprintf(stderr, "movctl: %s\n", error.c_str());
        return kUsage;
    }
    int rc = kUsage;
    if (command == "answer")
        rc = cmd_answer(a);
    else if (command == "set_robot")
        rc = cmd_set_robot(a);
    else if (command == "param")
        rc = cmd_param(line);
    else if (command == "movej")
        rc = cmd_movej(a);
    else if (command == "movel")
        rc = cmd_movel(a);
    else if (command == "go")
        rc = cmd_go(a);
    else if (command == "jog")
        rc = cmd_jog(a, false);
    else if (command == "step")
        rc = cmd_jog(a, true);
    else if (command == "stop" || command == "slowstop" || command == "estop" || command == "pause" ||
             command == "continue" || command == "jogstop")
        rc = line.size() == 1 ? cmd_config(command) : kUsage;
    else if (command == "status")
        rc = cmd_status(a);
    else if (command == "reach")
        rc = cmd_reach(a);
    else if (command == "idle")
        rc = cmd_idle(a);
    else if (command == "enable")
        rc = cmd_enable(a);
    else if (command == "sleep")
    {
        long ms = 0;
        // At most one hour. An interrupted sleep returns the timeout code and not done, so that
        // the script around it ends there.
        rc = line.size() == 2 && parse_int(line[1], 0, 3600000, ms) ? (nap(static_cast<int>(ms)) ? kDone : kTimeout)
                                                                     : kUsage;
    }
    else if (command == "publish" && line.size() >= 2)
    {
        const std::string& topic = line[1];
        const std::vector<std::string> assignments(line.begin() + 2, line.end());
// Expands to one if per topic of the list, each with its own record type. The topic name comes
// from stem and the facade's method from method, and the two can differ: "paramsetvalue" gives
// paramsetvaluetopic, while the method is param_set_value_publish. A match returns straight away,
// so the message about bad arguments below is not added to publish_topic's own.
#define MOVCTL_PUBLISH(stem, method, Listener, WriterListener, Module, Type, Record, part)                       \
    if (topic == #stem "topic")                                                                                  \
    {                                                                                                             \
        return publish_topic<Module::Record>(facade_, &QVFastddsPubSub::method##_publish,                        \
                                             facade_.stem##_pub_listener.first_connected, topic, assignments, 30); \
    }
        MOVTOPIC_FOR_EACH_TOPIC(MOVCTL_PUBLISH)
#undef MOVCTL_PUBLISH
        std::fprintf(stderr, "movctl: no topic %s (movctl list shows them)\n", topic.c_str());
        return kUsage;
    }
    else
    {
        std::fprintf(stderr, in_script ? "movctl: unknown command %s in a script\n" : "movctl: unknown command %s\n",
                     command.c_str());
        return kUsage;
    }
    // Printed in addition to any message of the command itself, since some of them return kUsage
    // without a word.
    if (rc == kUsage)
    {
        std::fprintf(stderr, "movctl: bad arguments to %s (movctl alone lists the commands)\n", command.c_str());
    }
    return rc;
}

std::vector<std::string> words_of(const std::string& line)
{
    std::vector<std::string> words;
    // Text from the first '#' on is dropped, also inside a value, and the rest is split at white
    // space. There is no quoting, so a text value in a script can hold neither spaces nor '#'.
    // Without a '#', find gives npos and substr keeps the whole line.
    std::istringstream in(line.substr(0, line.find('#')));
    std::string w;
    while (in >> w)
    {
        words.push_back(w);
    }
    return words;
}

// A script: one command a line; the first failing command ends it.
int run_script(Session& session, std::istream& in)
{
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        number++;
        const std::vector<std::string> words = words_of(line);
        if (words.empty())
        {
            continue;
        }
        // wait and record stop the facade's deliveries when they are done, which the session's
        // later commands still need. "run" would nest scripts. They are refused here with the line
        // number, before execute sees them.
        if (words[0] == "run" || words[0] == "list" || words[0] == "wait" || words[0] == "record")
        {
            std::fprintf(stderr, "movctl: line %d: %s is not for scripts\n", number, words[0].c_str());
            return kUsage;
        }
        const int rc = session.execute(words, true);
        // Stopping at the first failure matters for motion: the lines after a refused or failed
        // move were written for an arm that had completed it.
        if (rc != kDone)
        {
            std::fprintf(stderr, "movctl: line %d failed (exit %d): %s\n", number, rc, line.c_str());
            return rc;
        }
    }
    return kDone;
}

int run(int argc, char** argv)
{
    // Whatever can be judged from the words alone is checked before the Session is made, since its
    // set-up joins the DDS network and takes time. "list" needs no session at all.
    std::vector<std::string> args(argv + 1, argv + argc);
    unsigned port = 22000;
    if (args.size() >= 2 && args[0] == "--port")
    {
        long p = 0;
        if (!parse_int(args[1], 1, 65535, p))
        {
            std::fputs(kUsageText, stderr);
            return kUsage;
        }
        port = static_cast<unsigned>(p);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
    {
        std::fputs(kUsageText, stderr);
        return kUsage;
    }
    const std::string command = args[0];
    if (command == "list" && args.size() == 1)
    {
#define MOVCTL_LIST(stem, method, Listener, WriterListener, Module, Type, Record, part) \
    std::printf("%s %s::%s\n", #stem "topic", #Module, #Type);
        MOVTOPIC_FOR_EACH_TOPIC(MOVCTL_LIST)
#undef MOVCTL_LIST
        return kDone;
    }
    int timeout_s = 30;
    // One number serves both commands: the optional limit of wait, 30 s when absent, and the
    // duration of record, which must be given.
    if ((command == "wait" || command == "record") &&
        (args.size() < 2 || args.size() > 3 || (command == "record" && args.size() != 3) ||
         (args.size() == 3 && !parse_seconds(args[2], timeout_s))))
    {
        std::fputs(kUsageText, stderr);
        return kUsage;
    }
    std::ifstream file;
    if (command == "run")
    {
        if (args.size() != 2)
        {
            std::fputs(kUsageText, stderr);
            return kUsage;
        }
        if (args[1] != "-")
        {
            file.open(args[1]);
            if (!file)
            {
                std::fprintf(stderr, "movctl: cannot read %s\n", args[1].c_str());
                return kUsage;
            }
        }
    }

    // Installed before the session exists, so that the first interrupt already sets the flag and
    // its waits can end in order, with the destructor stopping the callbacks.
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    Session session(port);
    if (!session.ok())
    {
        std::fprintf(stderr, "movctl: DDS set-up failed (status %u, %u)\n",
                     static_cast<unsigned>(session.facade().pub_init_status),
                     static_cast<unsigned>(session.facade().move_init_status));
        return kSetupFailed;
    }
    QVFastddsPubSub& facade = session.facade();
    if (command == "wait" || command == "record")
    {
        const std::string topic = args[1];
// The list's record type is a template argument here, so the member pointer for subscribing must
// match it; a wrong entry in the list fails to compile. An unknown topic falls through to the
// message below.
#define MOVCTL_DISPATCH(stem, method, Listener, WriterListener, Module, Type, Record, part)                     \
    if (topic == #stem "topic")                                                                                \
    {                                                                                                           \
        return command == "record"                                                                             \
                   ? record_topic<Module::Record>(facade, &QVFastddsPubSub::method##_sub, topic, timeout_s)    \
                   : wait_topic<Module::Record>(facade, &QVFastddsPubSub::method##_sub, topic, timeout_s);    \
    }
        MOVTOPIC_FOR_EACH_TOPIC(MOVCTL_DISPATCH)
#undef MOVCTL_DISPATCH
        std::fprintf(stderr, "movctl: no topic %s (movctl list shows them)\n", topic.c_str());
        return kUsage;
    }
    if (command == "run")
    {
        // A file that was opened above, or standard input for "-". Commands typed or piped in one
        // after the other share the session, so subscriptions and matched topics carry over.
        return run_script(session, args[1] == "-" ? std::cin : file);
    }
    return session.execute(args, false);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Fast DDS 2.9.1 deletes its statistics reader through a base class of another
// size; a sanitizer build would stop at every participant teardown.
extern "C" const char* __asan_default_options()
{
    // The sanitizer's runtime calls this function at start-up and reads the options from the text
    // it returns. This turns off one check; the others keep their defaults.
    return "new_delete_type_mismatch=0";
}
#endif

int main(int argc, char** argv)
{
    return run(argc, argv);
}
