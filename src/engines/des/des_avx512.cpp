// The bitsliced AVX-512 DES path for the library's P (x86 only); the kernel is des_avx512.h.
#include "engines/des/des_avx512.h"

namespace tessaly::des {

template std::optional<Path> avx512Path<libraryP>();

}  // namespace tessaly::des
