#pragma once

#include <string>
#include <string_view>

#include "platform/Errors.h"

namespace m2l {

// A PalmDoc database or record that cannot be decoded; the message says what
// is wrong and where.
class EPalmDocFormat : public Exception {
 public:
  using Exception::Exception;
};

// Decodes one compressed text record. Raises EPalmDocFormat for a code cut
// off by the record's end or a back-reference reaching before the start of
// the output.
std::string DecompressRecord(std::string_view record);

// The text of a PalmDoc database (type "TEXt", creator "REAd"): the text
// records in order, decoded when record 0 says version 2, taken as they stand
// for version 1. Raises EPalmDocFormat when the header, the record list or
// record 0 is cut short or inconsistent, for another type, creator or
// version, for a record that does not decode, and when the text's length
// differs from the one record 0 gives.
std::string ReadPalmDocText(std::string_view database_bytes);

// The database name: the bytes of the name field up to its first zero byte.
// Raises EPalmDocFormat when the data is shorter than the header.
std::string ReadPalmDocName(std::string_view database_bytes);

}  // namespace m2l
