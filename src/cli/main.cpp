#include <span>

#include "cli/Rci2prc.h"
#include "platform/StandardDescriptors.h"

int main(int argc, char** argv) {
  m2l::EnsureStandardDescriptors();
  return m2l::RunRci2prc(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
}
