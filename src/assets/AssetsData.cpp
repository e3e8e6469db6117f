/*
 * Provides one shared empty value, built on the first call.
 */
#include "assets/AssetsData.h"

namespace zq {

const AssetsData& AssetsData::EMPTY() {
    static const AssetsData EMPTY_DATA(AssetsRegistry::Empty(), AssetsResources::NewEmpty());
    return EMPTY_DATA;
}

}  // namespace zq
