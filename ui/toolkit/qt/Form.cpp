// The Qt side of forms: the window, and the widgets made for its controls.
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "ui/toolkit/TButton.h"
#include "ui/toolkit/TForm.h"
#include "ui/toolkit/TLabel.h"
#include "ui/toolkit/TListBox.h"
#include "ui/toolkit/TMemo.h"
#include "ui/toolkit/qt/Native.h"
#include "ui/toolkit/qt/widgets.h"

#ifdef VOSTREL_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {

Qt::WindowFlags windowFlags(unsigned borderIcons) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (borderIcons & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (borderIcons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
  if (borderIcons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

void setBackground(QWidget& widget, QPalette::ColorRole role, TColor color) {
  QPalette palette = widget.palette();
  palette.setColor(role, systemColor(color));
  widget.setPalette(palette);
}

QWidget* newButton(const TControlSettings& settings, QWidget& parent) {
  auto* button = new Button(&parent);
  button->setText(qtText(settings.caption()));
  return button;
}

QWidget* newListBox(const TControlSettings& settings, QWidget& parent) {
  auto* list = new QListWidget(&parent);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSortingEnabled(false);
  list->setUniformItemSizes(true);
  if (settings.look.itemHeight > 0) {
    list->setItemDelegate(new FixedHeightDelegate(settings.look.itemHeight, list));
  }
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Paths in one folder differ at their end: the middle goes, the file name stays.
  list->setTextElideMode(Qt::ElideMiddle);
  list->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  setBackground(*list, QPalette::Base, settings.look.color);
  return list;
}

QWidget* newLabel(const TControlSettings& settings, QWidget& parent) {
  auto* label = new QLabel(&parent);
  label->setAutoFillBackground(true);
  label->setBackgroundRole(QPalette::Window);
  label->setTextFormat(Qt::PlainText);
  label->setMargin(0);
  label->setIndent(0);
  label->setText(qtText(settings.caption()));
  label->setProperty(kDesignedWidth, settings.bounds.width);
  return label;
}

// A rich text field, used for plain text only: unlike the plain one, it takes the
// spacing of its lines from the text's format. The lines are spaced by the font's height
// without its leading, as the classic edit control spaces them, so that the designed
// height holds all the lines it was designed for.
QWidget* newMemo(const TControlSettings& settings, QWidget& parent) {
  auto* memo = new QTextEdit(&parent);
  memo->setAcceptRichText(false);
  memo->setLineWrapMode(QTextEdit::WidgetWidth);
  memo->setTabChangesFocus(true);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->document()->setDocumentMargin(0);
  if (settings.look.borderless) memo->setFrameShape(QFrame::NoFrame);
  QTextOption option = memo->document()->defaultTextOption();
  option.setAlignment(settings.look.centered ? Qt::AlignHCenter : Qt::AlignLeft);
  memo->document()->setDefaultTextOption(option);
  setBackground(*memo, QPalette::Base, settings.look.color);
  QStringList lines;
  for (const TText& line : settings.text) lines << qtText(line);
  memo->setPlainText(lines.join(QLatin1Char('\n')));
  QTextBlockFormat spacing;
  spacing.setLineHeight(memo->fontMetrics().height(), QTextBlockFormat::FixedHeight);
  QTextCursor all(memo->document());
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(spacing);
  return memo;
}

#ifdef VOSTREL_XCB
// Waits until the X server has carried out every request sent so far, so that the
// exposures they cause are queued here.
void syncWithXServer() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return;
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
#else
void syncWithXServer() {}
#endif

}  // namespace

QWidget* widgetOf(const TControl& control) { return control.native().widget; }
QWidget* widgetOf(const TForm& form) { return form.native().window.get(); }

void TControl::NativeDeleter::operator()(Native* native) const { delete native; }

void TForm::NativeDeleter::operator()(Native* native) const { delete native; }

TForm::TForm(Settings settings)
    : settings_(std::move(settings)), native_(new Native{std::make_unique<FormWindow>(*this)}) {
  QWidget& window = *native_->window;
  window.setObjectName(qtText(settings_.name));
  window.setWindowTitle(qtText(settings_.caption));
  window.setWindowFlags(windowFlags(settings_.borderIcons));
  window.setAutoFillBackground(true);
  setBackground(window, QPalette::Window, settings_.color);
  QFont font(qtText(settings_.font.name));
  font.setPixelSize(std::abs(settings_.font.height));
  window.setFont(font);
  // Until the window is framed, its outer size is its client size.
  window.resize(settings_.bounds.width, settings_.bounds.height);
  new FixedLayout(&window);
}

TForm::~TForm() = default;

void TForm::Show() { native_->window->show(); }
void TForm::Close() { native_->window->close(); }

// A call queued to the window goes with it, unrun, when the window is destroyed.
void TForm::queue(std::function<void()> call) {
  QMetaObject::invokeMethod(
      native_->window.get(), [call = std::move(call)] { Application->runHandler(call); },
      Qt::QueuedConnection);
}
TText TForm::caption() const { return toText(native_->window->windowTitle()); }
TRect TForm::bounds() const { return toRect(native_->window->frameGeometry()); }
bool TForm::visible() const { return native_->window->isVisible(); }

// The dialog that has just closed leaves its picture where it stood until the exposures
// it caused are handled; input meanwhile stays queued for after the run.
void TForm::repaintNow() {
  syncWithXServer();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  native_->window->repaint();
}

void TForm::paintPending() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

TControl* TForm::focusedControl() const {
  QWidget* focus = native_->window->focusWidget();
  for (const auto& control : controls_) {
    if (widgetOf(*control) == focus) return control.get();
  }
  return nullptr;
}

TControl::NativePtr TForm::createNative(const TControlSettings& settings) {
  QWidget& window = *native_->window;
  QWidget* widget = nullptr;
  switch (settings.kind) {
    case TControlKind::button:
      widget = newButton(settings, window);
      break;
    case TControlKind::listBox:
      widget = newListBox(settings, window);
      break;
    case TControlKind::label:
      widget = newLabel(settings, window);
      break;
    case TControlKind::memo:
      widget = newMemo(settings, window);
      break;
  }
  widget->setObjectName(qtText(settings.name));
  widget->setGeometry(settings.bounds.left, settings.bounds.top, settings.bounds.width,
                      settings.bounds.height);
  if (settings.kind == TControlKind::label) fitToText(static_cast<QLabel&>(*widget));
  // Created back to front: each new control stands in front of those before it.
  widget->raise();
  widget->show();
  return TControl::NativePtr(new TControl::Native{widget});
}

void TForm::bind(TControl& control) {
  QWidget* widget = widgetOf(control);
  static_cast<FormWindow&>(*native_->window).watchKeys(widget);
  if (auto* button = dynamic_cast<TButton*>(&control)) {
    QObject::connect(static_cast<QPushButton*>(widget), &QPushButton::clicked,
                     [button] { button->click(); });
  }
}

void TForm::applyTabOrder() {
  for (std::size_t i = 1; i < tabOrder_.size(); ++i) {
    QWidget::setTabOrder(widgetOf(*tabOrder_[i - 1]), widgetOf(*tabOrder_[i]));
  }
}
