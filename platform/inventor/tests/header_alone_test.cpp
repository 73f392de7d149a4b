// The client headers compile on their own (each first in its unit).
#include "inventor/wrappers.h"

#include <gtest/gtest.h>

TEST(ClientHeaders, WrappersAlone) { EXPECT_EQ(inventor::ApplicationPtr().GetInterfacePtr(), nullptr); }
