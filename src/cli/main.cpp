/*
 * Sets up the standard descriptors and translation before RunRci2prc, whose result becomes the
 * exit status.
 */
#include <span>

#include "cli/Rci2prc.h"
#include "platform/StandardDescriptors.h"
#include "platform/Translation.h"

int main(int argc, char** argv) {
  m2l::EnsureStandardDescriptors();
  m2l::InitTranslation();
  return m2l::RunRci2prc(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
}
