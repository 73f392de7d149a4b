#pragma once
// Every implementation class a member table row binds (host<Class>C), for core/classes.cpp.
// A family that builds members adds its header here.
#include "platform/inventor/core/collection.h"
#include "platform/inventor/model/addins.h"
#include "platform/inventor/model/application.h"
#include "platform/inventor/model/brep.h"
#include "platform/inventor/model/document.h"
#include "platform/inventor/model/events.h"
#include "platform/inventor/model/part.h"
#include "platform/inventor/model/pattern.h"
#include "platform/inventor/model/sketch.h"
#include "platform/inventor/model/transactions.h"
#include "platform/inventor/model/transient.h"
