// The data folder's lock: one holder at a time, released when the holder goes, the holder's note
// readable by the others. Runs natively and, for the Windows lock, under Wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/instance_lock.h"

namespace app {
namespace {

using Outcome = InstanceLock::Outcome;

class InstanceLockTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("quilmara-lock-test-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

TEST_F(InstanceLockTest, OneHolderAtATimeAndTheNextOneOnceItIsGone) {
  const auto file = folder_ / "data" / "instance.lock";  // the data folder does not exist yet
  auto first = std::make_unique<InstanceLock>(file);
  ASSERT_EQ(first->tryTake(), Outcome::Taken) << first->error();
  EXPECT_TRUE(std::filesystem::exists(file));

  InstanceLock second(file);
  EXPECT_EQ(second.tryTake(), Outcome::HeldElsewhere);
  EXPECT_EQ(second.tryTake(), Outcome::HeldElsewhere) << "a failed try must not take it later";

  first.reset();
  EXPECT_EQ(second.tryTake(), Outcome::Taken) << second.error();
  InstanceLock third(file);
  EXPECT_EQ(third.tryTake(), Outcome::HeldElsewhere);
}

TEST_F(InstanceLockTest, OthersReadTheHoldersLatestNoteWhileItHoldsTheLock) {
  const auto file = folder_ / "instance.lock";
  InstanceLock holder(file);
  InstanceLock other(file);
  EXPECT_EQ(other.note(), "") << "no note before anyone held it";
  ASSERT_EQ(holder.tryTake(), Outcome::Taken);
  EXPECT_EQ(other.note(), "");

  for (const std::string note : {"/run/user/1000/quilmara-0123456789abcdef", "short",
                                 "C:\\Users\\Zoé\\pipe-name-with-ünïcode"}) {
    ASSERT_TRUE(holder.leaveNote(note)) << holder.error();
    EXPECT_EQ(other.note(), note) << "a longer earlier note must not show through";
  }
  EXPECT_EQ(other.tryTake(), Outcome::HeldElsewhere) << "writing the note kept the lock";
}

TEST_F(InstanceLockTest, AFileThatCannotBeMadeIsUnavailableAndSaysWhy) {
  // The data folder's place is taken by a file: neither the folder nor the lock can be made.
  std::ofstream(folder_ / "data") << "not a folder";
  InstanceLock lock(folder_ / "data" / "instance.lock");
  EXPECT_EQ(lock.tryTake(), Outcome::Unavailable);
  EXPECT_FALSE(lock.error().empty());
  EXPECT_EQ(lock.note(), "");
}

}  // namespace
}  // namespace app
