// The download information pane: a dock pane holding the list of download lines. The pane
// composes no text of its own; the main window appends every line and empties the list when a
// new download starts.
#pragma once

#include <QDockWidget>
#include <QSize>

#include "ui/OutputList.h"

namespace fenk {

class COutputWnd : public QDockWidget {
  Q_OBJECT

 public:
  explicit COutputWnd(QWidget* parent = nullptr);

  // A null text does nothing; an empty text adds an empty line. The new line is selected and
  // scrolled into view.
  void AppendLine(const QString& text);
  void AppendLine(const char16_t* text);
  void ClearLines();

  COutputList& List() { return m_wndOutputList; }
  const COutputList& List() const { return m_wndOutputList; }

  QSize sizeHint() const override { return QSize(400, 150); }

 private:
  COutputList m_wndOutputList;
};

}  // namespace fenk
