/*
 * A three-page dialog (number, alignment, font) that edits the format of a cell selection and
 * returns only what the user altered. Fill loads a record into the widgets while m_filling
 * silences their signal handlers, then snapshots the widget state in m_shown. Changes compares the
 * current widgets with that snapshot and sets only the differing attributes, so attributes the
 * selection holds mixed stay unset unless the user decides them. Number-page edits raise
 * m_numberTouched, and UpdateExample renders the entry through the scratch sheet m_example.
 * ShowCellFormat runs Fill, exec and Changes in that order; FormatSelectedCells feeds it from a
 * sheet view and applies the result.
 */
#include "roster/ui/TolvarenCellFormat.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/view/TF1BookView.h"
#include "platform/text/QtText.h"
#include "roster/ui/DialogButtons.h"

namespace tolvaren {

namespace {

// The page that was showing when the dialog was last closed with OK.
int g_rememberedPage = 0;

// Indexed by category row 0 to 4, in the same order as the entries of m_lbNumberType; ShowCategory
// checks the range before indexing.
const char* const kCategoryMessages[] = {
    "在文本单元格格式中，所有字符都作为文本处理。",
    "数值格式用于一般数字的表示。货币则提供货币值计算的专用格式",
    "货币格式用于表示一般货币数值。",
    "日期格式把日期时间系列数显示为日期值，使用时间格式将只显示时间部分。",
    "以现有格式为基础，生成自定义的数据格式。",
};

// The list runs 5 to 14 in steps of 1 (10 sizes), 16 to 30 in steps of 2 (8 sizes), then 32, 40 up
// to 80 in steps of 8 (7 sizes), giving 25 in all. A stored size outside the list, such as 15,
// finds no row.
std::vector<int> FontSizes() {
  std::vector<int> sizes;
  for (int s = 5; s <= 14; ++s) sizes.push_back(s);
  for (int s = 16; s <= 30; s += 2) sizes.push_back(s);
  for (int s = 32; s <= 80; s += 8) sizes.push_back(s);
  return sizes;
}

// Returns the first exact text match, or -1 when there is none; Fill passes that -1 on to mean
// that no row is selected.
int RowOf(const QListWidget* list, const QString& text) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text() == text) return i;
  return -1;
}

// A box shows a mixed attribute as partly checked; the first click decides it.
void ShowCheck(QCheckBox* box, const FormatAttr<bool>& value) {
  if (value.IsSet()) {
    box->setTristate(false);
    box->setChecked(value.Get());
  } else {
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
  }
}

// Writes the attribute only when the box differs from the state shown at Fill and is no longer
// partly checked. A box shown partly checked and clicked once becomes checked and loses its
// tristate, so true is written. An untouched box leaves the attribute unset.
void WriteCheck(FormatAttr<bool>& into, int shown, const QCheckBox* box) {
  const Qt::CheckState now = box->checkState();
  if (now != shown && now != Qt::PartiallyChecked) into.Set(now == Qt::Checked);
}

// Reads the value as 0xRRGGBB: 0x123456 gives red 0x12, green 0x34 and blue 0x56; FromQColor packs
// it back the same way, and alpha is dropped.
QColor ToQColor(std::uint32_t rgb) {
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::uint32_t FromQColor(const QColor& c) {
  return (std::uint32_t(c.red()) << 16) | (std::uint32_t(c.green()) << 8) | std::uint32_t(c.blue());
}

}  // namespace

TfrmTolvarenCellFormat::TfrmTolvarenCellFormat(QWidget* parent) : TFormBase(parent) {
  setWindowTitle(QStringLiteral("单元格格式"));
  // The colour picker is a callable; this one returns nullopt when the dialog is cancelled (an
  // invalid colour), and PickColor then leaves the colour as it was.
  m_pickColor = [this](const QColor& current) -> std::optional<QColor> {
    QColor c = QColorDialog::getColor(current, this);
    if (!c.isValid()) return std::nullopt;
    return c;
  };

  m_pcSetup = new QTabWidget(this);
  m_pcSetup->setObjectName(QStringLiteral("pcSetup"));
  // The tab order fixes the page indexes 0 to 2 that g_rememberedPage stores.
  m_pcSetup->addTab(BuildNumberPage(), QStringLiteral(" 数字"));
  m_pcSetup->addTab(BuildAlignPage(), QStringLiteral(" 对齐"));
  m_pcSetup->addTab(BuildFontPage(), QStringLiteral(" 字体"));

  const DialogButtons buttons = MakeDialogButtons(this);
  m_button1 = buttons.ok;
  m_button2 = buttons.cancel;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pcSetup);
  layout->addLayout(buttons.row);

  const int page = g_rememberedPage;
  // A remembered page outside the three tabs falls back to the first one.
  m_pcSetup->setCurrentIndex(page >= 0 && page <= 2 ? page : 0);
  // With -1, every option widget is hidden and the message is cleared until Fill shows the real
  // category.
  ShowCategory(-1);
}

