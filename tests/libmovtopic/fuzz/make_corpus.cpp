// Writes the seed corpus of the topic fuzzer: for every type, a default and a
// filled sample in XCDR1 and XCDR2 (little-endian) and XCDR2 big-endian, each
// file prefixed with the type's selector byte.
#include <cstdio>
#include <string>

#include "TopicList.h"
#include "TopicSamples.h"
#include "topic_test_util.h"

namespace {

using namespace topic_test;

int g_index = 0;
int g_failures = 0;

void write_file(const std::string& path, uint8_t selector, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
    {
        ++g_failures;
        return;
    }
    std::fputc(selector, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

template<class S>
void seeds(const std::string& dir, const char* name)
{
    const uint8_t selector = static_cast<uint8_t>(g_index++);
    S full;
    uint32_t n = 1;
    topic_samples::fill(full, n);
    const std::string base = dir + "/" + name;
    write_file(base + "_default_xcdr1", selector, encode(S(), CdrVersion::XCDRv1, Cdr::LITTLE_ENDIANNESS));
    write_file(base + "_full_xcdr1", selector, encode(full, CdrVersion::XCDRv1, Cdr::LITTLE_ENDIANNESS));
    write_file(base + "_full_xcdr2", selector, encode(full, CdrVersion::XCDRv2, Cdr::LITTLE_ENDIANNESS));
    write_file(base + "_full_xcdr2_be", selector, encode(full, CdrVersion::XCDRv2, Cdr::BIG_ENDIANNESS));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_corpus DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
#define MOVTOPIC_SEEDS(m, s) seeds<m::s>(dir, #m "_" #s);
    MOVTOPIC_FOR_EACH_STRUCT(MOVTOPIC_SEEDS)
    return g_failures == 0 ? 0 : 1;
}
