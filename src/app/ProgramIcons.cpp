#include "app/ProgramIcons.h"

#include <QSize>
#include <QString>
#include <array>
#include <span>

// The resources live in a static library, whose registration nothing else would pull into the program.
static void RegisterProgramIconResources() {
  Q_INIT_RESOURCE(ProgramIcons);
}

namespace {

// The sizes scripts/render-icons renders; the window icon also shows in task switchers, which want it larger.
// A 16-pixel glyph on a screen scaled by 150 % is painted from the 24-pixel picture rather than one scaled.
constexpr std::array kWindowSizes{16, 32, 48, 64};
constexpr std::array kButtonSizes{16, 24, 32};

struct Rendered {
  const char* name;
  std::span<const int> sizes;
};

Rendered RenderedIcon(ProgramIcon icon) {
  switch (icon) {
    case ProgramIcon::Window:
      return {"window", kWindowSizes};
    case ProgramIcon::UpdateFirmware:
      return {"update", kButtonSizes};
    case ProgramIcon::Reset:
      return {"reset", kButtonSizes};
    case ProgramIcon::Delete:
      return {"delete", kButtonSizes};
  }
  return {"", {}};
}

}  // namespace

QIcon LoadProgramIcon(ProgramIcon icon) {
  static const bool registered = (RegisterProgramIconResources(), true);
  (void)registered;
  const Rendered rendered = RenderedIcon(icon);
  QIcon loaded;
  for (const int size : rendered.sizes) {
    // With its size given, the file is not opened to learn it.
    loaded.addFile(QStringLiteral(":/icons/%1-%2.png").arg(QLatin1String(rendered.name)).arg(size),
                   QSize(size, size));
  }
  return loaded;
}
