// movctl: talks to the controller over DDS through the same facade it uses.
//
//   movctl [--port N] list
//   movctl [--port N] wait TOPIC [TIMEOUT_S]
//   movctl [--port N] publish TOPIC [PATH=VALUE ...]
//   movctl [--port N] answer [TIMEOUT_S]
//   movctl [--port N] record TOPIC SECONDS
//
// wait prints the first sample of TOPIC, one "path = value" line per member;
// publish waits for a reader of TOPIC, then writes one sample whose members
// are zero except those given (paths as wait prints them, for example
// m_joint[2]=45 or m_pose_info.m_x=0.3); answer replies to the controller's
// configuration request with the accepting answer; record keeps every sample
// of TOPIC for SECONDS and then prints each as a line "@ MICROSECONDS" (its
// arrival after the subscription) followed by its members.
// Outside a private network namespace, start it with
// FASTRTPS_DEFAULT_PROFILES_FILE=config/fastdds-localhost.xml.
// Exit codes: 0 done, 1 usage or bad value, 3 timeout, 4 DDS set-up failed.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FastDDSPubSub.h"
#include "RecordText.h"

namespace {

enum Exit
{
    kDone = 0,
    kUsage = 1,
    kTimeout = 3,
    kSetupFailed = 4,
};

const char kUsageText[] =
    "usage: movctl [--port N] list\n"
    "       movctl [--port N] wait TOPIC [TIMEOUT_S]\n"
    "       movctl [--port N] publish TOPIC [PATH=VALUE ...]\n"
    "       movctl [--port N] answer [TIMEOUT_S]\n"
    "       movctl [--port N] record TOPIC SECONDS\n";

// The first record that a callback hands over, for the main thread to take.
template<class Record>
class Mailbox
{
public:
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
    if (!box.take(r, timeout_s))
    {
        std::fprintf(stderr, "movctl: nothing on %s within %d s\n", topic.c_str(), timeout_s);
        return kTimeout;
    }
    std::ostringstream text;
    record_text::print(text, r, "");
    std::cout << topic << "\n" << text.str() << std::flush;
    return kDone;
}

template<class Record>
int record_topic(QVFastddsPubSub& facade, uint8_t (QVFastddsPubSub::*sub)(const std::function<void(Record)>&),
                 const std::string& topic, int seconds)
{
    std::mutex mutex;
    std::vector<std::pair<long long, Record>> samples;
    const auto start = std::chrono::steady_clock::now();
    const uint8_t rc = (facade.*sub)([&](Record r) {
        const long long us =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    while (!connected.load())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Give the reader's side time to match this writer as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    return true;
}

template<class Record>
int publish_topic(QVFastddsPubSub& facade, uint8_t (QVFastddsPubSub::*publish)(Record),
                  const std::atomic<bool>& connected, const std::string& topic,
                  const std::vector<std::string>& assignments, int timeout_s)
{
    Record r{};
    for (const std::string& a : assignments)
    {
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
    return rc <= 1 ? kDone : kSetupFailed;
}

// The controller asks once a second; the answer target 2, status 2 accepts.
int answer(QVFastddsPubSub& facade, int timeout_s)
{
    Mailbox<Arm::RequestConfigData> box;
    if (facade.request_config_sub([&box](Arm::RequestConfigData r) { box.put(r); }) != 0)
    {
        return kSetupFailed;
    }
    Arm::RequestConfigData request{};
    if (!box.take(request, timeout_s))
    {
        std::fprintf(stderr, "movctl: no configuration request within %d s\n", timeout_s);
        return kTimeout;
    }
    std::printf("request source %d target %d end_hard_version %d arm_voltage %d\n", request.m_source,
                request.m_target, request.m_end_hard_version, request.m_arm_voltage);
    if (!wait_for_reader(facade.askconfig_pub_listener.first_connected, timeout_s))
    {
        return kTimeout;
    }
    Arm::AskConfigData reply{};
    reply.m_source = 1;
    reply.m_target = 2;
    reply.m_status = 2;
    const uint8_t rc = facade.ask_config_publish(reply);
    std::printf("answered (result %u)\n", static_cast<unsigned>(rc));
    return rc <= 1 ? kDone : kSetupFailed;
}

bool parse_seconds(const char* text, int& seconds)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || v <= 0 || v > 86400)
    {
        return false;
    }
    seconds = static_cast<int>(v);
    return true;
}

int run(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    unsigned port = 22000;
    if (args.size() >= 2 && args[0] == "--port")
    {
        char* end = nullptr;
        const unsigned long p = std::strtoul(args[1].c_str(), &end, 10);
        if (*end != '\0' || p == 0 || p > 65535)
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
    const bool known = (command == "wait" && (args.size() == 2 || args.size() == 3)) ||
                       (command == "publish" && args.size() >= 2) || (command == "answer" && args.size() <= 2) ||
                       (command == "record" && args.size() == 3);
    if (!known || ((command == "wait" || command == "record") && args.size() == 3 &&
                   !parse_seconds(args[2].c_str(), timeout_s)) ||
        (command == "answer" && args.size() == 2 && !parse_seconds(args[1].c_str(), timeout_s)))
    {
        std::fputs(kUsageText, stderr);
        return kUsage;
    }

    QVFastddsPubSub facade;
    facade.publish_init(port);
    if (facade.pub_init_status != 0 || facade.move_init_status != 0)
    {
        std::fprintf(stderr, "movctl: DDS set-up failed (status %u, %u)\n",
                     static_cast<unsigned>(facade.pub_init_status), static_cast<unsigned>(facade.move_init_status));
        return kSetupFailed;
    }
    if (command == "answer")
    {
        return answer(facade, timeout_s);
    }
    const std::string topic = args[1];
    const std::vector<std::string> assignments(args.begin() + 2, args.end());
#define MOVCTL_DISPATCH(stem, method, Listener, WriterListener, Module, Type, Record, part)                         \
    if (topic == #stem "topic")                                                                                    \
    {                                                                                                               \
        if (command == "record")                                                                                   \
        {                                                                                                           \
            return record_topic<Module::Record>(facade, &QVFastddsPubSub::method##_sub, topic, timeout_s);         \
        }                                                                                                           \
        return command == "wait" ? wait_topic<Module::Record>(facade, &QVFastddsPubSub::method##_sub, topic,       \
                                                              timeout_s)                                          \
                                 : publish_topic<Module::Record>(facade, &QVFastddsPubSub::method##_publish,      \
                                                                 facade.stem##_pub_listener.first_connected, topic, \
                                                                 assignments, timeout_s);                          \
    }
    MOVTOPIC_FOR_EACH_TOPIC(MOVCTL_DISPATCH)
#undef MOVCTL_DISPATCH
    std::fprintf(stderr, "movctl: no topic %s (movctl list shows them)\n", topic.c_str());
    return kUsage;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Fast DDS 2.9.1 deletes its statistics reader through a base class of another
// size; a sanitizer build would stop at every participant teardown.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

int main(int argc, char** argv)
{
    return run(argc, argv);
}
