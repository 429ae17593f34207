/*
 * Turns path bytes into the text Qt shows for a file name, then measures it.
 */
#include "platform/gui/FontTextWidth.h"

#include <QByteArray>
#include <QFile>

namespace m2l {

int FontTextWidth::Width(std::string_view text) const {
  return metrics_.horizontalAdvance(
      QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size()))));
}

}  // namespace m2l
