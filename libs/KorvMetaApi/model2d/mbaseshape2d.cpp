#include "KorvMetaApi/model2d/mbaseshape2d.h"

META_REGISTER_HELPER(mBasePoint2dC, mBaseShape2dC, "mBaseShape2dC")
META_REGISTER_HELPER(mBaseLine2dC, mBaseShape2dC, "mBaseShape2dC")
META_REGISTER_HELPER(mBaseArc2dC, mBaseShape2dC, "mBaseShape2dC")
META_REGISTER_HELPER(mBaseCircle2dC, mBaseShape2dC, "mBaseShape2dC")
META_REGISTER_HELPER(mBaseEllipse2dC, mBaseShape2dC, "mBaseShape2dC")
META_REGISTER_HELPER(mBaseEllipseArc2dC, mBaseShape2dC, "mBaseShape2dC")
META_REGISTER_HELPER(mBaseIntCrv2dC, mBaseShape2dC, "mBaseShape2dC")
