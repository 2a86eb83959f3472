// The address toolbar: laid out like a web browser's address bar, with a picture at the left, a
// wide address box and the buttons that start and stop the download, open the settings and show
// the about box. The address box takes all the width the other buttons leave free.
//
// The buttons are widgets on one strip that this class lays out itself (`AdjustLocations`), so
// the stretch follows the same rules whatever the Qt style does; the customise button sits
// after the strip at the right end.
#pragma once

#include <QPointer>
#include <QToolBar>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMainWindow;

namespace fenk {

class CqCustomizeButton;
class CToolBarEditBoxButton;

class CqExplorerToolBar : public QToolBar {
  Q_OBJECT

 public:
  using CommandLookup = std::function<QAction*(int id)>;

  explicit CqExplorerToolBar(QWidget* parent = nullptr);
  ~CqExplorerToolBar() override;

  // Puts the toolbar in `frame` along the top edge under the menu bar: it cannot float, move,
  // dock elsewhere or be resized, and has no gripper.
  bool Create(QMainWindow& frame, int id);

  // Fills the buttons from toolbar resource `resourceId` (IDR_MAINFRAME): placeholders for the
  // picture (6999) and the address box (7000), then 7010, 7011, 7021 and 57664, each showing
  // its image of the toolbar strips. `command` gives the window's action for an id. False for
  // another resource or a command the window lacks.
  bool LoadToolBar(int resourceId, CommandLookup command);

  // Puts the toolbar back as its resource lists it (all buttons shown, the placeholders back)
  // and tells the window through `toolbarReset`, which puts the picture and the address box in
  // again.
  void RestoreOriginalState();
  int ResourceId() const { return m_nResourceId; }

  // Replaces the first button of command `id` with `button`, which the toolbar takes over.
  // False when there is no such button (the new one is then destroyed).
  bool ReplaceButton(int id, std::unique_ptr<QWidget> button);
  int CommandToIndex(int id) const;  // -1 when absent
  QWidget* GetButton(int index) const;
  int GetCount() const { return static_cast<int>(m_buttons.size()); }
  // The edit box of command `id`, or null.
  CToolBarEditBoxButton* FindEditBox(int id) const;

  // Quick customisation: shows or hides one button.
  void SetButtonVisible(int index, bool visible);
  bool IsButtonVisible(int index) const;

  // The customise button at the end of the toolbar, with `customize` as its command.
  void EnableCustomizeButton(bool enable, QAction* customize, const QString& text);
  CqCustomizeButton* CustomizeButton() const { return m_pCustomize; }

  // Places the buttons; with a stretch button it takes the free width. Runs on every layout
  // pass of the strip.
  void AdjustLocations();
  // The strip the buttons sit on (its rectangle is the client area of the layout).
  QWidget& Strip() const;

  // Command id of the button that receives the free width; 0 for none.
  uint32_t m_nStretchID = 0;

 signals:
  void toolbarReset(int resourceId);

 private:
  class ButtonStrip;

  void ClearButtons();
  void FillQuickCustomizeMenu(QMenu& menu);
  QSize ButtonsSizeHint() const;

  ButtonStrip* m_pStrip;
  CqCustomizeButton* m_pCustomize = nullptr;
  QAction* m_pCustomizeAction = nullptr;  // the toolbar's item holding the customise button
  std::vector<QPointer<QWidget>> m_buttons;
  int m_nResourceId = 0;
  CommandLookup m_fnCommand;
};

}  // namespace fenk
