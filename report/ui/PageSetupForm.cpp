/*
 * Builds and runs the page setup dialog of a spreadsheet report, plus a smaller dialog that edits
 * one header or footer block. TfrmVoCellSetting builds four tab pages, then Fill copies the
 * report's margins, blocks, paper and attributes into the widgets; only after that are the paper
 * and orientation signals connected. On OK, Validate joins every complaint into one message, and
 * only an empty result lets Apply write the widgets back into the report. Margins are shown in
 * millimetres but held by the report in tenths of a millimetre. The block buttons act on the memo
 * that last had the focus, which the event filter tracks.
 */
#include "report/ui/PageSetupForm.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/seams/UiHost.h"
#include "foundation/texts/NumberText.h"
#include "foundation/utils/TextOps.h"
#include "platform/text/QtText.h"
#include "report/book/F1BookReport.h"
#include "report/ui/QtReportPainter.h"

namespace tolvaren {

namespace {

// Caption of the last paper entry; every check compares the combo index with count() - 1 to mean a
// size typed by hand.
constexpr const char* kCustomPaper = "自定义纸张大小";

// Margin fields: name, the report's member and the default (mm) taken for a text that is no
// integer.
struct MarginField {
  const char* name;
  const char* caption;
  // Member pointer into TMarginInfo, so Fill and Apply can walk all six margins in one loop.
  int TMarginInfo::*member;
  // Stored as millimetres; Apply multiplies by 10 like a typed value.
  int defaultMM;
  // True for left and right, which Validate checks against the paper width; the others are checked
  // against the height.
  bool horizontal;
};
constexpr MarginField kMarginFields[] = {
    {"edtTitleMargin", "标题", &TMarginInfo::title, 20, false},
    {"edtTopMargin", "页眉", &TMarginInfo::Top, 35, false},
    {"edtBottomMargin", "页脚", &TMarginInfo::Bottom, 25, false},
    {"edtFootMargin", "注释", &TMarginInfo::Footer, 10, false},
    {"edtLeftMargin", "左", &TMarginInfo::Left, 10, true},
    {"edtRightMargin", "右", &TMarginInfo::Right, 10, true},
};

// One block memo: its object name, which also keys m_memos and is how the buttons find the active
// memo's entry, and the report block it edits.
struct MemoField {
  const char* name;
  THeaderFooter TvoCustomReport::*block;
  Qt::Alignment align;
};
// Order matters: BuildHeaderFooterPage puts the first four into the title group and the last four
// into the footer group, and the first of each four spans its group's width.
const MemoField kMemoFields[] = {
    {"edtTitle", &TvoCustomReport::Title, Qt::AlignHCenter},
    {"edtTitle1", &TvoCustomReport::TitleLeft, Qt::AlignLeft},
    {"edtTitle2", &TvoCustomReport::TitleCenter, Qt::AlignHCenter},
    {"edtTitle3", &TvoCustomReport::TitleRight, Qt::AlignRight},
    {"edtFoot", &TvoCustomReport::Footer, Qt::AlignLeft},
    {"edtFoot1", &TvoCustomReport::FooterLeft, Qt::AlignLeft},
    {"edtFoot2", &TvoCustomReport::FooterCenter, Qt::AlignHCenter},
    {"edtFoot3", &TvoCustomReport::FooterRight, Qt::AlignRight},
};

// A check box of the last page: its object name, which keys m_checks, and its caption.
struct CheckField {
  const char* name;
  const char* caption;
};

bool DefaultChooseFont(ReportFont& font, QWidget* parent) {
  bool ok = false;
  // The font is built at 72 dpi and then given the point size directly, so the dialog opens at the
  // report's own size.
  QFont initial = MakeQFont(font, 72);
  initial.setPointSize(font.size);
  const QFont chosen = QFontDialog::getFont(&ok, initial, parent, "字体");
  // On cancel the font is left untouched.
  if (!ok) return false;
  font.name = chosen.family().toStdString();
  // A pixel-sized choice reports a point size of -1, so the old size is kept then.
  font.size = chosen.pointSize() > 0 ? chosen.pointSize() : font.size;
  font.bold = chosen.bold();
  font.italic = chosen.italic();
  font.underline = chosen.underline();
  font.strikeOut = chosen.strikeOut();
  return true;
}

// One action per macro, named by the macro; the caller connects what triggering does.
QMenu* MacroMenuFor(QWidget* owner, const TReportMacro& macros) {
  auto* menu = new QMenu(owner);
  menu->setObjectName("pmMacro");
  for (const auto& [name, value] : macros.Items()) menu->addAction(ToQString(name));
  return menu;
}

// Inserts "&" + the macro's name at the memo's caret; the clipboard is not touched.
// The memo takes the focus back from the menu, so that typing goes on after the macro.
void InsertMacro(QPlainTextEdit* memo, const QString& name) {
  memo->textCursor().insertText("&" + name);
  memo->setFocus(Qt::OtherFocusReason);
}

QPlainTextEdit* MakeMemo(QWidget* parent, const char* name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  // Tab moves to the next memo instead of typing a tab, which Validate would reject as a control
  // character.
  memo->setTabChangesFocus(true);
  memo->setMinimumHeight(48);
  return memo;
}

std::vector<std::string> LinesOf(const QPlainTextEdit* memo) {
  // Splits the plain text into the block's line list.
  return textops::SplitLines(memo->toPlainText().toStdString());
}

}  // namespace

// ---------------------------------------------------------------- block editor

Tfrm_EditReportHeaderFooter::Tfrm_EditReportHeaderFooter(QWidget* parent, const QStringList& macros,
                                                         const QString& text,
                                                         const ReportFont& font,
                                                         FontChooser chooseFont)
    : QDialog(parent), m_font(font) {
  setObjectName("frm_EditReportHeaderFooter");
  setWindowTitle("编辑");
  auto* layout = new QVBoxLayout(this);
  m_memo = MakeMemo(this, "Memo1");
  m_memo->setPlainText(text);
  // Shown at the screen's vertical dpi so the memo looks like the font chosen.
  m_memo->setFont(MakeQFont(font, logicalDpiY()));
  layout->addWidget(m_memo, 1);
  m_macroMenu = new QMenu(this);
  m_macroMenu->setObjectName("pmMacro");
  // Each action inserts its name into this editor's memo directly, since there is only one memo
  // here.
  for (const QString& name : macros)
    m_macroMenu->addAction(name, this, [this, name] { InsertMacro(m_memo, name); });
  auto* buttons = new QHBoxLayout;
  auto* add = new QPushButton("添加", this);
  add->setObjectName("btnAdd");
  connect(add, &QPushButton::clicked, this,
          [this, add] { m_macroMenu->popup(add->mapToGlobal(QPoint(0, add->height()))); });
  auto* fontButton = new QPushButton("字体", this);
  fontButton->setObjectName("btnFont");
  // m_font is a copy, so a chosen font reaches the caller only through Font(), and only if the
  // caller reads it after Save.
  connect(fontButton, &QPushButton::clicked, this, [this, chooseFont] {
    if (chooseFont(m_font, this)) m_memo->setFont(MakeQFont(m_font, logicalDpiY()));
  });
  auto* save = new QPushButton("保存", this);
  save->setObjectName("btnSave");
  connect(save, &QPushButton::clicked, this, &QDialog::accept);
  auto* close = new QPushButton("关闭", this);
  close->setObjectName("btnClose");
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  for (QPushButton* b : {add, fontButton, save, close}) buttons->addWidget(b);
  layout->addLayout(buttons);
  resize(520, 320);
}

// ---------------------------------------------------------------- page setup

TfrmVoCellSetting::TfrmVoCellSetting(QWidget* parent, TvoF1BookReport& report)
    : QDialog(parent), m_report(report) {
  setObjectName("frmVoCellSetting");
  setWindowTitle("设置");
  // Defaults that a test may replace after construction; neither is used before a button is
  // clicked.
  chooseFont = DefaultChooseFont;
  runEditor = [](Tfrm_EditReportHeaderFooter& editor) { return editor.exec(); };
  auto* layout = new QVBoxLayout(this);
  m_pages = new QTabWidget(this);
  m_pages->setObjectName("PageControl1");
  // The pages must exist before Fill, which writes into their widgets.
  m_pages->addTab(BuildPaperPage(), "页面");
  m_pages->addTab(BuildMarginPage(), "边距");
  m_pages->addTab(BuildHeaderFooterPage(), "页眉/页脚");
  m_pages->addTab(BuildOtherPage(), "其他");
  // The typed width and height have no change signal of their own, so the margin picture is
  // redrawn whenever the margin tab (index 1) is shown.
  connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 1) DrawMarginPicture();
  });
  layout->addWidget(m_pages, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton("取消", this);
  cancel->setObjectName("btnCancel");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  Fill();
  // Connected after filling, so that setting the orientation does not re-read a paper.
  connect(m_papers, &QComboBox::activated, this, &TfrmVoCellSetting::PaperChosen);
  // A radio group change toggles both buttons, so listening to the portrait button alone catches
  // every change of orientation.
  connect(m_portrait, &QRadioButton::toggled, this, [this] { OrientationChanged(); });
  m_pages->setCurrentIndex(0);
}

