/*
 * Hands out rising handles for shared objects under one mutex; a caller that got an object keeps
 * it alive after its handle is closed.
 */
#include "windowshell/resources.h"

namespace windowshell {

std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  // Numbers are not returned on close: after 1 and 2, closing 1 still makes the next 3.
  const std::uint32_t rid = next_++;
  table_.emplace(rid, std::move(resource));
  return rid;
}

bool ResourceTable::close(std::uint32_t rid) {
  std::shared_ptr<Resource> released;  // destroyed outside the lock
  std::lock_guard lock(mutex_);
  auto it = table_.find(rid);
  if (it == table_.end()) return false;
  released = std::move(it->second);
  table_.erase(it);
  return true;
}

void ResourceTable::clear() {
  // Declared before the lock, so the resources' destructors run after the mutex is released and
  // may use the table themselves.
  std::map<std::uint32_t, std::shared_ptr<Resource>> released;
  std::lock_guard lock(mutex_);
  released.swap(table_);
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return table_.size();
}

std::shared_ptr<Resource> ResourceTable::find(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = table_.find(rid);
  return it == table_.end() ? nullptr : it->second;
}

}  // namespace windowshell