QWidget* TfrmTolvarenCellFormat::BuildNumberPage() {
  auto* page = new QWidget;
  m_lbNumberType = new QListWidget(page);
  m_lbNumberType->setObjectName(QStringLiteral("lbNumberType"));
  for (const char* c : {"文本", "数值", "货币", "日期", "自定义"})
    m_lbNumberType->addItem(QString::fromUtf8(c));

  auto* example = new QGroupBox(QStringLiteral("示例"), page);
  m_lblExample = new QLabel(example);
  m_lblExample->setObjectName(QStringLiteral("lblExample"));
  (new QVBoxLayout(example))->addWidget(m_lblExample);

  m_lblDecimal = new QLabel(QStringLiteral("小数位数"), page);
  m_edtDecimal = new QSpinBox(page);
  m_edtDecimal->setObjectName(QStringLiteral("edtDecimal"));
  m_edtDecimal->setRange(0, 20);
  m_cbThousands = new QCheckBox(QStringLiteral("使用千位分隔符(，)(&U)"), page);
  m_cbThousands->setObjectName(QStringLiteral("cbThousands"));
  m_lblCurrency = new QLabel(QStringLiteral("货币符号"), page);
  m_cboCurrency = new QComboBox(page);
  m_cboCurrency->setObjectName(QStringLiteral("cboCurrency"));
  for (auto symbol : kCurrencySymbols) m_cboCurrency->addItem(ToQString(symbol));
  m_lbDateTime = new QListWidget(page);
  m_lbDateTime->setObjectName(QStringLiteral("lbDateTime"));
  for (const auto& d : kDateChoices) {
    auto* item = new QListWidgetItem(ToQString(d.example), m_lbDateTime);
    // The item shows an example while Qt::UserRole holds the format string; Fill matches on the
    // format string and NumberChoice reads it.
    item->setData(Qt::UserRole, ToQString(d.format));
  }
  m_edtCustom = new QLineEdit(page);
  m_edtCustom->setObjectName(QStringLiteral("edtCustom"));
  m_lbCustom = new QListWidget(page);
  m_lbCustom->setObjectName(QStringLiteral("lbCustom"));
  for (auto f : kCustomFormats) m_lbCustom->addItem(ToQString(f));
  m_lblMsg = new QLabel(page);
  m_lblMsg->setObjectName(QStringLiteral("lblMsg"));
  m_lblMsg->setWordWrap(true);

  auto* options = new QGridLayout;
  options->addWidget(example, 0, 0, 1, 2);
  options->addWidget(m_lblDecimal, 1, 0);
  options->addWidget(m_edtDecimal, 1, 1);
  options->addWidget(m_lblCurrency, 2, 0);
  options->addWidget(m_cboCurrency, 2, 1);
  options->addWidget(m_cbThousands, 3, 0, 1, 2);
  options->addWidget(m_lbDateTime, 4, 0, 1, 2);
  options->addWidget(m_edtCustom, 5, 0, 1, 2);
  options->addWidget(m_lbCustom, 6, 0, 1, 2);
  options->setRowStretch(7, 1);
  auto* grid = new QGridLayout(page);
  grid->addWidget(new QLabel(QStringLiteral("分类"), page), 0, 0);
  grid->addWidget(m_lbNumberType, 1, 0);
  grid->addLayout(options, 0, 1, 2, 1);
  grid->addWidget(m_lblMsg, 2, 0, 1, 2);
  grid->setColumnStretch(1, 1);

  // Fill sets rows while m_filling is true, so this handler stays quiet then and Fill calls
  // ShowCategory itself.
  connect(m_lbNumberType, &QListWidget::currentRowChanged, this, [this](int row) {
    if (m_filling) return;
    ShowCategory(row);
    NumberChanged();
  });
  // A click on the category already shown is a choice too ("文本" on a cell without a format).
  connect(m_lbNumberType, &QListWidget::itemClicked, this, [this] {
    ShowCategory(m_lbNumberType->currentRow());
    NumberChanged();
  });
  connect(m_lbDateTime, &QListWidget::currentRowChanged, this, [this] { NumberChanged(); });
  connect(m_edtDecimal, &QSpinBox::valueChanged, this, [this] { NumberChanged(); });
  connect(m_cbThousands, &QCheckBox::toggled, this, [this] { NumberChanged(); });
  connect(m_cboCurrency, &QComboBox::currentIndexChanged, this, [this] { NumberChanged(); });
  connect(m_edtCustom, &QLineEdit::textChanged, this, [this] { NumberChanged(); });
  // A click only copies the text into the edit; its textChanged signal then runs NumberChanged, so
  // list picks and typing take the same path.
  connect(m_lbCustom, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { m_edtCustom->setText(item->text()); });
  return page;
}

