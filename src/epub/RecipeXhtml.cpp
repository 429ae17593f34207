#include "epub/RecipeXhtml.h"

#include <cstdio>

#include "compose/DishInfoLines.h"
#include "compose/Labels.h"
#include "compose/RecipeText.h"
#include "compose/VisibleTitle.h"
#include "epub/EpubFormat.h"
#include "epub/EpubText.h"
#include "platform/StringList.h"
#include "recipe/RciFormat.h"

namespace m2l {
namespace {

using namespace epub;

std::string RecipeStem(std::size_t number) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*zu", kRecipeNumberDigits, number);
  return std::string(kRecipePrefix) + digits;
}

// The JPEG bytes of a photograph as the file holds them (the load has
// decoded them in full), or nothing.
std::string_view JpegOf(const Picture& picture) {
  if (picture.Empty()) return {};
  return picture.Jpeg;
}

// Writes one content document. Every recipe value passes through
// AppendXhtmlText or AppendXmlLine; the markup around them is ours.
class PageWriter {
 public:
  explicit PageWriter(std::string& out) : out_(out) {}

  void Raw(std::string_view markup) { out_ += markup; }
  void Text(std::string_view sjis) { AppendXhtmlText(out_, sjis); }
  void Line(std::string_view sjis) { AppendXmlLine(out_, sjis); }

  void Paragraph(std::string_view sjis, std::string_view css_class = {}) {
    Open("p", css_class);
    Text(sjis);
    out_ += "</p>\n";
  }

  void Open(std::string_view element, std::string_view css_class = {}) {
    out_ += '<';
    out_ += element;
    if (!css_class.empty()) {
      out_ += " class=\"";
      out_ += css_class;
      out_ += '"';
    }
    out_ += '>';
  }

  // The size lets a reader lay the page out before it decodes the image.
  void Image(std::string_view src, std::string_view css_class, const Picture& picture,
             std::string_view alt_sjis) {
    out_ += "<img class=\"";
    out_ += css_class;
    out_ += "\" src=\"";
    out_ += src;
    out_ += "\" width=\"" + std::to_string(picture.Width) + "\" height=\"" +
            std::to_string(picture.Height) + "\" alt=\"";
    Line(alt_sjis);
    out_ += "\"/>";
  }

  void SectionStart(std::string_view id, std::string_view heading_sjis) {
    out_ += "<section id=\"";
    out_ += id;
    out_ += "\">\n<h2>";
    Line(heading_sjis);
    out_ += "</h2>\n";
  }

  void SectionEnd() { out_ += "</section>\n"; }

 private:
  std::string& out_;
};

void AppendNameAmount(PageWriter& w, std::string_view name, std::string_view amount) {
  w.Text(name);
  w.Text(DocumentTexts().ellipsis);
  w.Text(amount);
}

}  // namespace

std::string RecipeTitle(const TRecipeManagement& recipe, std::string_view input_path) {
  const VisibleTitle title = PickVisibleTitle(recipe.DishName, input_path);
  return title.encoding == VisibleTitle::Encoding::kShiftJis ? XmlLine(title.text)
                                                             : XmlLineFromUtf8(title.text);
}

