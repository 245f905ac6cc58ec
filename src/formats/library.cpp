#include "library.h"

#include "engines/aes/aes.h"
#include "engines/base64/base64.h"
#include "engines/des/des.h"
#include "engines/rsa/rsa.h"
#include "engines/scramblers/scramblers.h"
#include "engines/sha256/sha256.h"

namespace tessaly::formats {

std::array<EnginePath, 6> pathsInUse() {
    return {{{"aes", aes::availablePaths().back().name},
             {"sha256", sha256::availablePaths().back().name},
             {"base64", base64::fastestPath().name},
             {"des", des::fastestPathName()},
             {"scramblers", scramblers::availablePaths().back().name},
             {"rsa", rsa::powerPathName()}}};
}

}  // namespace tessaly::formats
