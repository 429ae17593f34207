#pragma once

#include <string_view>

namespace m2l::epub {

// The names inside our EPUB 3 container, in the order the archive holds them:
//
//   mimetype                   "application/epub+zip", first and stored
//   META-INF/container.xml     points at the package document
//   EPUB/package.opf           metadata, manifest, spine
//   EPUB/nav.xhtml             the navigation document
//   EPUB/style.css
//   EPUB/r0001.xhtml           one content document per recipe, in book order,
//   EPUB/images/r0001-dish.jpg   each followed by its photographs
//   EPUB/images/r0001-maker.jpg
//   EPUB/r0002.xhtml ...
inline constexpr std::string_view kMimetypeName = "mimetype";
inline constexpr std::string_view kMimetype = "application/epub+zip";
inline constexpr std::string_view kContainerName = "META-INF/container.xml";
inline constexpr std::string_view kContentFolder = "EPUB/";
inline constexpr std::string_view kPackageName = "package.opf";  // under kContentFolder
inline constexpr std::string_view kNavName = "nav.xhtml";
inline constexpr std::string_view kStyleName = "style.css";
inline constexpr std::string_view kImageFolder = "images/";

// Content documents are "r" and the recipe's place in book order from 1, at
// least this many digits: r0001.xhtml.
inline constexpr std::string_view kRecipePrefix = "r";
inline constexpr int kRecipeNumberDigits = 4;
inline constexpr std::string_view kXhtmlExtension = ".xhtml";
inline constexpr std::string_view kDishPhotoSuffix = "-dish.jpg";
inline constexpr std::string_view kMakerPhotoSuffix = "-maker.jpg";

inline constexpr std::string_view kXhtmlMediaType = "application/xhtml+xml";
inline constexpr std::string_view kJpegMediaType = "image/jpeg";
inline constexpr std::string_view kCssMediaType = "text/css";

inline constexpr std::string_view kLanguage = "ja";

// The ids of the content document's sections, which the navigation links to.
inline constexpr std::string_view kDishInfoId = "dish-info";
inline constexpr std::string_view kMaterialsId = "materials";
inline constexpr std::string_view kStepsId = "steps";
inline constexpr std::string_view kAdditionalInfoId = "additional-info";

}  // namespace m2l::epub
