/*
 * Registers the text shape m2dTextC under the base name mBaseShape2dC.
 */
#include "KorvMetaApi/model2d/m2dshape.h"

META_REGISTER_HELPER(m2dTextC, mBaseShape2dC, "mBaseShape2dC")
