/*
 * Writes floating-point values as their unchanged bit patterns, high byte first, through PutBig.
 */
#include "session/DataWriter.h"

#include <bit>

namespace zq {

void DataWriter::PutFloat32(float value) { PutBig(std::bit_cast<std::uint32_t>(value), 4); }
void DataWriter::PutFloat64(double value) { PutBig(std::bit_cast<std::uint64_t>(value), 8); }

}  // namespace zq
