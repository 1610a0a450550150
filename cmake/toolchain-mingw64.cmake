# Cross-build for 64-bit Windows with Debian's mingw-w64 (the posix-threads compilers, so
# that std::thread works). The runtime libraries are linked in statically: the program then
# runs on a stock Windows without extra DLLs beside it.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
