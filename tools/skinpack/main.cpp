// skinpack MATERIAL_DIR OUT.skn [OUT.cpp]
//
// Reads MATERIAL_DIR/skin.json (the layout written by skinart) and the pictures and tune it names, builds the
// clock pack and writes it as a skin package with the pack's own filer. With OUT.cpp it also writes a C++
// source that defines `std::string_view zentick::DefaultSkinPackage()` over the package's bytes.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "clock/core/register.h"
#include "clock/core/reminders.h"
#include "clock/skin/filer.h"
#include "clock/skin/pack.h"
#include "clock/skin/register.h"
#include "framework/core/system.h"
#include "framework/visual/scope.h"
#include "platform/ui/startup.h"
#include "platform/ui/widgets/forms.h"

namespace {

using namespace zentick;
using rtl::String;

String Str(const QJsonValue& v) { return v.toString().toStdU16String(); }

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// A published property from a JSON value: numbers in decimal, Booleans and enumerations by name.
void SetProperty(rtl::TObject* obj, const QString& name, const QJsonValue& v) {
  String text = v.isBool()     ? String(v.toBool() ? u"True" : u"False")
                : v.isDouble() ? rtl::Utf8ToString(std::to_string(v.toInt()))
                               : Str(v);
  if (!vl::SetPropertyText(obj, name.toStdU16String(), text))
    Fail("the property " + name.toStdString() + " cannot take " + rtl::StringToUtf8(text));
}

std::string Path(const std::string& dir, const QString& name, const char* ext) {
  return dir + "/" + name.toStdString() + ext;
}

void LoadPicture(vl::TXImageObject* target, const std::string& file) {
  if (!target->LoadFromFile(rtl::Utf8ToString(file))) Fail("cannot read the picture " + file);
}

void AddImage(vl::TXImageCollection* images, const std::string& dir, const QString& name) {
  vl::TXImageItem* item = images->Add();
  item->SetName(name.toStdU16String());
  LoadPicture(item->Data(), Path(dir, name, ".png"));
}

ui::TRect RectOf(const QJsonObject& r) {
  const int x = r["x"].toInt(), y = r["y"].toInt();
  return ui::Rect(x, y, x + r["width"].toInt(), y + r["height"].toInt());
}

void FillMap(TXClockMap* map, const QJsonObject& m, const std::string& dir) {
  for (const QJsonValue& name : m["images"].toArray()) AddImage(map->Images(), dir, name.toString());
  for (const QJsonValue& v : m["areas"].toArray()) {
    const QJsonObject a = v.toObject();
    vl::TXHitAreaItem* area = map->Areas()->Add();
    SetProperty(area, "Hit", a["hit"]);
    area->SetCommand(Str(a["command"]));
    area->SetArgs(Str(a["args"]));
    area->SetHint(Str(a["hint"]));
    area->SetAreaRect(RectOf(a["rect"].toObject()));
  }
  map->SetClockX(m["clockX"].toInt());
  map->SetClockY(m["clockY"].toInt());
}

void FillStyle(TXClockStyle* style, const QJsonObject& s, const std::string& dir) {
  SetProperty(style, "ClockMode", s["mode"]);
  style->SetWidth(s["width"].toInt());
  style->SetHeight(s["height"].toInt());
  for (const QJsonValue& v : s["points"].toArray()) {
    TXPointItem* p = style->Points()->Add();
    p->SetX(v.toObject()["x"].toInt());
    p->SetY(v.toObject()["y"].toInt());
  }
  for (const QJsonValue& v : s["images"].toArray())
    AddImage(style->Images(), dir, v.toObject()["name"].toString());
}

void FillSprites(TXClockPack* pack, const QJsonArray& sprites, const std::string& dir) {
  for (const QJsonValue& v : sprites) {
    const QJsonObject s = v.toObject();
    vl::TXImagesBoxItem* box = pack->Images()->Boxes()->Add();
    box->SetName(Str(s["images"]));
    for (const QJsonValue& f : s["frames"].toArray()) AddImage(box->Images(), dir, f.toString());
    vl::TXSpriteItem* sprite = pack->Sprites()->Add();
    sprite->SetImagesName(Str(s["images"]));
    sprite->Animation()->SetInterval(uint32_t(s["frameInterval"].toInt()));
    const QJsonObject m = s["movement"].toObject();
    for (auto it = m.begin(); it != m.end(); ++it) SetProperty(sprite->Movement(), it.key(), it.value());
  }
}

void FillReminders(TXClockPack* pack, const QJsonArray& reminders) {
  auto list = rtl::MakeOwned<TReminderList>();
  for (const QJsonValue& v : reminders) {
    const QJsonObject r = v.toObject();
    TReminderData data;
    data.RepeatKind = uint8_t(r["repeatKind"].toInt());
    data.Title = Str(r["title"]);
    data.Note = Str(r["note"]);
    data.Year = uint16_t(r["year"].toInt());
    data.Month = uint16_t(r["month"].toInt());
    data.Day = uint16_t(r["day"].toInt());
    data.DayOfWeek = uint16_t(r["dayOfWeek"].toInt());
    data.Hour = uint16_t(r["hour"].toInt());
    data.Minute = uint16_t(r["minute"].toInt());
    data.PlayMusic = r["playMusic"].toBool();
    const uint16_t id = list->AddReminder(data);
    list->SetBoolean(list->IndexOfID(id), rfEnabled, r["enabled"].toBool());
  }
  rtl::TMemoryStream* out = pack->Reminders()->Data()->DataStream();
  out->Clear();
  list->SaveToStream(*out);
  out->SetPosition(0);
  pack->Reminders()->Data()->SetDataClass(u".dat");
}

void WriteEmbedded(const std::string& file, const std::string& bytes) {
  std::ostringstream code;
  code << "// Generated by skinpack from the built-in skin's material; do not edit.\n"
       << "#include <string_view>\n\n#include \"clock/app/defaultskin.h\"\n\nnamespace zentick {\nnamespace "
          "{\n"
       << "const unsigned char kBytes[] = {";
  for (size_t i = 0; i < bytes.size(); ++i)
    code << (i % 20 == 0 ? "\n   " : "") << ' ' << unsigned(static_cast<unsigned char>(bytes[i])) << ',';
  code << "\n};\n}  // namespace\n\nstd::string_view DefaultSkinPackage() {\n"
       << "  return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};\n}\n}  // namespace zentick\n";
  std::ofstream out(file, std::ios::binary);
  out << code.str();
  if (!out) Fail("cannot write " + file);
}

void Pack(const std::string& dir, const std::string& skn, const char* cpp) {
  QFile json(QString::fromStdString(dir + "/skin.json"));
  if (!json.open(QIODevice::ReadOnly)) Fail("cannot read " + dir + "/skin.json");
  const QJsonObject m = QJsonDocument::fromJson(json.readAll()).object();

  auto pack = rtl::MakeOwned<TXClockPack>(nullptr);
  for (const QJsonValue& v : m["links"].toArray())
    pack->Links()->Add(Str(v.toObject()["name"]), Str(v.toObject()["value"]));
  FillMap(pack->ClockMap(), m["map"].toObject(), dir);
  FillStyle(pack->ClockStyle(), m["clockStyle"].toObject(), dir);
  FillSprites(pack.get(), m["sprites"].toArray(), dir);
  const QJsonObject sound = m["sound"].toObject();
  TXSoundObject* tune = pack->Sound()->Data();
  if (!tune->LoadFromFile(rtl::Utf8ToString(dir + "/" + sound["fileName"].toString().toStdString())))
    Fail("cannot read the tune");
  tune->SetDataClass(Str(sound["dataClass"]));
  tune->SetFileName(Str(sound["fileName"]));
  FillReminders(pack.get(), m["reminders"].toArray());
  if (!pack->CheckPictures()) Fail("a picture does not pass the skin's check");

  rtl::TMemoryStream out;
  auto filer = rtl::MakeOwned<TXClockPackFiler>();
  filer->Init(pack.get());
  if (!filer->SaveToStream(out)) Fail("the package could not be written");
  const std::string bytes(reinterpret_cast<const char*>(out.Memory()), size_t(out.Size()));
  std::ofstream file(skn, std::ios::binary);
  file << bytes;
  if (!file) Fail("cannot write " + skn);
  if (cpp) WriteEmbedded(cpp, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: skinpack MATERIAL_DIR OUT.skn [OUT.cpp]\n");
    return 2;
  }
  ui::InstallWidgetsApplication();
  ui::StartApplication(argc, argv, ui::TApplicationKind::Widgets);
  vl::TVisualScope scope;
  zentick::RegisterClockCoreClasses();
  zentick::RegisterClockSkinClasses();
  int code = 0;
  try {
    Pack(argv[1], argv[2], argc == 4 ? argv[3] : nullptr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skinpack: %s\n", e.what());
    code = 1;
  }
  return code;
}
