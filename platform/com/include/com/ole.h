#pragma once
// Everything of the COM runtime in one include: types, interfaces, the exported functions and the
// compiler support classes.
#include "com/classreg.h"
#include "com/com.h"
#include "com/comdef.h"
#include "com/connpoint.h"
#include "com/dispatch.h"
#include "com/errorinfo.h"
#include "com/guid.h"
#include "com/msgfilter.h"
#include "com/rot.h"
#include "com/safearray.h"
#include "com/typeinfo.h"
#include "com/variant.h"
