// prcinfo FILE.prc...: the database name and the reader's index lines of each
// PalmDoc file, as UTF-8. A tool for looking at outputs (./run uses it); not
// installed.

#include <iostream>
#include <string>
#include <string_view>

#include "compose/IndexListClass.h"
#include "palmdoc/PalmDocReader.h"
#include "platform/Errors.h"
#include "platform/FileRead.h"
#include "platform/TextEncoding.h"

namespace {

std::string ReadWholeFile(const std::string& path) {
  m2l::FileRead read = m2l::ReadFileToMemory(path);
  if (read.status != m2l::FileReadStatus::kRead) throw m2l::EFOpenError(path);
  return std::move(read.bytes);
}

// The index block: the signature line with its count N, then N lines.
std::string IndexLines(std::string_view text) {
  std::string lines;
  std::size_t count = 0;
  std::size_t wanted = 0;
  while (!text.empty() && count <= wanted) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (count == 0) {
      if (!line.starts_with(m2l::kLektoIndexSignature)) return "  (no index block)\n";
      wanted = static_cast<std::size_t>(
          std::stoul(std::string(line.substr(m2l::kLektoIndexSignature.size()))));
    }
    lines += "  " + m2l::SjisToUtf8(line) + "\n";
    ++count;
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::string path = argv[i];
    try {
      std::string bytes = ReadWholeFile(path);
      std::string name = m2l::SjisToUtf8(m2l::ReadPalmDocName(bytes));
      std::string index = IndexLines(m2l::ReadPalmDocText(bytes));
      std::cout << path << ": " << name << "\n" << index;
    } catch (const std::exception& error) {
      std::cout.flush();
      std::cerr << "prcinfo: " << path << ": " << error.what() << "\n";
      status = 1;
    }
  }
  return status;
}
