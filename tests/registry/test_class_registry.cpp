// Every class that the program can make by name must be registered at start-up, or be listed here as one
// that is deliberately not: a forgotten registration shows only when a stored document names the class.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/rtl/objects.h"

// The headers of the listed classes.
#include "all_classes.inc"

namespace {

struct Listed {
  const char* name;
  const rtl::ClassInfo& (*info)();
};

#define ZT_CLASS(Cls) {#Cls, &Cls::StaticClass},
const Listed kClasses[] = {
#include "all_classes.inc"
};
#undef ZT_CLASS

// Classes with a factory that no document names: made by the program itself, never by class name.
const std::set<std::string> kDeliberatelyUnregistered = {
    // Process-wide objects and the gears and filers the program makes for itself.
    "vl::TXCodeTrek",
    "vl::TXVLLocale",
    "vl::TXVLRandom",
    "vl::TXVLSkinEngine",
    "vl::engine::TXGear",
    "vl::TXCustomObjectFiler",
    "vl::xCompactXMLObjectFiler",
    "vl::xXMLObjectFiler",
    // The second class of a name that two units declare: documents name the first, which is registered.
    "vl::xclasses::TXObjectList",
    "vl::lg::TXFilerableObject",
    "vl::skins::TXSkin",
    // The run-time library's base of the persistent classes, never stored by itself.
    "rtl::TPersistent",
    // The process's application and screen objects, and canvases, which belong to what they draw on.
    "ui::TApplication",
    "ui::TScreen",
    "ui::TCanvas",
    // The base of fonts, pens, brushes and bitmaps.
    "ui::TGraphicsObject",
};

TEST(ClassRegistry, EveryClassWithAFactoryIsRegisteredOrListedAsNot) {
  ASSERT_GT(std::size(kClasses), 100u) << "the class list was not generated";
  std::vector<std::string> missing;
  for (const Listed& c : kClasses) {
    const rtl::ClassInfo& info = c.info();
    if (info.IsAbstract() || kDeliberatelyUnregistered.count(c.name)) continue;
    if (rtl::GetClass(info.Name()) != &info) missing.push_back(c.name);
  }
  EXPECT_TRUE(missing.empty()) << [&] {
    std::string s = "registered nowhere:";
    for (const std::string& m : missing) s += " " + m;
    return s;
  }();
}

}  // namespace
