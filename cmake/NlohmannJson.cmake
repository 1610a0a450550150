# nlohmann-json, header-only. A native build takes Debian's package as it is; the Windows
# cross-build sees no package of the build machine, so it gets the headers alone through a
# folder that holds only them (the rest of /usr/include is Linux's and must stay out).
find_package(nlohmann_json 3 QUIET)
if(NOT TARGET nlohmann_json::nlohmann_json)
  find_path(NLOHMANN_JSON_HEADERS nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(ORVANE_JSON_ONLY ${CMAKE_BINARY_DIR}/json-headers)
  file(MAKE_DIRECTORY ${ORVANE_JSON_ONLY})
  file(CREATE_LINK ${NLOHMANN_JSON_HEADERS}/nlohmann ${ORVANE_JSON_ONLY}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                        INTERFACE_INCLUDE_DIRECTORIES ${ORVANE_JSON_ONLY})
endif()
