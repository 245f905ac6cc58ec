#include "library.h"

#include "engines/aes/aes.h"
#include "engines/base64/base64.h"
#include "engines/blowfish/blowfish.h"
#include "engines/des/des.h"
#include "engines/rsa/rsa.h"
#include "engines/scramblers/scramblers.h"
#include "engines/sha256/sha256.h"

namespace tessaly::formats {

std::array<ActivePath, 7> activePaths() {
    return {{{"aes", aes::activePath().name},
             {"sha256", sha256::activePath().name},
             {"base64", base64::activePath().name},
             {"des", des::activePath().name},
             {"scramblers", scramblers::activePath().name},
             {"rsa", rsa::activePath().name},
             {"blowfish", blowfish::activePath().name}}};
}

}  // namespace tessaly::formats
