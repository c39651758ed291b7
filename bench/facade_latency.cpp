// Latency of one ArmStatus sample from a facade writer to a facade reader in a
// second process, over UDP on lo: ping-pong on "armstatustopic", half the
// round trip per iteration. Runs only inside tools/netns-run.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FastDDSPubSub.h"

// One binary plays both processes: the measuring side starts itself again with an environment
// variable set, and the child, finding it during static initialisation, answers pings and never
// reaches main. Pings and pongs share one topic, with the kind in m_work_mode and the sequence
// number in m_error_code. This array is handed to posix_spawn, so whatever setenv stored before
// the spawn reaches the child.
extern char** environ;

namespace {

const char kEchoVariable[] = "MOVARC_BENCH_FACADE_ECHO";
// Both processes write and read the same topic, so the tag keeps the echo from answering a pong
// and the measuring side from counting a ping.
const int32_t kPing = 1;
const int32_t kPong = 2;

// UDP only, no data sharing between the two processes: the sample crosses a socket.
const char kProfile[] = R"(<?xml version="1.0" encoding="UTF-8" ?>
<dds xmlns="http://www.eprosima.com/XMLSchemas/fastRTPS_Profiles">
  <profiles>
    <transport_descriptors>
      <transport_descriptor>
        <transport_id>bench_udpv4</transport_id>
        <type>UDPv4</type>
        <interfaceWhiteList><address>127.0.0.1</address></interfaceWhiteList>
      </transport_descriptor>
    </transport_descriptors>
    <participant profile_name="bench_participant" is_default_profile="true">
      <rtps>
        <userTransports><transport_id>bench_udpv4</transport_id></userTransports>
        <useBuiltinTransports>false</useBuiltinTransports>
        <builtin>
          <initialPeersList>
            <locator><udpv4><address>127.0.0.1</address></udpv4></locator>
          </initialPeersList>
        </builtin>
      </rtps>
    </participant>
    <data_writer profile_name="bench_writer" is_default_profile="true">
      <qos><data_sharing><kind>OFF</kind></data_sharing></qos>
    </data_writer>
  </profiles>
</dds>
)";

// Refuses to run where DDS could reach another machine. /proc/net/dev lists
// the interfaces of this process's own network namespace (/sys does not).
struct NamespaceGuard
{
    NamespaceGuard()
    {
        FILE* dev = std::fopen("/proc/net/dev", "r");
        std::string others;
        char line[512];
        int lines = 0;
        while (dev != nullptr && std::fgets(line, sizeof(line), dev) != nullptr)
        {
            if (++lines <= 2)
            {
                continue;  // the two header lines
            }
            char name[128] = "";
            // Skips the leading blanks and reads up to the colon, so "  eth0: 12" gives "eth0".
            // The width of 127 leaves one byte of name for the terminator.
            if (std::sscanf(line, " %127[^:]:", name) == 1 && std::strcmp(name, "lo") != 0)
            {
                others += std::string(" ") + name;
            }
        }
        if (dev != nullptr)
        {
            std::fclose(dev);
        }
        // An unreadable interface list also refuses to run, since then nothing shows that only lo
        // is present.
        if (dev == nullptr || !others.empty())
        {
            std::fprintf(stderr,
                         "bench_facade_latency: network interfaces other than lo (%s ); run it inside "
                         "tools/netns-run\n",
                         others.c_str());
            std::exit(2);
        }
    }
};

// Shared by the reader callback, which stores the number of the latest pong, and the benchmark
// thread waiting for it. Sequence numbers start at 1, so the initial -1 matches no ping.
struct Pongs
{
    std::mutex mutex;
    std::condition_variable arrived;
    int32_t last = -1;
};

// The second process: answers every ping with a pong of the same number.
void run_echo()
{
    QVFastddsPubSub facade;
    facade.publish_init(22000);
    facade.arm_status_sub(
        [&facade](Arm::ArmStatusData r)
        {
            if (r.m_work_mode == kPing)
            {
                // Only the kind changes; the sequence number travels back untouched in
                // m_error_code.
                r.m_work_mode = kPong;
                facade.arm_status_publish(r);
            }
        });
    // pause() returns after a handled signal, hence the loop. This function never returns, which
    // also keeps facade alive for the callback that refers to it.
    for (;;)
    {
        pause();
    }
}

// Must stay above echo_started: objects in one source file are initialised in order of definition,
// so the check runs in both processes before either creates a DDS participant.
const NamespaceGuard guard;

