// Shared by the tests of the controller: the simulated devices chosen before
// main, a log file of the test's own, and what was logged or queued since.
#ifndef TEST_LOG_H
#define TEST_LOG_H

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "elog.h"
#include "qv_queue.h"
#include "scratch_dir.h"

namespace testkit {

// Selects the simulated devices and opens a fresh log <name>.log in a
// scratch folder movarc_<name>_test.*.
inline std::string sim_log_path(const std::string& name, size_t max_size)
{
    setenv("MOVARC_HW", "sim", 1);
    std::string path = scratch_dir("movarc_" + name + "_test") + "/" + name + ".log";
    elog_init(path.c_str(), max_size, 2);
    return path;
}

// What a log file holds beyond its size at construction.
class LogWatch {
public:
    explicit LogWatch(const std::string& path) : path_(path), start_(size(path)) {}
    std::string text() const
    {
        std::ifstream in(path_, std::ios::binary);
        in.seekg((std::streamoff)start_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    int count(const std::string& what) const
    {
        std::string s = text();
        int n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size()))
            n++;
        return n;
    }

private:
    static size_t size(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        return in ? (size_t)in.tellg() : 0;
    }
    std::string path_;
    size_t start_;
};

template <typename T>
std::vector<T> drain(ThreadSafeQueue<T>& q)
{
    std::vector<T> out;
    T item;
    while (q.try_dequeue(item))
        out.push_back(item);
    return out;
}

} // namespace testkit

#endif
