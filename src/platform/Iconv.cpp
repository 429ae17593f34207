/*
 * Wraps an iconv descriptor that one object owns and closes. Convert may be called repeatedly,
 * since the shift state carries over between calls; Finish then writes the closing shift sequence,
 * and Reset drops the state instead.
 */
#include "platform/Iconv.h"

#include <cerrno>

#include "platform/Errors.h"
#include "platform/Translation.h"

namespace m2l {
namespace {

const iconv_t kNotOpen = reinterpret_cast<iconv_t>(-1);

}  // namespace

Iconv::Iconv(const char* to, const char* from) : cd_(::iconv_open(to, from)) {
  if (cd_ == kNotOpen) throw Exception(Format(Tr("cannot convert %s to %s"), {from, to}));
}

std::optional<Iconv> Iconv::TryOpen(const char* to, const char* from) {
  const iconv_t cd = ::iconv_open(to, from);
  if (cd == kNotOpen) return std::nullopt;
  return Iconv(cd);
}

Iconv::~Iconv() {
  if (cd_ != kNotOpen) ::iconv_close(cd_);
}

// The source is left at kNotOpen, so its destructor does not close the descriptor a second time.
Iconv::Iconv(Iconv&& other) noexcept : cd_(other.cd_) { other.cd_ = kNotOpen; }

bool Iconv::Convert(std::string_view& in, std::string& out) {
  char buffer[4096];
  while (!in.empty()) {
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    const std::size_t rc = ::iconv(cd_, &src, &src_left, &dst, &dst_left);
    // Saved at once, because the append below may allocate and change errno.
    const int error = errno;
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    in.remove_prefix(in.size() - src_left);
    // E2BIG only means that the buffer filled up: its bytes are already in out, and the loop goes
    // on with the rest of in.
    if (rc == static_cast<std::size_t>(-1) && error != E2BIG) return false;
  }
  return true;
}

void Iconv::Reset() { ::iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

void Iconv::Finish(std::string& out) {
  char buffer[256];
  char* dst = buffer;
  std::size_t dst_left = sizeof buffer;
  ::iconv(cd_, nullptr, nullptr, &dst, &dst_left);
  out.append(buffer, static_cast<std::size_t>(dst - buffer));
}

}  // namespace m2l
