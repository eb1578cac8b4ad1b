#include "Generators.h"

#include "helpers/DesktopFileType.h"
#include "helpers/FileTypeAssociation.h"

#include <fstream>
#include <stdexcept>

namespace assetgen {

namespace {

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("could not write " + path.string());
}

} // namespace

void writeSystemDesktopFiles(const std::filesystem::path& shareFolder) {
  // The same texts the program writes for one user, with the executable found on the PATH and
  // the icon from the icon theme.
  const veltro::FileTypeRecord record = veltro::packageFileTypeRecord("veltro-installer");
  writeText(shareFolder / "applications" / std::string(veltro::kDesktopEntryId),
            veltro::desktopEntry("veltro-installer", "veltro-installer"));
  writeText(shareFolder / "mime" / "packages" / "veltro-installer.xml", veltro::mimePackageXml(record));
}

} // namespace assetgen
