#include "epub/RecipeXhtml.h"

#include <cstdio>
#include <vector>

#include "compose/DishInfoLines.h"
#include "compose/Labels.h"
#include "compose/RecipeText.h"
#include "compose/VisibleTitle.h"
#include "epub/EpubFormat.h"
#include "epub/EpubText.h"
#include "platform/BlankText.h"
#include "platform/FullWidth.h"
#include "platform/StringList.h"
#include "recipe/RciFormat.h"

namespace m2l {
namespace {

using namespace epub;

std::string RecipeStem(std::size_t number) {
  // The width is a minimum: 7 gives "r0007" and 12345 gives "r12345".
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*zu", kRecipeNumberDigits, number);
  return std::string(kRecipePrefix) + digits;
}

// The JPEG bytes of a photograph as the file holds them (the load has
// decoded them in full), or nothing.
std::string_view JpegOf(const Picture& picture) {
  // Callers take an empty view to mean that there is no photograph to show.
  if (picture.Empty()) return {};
  return picture.Jpeg;
}

// Writes one content document. Every recipe value passes through
// AppendXhtmlText or AppendXmlLine; the markup around them is ours.
class PageWriter {
 public:
  explicit PageWriter(std::string& out) : out_(out) {}

  // Adds the text unescaped, so it is only for markup and for text that is escaped already, such
  // as the title.
  void Raw(std::string_view markup) { out_ += markup; }
  void Text(std::string_view sjis) { AppendXhtmlText(out_, sjis); }
  // For attributes and headings, where the "<br/>" that Text writes for a line break would not do.
  void Line(std::string_view sjis) { AppendXmlLine(out_, sjis); }

  void Paragraph(std::string_view sjis, std::string_view css_class = {}) {
    Open("p", css_class);
    Text(sjis);
    out_ += "</p>\n";
  }

