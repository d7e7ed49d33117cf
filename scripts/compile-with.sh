#!/bin/sh
# compile-with.sh COMPILER CMAKES_COMPILER ARGUMENT...: a CMake compiler
# launcher that runs COMPILER in place of the compiler CMake chose, with the
# same arguments (see tests/CMakeLists.txt).
compiler=$1
shift 2
exec "$compiler" "$@"