QWidget* TfrmTolvarenCellFormat::BuildAlignPage() {
  auto* page = new QWidget;
  m_cmbHorzAlign = new QComboBox(page);
  m_cmbHorzAlign->setObjectName(QStringLiteral("cmbHorzAlign"));
  m_cmbHorzAlign->addItems(
      {QStringLiteral("靠左"), QStringLiteral("居中"), QStringLiteral("靠右")});
  m_cmbVertAlign = new QComboBox(page);
  m_cmbVertAlign->setObjectName(QStringLiteral("cmbVertAlign"));
  m_cmbVertAlign->addItems(
      {QStringLiteral("靠上"), QStringLiteral("居中"), QStringLiteral("靠下")});
  m_cbAutoWrap = new QCheckBox(QStringLiteral("自动换行(&W)"), page);
  m_cbAutoWrap->setObjectName(QStringLiteral("cbAutoWrap"));
  m_cbMergeCells = new QCheckBox(QStringLiteral("合并(&M)"), page);
  m_cbMergeCells->setObjectName(QStringLiteral("cbMergeCells"));
  // The clicked signal fires only on user input, so the first click on a box that Fill left partly
  // checked drops its tristate, and later clicks cycle only between checked and unchecked.
  for (QCheckBox* box : {m_cbAutoWrap, m_cbMergeCells})
    connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });

  auto* grid = new QGridLayout(page);
  grid->addWidget(new QLabel(QStringLiteral("水平对齐"), page), 0, 0);
  grid->addWidget(m_cmbHorzAlign, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("垂直对齐"), page), 1, 0);
  grid->addWidget(m_cmbVertAlign, 1, 1);
  grid->addWidget(m_cbAutoWrap, 2, 0, 1, 2);
  grid->addWidget(m_cbMergeCells, 3, 0, 1, 2);
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(2, 1);
  return page;
}

