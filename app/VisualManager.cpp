/*
 * Turns a look command id into colours, a Qt style, a palette and a style sheet, and applies them.
 * Install() drives it all: the id gives a family and perhaps an Office 2007 scheme, these select a
 * table of twelve colours, and the palette and the sheet are both derived from that table. Style
 * and palette act on the whole application, the sheet on one window. The scheme is remembered
 * between calls, so the result can depend on an earlier Install().
 */
#include "app/VisualManager.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>

#include "app/Commands.h"

namespace fenk {
namespace {

// Colours as barTop, barBottom, barText, window, base, text, hotTop, hotBottom, hotBorder,
// highlight, highlightedText, border.
LookColours Colours(const char* const (&c)[12]) {
  // The order of fields must match the order of the strings. More than twelve strings do not
  // compile, but fewer do, and leave the remaining colours invalid.
  LookColours look;
  QColor* fields[] = {&look.barTop,    &look.barBottom, &look.barText,         &look.window,
                      &look.base,      &look.text,      &look.hotTop,          &look.hotBottom,
                      &look.hotBorder, &look.highlight, &look.highlightedText, &look.border};
  for (int i = 0; i < 12; ++i) {
    *fields[i] = QColor(QLatin1String(c[i]));
  }
  return look;
}

// Office 2007: pale bars in the scheme's colour, warm orange under the mouse.
LookColours Office2007Colours(Office2007Style style) {
  // Blue leaves the switch for the final return, which also gives a value outside the enum a full
  // set of colours. With no default label, a compiler can warn when a new scheme is not handled.
  switch (style) {
    case Office2007Style::Black:
      return Colours({"#5b5b5b", "#262626", "#f4f4f4", "#d0d0d0", "#ffffff", "#111111", "#ffe9a8",
                      "#f7c24e", "#c28a1e", "#f0b443", "#111111", "#1a1a1a"});
    case Office2007Style::Silver:
      return Colours({"#f7f7f8", "#bfc1c8", "#2b2f36", "#e1e2e6", "#ffffff", "#1e1e1e", "#fff1c4",
                      "#ffd55a", "#c9a13a", "#ffd86b", "#1e1e1e", "#9aa1ad"});
    case Office2007Style::Aqua:
      return Colours({"#e3f5f4", "#95cfcc", "#0b3f44", "#c4e3e2", "#ffffff", "#0d2a2d", "#fff3c9",
                      "#ffd66e", "#c79a2b", "#8fd3cf", "#062a2e", "#5f9f9c"});
    case Office2007Style::Blue:
      break;
  }
  return Colours({"#e3eefd", "#9dbfec", "#15428b", "#d0e1f7", "#ffffff", "#0b1f44", "#fff2c2",
                  "#ffd35c", "#d9a740", "#ffce52", "#0b1f44", "#8db2e3"});
}

// The style matters for the Office 2007 family alone. Equal hotTop and hotBottom, as in Plain,
// make the hover gradient a single flat colour.
LookColours ColoursFor(VisualManagerKind kind, Office2007Style style) {
  switch (kind) {
    case VisualManagerKind::Plain:
      return Colours({"#f0f0f0", "#f0f0f0", "#000000", "#f0f0f0", "#ffffff", "#000000", "#dcdcdc",
                      "#dcdcdc", "#8c8c8c", "#3875d6", "#ffffff", "#a0a0a0"});
    case VisualManagerKind::OfficeXP:
      return Colours({"#fbfaf7", "#ebe8e1", "#000000", "#f5f4f0", "#ffffff", "#000000", "#c1d2ee",
                      "#c1d2ee", "#316ac5", "#316ac5", "#ffffff", "#a7a6aa"});
    case VisualManagerKind::Windows:
      return Colours({"#d4d0c8", "#d4d0c8", "#000000", "#d4d0c8", "#ffffff", "#000000", "#d4d0c8",
                      "#d4d0c8", "#808080", "#0a246a", "#ffffff", "#808080"});
    case VisualManagerKind::Office2003:
      return Colours({"#e3efff", "#7ba4e0", "#000000", "#c3daf9", "#ffffff", "#000000", "#fff4cc",
                      "#ffd58c", "#000080", "#ffd58c", "#000000", "#6591cd"});
    case VisualManagerKind::VS2005:
      return Colours({"#fafaf6", "#dcd8c8", "#000000", "#eeede5", "#ffffff", "#000000", "#c1d2ee",
                      "#c1d2ee", "#316ac5", "#316ac5", "#ffffff", "#aca899"});
    case VisualManagerKind::Office2007:
      break;
  }
  return Office2007Colours(style);
}

// Writes "#rrggbb"; any alpha is dropped.
QString Css(const QColor& colour) { return colour.name(QColor::HexRgb); }

// Runs from top to bottom. The coordinates are fractions of the painted area, so it stretches to a
// bar of any height.
QString Gradient(const QColor& top, const QColor& bottom) {
  return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
      .arg(Css(top), Css(bottom));
}

}  // namespace

VisualManagerKind CVisualManager::KindFor(int lookId) {
  switch (lookId) {
    case ID_VIEW_APPLOOK_WIN_2000:
      return VisualManagerKind::Plain;
    case ID_VIEW_APPLOOK_OFF_XP:
      return VisualManagerKind::OfficeXP;
    case ID_VIEW_APPLOOK_WIN_XP:
      return VisualManagerKind::Windows;
    case ID_VIEW_APPLOOK_OFF_2003:
      return VisualManagerKind::Office2003;
    case ID_VIEW_APPLOOK_VS_2005:
      return VisualManagerKind::VS2005;
    // The four Office 2007 ids land here together with unknown ones; Install() tells the four
    // apart.
    default:
      return VisualManagerKind::Office2007;
  }
}

bool CVisualManager::UsesSmartDocking(int lookId) {
  const VisualManagerKind kind = KindFor(lookId);
  return kind == VisualManagerKind::Office2003 || kind == VisualManagerKind::VS2005 ||
         kind == VisualManagerKind::Office2007;
}

void CVisualManager::Install(int lookId, QWidget& window) {
  // Must run before ColoursFor(), which reads the style set here.
  switch (lookId) {
    case ID_VIEW_APPLOOK_OFF_2007_BLUE:
      m_office2007Style = Office2007Style::Blue;
      break;
    case ID_VIEW_APPLOOK_OFF_2007_BLACK:
      m_office2007Style = Office2007Style::Black;
      break;
    case ID_VIEW_APPLOOK_OFF_2007_SILVER:
      m_office2007Style = Office2007Style::Silver;
      break;
    case ID_VIEW_APPLOOK_OFF_2007_AQUA:
      m_office2007Style = Office2007Style::Aqua;
      break;
    default:
      break;
  }
  m_kind = KindFor(lookId);
  m_colours = ColoursFor(m_kind, m_office2007Style);
  const bool classic = m_kind == VisualManagerKind::Windows;
  const QString key = classic ? QStringLiteral("Windows") : QStringLiteral("Fusion");
  // The look's own key is empty at first, so the first call sets a style. Later, going from Blue
  // to Black keeps Fusion and changes colours only. The name check catches a style that was
  // replaced elsewhere.
  if (key != m_strStyleKey || QApplication::style()->name().compare(key, Qt::CaseInsensitive)) {
    if (QStyle* style = QStyleFactory::create(key)) {
      QApplication::setStyle(style);  // the application takes it over
    }
    m_strStyleKey = key;
  }
  const QPalette palette = PaletteFor(m_colours);
  // Set after the style, so that the look's colours go on top of the new style.
  QApplication::setPalette(palette);
  // Tool tips use the bar colours: in the Black look, #f4f4f4 text on #5b5b5b.
  QPalette tips = palette;
  tips.setColor(QPalette::ToolTipBase, m_colours.barTop);
  tips.setColor(QPalette::ToolTipText, m_colours.barText);
  QToolTip::setPalette(tips);
  // For the classic look the sheet is empty, which clears the one left by the look before.
  window.setStyleSheet(StyleSheetFor(m_colours, classic));
}

// setColor() without a group writes the active, inactive and disabled groups alike, so the grey
// for disabled text has to come last or it would be overwritten.
QPalette CVisualManager::PaletteFor(const LookColours& c) {
  QPalette palette;
  palette.setColor(QPalette::Window, c.window);
  // Bars take their text colour from the style sheet; everything else is dark on light.
  palette.setColor(QPalette::WindowText, c.text);
  palette.setColor(QPalette::Button, c.window);
  palette.setColor(QPalette::ButtonText, c.text);
  palette.setColor(QPalette::Base, c.base);
  // 8 % brighter than the window, up to full brightness: #f0f0f0 becomes white.
  palette.setColor(QPalette::AlternateBase, c.window.lighter(108));
  palette.setColor(QPalette::Text, c.text);
  palette.setColor(QPalette::Highlight, c.highlight);
  palette.setColor(QPalette::HighlightedText, c.highlightedText);
  palette.setColor(QPalette::Light, c.barTop.lighter(115));
  palette.setColor(QPalette::Midlight, c.barTop);
  palette.setColor(QPalette::Mid, c.border);
  palette.setColor(QPalette::Dark, c.border.darker(130));
  // A factor of 200 halves the brightness: a border of #808080 gives #404040.
  palette.setColor(QPalette::Shadow, c.border.darker(200));
  palette.setColor(QPalette::PlaceholderText, c.border);
  const QColor grey(128, 128, 128);
  for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    palette.setColor(QPalette::Disabled, role, grey);
  }
  return palette;
}

