# Every target of the project is built with these. They are errors only when asked for
# (-DCMAKE_COMPILE_WARNING_AS_ERROR=ON, as the test script and CI do), so that a newer
# compiler's new warning does not stop someone's build.
if(MSVC)
  add_compile_options(/W4)
else()
  add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                      -Woverloaded-virtual)
endif()
