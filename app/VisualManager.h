// The visual styles of the main window. Each look is a Qt style with a palette of its own and a
// small style sheet for the bars, so that the five looks of the "风格" menu can be told apart at a
// glance: blue, black, silver, aqua and classic.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

namespace fenk {

// Which family of look is installed.
enum class VisualManagerKind { Plain, OfficeXP, Windows, Office2003, VS2005, Office2007 };

// The colour scheme of the Office 2007 family; the numbers are the stored style values.
enum class Office2007Style { Blue = 0, Black = 1, Aqua = 2, Silver = 3 };

// The colours of one look.
struct LookColours {
  QColor barTop, barBottom;  // menu bar, toolbars, status bar, pane captions
  QColor barText;
  QColor window, base, text;
  QColor hotTop, hotBottom, hotBorder;  // a button or menu item under the mouse
  QColor highlight, highlightedText;
  QColor border;
};

class CVisualManager {
 public:
  // The family of a look command (210-218); any other id counts as the Office 2007 family.
  static VisualManagerKind KindFor(int lookId);
  // Whether the look switches the docking mode to smart docking.
  static bool UsesSmartDocking(int lookId);

  // Installs the look of `lookId`: the Qt style and palette for the whole program, the bar
  // style sheet on `window` (menus, bars and pane captions are its children). For 215 to 218
  // the Office 2007 style value is set first; another id keeps the value it had.
  void Install(int lookId, QWidget& window);

  VisualManagerKind Kind() const { return m_kind; }
  Office2007Style Style2007() const { return m_office2007Style; }
  // The Qt style key in use ("Fusion" or "Windows").
  const QString& StyleKey() const { return m_strStyleKey; }
  const LookColours& Colours() const { return m_colours; }

  // The palette and the bar style sheet of a look, without installing it.
  static QPalette PaletteFor(const LookColours& colours);
  static QString StyleSheetFor(const LookColours& colours, bool flat);

 private:
  VisualManagerKind m_kind = VisualManagerKind::Office2007;
  Office2007Style m_office2007Style = Office2007Style::Blue;
  QString m_strStyleKey;
  LookColours m_colours;
};

}  // namespace fenk
