#include "shell/build_info.h"

#include <QString>
#include <QSysInfo>

#include "shell/support_contact.h"

#ifndef ORV_APP_VERSION
#define ORV_APP_VERSION "0"
#endif
#ifndef ORV_BUILD_NUMBER
#define ORV_BUILD_NUMBER "0"
#endif

namespace orv::BuildInfo {

std::string version() {
  return ORV_APP_VERSION;
}
std::string build() {
  return ORV_BUILD_NUMBER;
}
std::string architecture() {
  return QSysInfo::currentCpuArchitecture().toStdString();
}
std::string systemName() {
  return QSysInfo::prettyProductName().toStdString();
}
std::string kernelVersion() {
  return SupportContact::shortKernelVersion(QSysInfo::kernelVersion().toStdString());
}

}  // namespace orv::BuildInfo