QWidget* TfrmTolvarenCellFormat::BuildFontPage() {
  auto* page = new QWidget;
  m_lbFontName = new QListWidget(page);
  m_lbFontName->setObjectName(QStringLiteral("lbFontName"));
  // Fill may add a name at the top of this list when the selection's font is not among the desktop
  // families.
  m_lbFontName->addItems(QFontDatabase::families());
  m_lbFontSize = new QListWidget(page);
  m_lbFontSize->setObjectName(QStringLiteral("lbFontSize"));
  for (int s : FontSizes()) m_lbFontSize->addItem(QString::number(s));
  m_lbFontStyle = new QListWidget(page);
  m_lbFontStyle->setObjectName(QStringLiteral("lbFontStyle"));
  for (const char* s : {"常规", "倾斜", "加粗", "倾斜加粗"})
    m_lbFontStyle->addItem(QString::fromUtf8(s));
  m_cbUnderLine = new QCheckBox(QStringLiteral("下划线"), page);
  m_cbUnderLine->setObjectName(QStringLiteral("cbUnderLine"));
  m_cbStrikeOut = new QCheckBox(QStringLiteral("删除线(&K)"), page);
  m_cbStrikeOut->setObjectName(QStringLiteral("cbStrikeOut"));
  m_spFontColor = new QToolButton(page);
  m_spFontColor->setObjectName(QStringLiteral("spFontColor"));
  m_spFontColor->setFixedSize(48, 22);
  m_preview = new QLabel(QStringLiteral("人力资源abcABC"), page);
  m_preview->setObjectName(QStringLiteral("pnlPreview"));
  m_preview->setAlignment(Qt::AlignCenter);
  m_preview->setFrameShape(QFrame::StyledPanel);
  m_preview->setMinimumHeight(60);
  // Without an auto-filled background, the white Window colour that FontChanged sets on the
  // palette would not be painted.
  m_preview->setAutoFillBackground(true);

  auto* grid = new QGridLayout(page);
  grid->addWidget(new QLabel(QStringLiteral("字体"), page), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("字形"), page), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("字号"), page), 0, 2);
  grid->addWidget(m_lbFontName, 1, 0);
  grid->addWidget(m_lbFontStyle, 1, 1);
  grid->addWidget(m_lbFontSize, 1, 2);
  auto* effects = new QHBoxLayout;
  effects->addWidget(m_cbUnderLine);
  effects->addWidget(m_cbStrikeOut);
  effects->addWidget(new QLabel(QStringLiteral("颜色"), page));
  effects->addWidget(m_spFontColor);
  effects->addStretch();
  grid->addLayout(effects, 2, 0, 1, 3);
  grid->addWidget(m_preview, 3, 0, 1, 3);
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(2, 1);

  for (QListWidget* list : {m_lbFontName, m_lbFontSize, m_lbFontStyle})
    connect(list, &QListWidget::currentRowChanged, this, [this] { FontChanged(); });
  for (QCheckBox* box : {m_cbUnderLine, m_cbStrikeOut}) {
    connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
    // stateChanged also fires when Fill sets boxes from code, and FontChanged returns early while
    // m_filling is set.
    connect(box, &QCheckBox::stateChanged, this, [this] { FontChanged(); });
  }
  connect(m_spFontColor, &QToolButton::clicked, this, [this] { PickColor(); });
  return page;
}

void TfrmTolvarenCellFormat::ShowCategory(int category) {
  // All options are hidden first; the text category (0) and any unknown value then show none of
  // them.
  for (QWidget* w :
       std::initializer_list<QWidget*>{m_lblDecimal, m_edtDecimal, m_cbThousands, m_lblCurrency,
                                       m_cboCurrency, m_lbDateTime, m_edtCustom, m_lbCustom})
    w->setVisible(false);
  switch (category) {
    case kNumberNumber:
      m_lblDecimal->setVisible(true);
      m_edtDecimal->setVisible(true);
      m_cbThousands->setVisible(true);
      break;
    case kNumberCurrency:
      m_cbThousands->setVisible(true);
      m_lblDecimal->setVisible(true);
      m_edtDecimal->setVisible(true);
      m_lblCurrency->setVisible(true);
      m_cboCurrency->setVisible(true);
      break;
    case kNumberDate:
      m_lbDateTime->setVisible(true);
      break;
    case kNumberCustom:
      m_edtCustom->setVisible(true);
      m_lbCustom->setVisible(true);
      break;
    default:
      break;
  }
  m_lblMsg->setText(category >= 0 && category <= 4 ? QString::fromUtf8(kCategoryMessages[category])
                                                   : QString());
}

void TfrmTolvarenCellFormat::NumberChanged() {
  if (m_filling) return;
  // Changes writes a number format only once this flag is set. Changes made by Fill are filtered
  // out by m_filling here and in the row handler.
  m_numberTouched = true;
  UpdateExample();
}

TvoNumberFormat TfrmTolvarenCellFormat::NumberChoice() const {
  TvoNumberFormat f;
  // With no row selected, the row is -1 and is treated as category 0.
  f.NumberType = std::max(0, m_lbNumberType->currentRow());
  f.CustomFormat = ToStdString(m_edtCustom->text());
  const QListWidgetItem* date = m_lbDateTime->currentItem();
  // With no date row selected, the date format falls back to "@".
  f.DateFormat = date && m_lbDateTime->currentRow() >= 0
                     ? ToStdString(date->data(Qt::UserRole).toString())
                     : "@";
  f.Decimals = m_edtDecimal->value();
  f.UseThousands = m_cbThousands->isChecked();
  f.CurrencySymbol = ToStdString(m_cboCurrency->currentText());
  return f;
}

