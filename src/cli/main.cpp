#include <span>

#include "cli/Rci2prc.h"
#include "platform/ProcessorCount.h"
#include "platform/StandardDescriptors.h"
#include "platform/ThreadPool.h"
#include "platform/Translation.h"

int main(int argc, char** argv) {
  m2l::EnsureStandardDescriptors();
  m2l::InitTranslation();
  // The program's one pool; its threads start with the first work, after
  // the run has blocked the stop signals.
  m2l::ThreadPool pool(m2l::UsableProcessors());
  return m2l::RunRci2prc(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)),
                         &pool);
}