RecipePage BuildRecipePage(const TRecipeManagement& recipe, const std::string& title) {
  const ComposeTexts& t = DocumentTexts();
  RecipePage page;
  const std::string stem(1, kPlacePlaceholder);
  page.document.content.path = stem + std::string(kXhtmlExtension);
  const std::string& href = page.document.content.path;

  std::string_view dish_jpeg = recipe.HasDishPhoto != 0 ? JpegOf(recipe.DishPhoto) : "";
  std::string_view maker_jpeg =
      recipe.HasMaker != 0 && recipe.Maker.HasPhoto != 0 ? JpegOf(recipe.Maker.Photo) : "";
  const std::string dish_src = std::string(kImageFolder) + stem + std::string(kDishPhotoSuffix);
  const std::string maker_src = std::string(kImageFolder) + stem + std::string(kMakerPhotoSuffix);
  if (!dish_jpeg.empty()) {
    page.document.images.push_back({dish_src, dish_jpeg, false});
    page.has_dish_photo = true;
  }
  if (!maker_jpeg.empty()) page.document.images.push_back({maker_src, maker_jpeg, false});

  std::string& out = page.document.content.xhtml;
  out.reserve(4096);
  PageWriter w(out);
  w.Raw(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
      "xml:lang=\"");
  w.Raw(kLanguage);
  w.Raw("\" lang=\"");
  w.Raw(kLanguage);
  w.Raw("\">\n<head>\n<meta charset=\"UTF-8\"/>\n<title>");
  w.Raw(title);
  w.Raw("</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"");
  w.Raw(kStyleName);
  w.Raw("\"/>\n</head>\n<body>\n<h1>");
  w.Raw(title);
  w.Raw("</h1>\n");
  if (!dish_jpeg.empty()) {
    w.Raw("<figure class=\"dish-photo\">");
    w.Image(dish_src, "dish", recipe.DishPhoto, recipe.DishName);
    w.Raw("</figure>\n");
  }

  auto section = [&](std::string_view id, const std::string& nav_title,
                     std::string_view heading_sjis) {
    w.SectionStart(id, heading_sjis);
    page.sections.push_back({XmlLine(nav_title), href + "#" + std::string(id), {}});
  };

  // Dish information: one paragraph a line, the label apart from its value.
  section(kDishInfoId, t.dish_info_title, t.dish_info_title);
  for (const DishInfoLine& line : DishInfoLines(recipe)) {
    bool maker = line.field == DishInfoLine::Field::kMaker;
    w.Open("p", maker ? "maker" : "");
    if (maker && !maker_jpeg.empty())
      w.Image(maker_src, "maker-photo", recipe.Maker.Photo, *line.label + line.value);
    w.Raw("<span class=\"label\">");
    w.Text(*line.label);
    w.Raw("</span>");
    w.Text(line.value);
    w.Raw("</p>\n");
  }
  w.SectionEnd();

  // Materials: the plain materials first, then each condiment group under its
  // title, as in the PalmDoc document.
  section(kMaterialsId, t.materials_title,
          t.materials_heading + t.open_paren + LabelAt(t.servings_labels, recipe.Servings) +
              t.close_paren);
  const TMaterialManagement& materials = recipe.Materials;
  bool list_open = false;
  for (std::int32_t i = 0; i < materials.Count(); ++i) {
    const TMaterialManItem& item = materials.Items(i);
    if (item.Kind != rci::kKindMaterial) continue;
    if (!list_open) w.Raw("<ul class=\"materials\">\n");
    list_open = true;
    w.Raw("<li>");
    AppendNameAmount(w, item.Name, item.Amount);
    w.Raw("</li>\n");
  }
  if (list_open) w.Raw("</ul>\n");
  for (std::int32_t i = 0; i < materials.Count(); ++i) {
    const TMaterialManItem& item = materials.Items(i);
    if (item.Kind != rci::kKindCondimentGroup) continue;
    const TCondimentList& condiments = item.Condiments;
    w.Paragraph(condiments.Title, "condiment-title");
    w.Open("p", "condiments");
    w.Text(t.open_paren);
    for (std::int32_t r = 0; r < condiments.Count(); ++r) {
      if (r > 0) w.Raw(kCondimentSeparator);
      AppendNameAmount(w, condiments.NameAt(r), condiments.AmountAt(r));
    }
    w.Text(t.close_paren);
    w.Raw("</p>\n");
  }
  w.SectionEnd();

  // Steps: an ordered list that keeps the document's own full-width numbers.
  section(kStepsId, t.steps_title, t.steps_heading);
  const TMethodManagement& steps = recipe.Steps;
  if (steps.Count() > 0) w.Raw("<ol class=\"steps\">\n");
  for (std::int32_t i = 0; i < steps.Count(); ++i) {
    w.Raw("<li><span class=\"step-number\">");
    w.Text(t.open_paren + ToFullWidthNumber(i + 1) + t.close_paren);
    w.Raw("</span> ");
    w.Text(Trim(steps.Text(i)));
    w.Raw("</li>\n");
  }
  if (steps.Count() > 0) w.Raw("</ol>\n");
  w.SectionEnd();

  if (recipe.AdditionalInfo.Count() >= 1) {
    section(kAdditionalInfoId, t.additional_info_title, t.additional_info_heading);
    const std::string_view text = recipe.AdditionalInfo.Text();
    if (!Trim(text).empty()) w.Paragraph(Trim(text));
    w.SectionEnd();
  }
  w.Raw("</body>\n</html>\n");
  return page;
}

void PlaceRecipePage(RecipePage& page, std::size_t number) {
  const std::string stem = RecipeStem(number);
  auto place = [&stem](std::string& text) {
    std::string placed;
    placed.reserve(text.size() + 8 * stem.size());
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(kPlacePlaceholder, from)) != std::string::npos;
         from = at + 1) {
      placed.append(text, from, at - from);
      placed += stem;
    }
    placed.append(text, from);
    text = std::move(placed);
  };
  place(page.document.content.path);
  place(page.document.content.xhtml);
  for (EpubImage& image : page.document.images) place(image.path);
  for (EpubNavEntry& section : page.sections) place(section.href);
}

}  // namespace m2l
