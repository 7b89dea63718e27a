#include "uninstaller/register.h"

#include "uninstaller/errors.h"

namespace xu {
void RegisterUninstallerClasses() { RegisterErrorClasses(); }
}  // namespace xu