  // Writes the start tag only; the caller writes the end tag.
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
             std::string_view alt) {
    out_ += "<img class=\"";
    out_ += css_class;
    out_ += "\" src=\"";
    out_ += src;
    out_ += "\" width=\"" + std::to_string(picture.Width) + "\" height=\"" +
            std::to_string(picture.Height) + "\" alt=\"";
    out_ += alt;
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

// What shows of a recipe value: nothing when it is blank up to its first
// NUL (where its text ends in the document).
bool Blank(std::string_view sjis) { return IsBlankSjis(LineCursor::BeforeNul(sjis)); }

// The photographs' text alternatives: what the photograph is, beside a
// heading that already names the dish or an author's line that names them.
constexpr std::string_view kDishPhotoAlt = "料理の写真";
constexpr std::string_view kMakerPhotoAlt = "製作者の写真";
// The name of the page's own table of its sections.
constexpr std::string_view kSectionsLabel = "この料理の項目";

// One row of a materials table: the name, and the amount in a column of its
// own. Rows with neither are left out.
void AppendMaterialRow(PageWriter& w, std::string_view name, std::string_view amount) {
  if (Blank(name) && Blank(amount)) return;
  w.Raw("<tr><td class=\"name\">");
  w.Text(name);
  w.Raw("</td><td class=\"amount\">");
  w.Text(amount);
  w.Raw("</td></tr>\n");
}

// The page's sections as they are written, each its id, its heading and its
// body; a section with an empty body is left out.
struct PageSection {
  std::string_view id;
  const std::string* nav_title;  // Shift-JIS
  std::string heading_sjis;
  std::string body;  // XHTML
};

std::string DishInfoBody(const TRecipeManagement& recipe, const std::string& maker_src,
                         bool has_maker_photo) {
  std::string body;
  PageWriter w(body);
  // One paragraph a line, the label apart from its value; a line whose
  // value is blank is left out, and the numbers are in ordinary digits.
  for (const DishInfoLine& line : DishInfoLines(recipe)) {
    const bool maker = line.field == DishInfoLine::Field::kMaker;
    const bool number = line.field == DishInfoLine::Field::kCost ||
                        line.field == DishInfoLine::Field::kCookingTime ||
                        line.field == DishInfoLine::Field::kCalories;
    const bool blank = Blank(line.value);
    if (maker && has_maker_photo) {
      w.Open(blank ? "div" : "p", "maker");
      w.Image(maker_src, "maker-photo", recipe.Maker.Photo, kMakerPhotoAlt);
    } else if (blank) {
      continue;
    } else {
      w.Open("p", maker ? "maker" : "");
    }
    if (!blank) {
      w.Raw("<span class=\"label\">");
      w.Text(*line.label);
      w.Raw("</span>");
      w.Text(number ? FoldFullWidthDigits(line.value) : line.value);
    }
    w.Raw(blank ? "</div>\n" : "</p>\n");
  }
  return body;
}

// The plain materials first, then each condiment group under its title, as
// in the PalmDoc document; each entry a row of a two-column table.
std::string MaterialsBody(const TMaterialManagement& materials) {
  std::string body;
  PageWriter w(body);
  std::string rows;
  PageWriter row_writer(rows);
  for (std::int32_t i = 0; i < materials.Count(); ++i) {
    const TMaterialManItem& item = materials.Items(i);
    if (item.Kind == rci::kKindMaterial) AppendMaterialRow(row_writer, item.Name, item.Amount);
  }
  if (!rows.empty()) w.Raw("<table class=\"materials\">\n" + rows + "</table>\n");
  for (std::int32_t i = 0; i < materials.Count(); ++i) {
    const TMaterialManItem& item = materials.Items(i);
    if (item.Kind != rci::kKindCondimentGroup) continue;
    const TCondimentList& condiments = item.Condiments;
    rows.clear();
    for (std::int32_t r = 0; r < condiments.Count(); ++r)
      AppendMaterialRow(row_writer, condiments.NameAt(r), condiments.AmountAt(r));
    if (Blank(condiments.Title) && rows.empty()) continue;
    w.Raw("<div class=\"condiments\">\n");
    if (!Blank(condiments.Title)) {
      w.Raw("<h3>");
      w.Text(condiments.Title);
      w.Raw("</h3>\n");
    }
    if (!rows.empty()) w.Raw("<table class=\"materials\">\n" + rows + "</table>\n");
    w.Raw("</div>\n");
  }
  return body;
}

// A numbered list; a blank step is left out and the next one keeps its
// number, so that the numbers are the PalmDoc document's.
std::string StepsBody(const TMethodManagement& steps) {
  std::string body;
  PageWriter w(body);
  bool skipped = false;
  for (std::int32_t i = 0; i < steps.Count(); ++i) {
    const std::string_view text = Trim(steps.Text(i));
    if (Blank(text)) {
      skipped = true;
      continue;
    }
    w.Raw(skipped ? "<li value=\"" + std::to_string(i + 1) + "\">" : "<li>");
    w.Text(text);
    w.Raw("</li>\n");
    skipped = false;
  }
  if (body.empty()) return body;
  return "<ol class=\"steps\">\n" + body + "</ol>\n";
}

std::string MaterialsHeading(const TRecipeManagement& recipe) {
  const ComposeTexts& t = DocumentTexts();
  const std::string& servings = LabelAt(t.servings_labels, recipe.Servings);
  if (servings.empty()) return t.materials_heading;
  return t.materials_heading + t.open_paren + FoldFullWidthDigits(servings) + t.close_paren;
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

  std::vector<PageSection> sections;
  sections.push_back({kDishInfoId, &t.dish_info_title, t.dish_info_title,
                      DishInfoBody(recipe, maker_src, !maker_jpeg.empty())});
  sections.push_back({kMaterialsId, &t.materials_title, MaterialsHeading(recipe),
                      MaterialsBody(recipe.Materials)});
  sections.push_back({kStepsId, &t.steps_title, t.steps_heading, StepsBody(recipe.Steps)});
  if (recipe.AdditionalInfo.Count() >= 1) {
    std::string body;
    if (const std::string_view text = Trim(recipe.AdditionalInfo.Text()); !Blank(text)) {
      PageWriter(body).Paragraph(text);
    }
    sections.push_back(
        {kAdditionalInfoId, &t.additional_info_title, t.additional_info_heading, std::move(body)});
  }
  std::erase_if(sections, [](const PageSection& s) { return s.body.empty(); });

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
  // The page's own table of its sections: a book's navigation lists the
  // dishes only.
  if (!sections.empty()) {
    w.Raw("<nav class=\"sections\" aria-label=\"");
    w.Raw(kSectionsLabel);
    w.Raw("\">\n<ul>\n");
    for (const PageSection& s : sections) {
      w.Raw("<li><a href=\"#");
      w.Raw(s.id);
      w.Raw("\">");
      w.Line(*s.nav_title);
      w.Raw("</a></li>\n");
    }
    w.Raw("</ul>\n</nav>\n");
  }
  if (!dish_jpeg.empty()) {
    w.Raw("<figure class=\"dish-photo\">");
    w.Image(dish_src, "dish", recipe.DishPhoto, kDishPhotoAlt);
    w.Raw("</figure>\n");
  }
  for (const PageSection& s : sections) {
    w.SectionStart(s.id, s.heading_sjis);
    w.Raw(s.body);
    w.SectionEnd();
    page.sections.push_back({XmlLine(*s.nav_title), href + "#" + std::string(s.id), {}});
  }
  w.Raw("</body>\n</html>\n");
  return page;
}

// Gives a built page its number. The placeholders are gone afterwards, so a page can be placed
// only once.
void PlaceRecipePage(RecipePage& page, std::size_t number) {
  const std::string stem = RecipeStem(number);
  // Copies the text in one pass, with the stem in place of each placeholder; the reserve leaves
  // room for eight of them.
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
  // Path, page text, image paths and section links must all get the same stem, or the links break.
  // Number 12 gives "r0012.xhtml", "images/r0012-dish.jpg" and "r0012.xhtml#steps".
  place(page.document.content.path);
  place(page.document.content.xhtml);
  for (EpubImage& image : page.document.images) place(image.path);
  for (EpubNavEntry& section : page.sections) place(section.href);
}

}  // namespace m2l
