#include "app/window/program_identity.h"

#include "about/version_data.h"

namespace ostrel::app {

namespace {
QString ToQString(const std::u16string& text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }
}  // namespace

TProgramIdentity ReadProgramIdentity() {
  const about::TEXEVersionData data = about::ReadOwnVersionData();
  const QString version = ToQString(about::MajorMinorVersion(data.FileVersion));
  TProgramIdentity identity{ToQString(data.CompanyName), ToQString(data.ProductName), 0, 0};
  identity.MajorVersion = version.section(u'.', 0, 0).toInt();
  identity.MinorVersion = version.section(u'.', 1, 1).toInt();
  return identity;
}

}  // namespace ostrel::app
