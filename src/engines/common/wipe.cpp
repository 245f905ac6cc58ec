// The stack scrub's stores, chosen once (see engines/common/paths.h): 64 bytes at a time
// where the processor has AVX-512 (wipe_avx512.cpp), 32 where it has AVX2 (wipe_avx2.cpp),
// else wipe's. A call on one AES block spends more time zeroing the stack it used than
// enciphering; memset's string store starts too slowly for the kilobyte or two the scrub
// covers.
#include "engines/common/wipe.h"

#include "engines/common/isa.h"
#include "engines/common/paths.h"

namespace tessaly {
namespace zeroing {
namespace {

const cpu::PathList<Path, 3>& paths() {
    static const cpu::PathList<Path, 3> list = [] {
        cpu::PathList<Path, 3> list;
        list.offer(Path{"plain", wipe});
#if TESSALY_X86
        list.offer(avx2Path());
        list.offer(avx512Path());
#endif
        return list;
    }();
    return list;
}

}  // namespace

std::span<const Path> availablePaths() { return paths().all(); }

const Path& activePath() { return paths().active(); }

}  // namespace zeroing

void zeroStackArea(void* area, std::size_t size) { zeroing::activePath().zero(area, size); }

}  // namespace tessaly
