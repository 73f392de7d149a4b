// The process's error modes: each setter hands back the value it replaced, so a caller can put
// the process back as it found it.
#include <gtest/gtest.h>

#include "win/errormode.h"

namespace {

void pureCallHandler() {}

TEST(ErrorModes, EachSetterReturnsTheValueItReplaces) {
  const UINT before = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  EXPECT_EQ(GetErrorMode(), 0x8003u);
  EXPECT_EQ(SetErrorMode(before), 0x8003u);
  EXPECT_EQ(GetErrorMode(), before);

  const int runtime = _set_error_mode(_OUT_TO_STDERR);
  EXPECT_EQ(_set_error_mode(_REPORT_ERRMODE), _OUT_TO_STDERR);
  EXPECT_EQ(_set_error_mode(7), -1) << "an unknown mode is refused";
  EXPECT_EQ(_set_error_mode(runtime), _OUT_TO_STDERR);

  const _purecall_handler handler = _set_purecall_handler(&pureCallHandler);
  EXPECT_EQ(_get_purecall_handler(), &pureCallHandler);
  EXPECT_EQ(_set_purecall_handler(handler), &pureCallHandler);
}

}  // namespace
