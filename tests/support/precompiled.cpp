// The unit that the shared precompiled header (tests/CMakeLists.txt) is made
// for; it has no code of its own.
