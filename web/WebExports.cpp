// The functions the page's worker calls (web/worker.js): a run of
// conversions over files handed in as bytes, one at a time, through
// MemoryRun. Every result stays in the run until the next call.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <variant>

#include "convert/MemoryRun.h"
#include "convert/OutputFormat.h"

namespace {

struct Run {
  const m2l::OutputFormat* format;
  bool use_compression;
  std::unique_ptr<m2l::MemoryBook> book;
  m2l::MemoryResult result;
};

// 0: result is an output; 1: a skipped file; 2: the file went into the book.
int Keep(Run& run, m2l::MemoryResult result) {
  run.result = std::move(result);
  return std::holds_alternative<m2l::NamedBytes>(run.result) ? 0 : 1;
}

}  // namespace

extern "C" {

// format: "prc" or "epub"; book: one book of every file. Null for a format
// that is unknown or has no memory form.
EMSCRIPTEN_KEEPALIVE Run* m2l_run_new(const char* format, int use_compression, int book) {
  const m2l::OutputFormat* found = m2l::FindOutputFormat(format);
  if (found == nullptr || found->memory == nullptr) return nullptr;
  auto* run = new Run{found, use_compression != 0, nullptr, {}};
  if (book) run->book = std::make_unique<m2l::MemoryBook>(*found, use_compression != 0);
  return run;
}

EMSCRIPTEN_KEEPALIVE void m2l_run_free(Run* run) { delete run; }

// One file: its name (UTF-8) and bytes. now: seconds since 1970, for a
// single file's output.
EMSCRIPTEN_KEEPALIVE int m2l_run_add(Run* run, const char* name, const std::uint8_t* bytes,
                                     std::size_t size, double now) {
  m2l::NamedBytes input{name, std::string(reinterpret_cast<const char*>(bytes), size)};
  if (run->book) {
    std::optional<m2l::SkippedFile> skipped = run->book->Add(input);
    if (!skipped) return 2;
    return Keep(*run, std::move(*skipped));
  }
  return Keep(*run, m2l::ConvertBytes(input, *run->format, run->use_compression,
                                      static_cast<std::time_t>(now)));
}

// The book of the files added; returns as m2l_run_add.
EMSCRIPTEN_KEEPALIVE int m2l_run_finish(Run* run, double now) {
  return Keep(*run, run->book->Finish(static_cast<std::time_t>(now)));
}

// The last result: an output's name and bytes, or a skipped file's name and
// the line that says why (as its bytes).
EMSCRIPTEN_KEEPALIVE const char* m2l_run_name(Run* run) {
  return std::visit([](const auto& result) { return result.name.c_str(); }, run->result);
}

EMSCRIPTEN_KEEPALIVE const char* m2l_run_bytes(Run* run) {
  if (const auto* output = std::get_if<m2l::NamedBytes>(&run->result)) return output->bytes.data();
  return std::get<m2l::SkippedFile>(run->result).why.c_str();
}

EMSCRIPTEN_KEEPALIVE std::size_t m2l_run_size(Run* run) {
  if (const auto* output = std::get_if<m2l::NamedBytes>(&run->result)) return output->bytes.size();
  return std::get<m2l::SkippedFile>(run->result).why.size();
}

}  // extern "C"
