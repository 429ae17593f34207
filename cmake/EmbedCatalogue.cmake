# cmake -DIN=FILE.mo -DOUT=FILE.cpp -P EmbedCatalogue.cmake: writes the
# catalogue's bytes as the source of EmbeddedCatalogue() (platform/Catalogue.h).
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x..',){16})" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUT} "// Written by cmake/EmbedCatalogue.cmake from ${IN}. Do not edit.
#include \"platform/Catalogue.h\"

namespace m2l {
namespace {

const char kBytes[] = {
  ${bytes}
};

}  // namespace

std::string_view EmbeddedCatalogue() { return {kBytes, sizeof kBytes}; }

}  // namespace m2l
")
