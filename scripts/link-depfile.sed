# sed -E: drops from a link line the linker dependency file that newer CMake
# asks for, which belongs to the build tree, in the form GCC's driver takes
# (-Wl,--dependency-file=PATH) and clang's (-Xlinker --dependency-file
# -Xlinker PATH).
s/ -Wl,--dependency-file[=,][^ ]*//g
s/ -Xlinker --dependency-file( -Xlinker |=)[^ ]*//g