QWidget* TfrmVoCellSetting::BuildPaperPage() {
  auto* page = new QWidget(this);
  auto* grid = new QGridLayout(page);
  grid->addWidget(new QLabel("纸张", page), 0, 0);
  m_papers = new QComboBox(page);
  m_papers->setObjectName("cboPapers");
  grid->addWidget(m_papers, 0, 1, 1, 3);
  // Digits only, but an empty text is allowed; Validate reports empty fields.
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), page);
  m_width = new QLineEdit(page);
  m_width->setObjectName("edtWidth");
  m_width->setValidator(digits);
  m_height = new QLineEdit(page);
  m_height->setObjectName("edtHeight");
  m_height->setValidator(digits);
  grid->addWidget(new QLabel("宽度", page), 1, 0);
  grid->addWidget(m_width, 1, 1);
  grid->addWidget(new QLabel("高度", page), 1, 2);
  grid->addWidget(m_height, 1, 3);
  grid->addWidget(new QLabel("(单位：毫米)", page), 2, 1, 1, 3);

  auto* orientation = new QGroupBox("方向", page);
  auto* ol = new QHBoxLayout(orientation);
  m_orientationPicture = new QLabel(orientation);
  m_orientationPicture->setObjectName("imgOrientation");
  m_orientationPicture->setFixedSize(48, 48);
  m_portrait = new QRadioButton("纵向", orientation);
  m_portrait->setObjectName("rbOrgV");
  m_landscape = new QRadioButton("横向", orientation);
  m_landscape->setObjectName("rbOrgH");
  ol->addWidget(m_orientationPicture);
  ol->addWidget(m_portrait);
  ol->addWidget(m_landscape);
  grid->addWidget(orientation, 3, 0, 1, 4);

  auto* order = new QGroupBox("打印顺序", page);
  auto* rl = new QHBoxLayout(order);
  m_colsFirst = new QRadioButton("先列后行", order);
  m_colsFirst->setObjectName("rbPrintOrder1");
  m_rowsFirst = new QRadioButton("先行后列", order);
  m_rowsFirst->setObjectName("rbPrintOrder2");
  rl->addWidget(m_colsFirst);
  rl->addWidget(m_rowsFirst);
  grid->addWidget(order, 4, 0, 1, 4);
  // The stretch row keeps the groups at the top when the page grows.
  grid->setRowStretch(5, 1);

  return page;
}

