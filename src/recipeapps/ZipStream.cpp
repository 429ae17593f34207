/*
 * Passes the entries in order to a LibzipArchive on fd, all under one DOS time, then closes it.
 */
#include "recipeapps/ZipStream.h"

#include "epub/LibzipArchive.h"
#include "epub/ZipDosTime.h"

namespace m2l {

void WriteZipArchive(int fd, std::span<const RecipeAppEntry> entries, std::time_t time) {
  LibzipArchive archive("ZIP", ToDosTime(time), fd);
  for (const RecipeAppEntry& entry : entries) archive.Add(entry.name, entry.bytes, entry.compress);
  archive.Close();
}

}  // namespace m2l