QString TfrmTolvarenCellFormat::ExampleText() const {
  return m_lblExample->text();
}

// The entry as the chosen format shows it; a format or entry the sheet refuses leaves the
// example as it was.
void TfrmTolvarenCellFormat::UpdateExample() {
  try {
    // Selecting the single cell 1,1 before clearing makes the clear and the format touch only that
    // cell, and clearing everything first keeps earlier formats from stacking up.
    m_example.SetSelection(1, 1, 1, 1);
    m_example.Clear(kClearAll);
    m_example.SetEntry(m_entry);
    CellFormat f;
    f.numberFormat.Set(NumberChoice().ToFormatString());
    m_example.ApplyFormat(f);
    m_lblExample->setText(ToQString(m_example.FormattedText(1, 1)));
  } catch (const std::exception&) {
  }
}

void TfrmTolvarenCellFormat::FontChanged() {
  if (m_filling) return;
  // Starting from the preview's current font keeps the previous family, size or style for any list
  // with no row selected. A partly checked underline or strike-out is previewed as off.
  QFont font = m_preview->font();
  if (auto* item = m_lbFontName->currentItem(); item && m_lbFontName->currentRow() >= 0)
    font.setFamily(item->text());
  if (auto* item = m_lbFontSize->currentItem(); item && m_lbFontSize->currentRow() >= 0)
    font.setPointSize(item->text().toInt());
  const int style = m_lbFontStyle->currentRow();
  if (style >= 0) {
    font.setItalic(style == 1 || style == 3);
    font.setBold(style == 2 || style == 3);
  }
  font.setUnderline(m_cbUnderLine->checkState() == Qt::Checked);
  font.setStrikeOut(m_cbStrikeOut->checkState() == Qt::Checked);
  m_preview->setFont(font);
  QPalette p = m_preview->palette();
  p.setColor(QPalette::Window, Qt::white);
  // A mixed or unset colour is previewed as black.
  p.setColor(QPalette::WindowText, m_color.value_or(QColor(Qt::black)));
  m_preview->setPalette(p);
}

void TfrmTolvarenCellFormat::PickColor() {
  // When no picker is held, the button does nothing.
  if (!m_pickColor) return;
  if (auto c = m_pickColor(m_color.value_or(QColor(Qt::black)))) {
    m_color = *c;
    ShowColor();
    // m_color now differs from the snapshot, so Changes will write it; FontChanged repaints the
    // preview in the new colour.
    FontChanged();
  }
}

void TfrmTolvarenCellFormat::ShowColor() {
  QPixmap swatch(36, 14);
  // A transparent swatch marks a colour that is mixed or unset.
  swatch.fill(m_color.value_or(QColor(Qt::transparent)));
  m_spFontColor->setIcon(QIcon(swatch));
  m_spFontColor->setIconSize(swatch.size());
}

