#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/version_resource.h"

namespace {

constexpr WORD kVersionResourceNumber = 1;
// The 8-bit lookup converts string values into space behind the data, as a buffer filled
// by the version API has; a copy with that room keeps it off the read-only resource.
constexpr size_t kConversionRoomFactor = 3;

std::optional<std::string> QueryProgramVersionResource(const std::string& path) {
    const HMODULE module = GetModuleHandleA(nullptr);
    const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(kVersionResourceNumber), RT_VERSION);
    if (found == nullptr) return std::nullopt;
    const HGLOBAL loaded = LoadResource(module, found);
    if (loaded == nullptr) return std::nullopt;
    const void* data = LockResource(loaded);
    const DWORD size = SizeofResource(module, found);
    if (data == nullptr || size == 0) return std::nullopt;

    std::vector<char> copy(size * kConversionRoomFactor, '\0');
    std::memcpy(copy.data(), data, size);
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(copy.data(), path.c_str(), &value, &length) || value == nullptr) {
        return std::nullopt;
    }
    if (path.rfind("\\StringFileInfo\\", 0) == 0) return std::string(static_cast<char*>(value));
    return std::string(static_cast<char*>(value), length);
}

}  // namespace

VersionResourceQuery ProgramVersionResource() { return QueryProgramVersionResource; }
