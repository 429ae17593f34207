/*
 * Simulates running out of threads by counting start requests.
 */
#include "support/ThreadStarters.h"

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace m2l::test {

ThreadStarter StartingOnly(std::size_t allowed) {
  auto started = std::make_shared<std::atomic<std::size_t>>(0);
  return [allowed, started](std::function<void()> body) {
    // fetch_add returns the earlier count: with 2 allowed, requests seeing 0 and 1 start and the
    // next throws. Finished threads free no place.
    if (started->fetch_add(1) >= allowed)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
  };
}

}  // namespace m2l::test
