#pragma once
#include <cstdint>

namespace zq {

// INTERRUPTABLE: going back may land on the view and toasters may cover it. STATIONARY: going
// back skips it and no toaster is ever put over it.
enum class ViewType : std::int32_t { STATIONARY = 0, INTERRUPTABLE = 1 };

}  // namespace zq
