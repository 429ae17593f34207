#pragma once

#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/RunReport.h"
#include "platform/Clock.h"
#include "platform/SafeFile.h"
#include "recipe/RciClass.h"

namespace m2l {

class ThreadPool;
struct MemoryForm;

// What a run asks of every file it writes.
struct WriteSettings {
  bool use_compression = true;  // cleared by --no-compress, where a format takes it
};

// One loaded recipe to write.
struct RecipeOutput {
  const TRecipeManagement& recipe;
  const std::string& input_path;   // the file it was loaded from
  const std::string& output_path;  // where it goes
  const WriteSettings& settings;
  const Clock& clock;
  const ProtectedFiles* keep;  // the run's inputs, which no output replaces; may be null
  ThreadPool* pool;            // splits a long document's work; null: on this thread
  // Where output_path was resolved beforehand (beneath -o DIR), for the safe
  // writer to use as it stands; null: the writer resolves output_path.
  const OutputTarget* resolved = nullptr;
};

// The order of a book's recipes: the files' (as gathered), or by genre, in
// the genres' own order (GenreLabels), a genre outside the table last, the
// files' order within a genre (--group genre).
enum class BookOrder { kInput, kGenre };

// One book to make of many recipe files.
struct BookOutput {
  std::vector<std::string> paths;    // recipe files and folders, in order
  std::string path;                  // the book's file, as given
  std::optional<std::string> title;  // UTF-8 as given; the default title otherwise
  BookOrder order = BookOrder::kInput;
  WriteSettings settings;
  unsigned jobs = 1;           // files loaded at once, on the run's pool
  std::FILE* print = nullptr;  // the book's text to this instead of the file
};

// What a run of many files reports to and is stopped by, and the pool its
// work is shared out on (null: all of it on the calling thread).
struct RunContext {
  RunReport& report;
  const Clock& clock;
  const std::atomic<bool>& stop;
  ThreadPool* pool;
};

// A format's book form.
struct BookForm {
  // The whole book run: gathers the files, loads them, and writes the book
  // through the safe writer (or prints its text). Nothing is written when no
  // recipe is left (a line says so), when the book's path is one of its
  // inputs, when it cannot be built or written (a failure line), or once
  // stop is set. Returns true when the book was written or printed.
  bool (*run)(const BookOutput& book, const RunContext& context);
  // The title becomes a Shift-JIS name, so it must have a Shift-JIS form.
  bool title_in_sjis;
  // Accepts --title: the book shows a title.
  bool takes_title = true;
};

// What a book's extension says of its format when --format is not given.
enum class BookExtension {
  kSaysNothing,  // the default format is taken
  kNamesFormat,  // the extension is this format's alone (".paprikarecipes")
  kNeedsFormat,  // the extension is this format's but also others' (".zip"): --format must say
};

// One output format: everything the options, the batch and the book decide
// by the format. Adding a format is one entry in OutputFormats().
struct OutputFormat {
  std::string_view name;       // as --format names it
  std::string_view extension;  // put by the output-name rule in place of the input's
  const char* usage;           // its line in the usage text, marked with TrNoop
  bool takes_no_compress;      // accepts --no-compress
  // Writes one recipe through the safe writer. Raises on failure; an old
  // file is then left as it was.
  void (*write_recipe)(const RecipeOutput& output);
  // The recipe's text as --print shows it (UTF-8, LF line ends); null when
  // the format has no --print.
  std::string (*print_recipe)(const TRecipeManagement& recipe, const WriteSettings& settings,
                              const Clock& clock, ThreadPool* pool);
  // Null when the format has no book form.
  const BookForm* book;
  BookExtension book_extension = BookExtension::kSaysNothing;
  // A second extension of this format's books (".pdb" for PalmDoc), read as
  // book_extension says of the first.
  std::string_view book_alias_extension = {};
  // The format written in memory (MemoryRun.h, the web page's); null when it
  // has no such form.
  const MemoryForm* memory = nullptr;
  // Whether one recipe's output reads the recipe's LoadedUuid, so that the
  // batch's load must work it out.
  LoadedUuidUse loaded_uuid = LoadedUuidUse::kNeeded;
};

// Every output format, the default first.
std::span<const OutputFormat> OutputFormats();

// The default format, PalmDoc.
const OutputFormat& DefaultOutputFormat();

// The format that --format names, or null.
const OutputFormat* FindOutputFormat(std::string_view name);

// The format whose extension (or book_alias_extension) the book's file has,
// letter case ignored, or null when no format's is.
const OutputFormat* FindBookExtensionFormat(std::string_view book_path);

}  // namespace m2l
