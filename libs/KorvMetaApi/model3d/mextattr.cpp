#include "KorvMetaApi/model3d/mextattr.h"

META_REGISTER_HELPER(mExtAttrStrC, mExtAttrBaseC, "mExtAttrBaseC")
META_REGISTER_HELPER(mExtAttrValC, mExtAttrBaseC, "mExtAttrBaseC")
META_REGISTER_HELPER(mExtAttrVarC, mExtAttrBaseC, "mExtAttrBaseC")
