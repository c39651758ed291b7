// A working folder whose "../../../data/movarc/" is a fresh temporary folder.
#ifndef DRAG_TEST_UTIL_H
#define DRAG_TEST_UTIL_H

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "scratch_dir.h"

namespace dtest {

// Changes the working folder of the whole process for its lifetime, so instances must be nested,
// never overlapped, for each to restore the right one.
class DataDir {
public:
    DataDir()
    {
        root_ = testkit::scratch_dir("movarc_drag");
        mkdir((root_ + "/data").c_str(), 0755);
        mkdir((root_ + "/data/movarc").c_str(), 0755);
        std::string w = root_;
        // Grows w to root/a, root/a/b and root/a/b/c; the three levels are what "../../../" climbs
        // back to reach root/data.
        for (const char* d : {"/a", "/b", "/c"}) {
            w += d;
            mkdir(w.c_str(), 0755);
        }
        // Given a null buffer, getcwd allocates the result, so it is copied and then freed.
        char* cwd = getcwd(nullptr, 0);
        old_ = cwd != nullptr ? cwd : "/";
        free(cwd);
        if (chdir(w.c_str()) != 0)
            root_.clear();
    }
    ~DataDir()
    {
        if (chdir(old_.c_str()) != 0)
            perror("chdir");
    }
    std::string path(const std::string& name) const { return root_ + "/data/movarc/" + name; }
    std::string read(const std::string& name) const
    {
        // A file that cannot be opened reads as an empty string, not as an error.
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void write(const std::string& name, const std::string& text) const
    {
        // Replaces any earlier content of the file.
        std::ofstream out(path(name), std::ios::binary);
        out << text;
    }

private:
    std::string root_, old_;
};

} // namespace dtest

#endif