QWidget* TfrmVoCellSetting::BuildMarginPage() {
  auto* page = new QWidget(this);
  auto* grid = new QGridLayout(page);
  int row = 0;
  for (const MarginField& f : kMarginFields) {
    auto* spin = new QSpinBox(page);
    spin->setObjectName(f.name);
    // Millimetres, as Fill divides the report's tenths by 10.
    spin->setRange(0, 999);
    grid->addWidget(new QLabel(f.caption, page), row, 0);
    grid->addWidget(spin, row, 1);
    // Fill's setValue calls fire this as well, so the picture follows the loaded margins.
    connect(spin, &QSpinBox::valueChanged, this, [this] { DrawMarginPicture(); });
    m_margins[f.name] = spin;
    ++row;
  }
  grid->addWidget(new QLabel("(单位：毫米)", page), row++, 1);
  m_hCenter = new QCheckBox("水平居中", page);
  m_hCenter->setObjectName("ckbHCenter");
  m_vCenter = new QCheckBox("垂直居中", page);
  m_vCenter->setObjectName("ckbVCenter");
  grid->addWidget(m_hCenter, row, 0);
  grid->addWidget(m_vCenter, row, 1);
  m_marginPicture = new QLabel(page);
  m_marginPicture->setObjectName("imgMargin");
  m_marginPicture->setFixedSize(160, 200);
  // The picture spans every row above, including the check box row.
  grid->addWidget(m_marginPicture, 0, 2, row + 1, 1);
  grid->setRowStretch(row + 1, 1);
  return page;
}

