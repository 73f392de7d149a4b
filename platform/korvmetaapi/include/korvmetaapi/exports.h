#pragma once
// Export markers of the tree library's entry points.
#define KORV_TREE_EXPORT extern "C" __attribute__((visibility("default")))
