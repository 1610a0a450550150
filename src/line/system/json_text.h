#pragma once
// JSON written by the launcher: one line, and bytes that are not UTF-8 replaced rather than
// refused (a device's text may hold any byte).

#include <nlohmann/json.hpp>
#include <string>

inline std::string DumpJson(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