void TfrmTolvarenCellFormat::Fill(const CellFormatRecord& record) {
  // Every widget update below would trigger a handler; the flag keeps them from marking the number
  // page as touched or repainting until Fill resets it.
  m_filling = true;
  m_entry = record.Entry;
  m_format = record.Format;
  m_noMerge = record.NoMerge;
  m_numberTouched = false;
  const CellFormat& f = record.Format;

  // Number page.
  const TvoNumberFormat& n = record.NumberFormat;
  // A type outside 0 to 4 is shown as category 0.
  const int category = n.NumberType >= 0 && n.NumberType <= 4 ? n.NumberType : 0;
  m_lbNumberType->setCurrentRow(category);
  // Only the fields of the shown category are loaded; the others keep the values set when the
  // widgets were built.
  if (category == kNumberNumber || category == kNumberCurrency) {
    m_edtDecimal->setValue(n.Decimals);
    m_cbThousands->setChecked(n.UseThousands);
  }
  if (category == kNumberCurrency) {
    const int i = m_cboCurrency->findText(ToQString(n.CurrencySymbol));
    if (i >= 0) m_cboCurrency->setCurrentIndex(i);
  }
  if (category == kNumberDate) {
    for (int i = 0; i < m_lbDateTime->count(); ++i)
      if (m_lbDateTime->item(i)->data(Qt::UserRole).toString() == ToQString(n.DateFormat))
        m_lbDateTime->setCurrentRow(i);
  }
  if (category == kNumberCustom) {
    const int i = RowOf(m_lbCustom, ToQString(n.CustomFormat));
    if (i > 0) m_lbCustom->setCurrentRow(i);
    // The edit takes the stored custom format whether or not the list holds it.
    m_edtCustom->setText(ToQString(n.CustomFormat));
  }
  ShowCategory(category);
  // The example shows the raw entry until the user changes a number option, because UpdateExample
  // runs only from NumberChanged.
  m_lblExample->setText(ToQString(record.Entry));

  // Alignment page.
  const int h = f.hAlign.IsSet() ? f.hAlign.Get() - 2 : -1;
  // Stored horizontal values 2, 3 and 4 map to combo rows 0 to 2, so a stored 3 selects row 1; an
  // unset or out-of-range value leaves the combo blank (-1).
  m_cmbHorzAlign->setCurrentIndex(h >= 0 && h <= 2 ? h : -1);
  const int v = f.vAlign.IsSet() ? f.vAlign.Get() - 1 : -1;
  // Stored vertical values 1 to 3 map to rows 0 to 2 in the same way.
  m_cmbVertAlign->setCurrentIndex(v >= 0 && v <= 2 ? v : -1);
  ShowCheck(m_cbAutoWrap, f.wrap);
  ShowCheck(m_cbMergeCells, f.merge);
  // When merging is hidden, Changes also skips the merge attribute.
  m_cbMergeCells->setVisible(!record.NoMerge);

  // Font page. A font the desktop lacks is still listed, so the selection's own name shows.
  m_lbFontName->setCurrentRow(-1);
  if (f.fontName.IsSet() && !f.fontName.Get().empty()) {
    const QString name = ToQString(f.fontName.Get());
    int row = RowOf(m_lbFontName, name);
    if (row < 0) {
      // The name is inserted before the snapshot is taken, so the row indexes in m_shown already
      // include it.
      m_lbFontName->insertItem(0, name);
      row = 0;
    }
    m_lbFontName->setCurrentRow(row);
  }
  // A size that is missing from the list selects no row, and so it stays unchanged unless the user
  // picks one.
  m_lbFontSize->setCurrentRow(
      f.fontSize.IsSet() ? RowOf(m_lbFontSize, QString::number(f.fontSize.Get())) : -1);
  int style = -1;
  // A style row is chosen only when both bold and italic are known. Italic alone maps to row 1,
  // bold alone to row 2, both to row 3 and neither to row 0, which is the list order. If either is
  // mixed, no row is selected.
  if (f.bold.IsSet() && f.italic.IsSet()) {
    const bool bold = f.bold.Get(), italic = f.italic.Get();
    style = bold && italic ? 3 : italic ? 1 : bold ? 2 : 0;
  }
  m_lbFontStyle->setCurrentRow(style);
  ShowCheck(m_cbUnderLine, f.underline);
  ShowCheck(m_cbStrikeOut, f.strikeOut);
  m_color = f.fontColor.IsSet() ? std::optional<QColor>(ToQColor(f.fontColor.Get())) : std::nullopt;
  ShowColor();

  // The snapshot is taken after every widget is set; Changes measures all edits against it.
  m_shown = Current();
  m_filling = false;
  // Runs once after the flag is cleared, so the preview is drawn from the final widget state.
  FontChanged();
}

// Holds row indexes and check states rather than values, so a snapshot is only comparable with
// another one from the same dialog.
TfrmTolvarenCellFormat::Shown TfrmTolvarenCellFormat::Current() const {
  Shown s;
  s.fontName = m_lbFontName->currentRow();
  s.fontSize = m_lbFontSize->currentRow();
  s.fontStyle = m_lbFontStyle->currentRow();
  s.underline = m_cbUnderLine->checkState();
  s.strikeOut = m_cbStrikeOut->checkState();
  s.wrap = m_cbAutoWrap->checkState();
  s.merge = m_cbMergeCells->checkState();
  s.color = m_color;
  s.hAlign = m_cmbHorzAlign->currentIndex();
  s.vAlign = m_cmbVertAlign->currentIndex();
  return s;
}

