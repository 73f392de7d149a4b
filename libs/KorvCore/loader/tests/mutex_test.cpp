/*
 * Exercises the loader's two locks: a re-entrant mutex that works from zero-filled memory and sets
 * itself up at the first lock, and a spin lock shared by readers and exclusive for a writer. The
 * mutex is tested alone and with threads competing for that first lock; the reader-writer test
 * steps its threads through numbered stages.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

TEST(MzComMutex, ThreadsRacingForTheFirstLockShareOneInitialisation) {
  alignas(mzComMutexC) static unsigned char storage[sizeof(mzComMutexC)];  // zero-filled, never locked
  auto* mutex = reinterpret_cast<mzComMutexC*>(storage);
  // A plain int on purpose: only the mutex orders the increments, so two threads inside at once
  // could lose some and end below 8000.
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        mzComMutexLockC guard(*mutex);
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
  mutex->~mzComMutexC();
}

TEST(MzRWSpinLock, ReadersShareAWriterWaitsForAllOfThemAndExcludesNewReaders) {
  mzRWSpinLockC lock;
  // Stage 1 means the second reader is in, 2 lets it leave, and 3 lets the writer leave.
  std::atomic<int> stage{0};
  std::atomic<bool> writerIn{false}, lateReaderIn{false};
  lock.lockRead();
  std::thread secondReader([&] {
    lock.lockRead();  // passes while the first reader holds the lock
    stage = 1;
    while (stage < 2) std::this_thread::yield();
    lock.unlockRead();
  });
  while (stage < 1) std::this_thread::yield();
  std::thread writer([&] {
    lock.lockWrite();
    writerIn = true;
    while (stage < 3) std::this_thread::yield();
    lock.unlockWrite();
  });
  // Gives a faulty lock time to admit the writer. A correct one passes however the threads are
  // scheduled.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(writerIn);  // two readers still hold it
  lock.unlockRead();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(writerIn);  // one reader still holds it
  stage = 2;
  secondReader.join();
  while (!writerIn) std::this_thread::yield();
  std::thread lateReader([&] {
    lock.lockRead();
    lateReaderIn = true;
    lock.unlockRead();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(lateReaderIn);  // the writer holds it alone
  stage = 3;
  writer.join();
  lateReader.join();
  EXPECT_TRUE(lateReaderIn);
}
