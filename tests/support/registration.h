#pragma once

namespace zt::test {
// Registers the classes of the libraries under test, as the programs do at start-up. Each test executable
// defines it once (in its folder's registration.cpp).
void RegisterAllClasses();
}  // namespace zt::test
