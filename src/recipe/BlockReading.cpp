#include "recipe/BlockReading.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "recipe/JpegDecoder.h"
#include "recipe/RciClassDLL.h"
#include "recipe/RecipeDamage.h"

namespace m2l {

namespace {

// A picture's buffer starts this large at most (a 12-megapixel photograph
// is about 5 MB), and grows by doubling beyond it; a field that declares
// more than its JPEG holds touches only what was read.
constexpr std::size_t kPictureReserve = std::size_t{16} << 20;

// Capacity at least `size`, by doubling, so that reading on in pieces costs
// no more than a few copies in all.
void MakeRoom(ByteBuffer& buffer, std::size_t size) {
  if (size > buffer.Capacity()) buffer.Reserve(std::max(size, buffer.Capacity() * 2));
}

}  // namespace

// A picture's bytes for ReadJpeg: first those the block had already read,
// then the rest of the field piece by piece, everything given kept in order.
class PictureInput final : public JpegInput {
 public:
  PictureInput(BlockReading& block, std::size_t at, std::size_t here, std::size_t size)
      : block_(block), at_(at), here_(here), size_(size) {
    kept_.Reserve(std::min(size, kPictureReserve));
  }

  std::span<const std::uint8_t> Next() override {
    if (given_ == size_) return {};
    const std::size_t used = kept_.Size();
    std::size_t count = 0;
    if (given_ < here_) {
      count = here_;
      kept_.Append(std::string_view(block_.bytes_.Data() + at_, here_));
    } else {
      count = std::min(BlockReading::kPicturePiece, size_ - given_);
      MakeRoom(kept_, used + count);
      kept_.Resize(used + count);
      block_.ReadNext(reinterpret_cast<std::uint8_t*>(kept_.Data()) + used, count);
    }
    given_ += count;
    return {reinterpret_cast<const std::uint8_t*>(kept_.Data()) + used, count};
  }

  ByteBuffer& Kept() { return kept_; }

 private:
  BlockReading& block_;
  std::size_t at_;
  std::size_t here_;
  std::size_t size_;
  std::size_t given_ = 0;
  ByteBuffer kept_;
};

std::span<const std::uint8_t> BlockReading::Fetch(std::size_t at, std::size_t count) {
  const std::size_t have = bytes_.Size() - at;
  if (have < count) {
    const std::size_t read = std::min(size_ - next_, std::max(count - have, kReadAhead));
    const std::size_t used = bytes_.Size();
    MakeRoom(bytes_, used + read);
    bytes_.Resize(used + read);
    ReadNext(reinterpret_cast<std::uint8_t*>(bytes_.Data()) + used, read);
  }
  return Buffer();
}

void BlockReading::FetchRest() { Fetch(bytes_.Size(), size_ - next_); }

Picture BlockReading::TakePicture(std::size_t at, std::size_t size) {
  const std::size_t here = std::min(size, bytes_.Size() - at);
  const std::size_t start = removed_ + at;
  PictureInput input(*this, at, here, size);
  const JpegImage image = ReadJpeg(input);
  // Without an end the picture keeps every byte of its field.
  if (!image.End) {
    while (!input.Next().empty()) {
    }
  }
  ByteBuffer& kept = input.Kept();
  kept.Resize(image.End.value_or(kept.Size()));
  auto storage = std::make_shared<ByteBuffer>();
  if (kept.Capacity() > kept.Size() + kPicturePiece) {
    storage->Reserve(kept.Size());
    storage->Append(kept.View());
  } else {
    *storage = std::move(kept);
  }
  // The field leaves the buffer, and what followed it moves up.
  char* field = bytes_.Data() + at;
  std::memmove(field, field + here, bytes_.Size() - at - here);
  bytes_.Resize(bytes_.Size() - here);
  removed_ += size;
  next_ = std::max(next_, start + size);

  Picture picture;
  picture.Width = image.Width;
  picture.Height = image.Height;
  picture.Components = image.Components;
  picture.Jpeg = storage->View();
  picture.Storage = std::move(storage);
  pictures_.push_back({at, picture.Jpeg});
  return picture;
}

void BlockReading::ReadNext(std::uint8_t* into, std::size_t count) {
  const std::size_t got = source_.ReadAt(into, count, offset_ + next_);
  if (got < count) {
    throw rci::EDamagedRecipe(LoadFailureKind::kEndsInSpan,
                              {{"in", rci::NameOf({rci::Field::kFile})},
                               {"field", rci::NameOf({rci::Field::kBlock2})},
                               {"byte", std::to_string(frame_start_)},
                               {"length", std::to_string(size_)},
                               {"left", std::to_string(next_ + got)}});
  }
  RciDecodeAt(into, count, next_);
  next_ += count;
}

}  // namespace m2l
