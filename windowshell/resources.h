// Native objects a web view holds under numeric handles ("rid") until the page closes them or
// the web view goes away. Used from worker threads, hence the lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace windowshell {

class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  std::uint32_t add(std::shared_ptr<Resource> resource);
  // The resource under `rid` if it exists and is a T.
  template <typename T>
  std::shared_ptr<T> get(std::uint32_t rid) const {
    return std::dynamic_pointer_cast<T>(find(rid));
  }
  // False when nothing was held under `rid`.
  bool close(std::uint32_t rid);
  void clear();
  std::size_t size() const;

 private:
  std::shared_ptr<Resource> find(std::uint32_t rid) const;

  mutable std::mutex mutex_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, std::shared_ptr<Resource>> table_;
};

}  // namespace windowshell
