/*
 * Runs the open and save dialogs. Execute packs the dialog's properties into a request, hands it
 * to the installed runner or, when there is none, to Qt's file dialog, and takes back the file
 * name and filter index only when the answer is true. The runner is one value shared by the whole
 * process, so replacing it affects every dialog from its next Execute on. The filter string is
 * split anew on each Execute.
 */
#include "platform/ui/stdctrls/filedialogs.h"

#include <QApplication>
#include <QFileDialog>

#include "platform/ui/widgets/peer.h"

namespace ui {

namespace {

// Created on first use, so a runner can be installed even during static initialization; an empty
// function selects Qt's dialog.
TFileDialogRunner& Runner() {
  static TFileDialogRunner runner;
  return runner;
}

// The platform's patterns as Qt's: "*.a;*.b" is "*.a *.b", and "*.*" means every name, dotted or not.
QString QtPatterns(const rtl::String& patterns) {
  QStringList out;
  for (QString p : ToQString(patterns).split(u';', Qt::SkipEmptyParts)) {
    p = p.trimmed();
    out << (p == u"*.*" ? QStringLiteral("*") : p);
  }
  return out.join(u' ');
}

bool RunQtFileDialog(TFileDialogRequest& r) {
  QWidget* parent = nullptr;
  // The parent is the top-level window around the given control; without a control or a peer the
  // active window takes its place.
  if (TWinControl* c = FindControl(r.Parent); c && c->Peer()) parent = c->Peer()->window();
  if (!parent) parent = QApplication::activeWindow();
  QFileDialog dialog(parent, ToQString(r.Title), ToQString(r.InitialDir));
  // Qt's own dialog behaves alike on every desktop (and on the offscreen platform).
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(r.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(!r.Save && r.Options.Contains(ofFileMustExist) ? QFileDialog::ExistingFile
                                                                    : QFileDialog::AnyFile);
  if (r.Save && !r.Options.Contains(ofOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!r.DefaultExt.empty()) dialog.setDefaultSuffix(ToQString(r.DefaultExt));
  QStringList filters;
  for (const auto& f : r.Filters)
    filters << ToQString(f.Description) + QStringLiteral(" (") + QtPatterns(f.Patterns) + QLatin1Char(')');
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1, so 2 picks filters[1]; an index outside the list leaves Qt's
    // initial choice.
    if (r.FilterIndex >= 1 && r.FilterIndex <= filters.size())
      dialog.selectNameFilter(filters[r.FilterIndex - 1]);
  }
  if (!r.FileName.empty()) dialog.selectFile(ToQString(r.FileName));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return false;
  r.FileName = files.first().toStdU16String();
  // The chosen filter is looked up by its text and counted from 1 again; when it is not found, as
  // with no filters at all, FilterIndex keeps its value.
  if (const qsizetype index = filters.indexOf(dialog.selectedNameFilter()); index >= 0)
    r.FilterIndex = static_cast<int>(index) + 1;
  return true;
}

}  // namespace

TFileDialogRunner SetFileDialogRunner(TFileDialogRunner runner) {
  return std::exchange(Runner(), std::move(runner));
}

std::vector<TFileDialogRequest::Filter> ParseFileFilter(rtl::StringView filter) {
  std::vector<rtl::String> parts;
  size_t start = 0;
  // The comparison includes the end, so a trailing bar yields a last empty part and an empty
  // filter yields one empty part.
  while (start <= filter.size()) {
    const size_t bar = filter.find(u'|', start);
    const size_t end = bar == rtl::StringView::npos ? filter.size() : bar;
    parts.emplace_back(filter.substr(start, end - start));
    if (bar == rtl::StringView::npos) break;
    start = bar + 1;
  }
  std::vector<TFileDialogRequest::Filter> out;
  // Parts are taken two by two: "Text|*.txt|All" has three, so i = 0 makes a pair, while i = 2 has
  // no partner and is dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i + 1].empty()) out.push_back({parts[i], parts[i + 1]});
  return out;
}

RTL_DEFINE_CLASS(TOpenDialog) {
  b.Text(u"FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
  b.Text(u"Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
  b.Integer(u"FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex, 1);
  b.Text(u"InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
  b.Text(u"DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
  b.Text(u"Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
  static const rtl::SetTypeInfo kOptions{u"TOpenOptions", &rtl::EnumTypeOf<TOpenOption>()};
  b.Set(u"Options", &TOpenDialog::OptionBits, &TOpenDialog::SetOptionBits, kOptions,
        (ofHideReadOnly | ofEnableSizing).Bits());
}

RTL_DEFINE_CLASS(TSaveDialog) {}

TOpenDialog::TOpenDialog(rtl::TComponent* owner) : rtl::TComponent(owner) {}
TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute(HWND parentWnd) {
  TFileDialogRequest r;
  r.Save = IsSave();
  r.Title = title_;
  r.InitialDir = initialDir_;
  r.Filters = ParseFileFilter(filter_);
  r.FilterIndex = filterIndex_;
  r.FileName = fileName_;
  r.DefaultExt = defaultExt_;
  r.Options = options_;
  r.Parent = parentWnd;
  // A copy: the runner may replace itself while it runs.
  const TFileDialogRunner runner = Runner();
  // On false the request is dropped with whatever the runner wrote into it, and the properties
  // stay as they were.
  if (!(runner ? runner(r) : RunQtFileDialog(r))) return false;
  fileName_ = r.FileName;
  filterIndex_ = r.FilterIndex;
  return true;
}

}  // namespace ui
