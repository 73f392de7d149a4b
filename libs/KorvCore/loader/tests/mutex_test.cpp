#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "KorvCore/loader/mzprocess.h"

TEST(MzComMutex, ZeroFilledStorageLocksWithoutConstruction) {
  alignas(mzComMutexC) static unsigned char storage[sizeof(mzComMutexC)];  // zero-filled
  auto* mutex = reinterpret_cast<mzComMutexC*>(storage);
  EXPECT_FALSE(mutex->isValid());
  mutex->unlock();  // unlocking a never-locked mutex does nothing
  mutex->lock();
  mutex->lock();  // re-entrant
  EXPECT_TRUE(mutex->isValid());
  mutex->unlock();
  mutex->unlock();
  mutex->~mzComMutexC();
  EXPECT_FALSE(mutex->isValid());
  mutex->~mzComMutexC();  // a second destruction does nothing
}
