// Conversions between the seam's opaque handles and the Win32 handle types.
// The seam's handles are the Win32 values themselves, so these are plain casts.
#pragma once

#include <windows.h>

#include "platform/platform.h"

namespace plat::win32 {

inline HWND toHwnd(Window window) { return reinterpret_cast<HWND>(window); }
inline Window fromHwnd(HWND window) { return reinterpret_cast<Window>(window); }
inline HINSTANCE toHinstance(Instance instance) { return reinterpret_cast<HINSTANCE>(instance); }
inline HKEY toHkey(RegKey key) { return reinterpret_cast<HKEY>(key); }
inline RegKey fromHkey(HKEY key) { return reinterpret_cast<RegKey>(key); }
inline HANDLE toHandle(File file) { return reinterpret_cast<HANDLE>(file); }

// A failed CreateFileA (INVALID_HANDLE_VALUE) becomes the seam's null file.
inline File fromHandle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<File>(handle);
}

}  // namespace plat::win32
