#pragma once

#include <string>

namespace m2l::examples {

// Small drawn photographs for the example recipes, as JPEG bytes.
std::string CurryPhoto();
std::string NikujagaPhoto();
std::string WarabimochiPhoto();  // progressive
std::string AuthorPortrait();    // grayscale

}  // namespace m2l::examples
