#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vostrel {

// Bytes left as they come: every byte is written before it is read, and zero-filling a
// megabyte costs a small run more than its work.
class Buffer {
 public:
  explicit Buffer(std::size_t size)
      : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(size)), size_(size) {}

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  std::span<std::uint8_t> span() { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_;
};

}  // namespace vostrel
