#pragma once

#include <cstdint>

namespace platform {

// Result codes of the platform's COM-shaped calls (shell folders, command targets), with the
// values their callers know them by.
using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

inline constexpr bool failed(HRESULT result) {
    return result < 0;
}

} // namespace platform
