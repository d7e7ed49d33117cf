// The static libelf.a and libdw.a of elfutils 0.192 (Debian 13) call the
// search-tree wrappers of elfutils' internal libeu, which that release
// ships inside its shared libraries only; a static link finds no
// eu_tsearch. These are the same wrappers over the C library's tsearch
// family, without their lock: groundtruth reads on one thread. They are
// weak, so that a libelf.a that brings its own wins wherever it is linked.
// A tree is a struct whose first member is its root; the libraries reach
// the rest of it (the lock) only through these functions.
#include <search.h>

extern "C" {

struct search_tree {
  void* root;
};

using compare_fn = int (*)(const void*, const void*);

__attribute__((weak)) void* eu_tsearch(const void* key, search_tree* tree, compare_fn compare) {
  return tsearch(key, &tree->root, compare);
}

__attribute__((weak)) void* eu_tfind(const void* key, search_tree* tree, compare_fn compare) {
  return tfind(key, &tree->root, compare);
}

__attribute__((weak)) void* eu_tdelete(const void* key, search_tree* tree, compare_fn compare) {
  return tdelete(key, &tree->root, compare);
}

__attribute__((weak)) void eu_tdestroy(search_tree* tree, void (*free_node)(void*)) {
  tdestroy(tree->root, free_node);
  tree->root = nullptr;
}

__attribute__((weak)) void eu_search_tree_init(search_tree* tree) { tree->root = nullptr; }

__attribute__((weak)) void eu_search_tree_fini(search_tree* tree, void (*free_node)(void*)) {
  eu_tdestroy(tree, free_node);
}

}  // extern "C"
