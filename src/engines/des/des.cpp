// The DES and triple DES engines for the library's P, and their registry of paths (see
// engines/common/paths.h): the templates of des_paths.h and des_tables.h built once here, the
// AVX-512 path in des_avx512.cpp.
#include "engines/des/des.h"

#include "engines/des/des_paths.h"

namespace tessaly::des {

template class BasicDesEngine<libraryP>;
template class BasicTripleDesEngine<libraryP>;
template std::span<const Path> availablePathsFor<libraryP>();
template const Path& activePathFor<libraryP>();

}  // namespace tessaly::des
