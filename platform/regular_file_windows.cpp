/*
 * Opens the path once and works on that handle alone: kindOf() sorts what was opened, and only a
 * regular file goes on to readUpTo(). fileKind() takes the same way but asks for the attributes
 * alone and reads no contents. When the open fails, failure() sorts the error code instead.
 */
#include <windows.h>

#include <algorithm>
#include <memory>

#include "platform/regular_file.h"
#include "platform/wide.h"

namespace platform {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

FileStatus failure(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    return {FileKind::Missing, static_cast<int>(error)};
  }
  // A sharing violation means another program holds the file open without sharing it, which is
  // reported like a missing permission.
  if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
    return {FileKind::Denied, static_cast<int>(error)};
  }
  return {FileKind::Failed, static_cast<int>(error)};
}

// Folders open only with backup semantics; a link opens as itself only with OPEN_REPARSE_POINT.
// Null when it cannot be opened, GetLastError() saying why.
Handle openHandle(const std::string& path, DWORD access, Links links) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (links == Links::Refuse) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const HANDLE handle = CreateFileW(toWide(path).c_str(), access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, flags, nullptr);
  // CreateFileW fails with INVALID_HANDLE_VALUE, which is not null; turned into null, it makes the
  // Handle test false and is not closed.
  return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Pipes and character devices (NUL, CON, COM1) are not disk files. Other reparse points, such
// as files kept in the cloud, are the user's regular files.
FileStatus kindOf(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return {FileKind::Special};
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) {
    return {FileKind::Failed, static_cast<int>(GetLastError())};
  }
  // Comes before the folder test because a junction or a link to a folder has the directory
  // attribute too and would pass for a folder.
  if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      (info.ReparseTag == IO_REPARSE_TAG_SYMLINK ||
       info.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT)) {
    return {FileKind::Link};
  }
  if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {FileKind::Folder};
  return {FileKind::Regular};
}

FileRead readUpTo(HANDLE handle, std::size_t limit) {
  constexpr std::size_t kChunk = 64 * 1024;
  FileRead read{FileKind::Regular};
  while (read.bytes.size() < limit) {
    const std::size_t done = read.bytes.size();
    // Pieces of at most 64 KiB keep the size within ReadFile's DWORD, whatever the limit.
    read.bytes.resize(done + std::min(kChunk, limit - done));
    DWORD got = 0;
    if (!ReadFile(handle, read.bytes.data() + done, static_cast<DWORD>(read.bytes.size() - done),
                  &got, nullptr)) {
      return {FileKind::Failed, {}, static_cast<int>(GetLastError())};
    }
    // The end of the file is a success with 0 bytes: this takes the whole new piece off again, and
    // the loop ends.
    read.bytes.resize(done + got);
    if (got == 0) break;
  }
  return read;
}

}  // namespace

FileRead readRegularFile(const std::string& path, std::size_t limit, Links links) {
  const Handle handle = openHandle(path, GENERIC_READ, links);
  if (!handle) {
    const FileStatus status = failure(GetLastError());
    return {status.kind, {}, status.error};
  }
  if (const FileStatus status = kindOf(handle.get()); status.kind != FileKind::Regular) {
    return {status.kind, {}, status.error};
  }
  return readUpTo(handle.get(), limit);
}

FileStatus fileKind(const std::string& path, Links links) {
  const Handle handle = openHandle(path, FILE_READ_ATTRIBUTES, links);
  if (!handle) return failure(GetLastError());
  return kindOf(handle.get());
}

}  // namespace platform