QWidget* TfrmVoCellSetting::BuildHeaderFooterPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* titles = new QGroupBox("标题和页眉", page);
  auto* footers = new QGroupBox("页脚和注释", page);
  auto* tl = new QGridLayout(titles);
  auto* fl = new QGridLayout(footers);
  int n = 0;
  for (const MemoField& f : kMemoFields) {
    // The first four memos belong to the title group, the rest to the footer group.
    const bool title = n < 4;
    QGroupBox* group = title ? titles : footers;
    QPlainTextEdit* memo = MakeMemo(group, f.name);
    // The filter records which memo took the focus, since clicking a button moves the focus away.
    memo->installEventFilter(this);
    const int slot = n % 4;
    // The main block spans the group's width; the three lines below it sit side by side.
    if (slot == 0)
      (title ? tl : fl)->addWidget(memo, 0, 0, 1, 3);
    else
      (title ? tl : fl)->addWidget(memo, 1, slot - 1);
    // Each font starts empty here; Fill puts the block's font in.
    m_memos[f.name] = BlockMemo{memo, {}};
    ++n;
  }
  layout->addWidget(titles);
  layout->addWidget(footers);
  auto* buttons = new QHBoxLayout;
  auto* font = new QPushButton("字体", page);
  font->setObjectName("btnFont");
  auto* add = new QPushButton("添加", page);
  add->setObjectName("btnAddMacro");
  auto* edit = new QPushButton("编辑", page);
  edit->setObjectName("btnEdit");
  connect(font, &QPushButton::clicked, this, [this] { FontClick(); });
  connect(add, &QPushButton::clicked, this, [this, add] { AddMacroClick(add); });
  connect(edit, &QPushButton::clicked, this, [this] { EditClick(); });
  buttons->addStretch();
  for (QPushButton* b : {font, add, edit}) buttons->addWidget(b);
  layout->addLayout(buttons);
  // Built from the report's macros; Fill does not rebuild it.
  m_macroMenu = MacroMenuFor(this, m_report.Macro);
  for (QAction* action : m_macroMenu->actions()) {
    connect(action, &QAction::triggered, this, [this, action] {
      // Nothing happens while no memo has had the focus; AddMacroClick refuses to open the menu
      // then.
      if (m_activeMemo) InsertMacro(m_activeMemo, action->text());
    });
  }
  return page;
}

QWidget* TfrmVoCellSetting::BuildOtherPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* rows = new QGroupBox("每页行数", page);
  auto* rl = new QHBoxLayout(rows);
  m_autoRows = new QRadioButton("自动计算行数", rows);
  m_autoRows->setObjectName("rbAutoCalcRowCount");
  m_fixedRows = new QRadioButton("指定每页", rows);
  m_fixedRows->setObjectName("rbRowCountPerPage");
  m_rowCount = new QLineEdit(rows);
  m_rowCount->setObjectName("sedtRowCountPerPage");
  // Three characters, so the validator below sees at most 300.
  m_rowCount->setMaxLength(3);
  // 1 to 300: a key that would leave another number is dropped.
  m_rowCount->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[1-9][0-9]?|[12][0-9][0-9]|300|"), rows));
  m_rowCount->setMaximumWidth(60);
  m_printNull = new QCheckBox("印满空行", rows);
  m_printNull->setObjectName("ckbPrintNull");
  rl->addWidget(m_autoRows);
  rl->addWidget(m_fixedRows);
  rl->addWidget(m_rowCount);
  rl->addWidget(new QLabel("行", rows));
  rl->addWidget(m_printNull);
  rl->addStretch();
  layout->addWidget(rows);
  // The count and the empty-row option only make sense for a fixed row count.
  auto rowChoice = [this] {
    m_rowCount->setEnabled(m_fixedRows->isChecked());
    m_printNull->setEnabled(m_fixedRows->isChecked());
  };
  connect(m_fixedRows, &QRadioButton::toggled, this, rowChoice);

  // Captures page and layout by reference; it is only called within this function.
  auto addChecks = [&](const char* caption, std::initializer_list<CheckField> fields) {
    auto* group = new QGroupBox(caption, page);
    auto* gl = new QHBoxLayout(group);
    for (const CheckField& f : fields) {
      auto* box = new QCheckBox(f.caption, group);
      box->setObjectName(f.name);
      gl->addWidget(box);
      m_checks[f.name] = box;
    }
    gl->addStretch();
    layout->addWidget(group);
  };
  addChecks("自动调整页眉/页脚位置", {{"cbxAutoTitle", "页眉"},
                                      {"cbxAutoFooter", "页脚"},
                                      {"cbxAutoLeft", "左边"},
                                      {"cbxAutoRight", "右边"}});
  addChecks("页边线", {{"cbxDrawBorderTop", "上"},
                       {"cbxDrawBorderBottom", "下"},
                       {"cbxDrawBorderLeft", "左"},
                       {"cbxDrawBorderRight", "右"},
                       {"cbxForceDrawBorder", "强制画页边线"}});
  // The four side boxes can be changed only while the forced border is on.
  connect(m_checks["cbxForceDrawBorder"], &QCheckBox::toggled, this, [this](bool on) {
    for (const char* name :
         {"cbxDrawBorderTop", "cbxDrawBorderBottom", "cbxDrawBorderLeft", "cbxDrawBorderRight"})
      m_checks[name]->setEnabled(on);
  });
  layout->addStretch();
  return page;
}

