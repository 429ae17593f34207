// Input throughput of the PalmDoc record compressor (CompressRecord) against
// the plain backward scan it must equal (ReferenceCompress), on 4096-byte
// records. Built-in inputs: random bytes and one repeated byte; every further
// argument is a file to measure, given as NAME=PATH or PATH (named after the
// file). bench/compressor runs it on Japanese and English prose.
//
// --cpu-passes=N (ours, not Google Benchmark's) then also times N passes of
// the production coder over each sample by the thread's processor time and
// gives the best and the median pass. Google Benchmark's figures are medians
// (of repetitions) of the same kind of time; on a shared machine the other
// processes still slow the coder through the caches and the clock, and the
// best pass is the one they disturbed least.

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "palmdoc/PalmDocCompressor.h"
#include "palmdoc/PalmDocFormat.h"
#include "platform/FileRead.h"
#include "platform/Paths.h"
#include "tests/palmdoc/ReferenceCompressor.h"

namespace {

using m2l::palmdoc::kTextRecordSize;

// Both coders see the same records, spread evenly over the input: the
// reference scan takes milliseconds per record, too long for a whole corpus
// of megabytes at every repetition.
constexpr std::size_t kSampleRecords = 128;
// Records compared coder against coder before measuring.
constexpr std::size_t kCheckedRecords = 8;
constexpr std::size_t kBuiltInSize = kSampleRecords * kTextRecordSize;

struct Corpus {
  std::string name;
  std::vector<std::string> records;
  std::size_t bytes = 0;
};

Corpus Sample(std::string name, const std::string& data) {
  Corpus corpus{std::move(name), {}, 0};
  const std::size_t total = data.size() / kTextRecordSize;
  const std::size_t count = std::min(total, kSampleRecords);
  for (std::size_t k = 0; k < count; ++k) {
    corpus.records.push_back(data.substr(k * total / count * kTextRecordSize, kTextRecordSize));
    corpus.bytes += kTextRecordSize;
  }
  return corpus;
}

std::string RandomBytes(std::size_t size) {
  std::mt19937 random(1);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

template <std::string (*Compress)(std::string_view)>
void Run(benchmark::State& state, const Corpus* corpus) {
  std::size_t coded = 0;
  for (auto _ : state) {
    coded = 0;
    for (const std::string& record : corpus->records) {
      const std::string out = Compress(record);
      coded += out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus->bytes));
  state.counters["ratio"] = static_cast<double>(coded) / static_cast<double>(corpus->bytes);
  state.counters["records"] = static_cast<double>(corpus->records.size());
}

// The console report, then the speed-up of the production coder over the
// reference scan for each input (medians when repetitions were asked for).
class SpeedupReporter : public benchmark::ConsoleReporter {
 public:
  SpeedupReporter()
      : ConsoleReporter(
            static_cast<OutputOptions>(OO_Tabular | (::isatty(1) ? OO_Color : OO_None))) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      const auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end()) continue;
      const std::string name = run.run_name.function_name;
      const auto slash = name.find('/');
      rates_[name.substr(slash + 1)][name.substr(0, slash)] = rate->second.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-12s %16s %16s %10s\n", "input", "production MB/s", "reference MB/s",
                "speed-up");
    for (const auto& [input, coders] : rates_) {
      const auto production = coders.find("production");
      const auto reference = coders.find("reference");
      if (production == coders.end() || reference == coders.end()) continue;
      std::printf("%-12s %16.2f %16.3f %9.1fx\n", input.c_str(), production->second / 1e6,
                  reference->second / 1e6, production->second / reference->second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> rates_;
};

bool SameOutput(const Corpus& corpus) {
  for (std::size_t k = 0; k < corpus.records.size() && k < kCheckedRecords; ++k) {
    if (m2l::CompressRecord(corpus.records[k]) != m2l::ReferenceCompress(corpus.records[k])) {
      std::fprintf(stderr, "%s: record %zu: the coders differ\n", corpus.name.c_str(), k);
      return false;
    }
  }
  return true;
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The best and the median pass of the production coder, in MB/s of input.
void ReportCpuPasses(const std::vector<Corpus>& corpora, int passes) {
  std::printf("\n%-12s %22s %22s   (production, thread CPU time, %d passes)\n", "input",
              "best pass MB/s", "median pass MB/s", passes);
  for (const Corpus& corpus : corpora) {
    std::vector<double> rates;
    for (int pass = 0; pass < passes; ++pass) {
      const double start = ThreadSeconds();
      for (const std::string& record : corpus.records) {
        const std::string out = m2l::CompressRecord(record);
        benchmark::DoNotOptimize(out.data());
      }
      rates.push_back(static_cast<double>(corpus.bytes) / (ThreadSeconds() - start) / 1e6);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("%-12s %22.2f %22.2f\n", corpus.name.c_str(), rates.back(),
                rates[rates.size() / 2]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  int cpu_passes = 0;
  {
    constexpr std::string_view kFlag = "--cpu-passes=";
    int kept = 1;
    for (int k = 1; k < argc; ++k) {
      if (std::string_view(argv[k]).starts_with(kFlag)) {
        cpu_passes = std::max(1, std::atoi(argv[k] + kFlag.size()));
      } else {
        argv[kept++] = argv[k];
      }
    }
    argc = kept;
  }

  std::vector<Corpus> corpora;
  corpora.push_back(Sample("random", RandomBytes(kBuiltInSize)));
  corpora.push_back(Sample("repeated", std::string(kBuiltInSize, 'a')));
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    const auto equals = arg.find('=');
    const std::string path = equals == std::string::npos ? arg : arg.substr(equals + 1);
    std::string name =
        equals == std::string::npos ? std::string(m2l::FileNameOf(path)) : arg.substr(0, equals);
    m2l::FileRead read = m2l::ReadFileToMemory(path);
    if (read.status != m2l::FileReadStatus::kRead) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 2;
    }
    const std::string data = std::move(read.bytes);
    if (data.size() < kTextRecordSize) {
      std::fprintf(stderr, "%s: fewer than %zu bytes\n", path.c_str(), kTextRecordSize);
      return 2;
    }
    corpora.push_back(Sample(std::move(name), data));
  }

  for (const Corpus& corpus : corpora) {
    if (!SameOutput(corpus)) return 1;
  }
  for (const Corpus& corpus : corpora) {
    benchmark::RegisterBenchmark(("production/" + corpus.name).c_str(), Run<m2l::CompressRecord>,
                                 &corpus)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("reference/" + corpus.name).c_str(), Run<m2l::ReferenceCompress>,
                                 &corpus)
        ->Unit(benchmark::kMillisecond);
  }
  SpeedupReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (cpu_passes > 0) ReportCpuPasses(corpora, cpu_passes);
  benchmark::Shutdown();
  return 0;
}
