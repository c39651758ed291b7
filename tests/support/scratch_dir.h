// Scratch folders of the tests: made under $TMPDIR (default /tmp) with
// mkdtemp, removed once the test that made them has passed, kept and named
// on standard error when it failed. A folder made outside a test (before
// main, in an environment) belongs to the whole program and follows its
// verdict. A child that gtest starts anew for a death test runs the same
// initialisers but leaves by _exit: its folders go inside the parent's first
// program folder, which the parent settles.
#ifndef SCRATCH_DIR_H
#define SCRATCH_DIR_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace testkit {

class ScratchFolders : public ::testing::EmptyTestEventListener {
public:
    // The one instance, listening to the test events from its first use on.
    static ScratchFolders& instance()
    {
        static ScratchFolders* self = [] {
            auto* s = new ScratchFolders;
            ::testing::UnitTest::GetInstance()->listeners().Append(s); // gtest owns it
            return s;
        }();
        return *self;
    }

    // A fresh folder TMPDIR/PREFIX.XXXXXX. Never falls back to TMPDIR itself:
    // a failure throws, which fails the test (or ends the program before main).
    std::string make(const std::string& prefix)
    {
        std::string tmpl = base() + "/" + prefix + ".XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr)
            throw std::runtime_error("mkdtemp " + tmpl + ": " + std::strerror(errno));
        std::string dir(buf.data());
        std::lock_guard<std::mutex> lock(mtx_);
        bool in_test = ::testing::UnitTest::GetInstance()->current_test_info() != nullptr;
        (in_test ? test_dirs_ : program_dirs_).push_back(dir);
        if (!in_test && getenv(kParent) == nullptr)
            setenv(kParent, (std::to_string(getpid()) + ":" + dir).c_str(), 1);
        return dir;
    }

    // Settles every folder now, for a program that leaves without returning
    // from main.
    void finish(bool passed)
    {
        std::lock_guard<std::mutex> lock(mtx_);
        settle(test_dirs_, passed);
        settle(program_dirs_, passed);
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        std::lock_guard<std::mutex> lock(mtx_);
        settle(test_dirs_, !info.result()->Failed());
    }

    void OnTestProgramEnd(const ::testing::UnitTest& unit) override { finish(unit.Passed()); }

private:
    ScratchFolders() = default;

    // "PID:FOLDER" of the process that made the first program folder.
    static constexpr const char* kParent = "TESTKIT_SCRATCH_PARENT";

    static std::string base()
    {
        const char* parent = getenv(kParent);
        if (parent != nullptr) {
            std::string p(parent);
            size_t colon = p.find(':');
            if (colon != std::string::npos && p.substr(0, colon) != std::to_string(getpid()))
                return p.substr(colon + 1);
        }
        const char* tmp = getenv("TMPDIR");
        return tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
    }

    static void settle(std::vector<std::string>& dirs, bool passed)
    {
        for (const std::string& d : dirs) {
            if (passed) {
                std::error_code ec;
                std::filesystem::remove_all(d, ec);
            } else {
                fprintf(stderr, "scratch folder kept: %s\n", d.c_str());
            }
        }
        dirs.clear();
    }

    std::mutex mtx_;
    std::vector<std::string> test_dirs_;
    std::vector<std::string> program_dirs_;
};

inline std::string scratch_dir(const std::string& prefix)
{
    return ScratchFolders::instance().make(prefix);
}

// RUN/a/b/c below a fresh scratch folder, with RUN/data and RUN/log: movarc
// finds its files three levels above its working folder.
struct RunDir {
    std::string run;
    std::string cwd;
};

inline RunDir run_dir(const std::string& prefix)
{
    RunDir d;
    d.run = scratch_dir(prefix) + "/RUN";
    d.cwd = d.run + "/a/b/c";
    std::error_code ec;
    for (const std::string& p : {d.cwd, d.run + "/data", d.run + "/log"}) {
        if (!std::filesystem::create_directories(p, ec) && ec)
            throw std::runtime_error("mkdir " + p + ": " + ec.message());
    }
    return d;
}

} // namespace testkit

#endif
