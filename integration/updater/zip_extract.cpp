/*
 * Unpacks a ZIP archive held in memory, through libzip. Both public functions open the archive and
 * have all entry names checked before reading any content, so one bad name rejects the whole
 * archive. extractZip then writes the entries in archive order, while extractedBytes walks them
 * backwards to find the one whose content ended up in a given file.
 */
#include "integration/updater/zip_extract.h"

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <zip.h>

namespace updater {
namespace {

// zip_discard closes without writing anything back, which suits an archive that is only read.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

[[noreturn]] void fail(const std::string& what, zip_error_t* error) {
  throw std::runtime_error(what + ": " + zip_error_strerror(error));
}

Archive open(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves ownership of the buffer with the caller. libzip does not copy it, so the bytes
  // must outlive the returned Archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) fail("the update archive could not be read", &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    // Only a successful open takes over the source; after a failure it still has to be freed here.
    zip_source_free(source);
    fail("the update archive could not be read", &error);
  }
  return Archive(archive);
}

// A name's position in the result is its entry's index in the archive, and both callers read
// entries by that index. Skipping a name here would shift all later ones.
std::vector<std::string> entryNames(zip_t* archive) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::vector<std::string> names;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!name) fail("the update archive could not be read", zip_get_error(archive));
    if (!isContainedEntryName(name)) {
      throw std::runtime_error(
          std::string("the update archive holds an entry outside its folder: ") + name);
    }
    names.emplace_back(name);
  }
  return names;
}

// Feeds the entry to the sink in chunks of up to 64 KiB, each view being valid only during that
// call. zip_fread gives 0 at the end and a negative number on error, so both stop the loop and the
// sign is checked afterwards. By then the sink may already have received part of the data.
template <typename Sink>
void readEntry(zip_t* archive, zip_uint64_t index, Sink&& sink) {
  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
  if (!entry) fail("the update archive could not be read", zip_get_error(archive));
  char buffer[64 * 1024];
  zip_int64_t got = 0;
  while ((got = zip_fread(entry.get(), buffer, sizeof buffer)) > 0) {
    sink(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  if (got < 0) fail("the update archive could not be read", zip_file_get_error(entry.get()));
}

void writeEntry(zip_t* archive, zip_uint64_t index, const std::filesystem::path& target) {
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("could not create " + target.string());
  readEntry(archive, index, [&out](std::string_view chunk) {
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  });
  // A failed write leaves its mark on the stream, so this one test after flushing covers every
  // chunk.
  if (!out.flush()) throw std::runtime_error("could not write " + target.string());
}

// Going through char8_t makes the path read the name as UTF-8 instead of the system's narrow
// encoding.
std::filesystem::path targetOf(const std::filesystem::path& folder, const std::string& name) {
  return folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
}

}  // namespace

bool isContainedEntryName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.find(':') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return false;
  }
  // Windows reads a backslash as a separator too, so a component ends at either.
  std::size_t start = 0;
  // The "<=" also visits the empty component after a final separator. "a/../b" is refused at its
  // second component, whereas "..a" passes because only an exact ".." counts.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

void extractZip(std::string_view bytes, const std::filesystem::path& folder) {
  const Archive archive = open(bytes);
  const std::vector<std::string> names = entryNames(archive.get());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::filesystem::path target = targetOf(folder, names[i]);
    if (names[i].ends_with('/')) {
      std::filesystem::create_directories(target);
    } else {
      writeEntry(archive.get(), i, target);
    }
  }
}

std::string extractedBytes(std::string_view bytes, const std::filesystem::path& folder,
                           const std::filesystem::path& file) {
  const Archive archive = open(bytes);
  const std::vector<std::string> names = entryNames(archive.get());
  const std::filesystem::path wanted = file.lexically_normal();
  // Several entries can lead to one path, such as "a.txt" and "./a.txt". Extraction truncates the
  // file each time, so the last one wins and the search starts from the end.
  for (std::size_t i = names.size(); i-- > 0;) {
    if (names[i].ends_with('/') || targetOf(folder, names[i]).lexically_normal() != wanted)
      continue;
    std::string contents;
    readEntry(archive.get(), i, [&contents](std::string_view chunk) { contents += chunk; });
    return contents;
  }
  throw std::runtime_error("the update archive has no entry for " + file.string());
}

}  // namespace updater
