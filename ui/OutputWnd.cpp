#include "ui/OutputWnd.h"

#include <QFontDatabase>

#include "ui/PaneIds.h"

namespace fenk {

COutputWnd::COutputWnd(QWidget* parent)
    : QDockWidget(QString::fromUtf16(kOutputCaption), parent), m_wndOutputList(this) {
  setObjectName(PaneObjectName(kOutputPaneId));
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
              QDockWidget::DockWidgetFloatable);
  setAllowedAreas(Qt::AllDockWidgetAreas);
  m_wndOutputList.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  // The list is the pane's whole client area, so it follows every resize and re-docking.
  setWidget(&m_wndOutputList);
  setFocusProxy(&m_wndOutputList);
  resize(sizeHint());
}

void COutputWnd::AppendLine(const QString& text) {
  if (text.isNull()) {
    return;
  }
  const int index = m_wndOutputList.count();
  m_wndOutputList.insertItem(index, text);
  m_wndOutputList.setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  m_wndOutputList.scrollToItem(m_wndOutputList.item(index));
}

void COutputWnd::AppendLine(const char16_t* text) {
  if (text == nullptr) {
    return;
  }
  QString line = QString::fromUtf16(text);
  if (line.isNull()) {
    line = QStringLiteral("");  // an empty text is still a line
  }
  AppendLine(line);
}

void COutputWnd::ClearLines() { m_wndOutputList.clear(); }

}  // namespace fenk