void TfrmVoCellSetting::Fill() {
  const TReportInfo& info = m_report.Info();
  for (const MarginField& f : kMarginFields)
    m_margins[f.name]->setValue(m_report.Margin.*f.member / 10);
  for (const MemoField& f : kMemoFields) {
    const THeaderFooter& block = m_report.*f.block;
    BlockMemo& memo = m_memos[f.name];
    // Line breaks are shown as single newlines; a leftover lone "\r" would fail Validate's control
    // character check.
    memo.memo->setPlainText(ToQString(block.GetText()).replace("\r\n", "\n"));
    memo.font = block.Font;
  }
  // The listed papers come first and the custom entry last, so index count() - 1 always means
  // custom.
  for (const std::string& name : info.Papers.GetNames()) m_papers->addItem(ToQString(name));
  m_papers->addItem(kCustomPaper);
  m_width->setText(QString::number(info.PageWidth));
  m_height->setText(QString::number(info.PageHeight));
  m_portrait->setChecked(info.Orientation == 0);
  m_landscape->setChecked(info.Orientation != 0);
  const int listed = info.CurrentPaperIndex();
  // A size that matches no listed paper selects the custom entry.
  m_papers->setCurrentIndex(listed >= 0 ? listed : m_papers->count() - 1);
  // Only a custom size may be typed; a listed paper's size is read-only.
  SetSizeFieldsEditable(listed < 0);
  DrawOrientationPicture();

  m_hCenter->setChecked(m_report.HortCenter());
  m_vCenter->setChecked(m_report.VertCenter());
  // Any value other than "0" or "1" leaves both order buttons unchecked.
  const std::string rowAfterCol = m_report.Attrib.GetValue("RowAfterCol", "1");
  m_rowsFirst->setChecked(rowAfterCol == "1");
  m_colsFirst->setChecked(rowAfterCol == "0");

  // When the report offers no row count option, the fixed choice is disabled but may still show as
  // checked.
  m_fixedRows->setEnabled(m_report.RowCountOption);
  const bool autoRows = m_report.Attrib.GetValue("AutoCalcRowCount", "1") == "1";
  m_autoRows->setChecked(autoRows);
  m_fixedRows->setChecked(!autoRows);
  // Set directly because setChecked emits toggled only on a change, so rowChoice may not run here.
  m_rowCount->setEnabled(!autoRows);
  m_printNull->setEnabled(!autoRows);
  std::string rowCount = m_report.Attrib.GetValue("RowCountPerPage", "30");
  // An integer is clamped, so "0" becomes "1" and "450" becomes "300"; a text that is no integer
  // is shown unchanged.
  if (const auto count = TryStrToInt(rowCount))
    rowCount = std::to_string(std::clamp(*count, 1, 300));
  m_rowCount->setText(ToQString(rowCount));
  m_printNull->setChecked(m_report.Attrib.GetValue("DrawNullRow", "0") == "1");

  m_checks["cbxAutoTitle"]->setChecked(m_report.AutoTitlePos());
  m_checks["cbxAutoFooter"]->setChecked(m_report.AutoFooterPos());
  m_checks["cbxAutoLeft"]->setChecked(m_report.AutoLeftPos());
  m_checks["cbxAutoRight"]->setChecked(m_report.AutoRightPos());
  m_checks["cbxDrawBorderTop"]->setChecked(m_report.DrawBorder.test(xdbTop));
  m_checks["cbxDrawBorderBottom"]->setChecked(m_report.DrawBorder.test(xdbBottom));
  m_checks["cbxDrawBorderLeft"]->setChecked(m_report.DrawBorder.test(xdbLeft));
  m_checks["cbxDrawBorderRight"]->setChecked(m_report.DrawBorder.test(xdbRight));
  // Setting the opposite state first makes the second call a real change, so toggled fires and the
  // four side boxes get the right enabled state.
  m_checks["cbxForceDrawBorder"]->setChecked(!m_report.IsDrawBorder);
  m_checks["cbxForceDrawBorder"]->setChecked(m_report.IsDrawBorder);
  DrawMarginPicture();
}

void TfrmVoCellSetting::SetSizeFieldsEditable(bool editable) {
  for (QLineEdit* field : {m_width, m_height}) {
    field->setReadOnly(!editable);
    QPalette pal = field->palette();
    // Read-only fields take the window colour so they look inactive while still showing the paper
    // size.
    pal.setColor(QPalette::Base, editable ? QColor(Qt::white) : palette().color(QPalette::Window));
    field->setPalette(pal);
  }
}

void TfrmVoCellSetting::PaperChosen(int index) {
  // activated fires only on a user's choice, so Fill's own setCurrentIndex does not overwrite the
  // loaded width and height.
  const bool custom = index == m_papers->count() - 1;
  if (!custom) {
    int width = 0, height = 0;
    m_report.Info().Papers.GetPaperSize(index, width, height);
    // Paper sizes are listed in portrait; landscape swaps them, so a 210 x 297 paper shows as 297
    // x 210.
    if (m_landscape->isChecked()) std::swap(width, height);
    m_width->setText(QString::number(width));
    m_height->setText(QString::number(height));
  }
  SetSizeFieldsEditable(custom);
  DrawMarginPicture();
}

