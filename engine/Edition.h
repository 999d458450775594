#pragma once
// The one place where the edition is decided. Each program is built with
// VONDREL_EDITION set to 16 or 32; everything else asks this header.
#include <cstdint>

#if !defined(VONDREL_EDITION) || (VONDREL_EDITION != 16 && VONDREL_EDITION != 32)
#error "VONDREL_EDITION must be defined as 16 or 32"
#endif

namespace edition {
inline constexpr int kBits = VONDREL_EDITION;
inline constexpr bool k32 = VONDREL_EDITION == 32;
inline constexpr bool k16 = VONDREL_EDITION == 16;
}  // namespace edition

#if VONDREL_EDITION == 32
using EngineInt = std::int32_t;
#else
using EngineInt = std::int16_t;
#endif