// The echo process is this program started again with the variable set.
const bool echo_started = []
{
    if (std::getenv(kEchoVariable) != nullptr)
    {
        run_echo();
    }
    return false;
}();

// Returns the path of a new temporary file holding the profile, or an empty string on failure. The
// caller removes the file after the run.
std::string write_profile()
{
    char path[] = "/tmp/bench_facade_latency_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
    {
        return "";
    }
    const ssize_t n = write(fd, kProfile, sizeof(kProfile) - 1);
    close(fd);
    return n == static_cast<ssize_t>(sizeof(kProfile) - 1) ? path : "";
}

void BM_ArmStatusOneWay(benchmark::State& state)
{
    static_cast<void>(echo_started);
    const std::string profile = write_profile();
    if (profile.empty())
    {
        state.SkipWithError("cannot write the profile");
        return;
    }
    // Set before the spawn and before the first facade here, so that both processes load the same
    // UDP-only profile.
    setenv("FASTRTPS_DEFAULT_PROFILES_FILE", profile.c_str(), 1);
    setenv(kEchoVariable, "1", 1);
    char self[] = "/proc/self/exe";
    char* child_argv[] = {self, nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, child_argv, environ);
    // The child already has its own copy of the environment, so only this process drops the
    // variable.
    unsetenv(kEchoVariable);
    if (spawned != 0)
    {
        state.SkipWithError("cannot start the echo process");
        return;
    }
    {
        // Declared before facade and so destroyed after it, because the callback holds a reference
        // to it.
        Pongs pongs;
        QVFastddsPubSub facade;
        facade.publish_init(22000);
        facade.arm_status_sub(
            [&pongs](Arm::ArmStatusData r)
            {
                if (r.m_work_mode == kPong)
                {
                    std::lock_guard<std::mutex> lock(pongs.mutex);
                    pongs.last = r.m_error_code;
                    pongs.arrived.notify_all();
                }
            });
        Arm::ArmStatusData sample;
        sample.m_work_mode = kPing;
        int32_t seq = 0;
        // Sends the next number and returns half the round trip in seconds, or -1 on timeout; a
        // 400 us round trip gives 200 us. The wait tests its condition before sleeping, so a pong
        // that arrives before the lock is taken is not missed. A late pong for an earlier ping
        // carries a smaller number and does not end the wait.
        auto ping = [&](std::chrono::milliseconds timeout) -> double
        {
            sample.m_error_code = ++seq;
            const auto start = std::chrono::steady_clock::now();
            facade.arm_status_publish(sample);
            std::unique_lock<std::mutex> lock(pongs.mutex);
            if (!pongs.arrived.wait_for(lock, timeout, [&] { return pongs.last == seq; }))
            {
                return -1;
            }
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 2;
        };
        // Until the echo process has matched both ways.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Pings sent before discovery finishes go unanswered, so this retries until one returns.
        // If 20 s pass first, the benchmark still runs and unanswered pings show up as lost.
        while (ping(std::chrono::milliseconds(100)) < 0 && std::chrono::steady_clock::now() < deadline)
        {
        }
        std::vector<double> one_way;
        int lost = 0;
        for (auto _ : state)
        {
            const double t = ping(std::chrono::milliseconds(500));
            if (t < 0)
            {
                ++lost;
                // Manual timing needs a time for every iteration, so a lost ping is booked at the
                // 500 ms timeout. That raises the reported mean, but the median and p99 use
                // answered pings only.
                state.SetIterationTime(0.5);
                continue;
            }
            one_way.push_back(t);
            state.SetIterationTime(t);
        }
        if (!one_way.empty())
        {
            std::sort(one_way.begin(), one_way.end());
            state.counters["median_us"] = one_way[one_way.size() / 2] * 1e6;
            // With all 3000 pings answered, the median is sorted entry 1500 and p99 is entry 2970.
            state.counters["p99_us"] = one_way[std::min(one_way.size() - 1, one_way.size() * 99 / 100)] * 1e6;
        }
        state.counters["lost"] = lost;
    }
    // The echo loops forever, so it has to be ended by a signal; waitpid then reaps it so that no
    // zombie remains.
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    unlink(profile.c_str());
}
// The fixed count spares the library's trial runs with growing counts, each of which would start
// another echo process and wait for discovery again.
BENCHMARK(BM_ArmStatusOneWay)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
