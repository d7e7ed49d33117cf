# groundtruth_standalone: the same objects linked statically, the C and C++
# libraries, libelf, libdw, capstone and libcrypto (and what they need:
# zlib, bzip2, xz) inside, so that the tool runs on any x86-64 Linux machine
# without them. scripts/release.sh builds it for the release archive, from
# whose link line the archive's relink script is made; it is built on demand
# only, so that ./build.sh needs no static libraries.
#
# The layers' own link interfaces name the shared libraries, which a static
# link cannot take: the layers are linked here as their archive files, and
# the libraries as pkg-config's static link flags give them.
# standalone/search_tree_wrappers.cpp stands in for what a static libelf
# may lack (it says which release, and why it is safe).
pkg_check_modules(GROUNDTRUTH_STATIC REQUIRED libelf libdw capstone libcrypto)
set(_standalone_layers groundtruth_checks groundtruth_views groundtruth_score groundtruth_facts groundtruth_program groundtruth_reader)
add_executable(groundtruth_standalone EXCLUDE_FROM_ALL $<TARGET_OBJECTS:groundtruth_cli>
  standalone/search_tree_wrappers.cpp)
target_compile_options(groundtruth_standalone PRIVATE -Wall -Wextra)
add_dependencies(groundtruth_standalone ${_standalone_layers})
foreach(_layer IN LISTS _standalone_layers)
  target_link_libraries(groundtruth_standalone PRIVATE $<TARGET_FILE:${_layer}>)
endforeach()
target_link_libraries(groundtruth_standalone PRIVATE ${GROUNDTRUTH_STATIC_STATIC_LDFLAGS})
# -s: a release's tool carries no symbol table (the relink objects keep theirs).
target_link_options(groundtruth_standalone PRIVATE -static -s)
# Its own source compiles as itself, so that its object's name is not a
# unity file's, which the command line's objects already have (the relink
# folder holds the objects by their bare names).
set_target_properties(groundtruth_standalone PROPERTIES
  UNITY_BUILD OFF
  OUTPUT_NAME groundtruth
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/standalone)
