#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/ByteBuffer.h"
#include "recipe/Picture.h"

namespace m2l {

// The bytes of a recipe file after its signature, wherever they are (the
// file, or what a stream held).
class AfterSignature {
 public:
  virtual ~AfterSignature() = default;
  // How many bytes there are.
  virtual std::uint64_t Size() const = 0;
  // Reads count bytes at offset (from the first byte after the signature)
  // into buffer and returns how many it read, fewer only at the end. Raises
  // EDamagedRecipe when a read fails.
  virtual std::size_t ReadAt(std::uint8_t* buffer, std::size_t count, std::uint64_t offset) = 0;
};

// Block 2 of a recipe file read as its parse reaches it and decoded as it
// arrives (RciDecodeAt). What was read stays, in order, in one buffer, the
// bytes the fields after it are parsed from, except a picture's: those go to
// the picture up to the image's end, and what follows the end is never read,
// so a field that declares gigabytes after a small JPEG costs the JPEG.
// Memory: the block's bytes but its pictures', each picture's bytes, and one
// piece of kPicturePiece beyond a picture's end.
class BlockReading {
 public:
  // A picture is read from the file in pieces of this size.
  static constexpr std::size_t kPicturePiece = std::size_t{1} << 20;

  // The block of `size` bytes at `offset` in source, whose frame (its
  // length field) starts at byte `frame_start` of the file. The source must
  // hold the size bytes; should it end early (the file was cut while it was
  // read), a read raises EDamagedRecipe as the frame's check would have.
  BlockReading(AfterSignature& source, std::uint64_t offset, std::size_t size,
               std::size_t frame_start)
      : source_(source), offset_(offset), size_(size), frame_start_(frame_start) {}

  std::size_t Size() const { return size_; }
  // How many bytes of the block before the buffer's end are not in it: the
  // pictures' fields.
  std::size_t Removed() const { return removed_; }
  std::span<const std::uint8_t> Buffer() const {
    return {reinterpret_cast<const std::uint8_t*>(bytes_.Data()), bytes_.Size()};
  }

  // Reads on, if needed, until the buffer holds count bytes from index at
  // (which at most reaches its end); at least kReadAhead are read at a time
  // where the block has them. The buffer may move.
  std::span<const std::uint8_t> Fetch(std::size_t at, std::size_t count);

  // The picture field of `size` bytes that starts at the buffer's index at
  // (its length field right before it), decoded with ReadJpeg: its bytes up
  // to the image's end go into a buffer of its own, the rest of the field is
  // skipped unread, and the buffer's bytes from at are then those after the
  // field. Raises EJpegError from the decoder, and what a read raises.
  Picture TakePicture(std::size_t at, std::size_t size);

  // Reads what is left of the block.
  void FetchRest();

  // Where the pictures were: the buffer's index at which a picture's field
  // was taken out (its length field ends there), and its bytes as kept.
  struct PicturePlace {
    std::size_t at;
    std::string_view kept;
  };
  const std::vector<PicturePlace>& Pictures() const { return pictures_; }

 private:
  friend class PictureInput;
  // Most fields are small: a read of this much serves many of them.
  static constexpr std::size_t kReadAhead = 64 * 1024;

  // Reads and decodes the block's next count bytes (at next_) into `into`,
  // which holds count bytes.
  void ReadNext(std::uint8_t* into, std::size_t count);

  AfterSignature& source_;
  std::uint64_t offset_;
  std::size_t size_;
  std::size_t frame_start_;
  ByteBuffer bytes_;
  std::size_t removed_ = 0;
  // The block's first byte not yet read.
  std::size_t next_ = 0;
  std::vector<PicturePlace> pictures_;
};

}  // namespace m2l
