// The event header and the id constants compile on their own.
#include "inventor/events.h"
#include "inventor/dispids.h"

#include <gtest/gtest.h>

TEST(ClientHeaders, EventsAndIdsAlone) { EXPECT_EQ(hostid::ApplicationAddInServer_Activate, 0x03001201); }
