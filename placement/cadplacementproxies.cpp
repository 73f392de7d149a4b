#include "placement/cadplacementproxies.h"