void TfrmVoCellSetting::OrientationChanged() {
  DrawOrientationPicture();
  DrawMarginPicture();
  // A listed paper is read again so its size follows the new orientation; a custom size keeps what
  // was typed.
  if (m_papers->currentIndex() != m_papers->count() - 1) PaperChosen(m_papers->currentIndex());
}

void TfrmVoCellSetting::DrawOrientationPicture() {
  QPixmap pixmap(48, 48);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  // A tall rectangle for portrait, a wide one for landscape, with an "A" drawn in the middle.
  p.drawRect(m_landscape->isChecked() ? QRect(2, 10, 43, 30) : QRect(9, 2, 30, 43));
  p.drawText(pixmap.rect(), Qt::AlignCenter, "A");
  p.end();
  m_orientationPicture->setPixmap(pixmap);
}

void TfrmVoCellSetting::DrawMarginPicture() {
  const QSize size = m_marginPicture->size();
  QPixmap pixmap(size);
  pixmap.fill(palette().color(QPalette::Window));
  // left(9) keeps toInt in range; an empty or zero text becomes 1 so the scale below never divides
  // by zero.
  double width = std::clamp(m_width->text().left(9).toInt(), 1, TvoF1BookReport::kMaxPageMM);
  double height = std::clamp(m_height->text().left(9).toInt(), 1, TvoF1BookReport::kMaxPageMM);
  // The paper lies as the page tab's orientation says, in its own proportions, so that the
  // picture shows the page that prints.
  if (m_landscape->isChecked() != (width > height)) std::swap(width, height);
  // The paper fits inside the label with 4 pixels spare on each side. For 297 x 210 in 160 x 200,
  // scale = min(152/297, 192/210) ≈ 0.512, giving a paper of 152 x 107 pixels at (4, 46).
  const double scale = std::min((size.width() - 8) / width, (size.height() - 8) / height);
  const int paperW = std::max(2, static_cast<int>(width * scale));
  const int paperH = std::max(2, static_cast<int>(height * scale));
  const QRect paper((size.width() - paperW) / 2, (size.height() - paperH) / 2, paperW, paperH);
  const double sx = scale;
  const double sy = scale;
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(paper);
  p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
  // Margins are in millimetres and are scaled like the paper; title and top lines are measured
  // from the paper's top edge.
  auto y = [&](int mm) { return paper.top() + static_cast<int>(mm * sy); };
  auto x = [&](int mm) { return paper.left() + static_cast<int>(mm * sx); };
  p.drawLine(paper.left(), y(m_margins["edtTitleMargin"]->value()), paper.right(),
             y(m_margins["edtTitleMargin"]->value()));
  p.drawLine(paper.left(), y(m_margins["edtTopMargin"]->value()), paper.right(),
             y(m_margins["edtTopMargin"]->value()));
  // Bottom and footer margins are measured up from the bottom edge, right margins in from the
  // right edge.
  p.drawLine(
      paper.left(), paper.bottom() - static_cast<int>(m_margins["edtBottomMargin"]->value() * sy),
      paper.right(), paper.bottom() - static_cast<int>(m_margins["edtBottomMargin"]->value() * sy));
  p.drawLine(
      paper.left(), paper.bottom() - static_cast<int>(m_margins["edtFootMargin"]->value() * sy),
      paper.right(), paper.bottom() - static_cast<int>(m_margins["edtFootMargin"]->value() * sy));
  p.drawLine(x(m_margins["edtLeftMargin"]->value()), paper.top(),
             x(m_margins["edtLeftMargin"]->value()), paper.bottom());
  p.drawLine(
      paper.right() - static_cast<int>(m_margins["edtRightMargin"]->value() * sx), paper.top(),
      paper.right() - static_cast<int>(m_margins["edtRightMargin"]->value() * sx), paper.bottom());
  p.end();
  m_marginPicture->setPixmap(pixmap);
}

bool TfrmVoCellSetting::eventFilter(QObject* watched, QEvent* event) {
  // A clicked button takes the focus; the buttons act on the memo focused last.
  if (event->type() == QEvent::FocusIn) {
    // Only the memos have this filter installed, so only they can become the active memo.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(watched)) m_activeMemo = memo;
  }
  // The event always passes on; the filter only watches.
  return QDialog::eventFilter(watched, event);
}

const ReportFont& TfrmVoCellSetting::MemoFont(const QString& memoName) const {
  // at() throws for a name that is no memo rather than adding an entry.
  return m_memos.at(memoName).font;
}