QString CVisualManager::StyleSheetFor(const LookColours& c, bool flat) {
  if (flat) {
    // The classic look draws its bars with the style alone.
    return QString();
  }
  const QString bar = Gradient(c.barTop, c.barBottom);
  const QString hot = Gradient(c.hotTop, c.hotBottom);
  QString sheet;
  sheet += QStringLiteral("QMenuBar { background: %1; color: %2; border-bottom: 1px solid %3; }\n")
               .arg(bar, Css(c.barText), Css(c.border));
  // Text under the mouse is black in every look, because the hot colours are light; the Black
  // look's pale bar text would hardly show on them.
  sheet += QStringLiteral(
               "QMenuBar::item { background: transparent; padding: 3px 9px; }\n"
               "QMenuBar::item:selected { background: %1; color: #000000; border: 1px solid %2;"
               " border-radius: 2px; }\n")
               .arg(hot, Css(c.hotBorder));
  sheet += QStringLiteral(
               "QToolBar { background: %1; border: none; border-bottom: 1px solid %2;"
               " spacing: 0px; }\n")
               .arg(bar, Css(c.border));
  // The transparent border keeps the place of the hover border, so a button's content does not
  // shift when the mouse enters. A pressed button gets the hover gradient upside down. The
  // arguments go by number, not by position: %4, the text colour, appears first.
  sheet += QStringLiteral(
               "QToolBar QToolButton { border: 1px solid transparent; border-radius: 3px;"
               " background: transparent; color: %4; }\n"
               "QToolBar QToolButton:hover { background: %1; border: 1px solid %2; }\n"
               "QToolBar QToolButton:pressed { background: %3; border: 1px solid %2; }\n")
               .arg(hot, Css(c.hotBorder), Gradient(c.hotBottom, c.hotTop), Css(c.barText));
  // Labels get the bar's text colour by a rule of their own; the palette's window text is dark,
  // #111111 in the Black look, and meant for light ground.
  sheet += QStringLiteral(
               "QStatusBar { background: %1; color: %2; border-top: 1px solid %3; }\n"
               "QStatusBar QLabel { color: %2; }\n")
               .arg(bar, Css(c.barText), Css(c.border));
  sheet += QStringLiteral(
               "QDockWidget { color: %1; }\n"
               "QDockWidget::title { background: %2; padding: 4px; border: 1px solid"
               " %3; }\n")
               .arg(Css(c.barText), bar, Css(c.border));
  // Lightness runs from 0 to 255. Among the tables above only Black passes, with #f4f4f4 at 244;
  // Blue's #15428b has 80.
  if (c.barText.lightness() > 128) {
    // Dark captions: the pane buttons' dark glyphs need a light ground.
    sheet += QStringLiteral(
        "QDockWidget::close-button, QDockWidget::float-button {"
        " background: rgba(255, 255, 255, 170); border-radius: 2px; }\n");
  }
  sheet += QStringLiteral("QMainWindow::separator { background: %1; width: 4px; height: 4px; }\n")
               .arg(Css(c.barBottom));
  return sheet;
}

}  // namespace fenk
