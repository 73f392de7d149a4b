#pragma once
// Export markers of the engine library's entry points.
#define KORV_ENGINE_EXPORT extern "C" __attribute__((visibility("default")))
