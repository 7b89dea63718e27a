// The finish page's tree of left-overs over the shell tree of several roots.
#pragma once

#include "uninstaller/app/wizard.h"

namespace xu {

// Makes the wizard's finish page show its left-overs in the shell tree.
void UseShellLeftoverTree();

}  // namespace xu