CellFormat TfrmTolvarenCellFormat::Changes() const {
  CellFormat out;
  const Shown now = Current();
  // A row that changed but is now -1 writes nothing. A new font name also sets the charset.
  if (now.fontName != m_shown.fontName && now.fontName >= 0) {
    out.fontName.Set(ToStdString(m_lbFontName->item(now.fontName)->text()));
    out.fontCharset.Set(kChineseCharset);
  }
  if (now.fontSize != m_shown.fontSize && now.fontSize >= 0)
    out.fontSize.Set(m_lbFontSize->item(now.fontSize)->text().toInt());
  if (now.fontStyle != m_shown.fontStyle && now.fontStyle >= 0) {
    out.italic.Set(now.fontStyle == 1 || now.fontStyle == 3);
    out.bold.Set(now.fontStyle == 2 || now.fontStyle == 3);
  }
  WriteCheck(out.underline, m_shown.underline, m_cbUnderLine);
  WriteCheck(out.strikeOut, m_shown.strikeOut, m_cbStrikeOut);
  // A colour is written only when it is set and differs from the one shown at Fill.
  if (now.color != m_shown.color && now.color) out.fontColor.Set(FromQColor(*now.color));
  // This reverses Fill's mapping: combo row 1 is written as horizontal value 3 and as vertical
  // value 2.
  if (now.hAlign != m_shown.hAlign && now.hAlign >= 0) out.hAlign.Set(now.hAlign + 2);
  if (now.vAlign != m_shown.vAlign && now.vAlign >= 0) out.vAlign.Set(now.vAlign + 1);
  WriteCheck(out.wrap, m_shown.wrap, m_cbAutoWrap);
  if (!m_noMerge) WriteCheck(out.merge, m_shown.merge, m_cbMergeCells);
  // The number format only when the user chose one: the page opens on "文本" for cells
  // without a format, and writing that back would turn their numbers into text.
  if (m_numberTouched) {
    const std::string chosen = NumberChoice().ToFormatString();
    const bool same = m_format.numberFormat.IsSet() && m_format.numberFormat.Get() == chosen;
    if (!same && numfmt::IsValid(chosen)) out.numberFormat.Set(chosen);
  }
  return out;
}

void TfrmTolvarenCellFormat::accept() {
  // The page is remembered only on OK; a cancelled dialog leaves the earlier page in place.
  g_rememberedPage = m_pcSetup->currentIndex();
  TFormBase::accept();
}

void TfrmTolvarenCellFormat::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Escape with no modifiers goes through the Cancel button, so it takes whatever path that
    // button takes.
    m_button2->click();
    return;
  }
  TFormBase::keyPressEvent(event);
}

bool ShowCellFormat(CellFormatRecord& record, QWidget* parent) {
  // Each call builds a fresh dialog, so no widget state carries over between calls; only
  // g_rememberedPage does.
  TfrmTolvarenCellFormat dialog(parent);
  dialog.Fill(record);
  if (dialog.exec() != QDialog::Accepted) return false;
  // record.Format is replaced by the changes alone, so its unset attributes mean "leave as is". On
  // cancel, the record is returned untouched.
  record.Format = dialog.Changes();
  return true;
}

bool FormatSelectedCells(TF1BookView& view, QWidget* parent) {
  TF1Book6& sheet = view.Sheet();
  CellFormatRecord record;
  // The format of the whole selection is passed in, so attributes that are mixed across the
  // selection come in unset; the number-page fields are derived from it.
  record.Format = sheet.SelectionFormat();
  record.Entry = sheet.Entry();
  // A false value keeps the merge box visible and lets Changes write the merge attribute.
  record.NoMerge = false;
  record.NumberFormat.FromCellFormat(record.Format);
  if (!ShowCellFormat(record, parent)) return false;
  // The changes are applied to the selection through a format wrapper over the view's sheet, and
  // the view is then repainted.
  TFormatF1Book(sheet).ApplyCellFormat(record.Format);
  view.Refresh();
  return true;
}

}  // namespace tolvaren