bool TfrmVoCellSetting::RequireMemo() {
  // Null until some memo has had the focus; the user is asked to pick one first.
  if (m_activeMemo) return true;
  CurrentUiHost().ShowMessage("选择编辑框", "提示", MessageIcon::Information);
  return false;
}

void TfrmVoCellSetting::FontClick() {
  if (!RequireMemo()) return;
  BlockMemo& memo = m_memos[m_activeMemo->objectName()];
  // Works on a copy, so a chooser that changes the font but returns false leaves the block's font
  // as it was.
  ReportFont font = memo.font;
  if (chooseFont(font, this)) memo.font = font;
}

void TfrmVoCellSetting::AddMacroClick(QPushButton* button) {
  if (!RequireMemo()) return;
  m_macroMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TfrmVoCellSetting::EditClick() {
  if (!RequireMemo()) return;
  BlockMemo& memo = m_memos[m_activeMemo->objectName()];
  QStringList macros;
  // The editor gets the same macro names as this dialog's menu.
  for (QAction* action : m_macroMenu->actions()) macros << action->text();
  Tfrm_EditReportHeaderFooter editor(this, macros, memo.memo->toPlainText(), memo.font, chooseFont);
  // On Close or any result other than Accepted, both text and font stay as they were.
  if (runEditor(editor) != QDialog::Accepted) return;
  memo.memo->setPlainText(editor.Memo1()->toPlainText());
  memo.font = editor.Font();
}

std::string TfrmVoCellSetting::Validate() const {
  std::string messages;
  // Every failed check adds its own line, so one message can list several problems.
  auto add = [&](const char* text) { messages += std::string(text) + "\r\n"; };
  const QString width = m_width->text();
  const QString height = m_height->text();
  if (width.isEmpty()) add("纸张宽度不能为空");
  if (height.isEmpty()) add("纸张高度不能为空");
  // Checked even when empty; the digit and range messages below only follow for a non-empty text.
  const bool widthDigits = IsAllDigits(width.toStdString());
  const bool heightDigits = IsAllDigits(height.toStdString());
  if (!widthDigits) add("纸张宽度必须为一数值");
  if (!heightDigits) add("纸张高度必须为一数值");
  if (m_rowCount->text().isEmpty()) add("每页行数不能为空");
  // What the settings text would clamp or could not store.
  auto outOfRange = [](const QString& mm) {
    // A text longer than nine digits is out of range by length alone; the first nine digits always
    // fit in a long long.
    const long long value = mm.left(9).toLongLong();
    return mm.size() > 9 || value < TvoF1BookReport::kMinPageMM ||
           value > TvoF1BookReport::kMaxPageMM;
  };
  const bool widthOk = !width.isEmpty() && widthDigits && !outOfRange(width);
  const bool heightOk = !height.isEmpty() && heightDigits && !outOfRange(height);
  // The range message is added only when the text is present and all digits, so a single field
  // gets one kind of complaint.
  if (!width.isEmpty() && widthDigits && !widthOk) add("纸张宽度必须在 10 到 5000 毫米之间");
  if (!height.isEmpty() && heightDigits && !heightOk) add("纸张高度必须在 10 到 5000 毫米之间");
  bool marginTooLarge = false;
  for (const MarginField& f : kMarginFields) {
    const QString& size = f.horizontal ? width : height;
    // A margin is only compared with a size that passed every check above.
    if (!(f.horizontal ? widthOk : heightOk)) continue;
    // Both sides are in tenths: for a height of 297 the limit is 2970 / 2 = 1485, so a 149 mm
    // margin (1490) fails and 148 mm passes.
    if (m_margins.at(f.name)->value() * 10 > size.toInt() * 10 / 2) marginTooLarge = true;
  }
  if (marginTooLarge) add("边距不能超过纸张宽度或高度的一半");
  // Together the margins leave the body the room of its repeated rows or columns and one more.
  auto margin = [&](const char* name) { return m_margins.at(name)->value() * 10; };
  // The largest margin sum in millimetres that still leaves `least` tenths; for 297 mm and least
  // 150 it is (2970 - 150) / 10 = 282.
  auto leftFor = [](const QString& mm, int least) {
    return std::max(0, mm.toInt() * 10 - least) / 10;
  };
  if (heightOk) {
    // The title and top margins share the upper edge and the bottom and footer margins the lower
    // one, so only the larger of each pair uses up height.
    const int taken = std::max(margin("edtTitleMargin"), margin("edtTopMargin")) +
                      std::max(margin("edtBottomMargin"), margin("edtFootMargin"));
    const int least = m_report.LeastBodyHeight();
    if (taken + least > height.toInt() * 10)
      messages += "上下边距太大：纸张高度 " + height.toStdString() +
                  " 毫米，标题与页眉中较大的边距加上页脚与注释中较大的边距不能超过 " +
                  std::to_string(leftFor(height, least)) + " 毫米（须留出表头和一行正文）\r\n";
  }
  if (widthOk) {
    const int least = m_report.LeastBodyWidth();
    if (margin("edtLeftMargin") + margin("edtRightMargin") + least > width.toInt() * 10)
      messages += "左右边距太大：纸张宽度 " + width.toStdString() + " 毫米，左右边距之和不能超过 " +
                  std::to_string(leftFor(width, least)) + " 毫米（须留出固定列和一列正文）\r\n";
  }
  // Only a fixed row count is checked; an empty count was already reported above.
  const int leastRows = m_report.LeastRowCountPerPage();
  if (m_fixedRows->isChecked() && !m_rowCount->text().isEmpty() &&
      m_rowCount->text().toInt() < leastRows)
    messages += "每页行数不能少于 " + std::to_string(leastRows) + " 行（含每页重复的 " +
                std::to_string(leastRows - 1) + " 行表头和一行正文）\r\n";
  bool markers = false, controls = false;
  for (const auto& [name, memo] : m_memos) {
    const QString text = memo.memo->toPlainText();
    // Every memo is checked, so a marker in any block fails the whole dialog.
    markers = markers || text.contains("~>") || text.contains("<~");
    for (const QChar c : text)
      controls = controls || (c.category() == QChar::Other_Control && c != '\n');
  }
  if (markers) add("页眉和页脚不能含有 \"~>\" 或 \"<~\"");
  if (controls) add("页眉和页脚不能含有控制字符");
  return messages;
}

void TfrmVoCellSetting::accept() {
  const std::string messages = Validate();
  // With any message the dialog stays open and the report is untouched.
  if (!messages.empty()) {
    CurrentUiHost().ShowMessage(messages, "提示", MessageIcon::Information);
    return;
  }
  Apply();
  QDialog::accept();
}

void TfrmVoCellSetting::Apply() {
  for (const MarginField& f : kMarginFields) {
    bool ok = false;
    const int mm = m_margins[f.name]->text().toInt(&ok);
    // Stored in tenths of a millimetre; a text that does not parse falls back to the field's
    // default.
    m_report.Margin.*f.member = (ok ? mm : f.defaultMM) * 10;
  }
  for (const MemoField& f : kMemoFields) {
    THeaderFooter& block = m_report.*f.block;
    const BlockMemo& memo = m_memos[f.name];
    // An empty memo stores no lines rather than what splitting an empty text would give.
    block.Strings =
        memo.memo->toPlainText().isEmpty() ? std::vector<std::string>{} : LinesOf(memo.memo);
    block.Font = memo.font;
  }
  TReportInfo& info = m_report.Info();
  // Validate has already checked these are non-empty digits within range.
  info.PageWidth = m_width->text().toInt();
  info.PageHeight = m_height->text().toInt();
  // 0 is portrait and 1 landscape, matching how Fill reads Orientation.
  info.Orientation = m_portrait->isChecked() ? 0 : 1;
  m_report.SetHortCenter(m_hCenter->isChecked());
  m_report.SetVertCenter(m_vCenter->isChecked());
  m_report.SetRowAfterCol(m_rowsFirst->isChecked());
  m_report.SetAutoCalcRowCount(m_autoRows->isChecked());
  m_report.SetDrawNullRow(m_printNull->isChecked());
  // Stored as typed even when the row count is automatic, so a fixed count is kept for later.
  m_report.Attrib.SetValue("RowCountPerPage", m_rowCount->text().toStdString());
  m_report.SetAutoTitlePos(m_checks["cbxAutoTitle"]->isChecked());
  m_report.SetAutoFooterPos(m_checks["cbxAutoFooter"]->isChecked());
  m_report.SetAutoLeftPos(m_checks["cbxAutoLeft"]->isChecked());
  m_report.SetAutoRightPos(m_checks["cbxAutoRight"]->isChecked());
  m_report.DrawBorder.set(xdbTop, m_checks["cbxDrawBorderTop"]->isChecked());
  m_report.DrawBorder.set(xdbBottom, m_checks["cbxDrawBorderBottom"]->isChecked());
  m_report.DrawBorder.set(xdbLeft, m_checks["cbxDrawBorderLeft"]->isChecked());
  m_report.DrawBorder.set(xdbRight, m_checks["cbxDrawBorderRight"]->isChecked());
  // Written last; the four side flags above are stored whether or not the forced border is on.
  m_report.IsDrawBorder = m_checks["cbxForceDrawBorder"]->isChecked();
}

bool RunPageSetupDialog(TvoF1BookReport& report, QWidget* parent) {
  // The dialog lives on the stack; the report changes only through Apply, which runs only when OK
  // passes Validate.
  TfrmVoCellSetting dialog(parent, report);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace tolvaren
