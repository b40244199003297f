// The program's own drawings, kept as SVG in the resources.
#pragma once

#include <QPixmap>
#include <QString>

namespace kalvar {

// The drawing ":/icons/<name>.svg" as a 32 x 32 image.
QPixmap projectImage(const QString& name);

}  // namespace kalvar
