/*
 * Checks by table which entry names isContainedEntryName accepts, with either slash as separator.
 */
#include "integration/updater/zip_extract.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

TEST(ZipEntryNameTest, OnlyPathsThatStayInsideTheFolder) {
  struct Case {
    std::string_view name;
    bool contained;
  };
  // A ".." component refuses the name even in "a/b/../c", which would resolve inside the folder,
  // while "..a/b.." passes because its dots belong to longer names.
  const Case cases[] = {
      {"setup.exe", true},
      {"bin/setup.exe", true},
      {"a/b/../c", false},
      {"../setup.exe", false},
      {"..", false},
      {"bin/..", false},
      {"..\\setup.exe", false},
      {"bin\\..\\..\\x", false},
      {"/etc/passwd", false},
      {"\\windows\\x.exe", false},
      {"C:/Windows/x.exe", false},
      {"C:x.exe", false},
      {"setup.exe:stream", false},
      {"", false},
      {"..a/b..", true},
      {"dir/", true},
      {std::string_view("a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isContainedEntryName(c.name), c.contained) << c.name;
}

}  // namespace
}  // namespace updater
