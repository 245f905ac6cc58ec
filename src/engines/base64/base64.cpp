// The Base64 engine's registry: its paths in order, the plain one first and the fastest last,
// and encode and decode, which run the last (see engines/common/paths.h). Each path lives in
// a file of its own: base64_plain.cpp, base64_tables.cpp, base64_ssse3.cpp, base64_avx2.cpp,
// base64_avx512vbmi.cpp and base64_neon.cpp.
#include "engines/base64/base64.h"

#include "engines/base64/base64_paths.h"
#include "engines/common/paths.h"

namespace tessaly::base64 {
namespace {

const cpu::PathList<Path, 5>& paths() {
    static const cpu::PathList<Path, 5> list = [] {
        cpu::PathList<Path, 5> list;
        list.offer(plainPath());
        list.offer(tablesPath());
#if TESSALY_X86
        list.offer(ssse3Path());
        list.offer(avx2Path());
        list.offer(avx512VbmiPath());
#endif
#if TESSALY_ARM64
        list.offer(neonPath());
#endif
        return list;
    }();
    return list;
}

}  // namespace

std::span<const Path> availablePaths() { return paths().all(); }

const Path& activePath() { return paths().active(); }

std::size_t encode(std::span<const std::uint8_t> input, std::uint8_t* output) {
    return activePath().encode(input, output);
}

std::size_t decode(std::span<const std::uint8_t> input, std::uint8_t* output) {
    return activePath().decode(input, output);
}

}  // namespace tessaly::base64
