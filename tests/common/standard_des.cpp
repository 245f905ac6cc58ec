// DES and triple DES with FIPS 46-3's P, which the tests compare the library's engines with:
// the engines' templates built for that P here, so that the libraries never carry them.
#include "engines/des/des_paths.h"
#if TESSALY_X86
#include "engines/des/des_avx512.h"
#endif

namespace tessaly::des {

template class BasicDesEngine<standardP>;
template class BasicTripleDesEngine<standardP>;
template std::span<const BasicPath<standardP>> availablePathsFor<standardP>();
template const BasicPath<standardP>& activePathFor<standardP>();

}  // namespace tessaly::des
