/*
 * Prints a look as its ids in brackets: skin 3 with hat 7 and zeros elsewhere gives "(3, 0, 0, 7,
 * 0)".
 */
#include "assets/WormLookDescriptor.h"

namespace zq {

std::string WormLookDescriptor::ToString() const {
    return "(" + std::to_string(skinId) + ", " + std::to_string(eyesId) + ", " + std::to_string(mouthId) + ", " +
           std::to_string(hatId) + ", " + std::to_string(glassesId) + ")";
}

}  // namespace zq
