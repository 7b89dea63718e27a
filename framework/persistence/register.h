#pragma once

namespace vl {
// Registers the persistence layer's streamable classes (and everything below it).
void RegisterPersistenceClasses();
}  // namespace vl
