/*
 * Builds a row of buttons on one strip widget and places them by hand, giving the width left over
 * to a single stretch button. LoadToolBar fills the button list from a fixed table and has to
 * succeed before ReplaceButton can swap a placeholder for the window's own widget. Loading,
 * replacing, showing and hiding each end by announcing a new size hint and calling
 * AdjustLocations, which also runs when the strip is resized. The strip is the buttons' parent,
 * while the list holds guarded pointers that turn null if a button is destroyed elsewhere. The
 * resource id and command lookup of the last successful load are kept for the reset and for the
 * quick customise menu.
 */
#include "app/ExplorerToolBar.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QResizeEvent>
#include <QToolButton>
#include <algorithm>

#include "app/AppPictures.h"
#include "app/Commands.h"
#include "app/CustomizeButton.h"
#include "app/ToolBarButtons.h"
#include "platform/Trace.h"
#include "ui/PaneIds.h"

namespace fenk {
namespace {

// The buttons of toolbar resource IDR_MAINFRAME and the image each shows.
struct ResourceButton {
  int id;
  int image;
};
// The order here is the order of the buttons from left to right.
constexpr ResourceButton kMainFrameButtons[] = {{ID_TOOLBAR_LOGO, 0},   {ID_ADDRESS_BOX, 1},
                                                {ID_START_DOWNLOAD, 2}, {ID_STOP_DOWNLOAD, 3},
                                                {ID_SETTINGS, 4},       {ID_APP_ABOUT, 5}};

// A placeholder that stands where the window puts a button of its own (an image of the strip
// that is blank).
std::unique_ptr<QWidget> MakePlaceholder(int id, int image, QWidget* parent) {
  auto button = std::make_unique<QToolButton>(parent);
  button->setAutoRaise(true);
  button->setIcon(ToolBarIcon(image));
  button->setIconSize(kToolBarImageSize);
  button->setFixedSize(kToolBarButtonSize);
  button->setFocusPolicy(Qt::NoFocus);
  // The id is what lets ReplaceButton find this placeholder later.
  SetButtonId(*button, id);
  return button;
}

}  // namespace

// The strip is the toolbar's one item: it takes all the width the toolbar has and never asks
// for more than nothing, so the toolbar never moves buttons into an overflow menu; the buttons
// on it are placed by AdjustLocations.
class CqExplorerToolBar::ButtonStrip : public QWidget {
 public:
  explicit ButtonStrip(CqExplorerToolBar& bar) : QWidget(&bar), m_bar(bar) {
    setObjectName(QStringLiteral("button-strip"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return m_bar.ButtonsSizeHint(); }
  QSize minimumSizeHint() const override { return QSize(0, m_bar.ButtonsSizeHint().height()); }

 protected:
  // A new width changes what the stretch button gets. AdjustLocations moves only the buttons and
  // never resizes the strip, so this does not call itself again.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    m_bar.AdjustLocations();
  }

 private:
  CqExplorerToolBar& m_bar;
};

// The strip is made before the button list is constructed, as m_pStrip is declared first. Its
// constructor may therefore store the reference to the bar but must not ask it for sizes.
CqExplorerToolBar::CqExplorerToolBar(QWidget* parent)
    : QToolBar(parent), m_pStrip(new ButtonStrip(*this)) {
  addWidget(m_pStrip);
}

CqExplorerToolBar::~CqExplorerToolBar() = default;

bool CqExplorerToolBar::Create(QMainWindow& frame, int id) {
  setObjectName(ControlObjectName(id));
  // No gripper, no floating, no docking anywhere but the top: the bar stays under the menu.
  setMovable(false);
  setFloatable(false);
  setAllowedAreas(Qt::TopToolBarArea);
  setIconSize(kToolBarImageSize);
  // Keeps a right click here from reaching the main window, whose own menu could hide the bar.
  setContextMenuPolicy(Qt::PreventContextMenu);
  frame.addToolBar(Qt::TopToolBarArea, this);
  return true;
}

bool CqExplorerToolBar::LoadToolBar(int resourceId, CommandLookup command) {
  if (resourceId != IDR_MAINFRAME || !command) {
    return false;
  }
  // The new buttons are gathered here first. If a command is missing, they are destroyed on return
  // and the toolbar keeps the buttons it had.
  std::vector<std::unique_ptr<QWidget>> buttons;
  for (const ResourceButton& entry : kMainFrameButtons) {
    if (entry.id == ID_TOOLBAR_LOGO || entry.id == ID_ADDRESS_BOX) {
      buttons.push_back(MakePlaceholder(entry.id, entry.image, m_pStrip));
      continue;
    }
    QAction* action = command(entry.id);
    if (action == nullptr) {
      return false;
    }
    // Menus show the same image beside the command.
    action->setIcon(ToolBarIcon(entry.image));
    buttons.emplace_back(MakeCommandButton(*action, m_pStrip));
  }
  ClearButtons();
  for (auto& button : buttons) {
    // A new child widget counts as hidden until it is shown, and the layout skips hidden buttons.
    button->show();
    m_buttons.emplace_back(button.release());
  }
  m_nResourceId = resourceId;
  m_fnCommand = std::move(command);
  m_pStrip->updateGeometry();
  AdjustLocations();
  return true;
}

void CqExplorerToolBar::RestoreOriginalState() {
  // The id is 0 until a load has succeeded. The lookup is passed as a copy, so LoadToolBar can
  // safely store it back into the same member.
  if (m_nResourceId == 0 || !LoadToolBar(m_nResourceId, m_fnCommand)) {
    return;
  }
  // Sent after the load, so that a receiver finds the fresh placeholders to replace.
  emit toolbarReset(m_nResourceId);
}

void CqExplorerToolBar::ClearButtons() {
  for (QPointer<QWidget>& button : m_buttons) {
    delete button.data();
  }
  m_buttons.clear();
}

bool CqExplorerToolBar::ReplaceButton(int id, std::unique_ptr<QWidget> button) {
  const int index = CommandToIndex(id);
  if (index < 0 || !button) {
    return false;
  }
  QWidget* old = m_buttons[index].data();
  button->setParent(m_pStrip);
  // Changing the parent hides a widget, so visibility is set again here, taken from the old
  // button: one the user has hidden stays hidden after the swap.
  button->setVisible(old == nullptr || !old->isHidden());
  m_buttons[index] = button.release();
  delete old;
  m_pStrip->updateGeometry();
  AdjustLocations();
  return true;
}

int CqExplorerToolBar::CommandToIndex(int id) const {
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    // Entries whose widget is gone are skipped but keep their place, so the other indexes stay
    // valid.
    if (m_buttons[i] && ButtonId(*m_buttons[i]) == id) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

QWidget* CqExplorerToolBar::GetButton(int index) const {
  if (index < 0 || index >= GetCount()) {
    return nullptr;
  }
  return m_buttons[index].data();
}

CToolBarEditBoxButton* CqExplorerToolBar::FindEditBox(int id) const {
  // An absent id gives index -1, then a null button, and the cast passes null on. A placeholder is
  // a plain tool button, so it gives null too.
  return qobject_cast<CToolBarEditBoxButton*>(GetButton(CommandToIndex(id)));
}

void CqExplorerToolBar::SetButtonVisible(int index, bool visible) {
  if (QWidget* button = GetButton(index)) {
    button->setVisible(visible);
    m_pStrip->updateGeometry();
    AdjustLocations();
  }
}

bool CqExplorerToolBar::IsButtonVisible(int index) const {
  const QWidget* button = GetButton(index);
  // isHidden tells whether the button itself is hidden; isVisible would also be false while the
  // window is not yet shown.
  return button != nullptr && !button->isHidden();
}

void CqExplorerToolBar::EnableCustomizeButton(bool enable, QAction* customize,
                                              const QString& text) {
  // The previous button goes first, so enabling twice leaves one button, with the newer command
  // and text.
  if (m_pCustomizeAction != nullptr) {
    removeAction(m_pCustomizeAction);
    delete m_pCustomize;
    m_pCustomize = nullptr;
    m_pCustomizeAction = nullptr;
  }
  if (!enable) {
    return;
  }
  m_pCustomize = new CqCustomizeButton(
      customize, text, [this](QMenu& menu) { FillQuickCustomizeMenu(menu); }, this);
  m_pCustomizeAction = addWidget(m_pCustomize);
}

void CqExplorerToolBar::FillQuickCustomizeMenu(QMenu& menu) {
  QMenu* buttons = menu.addMenu(windowTitle());
  for (int index = 0; index < GetCount(); ++index) {
    QWidget* button = GetButton(index);
    const int id = button != nullptr ? ButtonId(*button) : 0;
    QAction* command =
        m_fnCommand && id > 0 && id != static_cast<int>(m_nStretchID) ? m_fnCommand(id) : nullptr;
    if (command == nullptr) {
      continue;  // the picture and the address box always stay
    }
    QAction* item = buttons->addAction(command->icon(), command->toolTip());
    item->setCheckable(true);
    item->setChecked(!button->isHidden());
    item->setData(id);
    // Connected after setChecked, so setting the initial tick does not trigger a layout. The id is
    // captured instead of the index and looked up on each toggle; if the button is gone, the index
    // is -1 and nothing happens.
    connect(item, &QAction::toggled, this,
            [this, id](bool shown) { SetButtonVisible(CommandToIndex(id), shown); });
  }
  buttons->addSeparator();
  buttons->addAction(QStringLiteral("Reset Toolbar"), this,
                     &CqExplorerToolBar::RestoreOriginalState);
}

QWidget& CqExplorerToolBar::Strip() const { return *m_pStrip; }

// Widths add up and the tallest button sets the height, with the default as the minimum: shown
// buttons of 30 by 28 and 60 by 34 give 90 by 34 if the default height is 28.
QSize CqExplorerToolBar::ButtonsSizeHint() const {
  int width = 0;
  int height = kToolBarButtonSize.height();
  for (const QPointer<QWidget>& button : m_buttons) {
    if (button && !button->isHidden()) {
      const QSize size = CalculateButtonSize(*button, kToolBarButtonSize);
      width += size.width();
      height = std::max(height, size.height());
    }
  }
  return QSize(width, height);
}

void CqExplorerToolBar::AdjustLocations() {
  if (m_buttons.empty()) {
    return;
  }
  const QRect client = m_pStrip->rect();
  const QSize defaultSize = kToolBarButtonSize;
  int stretchIndex = -1;
  int freeWidth = 0;
  if (m_nStretchID != 0) {
    Trace("CqExplorerToolBar::AdjustLocations | m_nStretchID != 0\n");
    int total = 0;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
      const QWidget* button = m_buttons[i].data();
      if (button == nullptr || button->isHidden()) {
        continue;
      }
      total += CalculateButtonSize(*button, defaultSize).width();
      if (ButtonId(*button) == static_cast<int>(m_nStretchID)) {
        stretchIndex = static_cast<int>(i);
      }
    }
    // The total includes the stretch button's own width, so the free width is added on top: in a
    // strip of 800 with buttons totalling 500, a stretch button of 120 becomes 420. If the strip
    // is too narrow, this is 0 and the button keeps its size. A hidden stretch button leaves the
    // index at -1, and the free width stays empty at the right.
    freeWidth = std::max(0, client.width() - total);
  }
  // Left to right at their sizes, each centred vertically; the stretch button also takes the
  // free width. Buttons that do not fit run past the right edge.
  int x = client.left();
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    QWidget* button = m_buttons[i].data();
    if (button == nullptr) {
      continue;
    }
    if (button->isHidden()) {
      continue;  // takes no room
    }
    QSize size = CalculateButtonSize(*button, defaultSize);
    if (static_cast<int>(i) == stretchIndex) {
      size.rwidth() += freeWidth;
    }
    // A button of 28 in a strip of 40 starts 6 down; one taller than the strip starts at its top
    // edge instead of above it.
    const int top = client.top() + std::max(0, (client.height() - size.height()) / 2);
    button->setGeometry(QRect(x, top, size.width(), size.height()));
    x += size.width();
  }
}

}  // namespace fenk
